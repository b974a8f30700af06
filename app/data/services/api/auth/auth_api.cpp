#include "auth_api.h"

#include "data/services/api/api_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString requiredText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw FormatException(QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1String(key)));
    return value.toString();
}

QJsonObject requireObject(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatException(QStringLiteral("expected a JSON object"));
    return json.toObject();
}

using OrderedBody = QList<QPair<QString, QJsonValue>>;

QPair<QString, QJsonValue> member(const char *key, const QString &value)
{
    return {QString::fromLatin1(key), QJsonValue(value)};
}

// Bodies keep their members in the documented order on the wire.
QByteArray jsonText(const QJsonValue &value)
{
    // Qt's writer does the escaping; the array brackets come off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

ApiJsonBody orderedBody(const OrderedBody &members)
{
    QByteArray text = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            text += ',';
        text += jsonText(members.at(i).first) + ':' + jsonText(members.at(i).second);
    }
    text += '}';
    return ApiJsonBody::fromJsonText(text);
}

// data ignored: an Ok with or without data is Ok.
QCoro::Task<VoidResult> sendIgnoringData(BaseApiClient *client, QString method, QString path, OrderedBody body,
                                         bool requireAuth)
{
    ApiRequestOptions options;
    options.jsonBody = orderedBody(body);
    options.requireAuth = requireAuth;
    const Result<QJsonValue> result = co_await client->sendEnvelopeRequest(std::move(method), std::move(path),
                                                                          std::move(options));
    if (result.isError())
        co_return VoidResult::error(result.errorPtr());
    co_return VoidResult::ok();
}

template <typename T, typename FromJson>
QCoro::Task<Result<T>> send(BaseApiClient *client, FromJson fromJson, QString method, QString path, OrderedBody body,
                            bool requireAuth)
{
    ApiRequestOptions options;
    options.jsonBody = orderedBody(body);
    options.requireAuth = requireAuth;
    Result<T> result = co_await client->sendRequest<T>(fromJson, std::move(method), std::move(path), std::move(options));
    // A success without data breaks the wire format for calls that need an answer.
    if (result.isOk() && !result.hasValue())
        co_return Result<T>::error(FormatException(QStringLiteral("the reply has no data")));
    co_return result;
}

// A sign-in code sent by SMS or e-mail: the address, then the captcha's two texts.
QCoro::Task<VoidResult> requestLoginCode(BaseApiClient *client, QString path, const char *addressKey,
                                         QString address, CaptchaRequestApiModel captcha)
{
    return sendIgnoringData(client, QStringLiteral("POST"), std::move(path),
                            {member(addressKey, address), member("ticket", captcha.ticket),
                             member("rand_string", captcha.randstr)},
                            false);
}

QString dataText(const QJsonValue &json, const char *key)
{
    return requiredText(requireObject(json), key);
}

} // namespace

LoginResponse LoginResponse::fromJson(const QJsonValue &json)
{
    const QJsonObject object = requireObject(json);
    LoginResponse response;
    response.token = requiredText(object, "token");
    const QJsonValue distinct = object.value(QLatin1String("analytics_distinct_id"));
    if (!distinct.isNull() && !distinct.isUndefined()) {
        if (!distinct.isString())
            throw FormatException(QStringLiteral("\"analytics_distinct_id\" is not a text"));
        response.analyticsDistinctId = distinct.toString();
    }
    return response;
}

QDebug operator<<(QDebug debug, const LoginResponse &value)
{
    // The token is a secret: never in a log.
    QDebugStateSaver saver(debug);
    debug.nospace() << "LoginResponse(token: <" << value.token.size() << " chars>, analyticsDistinctId: "
                    << value.analyticsDistinctId << ")";
    return debug;
}

size_t qHash(const LoginResponse &value, size_t seed)
{
    return qHashMulti(seed, value.token, value.analyticsDistinctId);
}

QDebug operator<<(QDebug debug, const CaptchaRequest &value)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "CaptchaRequest(ticket: " << value.ticket << ", randstr: " << value.randstr << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const CaptchaRequestApiModel &value)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "CaptchaRequestApiModel(ticket: " << value.ticket << ", randstr: " << value.randstr << ")";
    return debug;
}

QCoro::Task<VoidResult> AuthApiImpl::requestSmsCode(QString phone, CaptchaRequestApiModel captcha)
{
    return requestLoginCode(m_client, QStringLiteral("/api/user/login_sms/request_code"), "phone", phone, captcha);
}

QCoro::Task<Result<LoginResponse>> AuthApiImpl::smsLogin(QString phone, QString code)
{
    return send<LoginResponse>(m_client, &LoginResponse::fromJson, QStringLiteral("POST"),
                                           QStringLiteral("/api/user/login_sms"),
                                           {member("phone", phone),
                                            member("code", code),
                                            member("biz", QStringLiteral("interview"))},
                                           false);
}

QCoro::Task<VoidResult> AuthApiImpl::requestEmailCode(QString email, CaptchaRequestApiModel captcha)
{
    return requestLoginCode(m_client, QStringLiteral("/api/user/login_ses/request_code"), "email", email, captcha);
}

QCoro::Task<Result<LoginResponse>> AuthApiImpl::emailLogin(QString email, QString code)
{
    return send<LoginResponse>(m_client, &LoginResponse::fromJson, QStringLiteral("POST"),
                                           QStringLiteral("/api/user/login_ses"),
                                           {member("email", email), member("code", code)}, false);
}

QCoro::Task<Result<LoginResponse>> AuthApiImpl::passwordLogin(QString phone, QString password)
{
    return send<LoginResponse>(m_client, &LoginResponse::fromJson, QStringLiteral("POST"),
                                           QStringLiteral("/api/user/login_password"),
                                           {member("phone", phone), member("password", password)},
                                           false);
}

QCoro::Task<Result<LoginResponse>> AuthApiImpl::phoneAuthLogin(QString accessToken, QString platform)
{
    return send<LoginResponse>(m_client, &LoginResponse::fromJson, QStringLiteral("POST"),
                                           QStringLiteral("/api/user/login_phone_auth"),
                                           {member("access_token", accessToken),
                                            member("platform", platform),
                                            member("biz", QStringLiteral("interview"))},
                                           false);
}

QCoro::Task<Result<QString>> AuthApiImpl::requestPasswordCode(CaptchaRequestApiModel captcha)
{
    return send<QString>(
        m_client, [](const QJsonValue &json) { return dataText(json, "masked_phone"); }, QStringLiteral("POST"),
        QStringLiteral("/api/user/password/request_code"),
        {member("ticket", captcha.ticket), member("rand_string", captcha.randstr)}, true);
}

QCoro::Task<Result<QString>> AuthApiImpl::setPassword(QString code, QString newPassword)
{
    return send<QString>(
        m_client, [](const QJsonValue &json) { return dataText(json, "token"); }, QStringLiteral("PUT"),
        QStringLiteral("/api/user/password"),
        {member("code", code), member("new_password", newPassword)}, true);
}

QCoro::Task<Result<QString>> NoopPhoneAuthClient::getLoginToken()
{
    co_return Result<QString>::error(
        PhoneAuthFailure(QStringLiteral("unsupported"), QStringLiteral("unsupported"), false));
}
