/*
 * Cleans and checks typed sign-in input, with no state beyond two compiled patterns. Only the
 * e-mail check cleans its input first; the phone and code checks reject any surrounding space left
 * in.
 */
#include "sign_in_rules.h"

#include <QRegularExpression>

namespace {

bool isTrimmed(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString trimText(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text.at(start)))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString keepAsciiDigits(const QString &text, int maxLength)
{
    QString digits;
    for (QChar c : text) {
        // The limit counts kept digits, not characters read: "12-34-56" with a limit of 4 gives
        // "1234".
        if (digits.size() >= maxLength)
            break;
        if (isAsciiDigit(c))
            digits.append(c);
    }
    return digits;
}

bool isValidPhone(const QString &digits)
{
    // Anchoring makes 14 digits fail instead of matching on the first 13.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8,13}")));
    return pattern.match(digits).hasMatch();
}

QString normalizeEmail(const QString &text)
{
    return trimText(text).toLower();
}

bool isValidEmail(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+(\\.[a-zA-Z0-9-]+)+")));
    return pattern.match(normalizeEmail(text)).hasMatch();
}

bool validateSmsCode(const QString &code)
{
    return code.size() == 6 && std::all_of(code.cbegin(), code.cend(), isAsciiDigit);
}

bool isValidNewPassword(const QString &password)
{
    // size() would count a surrogate pair as two, so four emoji would pass as 8; here they count
    // as 4 and fail.
    const qsizetype codePoints = password.toUcs4().size();
    return codePoints >= 8 && codePoints <= 128 && password.toUtf8().size() <= 512;
}
