#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Finds CJK text in C++ and QML sources. User-visible text has an English source and its
// Chinese lives in the catalogue under l10n/; the few data tables whose values must stay
// as they are are listed, text by text, in an exemption file.
namespace cjk_source_check {

struct Exemption {
    QString path; // relative to the root, '/' separated
    QString text; // one run of CJK characters, exactly as it stands in the file
    QString reason;
};

// Lines "<path> | <text> | <reason>"; blank lines and lines starting with '#' are skipped.
// A line of another shape is added to errors.
QList<Exemption> parseExemptions(const QString &contents, QStringList *errors);

bool isCjk(char32_t codePoint);

// Scans every C++ and QML source below root/<folder> for each folder, skipping l10n/
// folders. Each finding is one line naming the file (and line); exemptions that no longer
// match anything are findings too, so the list stays short and true. A folder that does not
// exist is a finding: an empty scan must not pass for a clean one.
QStringList findCjkText(const QString &root, const QStringList &folders, const QList<Exemption> &exemptions);

} // namespace cjk_source_check
