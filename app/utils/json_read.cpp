/*
 * Turns parsed JSON into C++ values in two manners. A strict Reader getter fetches its member
 * through value(), lets required() refuse absence where the member must exist, and ends in fail(),
 * which throws with the member's path. The free functions, text() aside, answer unusable input
 * with none, zero, false or an empty list. Integer texts all pass through parseIntText, so its
 * range and character rules hold for nullableIntFromJson and intFromJson as well.
 */
#include "json_read.h"

#include <limits>

namespace json_read {

bool isPresent(const QJsonValue &value)
{
    // QJsonObject::value gives Undefined for a key that is not there, so {} and {"a":null} read
    // alike.
    return !value.isUndefined() && !value.isNull();
}

Reader::Reader(QJsonObject object, QString context) : m_object(std::move(object)), m_context(std::move(context)) {}

Reader Reader::of(const QJsonValue &value, QString context)
{
    // The type test has to come first: toObject() turns a non-object into an empty object, and the
    // error would surface later as a missing member. context is moved only after the throw that
    // needs it.
    if (!value.isObject())
        throw FormatException(context + QStringLiteral(" must be an object"));
    return Reader(value.toObject(), std::move(context));
}

QJsonValue Reader::value(const char *key) const
{
    return m_object.value(QLatin1String(key));
}

QString Reader::memberName(const char *key) const
{
    // Without this case a path would start with a dot. With context "user" and key "id" the
    // message reads "user.id is missing".
    if (m_context.isEmpty())
        return QString::fromLatin1(key);
    return m_context + QLatin1Char('.') + QLatin1String(key);
}

void Reader::fail(const char *key, const QString &problem) const
{
    throw FormatException(memberName(key) + QLatin1Char(' ') + problem);
}

QJsonValue Reader::required(const char *key) const
{
    const QJsonValue v = value(key);
    if (!isPresent(v))
        fail(key, QStringLiteral("is missing"));
    return v;
}

namespace {

// Shared by the required and the optional getter, which differ only in how they treat absence
// before calling. The test matters because toString() gives an empty string for other types.
QString textOf(const Reader &reader, const char *key, const QJsonValue &v)
{
    if (!v.isString())
        reader.fail(key, QStringLiteral("must be a text"));
    return v.toString();
}

bool boolOf(const Reader &reader, const char *key, const QJsonValue &v)
{
    if (!v.isBool())
        reader.fail(key, QStringLiteral("must be a boolean"));
    return v.toBool();
}

qint64 truncatedOf(const Reader &reader, const char *key, const QJsonValue &v)
{
    // A number past 64 bits would make the conversion undefined: refuse it.
    const auto number = truncatedNumber(v);
    // truncatedNumber gives none both for a non-number and for one out of range, hence one message
    // for the two.
    if (!number)
        reader.fail(key, QStringLiteral("must be a number that fits in 64 bits"));
    return *number;
}

} // namespace

QString Reader::string(const char *key) const
{
    return textOf(*this, key, required(key));
}

std::optional<QString> Reader::optionalString(const char *key) const
{
    const QJsonValue v = value(key);
    return isPresent(v) ? std::optional<QString>(textOf(*this, key, v)) : std::nullopt;
}

bool Reader::boolean(const char *key) const
{
    return boolOf(*this, key, required(key));
}

std::optional<bool> Reader::optionalBool(const char *key) const
{
    const QJsonValue v = value(key);
    return isPresent(v) ? std::optional<bool>(boolOf(*this, key, v)) : std::nullopt;
}

qint64 Reader::truncatedInteger(const char *key) const
{
    return truncatedOf(*this, key, required(key));
}

std::optional<qint64> Reader::optionalTruncatedInteger(const char *key) const
{
    const QJsonValue v = value(key);
    // Only absence becomes none; a present member of the wrong type still throws inside
    // truncatedOf.
    return isPresent(v) ? std::optional<qint64>(truncatedOf(*this, key, v)) : std::nullopt;
}

QJsonObject Reader::objectMember(const char *key) const
{
    const QJsonValue v = required(key);
    if (!v.isObject())
        fail(key, QStringLiteral("must be an object"));
    return v.toObject();
}

QJsonArray Reader::array(const char *key) const
{
    const QJsonValue v = required(key);
    if (!v.isArray())
        fail(key, QStringLiteral("must be an array"));
    return v.toArray();
}

QJsonArray Reader::optionalArray(const char *key) const
{
    const QJsonValue v = value(key);
    if (!isPresent(v))
        return {};
    if (!v.isArray())
        fail(key, QStringLiteral("must be an array"));
    return v.toArray();
}

QStringList Reader::textList(const char *key) const
{
    QStringList out;
    const QJsonArray elements = optionalArray(key);
    for (const QJsonValue &element : elements) {
        // One wrong element refuses the whole list, unlike textElements, which skips it. The
        // message names the list, not the position.
        if (!element.isString())
            fail(key, QStringLiteral("must hold texts only"));
        out.append(element.toString());
    }
    return out;
}

QString text(const QJsonValue &value, const QString &context)
{
    if (!value.isString())
        throw FormatException(context + QStringLiteral(" must be a text"));
    return value.toString();
}

std::optional<qint64> exactInteger(const QJsonObject &object, const json_number::TopLevelNumberLiterals &literals,
                                   const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // The literal decides; the parsed value must agree with it.
    const auto parsed = literals.integer(key);
    // Compared as doubles because the parsed side may already be rounded: the literal
    // 9007199254740993 becomes 9007199254740992 on both sides and agrees. What is returned is the
    // literal's own integer, with no digit lost.
    if (!parsed || double(*parsed) != value.toDouble())
        return std::nullopt;
    return parsed;
}

std::optional<qint64> truncatedNumber(const QJsonValue &value)
{
    return value.isDouble() ? json_number::truncate(value.toDouble()) : std::nullopt;
}

// Takes off the sign, then the prefix, and reads the rest as an unsigned magnitude that gets its
// sign back last. "-0x10" leaves "10" in base 16, magnitude 16, result -16.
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
    // Reached with nothing left by "", "-" and "0x".
    if (rest.isEmpty())
        return std::nullopt;
    // toULongLong has tolerances of its own, so the characters are settled here: ASCII digits,
    // plus a to f in base 16. A second sign, a second prefix or a surrounding space gives none.
    for (const QChar c : rest) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!digit && !(base == 16 && hex))
            return std::nullopt;
    }
    bool ok = false;
    const quint64 magnitude = rest.toULongLong(&ok, base);
    // With the characters already checked, this catches a magnitude past 64 unsigned bits.
    if (!ok)
        return std::nullopt;
    if (negative) {
        // The negative side reaches one further than the positive: 9223372036854775808 is accepted
        // with a minus and refused without.
        if (magnitude > quint64(1) << 63)
            return std::nullopt;
        // Negated while still unsigned, where wrapping is defined; negating the lowest qint64 as a
        // signed number would overflow.
        return qint64(0 - magnitude);
    }
    if (magnitude > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(magnitude);
}

std::optional<qint64> nullableIntFromJson(const QJsonValue &value)
{
    if (!isPresent(value))
        return std::nullopt;
    // Numbers skip the text route, since 3.7 truncates to 3 here while parseIntText would refuse
    // the dot.
    if (value.isDouble())
        return json_number::truncate(value.toDouble());
    return parseIntText(json_number::textForm(value));
}

qint64 intFromJson(const QJsonValue &value)
{
    // A result of 0 may be a real zero, an absent value or unreadable text; a caller that must
    // tell them apart needs nullableIntFromJson.
    return nullableIntFromJson(value).value_or(0);
}

std::optional<QString> nullableString(const QJsonValue &value)
{
    if (!isPresent(value))
        return std::nullopt;
    // Trimmed before the emptiness test, so a text of spaces alone counts as none. optionalText
    // keeps such a text.
    const QString text = json_number::textForm(value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    if (!isPresent(value))
        return std::nullopt;
    return json_number::textForm(value);
}

QStringList stringList(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    // Each element yields one entry, so positions in the result match those in the array.
    for (const QJsonValue &element : array)
        out.append(json_number::textForm(element));
    return out;
}

bool isLiteralTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

QStringList textElements(const QJsonValue &value)
{
    QStringList out;
    // toArray() gives an empty array for any other type, so no separate test is needed.
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isString())
            out.append(element.toString());
    }
    return out;
}

} // namespace json_read
