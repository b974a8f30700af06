#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Text rules that QString's own helpers get wrong for service text.
namespace unicode_text {

// Unicode White_Space (U+3000 included) and the byte-order mark U+FEFF, which
// QString::trimmed() leaves in place.
inline bool isTrimmedSpace(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

// Both ends stripped of isTrimmedSpace characters.
QString trimmed(const QString &text);

// Every run of isTrimmedSpace characters made one space, then both ends trimmed.
QString oneLine(const QString &text);

// Code points, a surrogate pair counting once.
qsizetype codePointCount(QStringView text);

// The text unchanged when it has at most n code points; otherwise its longest prefix of whole
// extended grapheme clusters whose code points add up to at most n. A cluster is never split,
// so a first cluster longer than n gives an empty text.
QString truncateToRunes(const QString &text, qsizetype n);

} // namespace unicode_text
