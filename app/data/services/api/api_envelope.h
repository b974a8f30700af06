#pragma once

#include <QByteArray>
#include <QJsonValue>

// The service's answer to a JSON request: {"code": integer, "data": any, "msg": text}.
struct ApiEnvelope {
    int code = 0;
    // Undefined when the envelope has no "data" member.
    QJsonValue data;
};

// Reads the body of an HTTP 200 answer. Throws FormatException when the body is not strict
// JSON, not an object, or its "code" is missing or not an integer that fits an int.
ApiEnvelope readEnvelope(const QByteArray &body);
