#pragma once

#include "app_exception.h"
#include "json_number.h"
#include "wire_enum.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The reading kit for wire JSON: strict member readers that say which member broke the
// format, lenient readers for models that never fail on a member's type, and fixed tables
// between enumerations and their wire texts (wire_enum.h).
namespace json_read {

// Neither absent nor null.
bool isPresent(const QJsonValue &value);

// Strict readers over the members of one object. A required member that is absent or null
// throws FormatException "<context>.<key> is missing"; a member of another JSON type throws
// "<context>.<key> must be <type>". Optional readers give none for absent or null and throw
// on another type the same way.
class Reader {
public:
    explicit Reader(QJsonObject object, QString context = QString());
    // Throws FormatException "<context> must be an object" for anything but an object.
    static Reader of(const QJsonValue &value, QString context);

    const QJsonObject &object() const { return m_object; }
    QJsonValue value(const char *key) const;

    QString string(const char *key) const;
    std::optional<QString> optionalString(const char *key) const;
    bool boolean(const char *key) const;
    std::optional<bool> optionalBool(const char *key) const;
    // Any JSON number, truncated toward zero; one past 64 bits is refused like a wrong type.
    qint64 truncatedInteger(const char *key) const;
    std::optional<qint64> optionalTruncatedInteger(const char *key) const;
    QJsonObject objectMember(const char *key) const;
    QJsonArray array(const char *key) const;

    // Lists read strictly: absent or null gives an empty list; anything but an array throws
    // "<context>.<key> must be an array", an element of another type "… must hold texts only"
    // or "… must hold objects only".
    QJsonArray optionalArray(const char *key) const;
    QStringList textList(const char *key) const;
    template <typename T, typename Fn>
    QList<T> modelList(const char *key, Fn decode) const
    {
        QList<T> out;
        const QJsonArray elements = optionalArray(key);
        for (const QJsonValue &element : elements) {
            if (!element.isObject())
                fail(key, QStringLiteral("must hold objects only"));
            out.append(decode(element.toObject()));
        }
        return out;
    }

    // "<context>.<key>", or the key alone without a context.
    QString memberName(const char *key) const;
    [[noreturn]] void fail(const char *key, const QString &problem) const;

private:
    QJsonValue required(const char *key) const;

    QJsonObject m_object;
    QString m_context;
};

// A value that is itself a text (a reply's data, not a member): throws FormatException
// "<context> must be a text" for anything else, null included.
QString text(const QJsonValue &value, const QString &context);

// A member written as a JSON integer (3, not 3.0, 3e0 or "3") that fits in 64 bits; none for
// anything else. QJsonDocument reads 3 and 3.0 alike, so the object's own text decides.
std::optional<qint64> exactInteger(const QJsonObject &object, const json_number::TopLevelNumberLiterals &literals,
                                   const QString &key);

// Lenient readers: they never fail on a value's type.

// A JSON number truncated toward zero; none for anything else or past 64 bits.
std::optional<qint64> truncatedNumber(const QJsonValue &value);
// Integer text as the service writes ids: optional sign, decimal or "0x" hexadecimal.
std::optional<qint64> parseIntText(const QString &text);
// None for null/absent; numbers truncated toward zero; anything else as text through
// parseIntText.
std::optional<qint64> nullableIntFromJson(const QJsonValue &value);
// nullableIntFromJson with 0 for none.
qint64 intFromJson(const QJsonValue &value);
// The text form trimmed; none for null/absent or an empty result.
std::optional<QString> nullableString(const QJsonValue &value);
// The text form, or none for null/absent.
std::optional<QString> optionalText(const QJsonValue &value);
// The text form of every element of an array; empty for anything else.
QStringList stringList(const QJsonValue &value);
// True only for the JSON literal true ("true" as text is not).
bool isLiteralTrue(const QJsonValue &value);

// Every text element of an array, other elements skipped; empty for anything else.
QStringList textElements(const QJsonValue &value);

// Every text element through clean, the results that come out empty dropped.
template <typename Clean>
QStringList cleanTextList(const QJsonValue &value, Clean clean)
{
    QStringList out;
    const QStringList texts = textElements(value);
    for (const QString &text : texts) {
        QString cleaned = clean(text);
        if (!cleaned.isEmpty())
            out.append(std::move(cleaned));
    }
    return out;
}

// Every object element of an array, decoded; other elements skipped.
template <typename T, typename Fn>
QList<T> modelList(const QJsonValue &value, Fn decode)
{
    QList<T> out;
    if (!value.isArray())
        return out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            out.append(decode(element.toObject()));
    }
    return out;
}

// modelList keeping only the decoded models that keep accepts.
template <typename T, typename Fn, typename Keep>
QList<T> modelList(const QJsonValue &value, Fn decode, Keep keep)
{
    QList<T> out = modelList<T>(value, decode);
    out.removeIf([&keep](const T &model) { return !keep(model); });
    return out;
}

// The inverse for lists of models that write themselves with toJson().
template <typename T>
QJsonArray toJsonArray(const QList<T> &values)
{
    QJsonArray out;
    for (const T &value : values)
        out.append(value.toJson());
    return out;
}

} // namespace json_read
