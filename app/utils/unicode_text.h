#pragma once

#include <QChar>
#include <QString>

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

} // namespace unicode_text
