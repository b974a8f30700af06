#pragma once

#include "utils/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// Strict list readers of the JD analysis wire formats: absent or null gives an empty list;
// anything but an array, or an element of another type, throws FormatException.
namespace jd_json {

inline QJsonArray optionalArray(const json_read::Reader &r, const char *key)
{
    const QJsonValue value = r.value(key);
    if (!json_read::isPresent(value))
        return {};
    if (!value.isArray())
        r.fail(key, QStringLiteral("must be an array"));
    return value.toArray();
}

inline QStringList textList(const json_read::Reader &r, const char *key)
{
    QStringList out;
    const QJsonArray array = optionalArray(r, key);
    for (const QJsonValue &element : array) {
        if (!element.isString())
            r.fail(key, QStringLiteral("must hold texts only"));
        out.append(element.toString());
    }
    return out;
}

template <typename T, typename Fn>
QList<T> modelList(const json_read::Reader &r, const char *key, Fn decode)
{
    QList<T> out;
    const QJsonArray array = optionalArray(r, key);
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            r.fail(key, QStringLiteral("must hold objects only"));
        out.append(decode(element.toObject()));
    }
    return out;
}

template <typename T>
QJsonArray toJsonArray(const QList<T> &values)
{
    QJsonArray out;
    for (const T &value : values)
        out.append(value.toJson());
    return out;
}

} // namespace jd_json
