#include "api_envelope.h"

#include "utils/app_exception.h"
#include "utils/json_number.h"
#include "utils/strict_json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <climits>

namespace {

// The envelope's "code": a JSON number written as an integer ("0", not "0.0") that fits an
// int. The parsed value cannot tell the two apart, so the body's own text decides.
int envelopeCode(const QJsonObject &envelope, const QByteArray &body)
{
    if (!envelope.value(QLatin1String("code")).isDouble())
        throw FormatException(QStringLiteral("Envelope code is missing or not a number"));
    const auto code = json_number::TopLevelNumberLiterals::scan(body).integer(QStringLiteral("code"));
    if (!code || *code < INT_MIN || *code > INT_MAX)
        throw FormatException(QStringLiteral("Envelope code is not an integer"));
    return int(*code);
}

} // namespace

ApiEnvelope readEnvelope(const QByteArray &body)
{
    if (const auto error = strict_json::firstError(body))
        throw FormatException(QStringLiteral("Response body is not JSON: ") + *error);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("Response body is not JSON: ") + parseError.errorString());
    if (!document.isObject())
        throw FormatException(QStringLiteral("Response body is not a JSON object"));
    const QJsonObject envelope = document.object();
    return ApiEnvelope{envelopeCode(envelope, body), envelope.value(QLatin1String("data"))};
}
