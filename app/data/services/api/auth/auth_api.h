/*
 * Declares the sign-in calls as an abstract interface of coroutines, and an implementation that
 * works through one BaseApiClient it is given. Captcha texts come in as a CaptchaRequest and are
 * turned into the request model before a code is asked for; a completed sign-in comes back as a
 * LoginResponse. A second, smaller interface yields the access token of a phone authentication,
 * with its own exception type for failures.
 */
#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QDebug>
#include <QJsonValue>
#include <QString>

class BaseApiClient;

// What a sign-in answers.
struct LoginResponse {
    QString token;
    QString analyticsDistinctId;

    // Throws FormatException when "token" is missing or not a text.
    static LoginResponse fromJson(const QJsonValue &json);
    bool operator==(const LoginResponse &) const = default;
};
QDebug operator<<(QDebug debug, const LoginResponse &value);
// Has to agree with operator==: anything mixed into the hash must also be compared there, or equal
// values could land in different QHash buckets.
size_t qHash(const LoginResponse &value, size_t seed = 0);

// The two texts the web captcha returns.
struct CaptchaRequest {
    QString ticket;
    QString randstr;
    bool operator==(const CaptchaRequest &) const = default;
};

struct CaptchaRequestApiModel {
    QString ticket;
    QString randstr;

    // Fills the model by position, and both members are QString, so reordering them in the struct
    // would swap ticket and randstr without a compile error.
    static CaptchaRequestApiModel fromDomain(const CaptchaRequest &captcha) { return {captcha.ticket, captcha.randstr}; }
    bool operator==(const CaptchaRequestApiModel &) const = default;
};
QDebug operator<<(QDebug debug, const CaptchaRequest &value);
QDebug operator<<(QDebug debug, const CaptchaRequestApiModel &value);

// The sign-in endpoints. The six sign-ins go unsigned; the password calls carry the token.
class AuthApi {
public:
    virtual ~AuthApi() = default;
    // Arguments are taken by value throughout this interface because a coroutine can outlive the
    // caller's own strings; references could dangle after the first suspension.
    virtual QCoro::Task<VoidResult> requestSmsCode(QString phone, CaptchaRequestApiModel captcha) = 0;
    virtual QCoro::Task<Result<LoginResponse>> smsLogin(QString phone, QString code) = 0;
    virtual QCoro::Task<VoidResult> requestEmailCode(QString email, CaptchaRequestApiModel captcha) = 0;
    virtual QCoro::Task<Result<LoginResponse>> emailLogin(QString email, QString code) = 0;
    virtual QCoro::Task<Result<LoginResponse>> passwordLogin(QString phone, QString password) = 0;
    virtual QCoro::Task<Result<LoginResponse>> phoneAuthLogin(QString accessToken, QString platform) = 0;
    virtual QCoro::Task<Result<QString>> requestPasswordCode(CaptchaRequestApiModel captcha) = 0;
    virtual QCoro::Task<Result<QString>> setPassword(QString code, QString newPassword) = 0;
};

class AuthApiImpl : public AuthApi {
public:
    explicit AuthApiImpl(BaseApiClient *client) : m_client(client) {}

    QCoro::Task<VoidResult> requestSmsCode(QString phone, CaptchaRequestApiModel captcha) override;
    QCoro::Task<Result<LoginResponse>> smsLogin(QString phone, QString code) override;
    QCoro::Task<VoidResult> requestEmailCode(QString email, CaptchaRequestApiModel captcha) override;
    QCoro::Task<Result<LoginResponse>> emailLogin(QString email, QString code) override;
    QCoro::Task<Result<LoginResponse>> passwordLogin(QString phone, QString password) override;
    QCoro::Task<Result<LoginResponse>> phoneAuthLogin(QString accessToken, QString platform) override;
    QCoro::Task<Result<QString>> requestPasswordCode(CaptchaRequestApiModel captcha) override;
    QCoro::Task<Result<QString>> setPassword(QString code, QString newPassword) override;

private:
    // Borrowed, not deleted here; it must outlive this object and its running calls.
    BaseApiClient *m_client;
};

// One-tap phone authentication: none on this desktop.
class PhoneAuthFailure : public AppException {
public:
    PhoneAuthFailure(QString code, QString message, bool cancelled = false)
        : code(std::move(code)), message(std::move(message)), cancelled(cancelled)
    {
    }
    QString toString() const override
    {
        // The two-argument arg() substitutes in one pass, so a code containing "%2" is printed as
        // it stands.
        return QStringLiteral("PhoneAuthFailure(%1, %2)").arg(code, message);
    }
    KESTROVA_EXCEPTION_SHARE(PhoneAuthFailure)
    QString code;
    QString message;
    // Missing from toString(), so read this field to tell a cancelled attempt from a failed one.
    bool cancelled;
};

class PhoneAuthClient {
public:
    virtual ~PhoneAuthClient() = default;
    virtual QCoro::Task<Result<QString>> getLoginToken() = 0;
};

class NoopPhoneAuthClient : public PhoneAuthClient {
public:
    QCoro::Task<Result<QString>> getLoginToken() override;
};
