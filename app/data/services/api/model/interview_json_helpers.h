#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Lenient readers shared by the interview wire models: they never fail on a member's type.
namespace interview_json {

// None for null/absent; an integer unchanged; other numbers truncated toward zero; anything
// else as text parsed as an integer (optional sign; decimal, or hexadecimal after "0x").
std::optional<qint64> nullableIntFromJson(const QJsonValue &value);
qint64 intFromJson(const QJsonValue &value);
// The text form trimmed; none for null/absent or an empty result.
std::optional<QString> nullableString(const QJsonValue &value);
// The text form of every element of an array; empty for anything else.
QStringList stringList(const QJsonValue &value);
// The text form, or none for null/absent.
std::optional<QString> optionalText(const QJsonValue &value);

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

// Integer parse of text as the service's ids are written: optional sign, decimal or "0x" hex.
std::optional<qint64> parseIntText(const QString &text);

} // namespace interview_json
