/*
 * Turns sign-in and password calls into JSON requests on the shared client and decodes what comes
 * back. The AuthApiImpl methods build an ordered body with withBody, which also fixes whether the
 * call is signed, and return the client's task directly. Code requests and logins go out unsigned;
 * the two password-change calls are signed and need a current token. In that flow
 * requestPasswordCode comes first, since setPassword sends a code along with the new password.
 * Tokens are only returned here, not stored. The no-op phone client answers with a failure without
 * contacting the service.
 */
#include "auth_api.h"

#include "data/services/api/api_client.h"
#include "utils/json_read.h"
#include "utils/ordered_json.h"

#include <QJsonObject>

namespace {

// Bodies keep their members in the documented order on the wire.
ApiRequestOptions withBody(const OrderedJsonObject &body, bool requireAuth)
{
    // The body becomes text here, before the request starts, so the request doesn't depend on the
    // ordered object or the strings it was built from.
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(body.toJson());
    options.requireAuth = requireAuth;
    return options;
}

// A sign-in code sent by SMS or e-mail: the address, then the captcha's two texts; the data
// of the reply is ignored.
QCoro::Task<VoidResult> requestLoginCode(BaseApiClient *client, QString path, const char *addressKey,
                                         QString address, CaptchaRequestApiModel captcha)
{
    // The model's randstr travels as "rand_string". With T = void a success envelope is Ok even
    // when its data is null, and being unsigned, a 401 here does not emit unauthorized().
    return client->sendRequest<void>(QStringLiteral("POST"), std::move(path),
                                     withBody({{QLatin1String(addressKey), address},
                                               {QStringLiteral("ticket"), captcha.ticket},
                                               {QStringLiteral("rand_string"), captcha.randstr}},
                                              false));
}

} // namespace

LoginResponse LoginResponse::fromJson(const QJsonValue &json)
{
    // Runs inside sendRequest's try block, so an exception thrown while reading becomes an Error
    // result instead of reaching the caller.
    const auto reader = json_read::Reader::of(json, QStringLiteral("LoginResponse"));
    LoginResponse response;
    response.token = reader.string("token");
    // A missing id becomes an empty string, so callers cannot tell it from an id sent as "".
    response.analyticsDistinctId = reader.optionalString("analytics_distinct_id").value_or(QString());
    return response;
}

QDebug operator<<(QDebug debug, const LoginResponse &value)
{
    // The token is a secret: never in a log.
    QDebugStateSaver saver(debug);
    // Only the length is printed: a token "abc" shows as token: <3 chars>.
    debug.nospace() << "LoginResponse(token: <" << value.token.size() << " chars>, analyticsDistinctId: "
                    << value.analyticsDistinctId << ")";
    return debug;
}

size_t qHash(const LoginResponse &value, size_t seed)
{
    // Values that compare equal must hash alike, so a field left out of equality must be left out
    // here too.
    return qHashMulti(seed, value.token, value.analyticsDistinctId);
}

QDebug operator<<(QDebug debug, const CaptchaRequest &value)
{
    // Restores the caller's spacing on return; without it nospace() would stay in force for
    // whatever is streamed next.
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
    // Both this and phoneAuthLogin add a fixed "biz" member; the e-mail and password logins send
    // none.
    return m_client->sendRequest<LoginResponse>(&LoginResponse::fromJson, QStringLiteral("POST"),
                                                QStringLiteral("/api/user/login_sms"),
                                                withBody({{QStringLiteral("phone"), phone},
                                                          {QStringLiteral("code"), code},
                                                          {QStringLiteral("biz"), QStringLiteral("interview")}},
                                                         false));
}

QCoro::Task<VoidResult> AuthApiImpl::requestEmailCode(QString email, CaptchaRequestApiModel captcha)
{
    return requestLoginCode(m_client, QStringLiteral("/api/user/login_ses/request_code"), "email", email, captcha);
}

QCoro::Task<Result<LoginResponse>> AuthApiImpl::emailLogin(QString email, QString code)
{
    return m_client->sendRequest<LoginResponse>(
        &LoginResponse::fromJson, QStringLiteral("POST"), QStringLiteral("/api/user/login_ses"),
        withBody({{QStringLiteral("email"), email}, {QStringLiteral("code"), code}}, false));
}

QCoro::Task<Result<LoginResponse>> AuthApiImpl::passwordLogin(QString phone, QString password)
{
    return m_client->sendRequest<LoginResponse>(
        &LoginResponse::fromJson, QStringLiteral("POST"), QStringLiteral("/api/user/login_password"),
        withBody({{QStringLiteral("phone"), phone}, {QStringLiteral("password"), password}}, false));
}

QCoro::Task<Result<LoginResponse>> AuthApiImpl::phoneAuthLogin(QString accessToken, QString platform)
{
    return m_client->sendRequest<LoginResponse>(&LoginResponse::fromJson, QStringLiteral("POST"),
                                                QStringLiteral("/api/user/login_phone_auth"),
                                                withBody({{QStringLiteral("access_token"), accessToken},
                                                          {QStringLiteral("platform"), platform},
                                                          {QStringLiteral("biz"), QStringLiteral("interview")}},
                                                         false));
}

QCoro::Task<Result<QString>> AuthApiImpl::requestPasswordCode(CaptchaRequestApiModel captcha)
{
    // QString is not optional, so null data fails as a FormatException before this lambda runs.
    return m_client->sendRequest<QString>(
        [](const QJsonValue &json) {
            return json_read::Reader::of(json, QStringLiteral("password code reply")).string("masked_phone");
        },
        QStringLiteral("POST"), QStringLiteral("/api/user/password/request_code"),
        withBody({{QStringLiteral("ticket"), captcha.ticket}, {QStringLiteral("rand_string"), captcha.randstr}},
                 true));
}

QCoro::Task<Result<QString>> AuthApiImpl::setPassword(QString code, QString newPassword)
{
    // Success yields the reply's token. Nothing here puts it into the credentials that later
    // signed calls read, so the caller has to deal with it.
    return m_client->sendRequest<QString>(
        [](const QJsonValue &json) {
            return json_read::Reader::of(json, QStringLiteral("set password reply")).string("token");
        },
        QStringLiteral("PUT"), QStringLiteral("/api/user/password"),
        withBody({{QStringLiteral("code"), code}, {QStringLiteral("new_password"), newPassword}}, true));
}

QCoro::Task<Result<QString>> NoopPhoneAuthClient::getLoginToken()
{
    // co_return makes this a coroutine that finishes without waiting; the failure arrives as an
    // Error result, not as an exception.
    co_return Result<QString>::error(
        PhoneAuthFailure(QStringLiteral("unsupported"), QStringLiteral("unsupported"), false));
}
