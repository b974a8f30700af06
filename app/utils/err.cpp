/*
 * Gives an error value its JSON, text and hash forms. JSON and hash keep a missing message apart
 * from an empty one.
 */
#include "err.h"

#include <QHashFunctions>

QJsonObject Err::toJson() const
{
    // "code" sorts before "message", so QJsonObject keeps the wire order.
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("message"), message ? QJsonValue(*message) : QJsonValue()}};
}

QString Err::toString() const
{
    return QStringLiteral("Err(code: %1, message: %2)")
        .arg(code)
        .arg(message ? *message : QStringLiteral("null"));
}

size_t qHash(const Err &err, size_t seed) noexcept
{
    // value_or() makes a missing message look empty, so has_value() is hashed too, matching what
    // operator== tells apart.
    return qHashMulti(seed, QStringLiteral("Err"), err.code, err.message.value_or(QString()),
                      err.message.has_value());
}
