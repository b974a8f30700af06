/*
 * Judges a file by its directory flag, name ending and size, without opening its content, and
 * returns the first problem met, so a file with several faults reports just one.
 */
#include "resume_import_file_check.h"

#include "data/repositories/resume/resume_import_coordinator.h"

ResumeImportFileProblem checkResumeImportFile(const QFileInfo &file)
{
    if (file.isDir())
        return ResumeImportFileProblem::notAFile;
    // The part after the last dot; a name without one is all extension.
    const QString name = file.fileName();
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (extension != QLatin1String("pdf") && extension != QLatin1String("docx"))
        return ResumeImportFileProblem::wrongFormat;
    if (file.size() > ResumeImportCoordinator::kMaxFileBytes)
        return ResumeImportFileProblem::tooLarge;
    // A path that does not exist ends here too when its name passes, since QFileInfo::size() gives
    // 0 for it.
    if (file.size() == 0)
        return ResumeImportFileProblem::empty;
    return ResumeImportFileProblem::none;
}
