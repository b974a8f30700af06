/*
 * Trims, folds and shortens text. The first two test single UTF-16 units with isTrimmedSpace,
 * while truncation measures in code points and cuts at grapheme boundaries.
 */
#include "unicode_text.h"

#include <QTextBoundaryFinder>

namespace unicode_text {

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedSpace(text.at(begin)))
        ++begin;
    // The bound on begin matters for text that is all space: both ends meet and the result is
    // empty.
    while (end > begin && isTrimmedSpace(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inSpace = false;
    for (QChar c : text) {
        if (isTrimmedSpace(c)) {
            inSpace = true;
            continue;
        }
        // The space is held back until a kept character follows, so runs at either end vanish: "
        // a \n b " gives "a b".
        if (inSpace && !out.isEmpty())
            out.append(QLatin1Char(' '));
        inSpace = false;
        out.append(c);
    }
    return out;
}

qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An unpaired surrogate counts as one.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString truncateToRunes(const QString &text, qsizetype n)
{
    if (codePointCount(text) <= n)
        return text;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype sum = 0;
    for (qsizetype end = clusters.toNextBoundary(); end != -1; end = clusters.toNextBoundary()) {
        // Measures the cluster from kept to end. With n = 2, "a", "e" plus a combining accent,
        // "b": the sums are 1, then 3, so "a" is kept.
        sum += codePointCount(QStringView(text).mid(kept, end - kept));
        if (sum > n)
            break;
        kept = end;
    }
    return text.left(kept);
}

} // namespace unicode_text
