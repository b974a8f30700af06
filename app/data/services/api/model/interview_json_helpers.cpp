/*
 * Converts loosely typed JSON values to integers and strings without throwing. Numbers are
 * truncated directly, and other values are turned into text first, then parsed or trimmed. Failure
 * shows as an empty optional, or as 0 from intFromJson.
 */
#include "interview_json_helpers.h"

#include "utils/json_number.h"

namespace interview_json {

// The sign is removed first, then the base prefix, then the digits are read as an unsigned
// magnitude. "-0x10" becomes negative, base 16, digits "10", magnitude 16, result -16.
std::optional<qint64> parseIntText(const QString &text)
{
    QStringView rest(text);
    bool negative = false;
    if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+'))) {
        negative = rest.front() == QLatin1Char('-');
        rest = rest.mid(1);
    }
    int base = 10;
    if (rest.startsWith(QLatin1String("0x")) || rest.startsWith(QLatin1String("0X"))) {
        base = 16;
        rest = rest.mid(2);
    }
    // Catches "", "-" and "0x", which have no digits left.
    if (rest.isEmpty())
        return std::nullopt;
    // Needed because toULongLong is looser: it would accept surrounding spaces or a second sign,
    // as in "-+5".
    for (const QChar c : rest) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit && !(base == 16 && hex))
            return std::nullopt;
    }
    bool ok = false;
    const quint64 magnitude = rest.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    if (negative) {
        // The negative range reaches one further than the positive one, so a magnitude of exactly
        // 2^63 is allowed here and refused below.
        if (magnitude > quint64(1) << 63)
            return std::nullopt;
        // Negated while unsigned, since negating 2^63 as a qint64 would overflow.
        return qint64(0 - magnitude);
    }
    if (magnitude > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(magnitude);
}

std::optional<qint64> nullableIntFromJson(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Numbers must be handled before the text route, which rejects a decimal point: the number 3.9
    // gives 3, the string "3.9" gives none.
    if (value.isDouble())
        return json_number::truncate(value.toDouble());
    return parseIntText(json_number::textForm(value));
}

qint64 intFromJson(const QJsonValue &value)
{
    // Unreadable text also ends as 0; use the nullable form where that matters.
    return nullableIntFromJson(value).value_or(0);
}

std::optional<QString> nullableString(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QString text = json_number::textForm(value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QStringList stringList(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    // No element is skipped, so positions match the array.
    for (const QJsonValue &element : value.toArray())
        out.append(json_number::textForm(element));
    return out;
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Unlike nullableString, keeps spaces and treats "" as present.
    return json_number::textForm(value);
}

} // namespace interview_json
