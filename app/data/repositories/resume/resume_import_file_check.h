#pragma once

#include <QFileInfo>

// What is wrong with a file offered for a resume import, checked before it reaches the
// coordinator: PDF or DOCX (any case), at most 8 MiB, not empty.
enum class ResumeImportFileProblem { none, notAFile, wrongFormat, tooLarge, empty };

ResumeImportFileProblem checkResumeImportFile(const QFileInfo &file);
