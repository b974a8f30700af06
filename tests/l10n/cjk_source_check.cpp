/*
 * Searches the source files below a set of folders for runs of CJK characters and returns one line
 * of text per finding. The exemption list is parsed first and handed to the scan, which decodes
 * each file, cuts it into lines and code points, and looks up each run by path and exact text.
 * Findings follow the order of the folders given, then sorted path and position, with unused
 * exemptions last. Nothing is kept between calls.
 */
#include "cjk_source_check.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace cjk_source_check {

namespace {

// Compared case-sensitively with what follows the last dot of the file name, so a.test.cpp counts
// as cpp.
const QStringList kSourceSuffixes = {QStringLiteral("cpp"), QStringLiteral("cc"), QStringLiteral("cxx"),
                                     QStringLiteral("h"),   QStringLiteral("hh"), QStringLiteral("hpp"),
                                     QStringLiteral("qml"), QStringLiteral("js"), QStringLiteral("mjs")};

struct Range {
    char32_t first;
    char32_t last;
};

// Hangul, the CJK radicals through the compatibility block (punctuation, kana, bopomofo,
// enclosed forms), the ideographs with their extensions, and the full-width forms.
constexpr Range kCjkRanges[] = {
    {0x1100, 0x11FF}, {0x2E80, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xA960, 0xA97F},
    {0xAC00, 0xD7FF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x3FFFF},
};

// Matches whole path segments: app/l10n/x.cpp is inside, app/l10n_tools/x.cpp is not. The path
// must be relative to the root, or a root that itself lies below an l10n folder would exclude
// everything.
bool insideL10n(const QString &relativePath)
{
    return relativePath.split(QLatin1Char('/')).contains(QStringLiteral("l10n"));
}

} // namespace

bool isCjk(char32_t codePoint)
{
    return std::any_of(std::begin(kCjkRanges), std::end(kCjkRanges),
                       [codePoint](const Range &r) { return codePoint >= r.first && codePoint <= r.last; });
}

QList<Exemption> parseExemptions(const QString &contents, QStringList *errors)
{
    QList<Exemption> exemptions;
    const QStringList lines = contents.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char('|'));
        Exemption e;
        if (parts.size() == 3) {
            e = {parts.at(0).trimmed(), parts.at(1).trimmed(), parts.at(2).trimmed()};
        }
        // Also catches a wrong number of parts, since e then keeps its empty fields. A text
        // containing '|' splits into more than three parts and is rejected here too.
        if (e.path.isEmpty() || e.text.isEmpty() || e.reason.isEmpty()) {
            if (errors)
                errors->append(QStringLiteral("exemption line %1 is not \"<path> | <text> | <reason>\"").arg(i + 1));
            continue;
        }
        exemptions.append(e);
    }
    return exemptions;
}

QStringList findCjkText(const QString &root, const QStringList &folders, const QList<Exemption> &exemptions)
{
    QStringList findings;
    // Holds indices into exemptions. The lookup stops at the first match, so the second of two
    // identical entries is never marked and ends up reported.
    QSet<qsizetype> usedExemptions;
    const QDir rootDir(root);

    for (const QString &folder : folders) {
        if (!rootDir.exists(folder)) {
            findings.append(QStringLiteral("%1: folder not found").arg(folder));
            continue;
        }
        QStringList files;
        QDirIterator it(rootDir.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = rootDir.relativeFilePath(path);
            if (!insideL10n(relative) && kSourceSuffixes.contains(it.fileInfo().suffix()))
                files.append(relative);
        }
        files.sort(); // stable reports

        for (const QString &relative : files) {
            QFile file(rootDir.filePath(relative));
            if (!file.open(QIODevice::ReadOnly)) {
                findings.append(QStringLiteral("%1: cannot be read").arg(relative));
                continue;
            }
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(file.readAll());
            // A file given up here or above marks no exemptions, so its entries are reported as
            // matching nothing as well.
            if (decoder.hasError()) {
                findings.append(QStringLiteral("%1: not valid UTF-8").arg(relative));
                continue;
            }
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (qsizetype lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
                // Whole code points are needed: in UTF-16 a character from U+20000 up is two
                // surrogates, and neither falls in a CJK range.
                const QList<uint> codePoints = lines.at(lineIndex).toUcs4();
                for (qsizetype i = 0; i < codePoints.size();) {
                    if (!isCjk(codePoints.at(i))) {
                        ++i;
                        continue;
                    }
                    // The run is taken as long as possible, because exemptions compare against all
                    // of it. Full-width punctuation belongs to the run; an ASCII space or quote
                    // ends it.
                    qsizetype end = i;
                    while (end < codePoints.size() && isCjk(codePoints.at(end)))
                        ++end;
                    const QString run = QString::fromUcs4(
                        reinterpret_cast<const char32_t *>(codePoints.constData() + i), end - i);
                    // Moves past the run before the exemption lookup, whose continue would
                    // otherwise meet the same run again forever.
                    i = end;
                    const auto exempt = std::find_if(exemptions.cbegin(), exemptions.cend(), [&](const Exemption &e) {
                        return e.path == relative && e.text == run;
                    });
                    if (exempt != exemptions.cend()) {
                        usedExemptions.insert(exempt - exemptions.cbegin());
                        continue;
                    }
                    findings.append(QStringLiteral("%1:%2: CJK text outside l10n/: %3")
                                        .arg(relative)
                                        .arg(lineIndex + 1)
                                        .arg(run));
                }
            }
        }
    }

    // Runs after all folders, as an entry may match in any of them. An entry for a file outside
    // the scanned folders is reported too.
    for (qsizetype i = 0; i < exemptions.size(); ++i) {
        if (!usedExemptions.contains(i))
            findings.append(QStringLiteral("%1: exemption matches nothing, remove it: %2")
                                .arg(exemptions.at(i).path, exemptions.at(i).text));
    }
    return findings;
}

} // namespace cjk_source_check
