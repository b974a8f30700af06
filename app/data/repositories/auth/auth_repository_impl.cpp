/*
 * Runs sign-in and sign-out against the service and keeps three things in step: the stored token,
 * the in-memory credentials and the signed-in flag. The flag starts unknown and is settled by the
 * first successful read of the stored token, by a login or by a logout. The four login methods
 * share one completion step, which announces the change only once the new state is in place. A
 * refused token reported by the API client leads into the ordinary logout.
 */
#include "auth_repository_impl.h"

#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/api/api_client.h"
#include "data/services/api/session_credentials.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "utils/detach.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAuthRepository, "kestrova.auth")

AuthRepositoryImpl::AuthRepositoryImpl(AuthApi *api, SharedPreferencesService *preferences,
                                       SessionCredentials *credentials, BaseApiClient *client,
                                       AnalyticsIdentityService *identity, AppAnalyticsService *analytics,
                                       QObject *parent)
    : AuthRepository(parent),
      m_api(api),
      m_preferences(preferences),
      m_credentials(credentials),
      m_identity(identity),
      m_analytics(analytics)
{
    // Whatever token the credentials held is dropped, while the signed-in flag stays unknown until
    // isAuthenticated() has read the stored one.
    setToken(std::nullopt);
    connect(client, &BaseApiClient::unauthorized, this, &AuthRepositoryImpl::_handleUnauthorized);
}

// The credentials are held by a guarded pointer, so once they are destroyed the token is silently
// dropped.
void AuthRepositoryImpl::setToken(std::optional<QString> token)
{
    if (m_credentials)
        m_credentials->setToken(std::move(token));
}

// Leaving success out sends the action without a result, which the "submitted" events rely on;
// false is different and is sent as "failure".
void AuthRepositoryImpl::track(const QString &action, std::optional<bool> success)
{
    if (!m_analytics)
        return;
    std::optional<QString> result;
    if (success)
        result = *success ? QStringLiteral("success") : QStringLiteral("failure");
    // Sent, not awaited: analytics never hold up sign-in.
    detach(m_analytics->trackAuthAction(action, result), this, "auth analytics");
}

// There are three outcomes: a failed read leaves the flag unknown, an absent token settles it as
// false, and a present one as true and into the credentials.
QCoro::Task<> AuthRepositoryImpl::_fetch()
{
    // The repository can be destroyed while the coroutine is suspended. The guarded pointer then
    // reads null, and no member may be touched after that; the other coroutines here use the same
    // pattern.
    QPointer<AuthRepositoryImpl> self = this;
    const Result<std::optional<QString>> stored = co_await m_preferences->fetchToken();
    if (!self)
        co_return;
    if (stored.isError()) {
        qCCritical(lcAuthRepository) << "Failed to fech Token from SharedPreferences" << stored.error().toString();
        co_return;
    }
    const std::optional<QString> token = stored.value();
    m_signedIn = token.has_value();
    setToken(token);
}

QCoro::Task<bool> AuthRepositoryImpl::isAuthenticated()
{
    // This tests whether the flag is known, not whether it is true, so a known false is returned
    // without another read of the store.
    if (!m_signedIn) {
        QPointer<AuthRepositoryImpl> self = this;
        co_await _fetch();
        if (!self)
            co_return false;
    }
    // A failed read stays unknown, so the next call reads again.
    co_return m_signedIn.value_or(false);
}

QCoro::Task<VoidResult> AuthRepositoryImpl::requestSmsCode(QString phone, CaptchaRequest captcha)
{
    track(QStringLiteral("request_sms_code_submitted"));
    QPointer<AuthRepositoryImpl> self = this;
    const VoidResult result = co_await m_api->requestSmsCode(phone, CaptchaRequestApiModel::fromDomain(captcha));
    // The caller gets the service's answer even if the repository has gone; only the analytics
    // event is skipped.
    if (self)
        track(QStringLiteral("request_sms_code_result"), result.isOk());
    co_return result;
}

QCoro::Task<VoidResult> AuthRepositoryImpl::requestEmailCode(QString email, CaptchaRequest captcha)
{
    track(QStringLiteral("request_email_code_submitted"));
    QPointer<AuthRepositoryImpl> self = this;
    const VoidResult result = co_await m_api->requestEmailCode(email, CaptchaRequestApiModel::fromDomain(captcha));
    if (self)
        track(QStringLiteral("request_email_code_result"), result.isOk());
    co_return result;
}

QCoro::Task<VoidResult> AuthRepositoryImpl::smsLogin(QString phone, QString code)
{
    track(QStringLiteral("sms_login_submitted"));
    QPointer<AuthRepositoryImpl> self = this;
    Result<LoginResponse> response = co_await m_api->smsLogin(phone, code);
    // A service error is passed on as it is. A successful login becomes a storage error here,
    // because its token was neither stored nor put into the credentials. The other logins do the
    // same.
    if (!self)
        co_return VoidResult::error(response.isError() ? response.errorPtr()
                                                       : StorageException(QStringLiteral("Signed-in state is gone")).share());
    co_return co_await _completeLogin(std::move(response), QStringLiteral("sms_login_result"));
}

QCoro::Task<VoidResult> AuthRepositoryImpl::emailLogin(QString email, QString code)
{
    track(QStringLiteral("email_login_submitted"));
    QPointer<AuthRepositoryImpl> self = this;
    Result<LoginResponse> response = co_await m_api->emailLogin(email, code);
    if (!self)
        co_return VoidResult::error(response.isError() ? response.errorPtr()
                                                       : StorageException(QStringLiteral("Signed-in state is gone")).share());
    co_return co_await _completeLogin(std::move(response), QStringLiteral("email_login_result"));
}

QCoro::Task<VoidResult> AuthRepositoryImpl::passwordLogin(QString phone, QString password)
{
    track(QStringLiteral("password_login_submitted"));
    QPointer<AuthRepositoryImpl> self = this;
    Result<LoginResponse> response = co_await m_api->passwordLogin(phone, password);
    if (!self)
        co_return VoidResult::error(response.isError() ? response.errorPtr()
                                                       : StorageException(QStringLiteral("Signed-in state is gone")).share());
    co_return co_await _completeLogin(std::move(response), QStringLiteral("password_login_result"));
}

QCoro::Task<VoidResult> AuthRepositoryImpl::phoneAuthLogin(QString accessToken, QString platform)
{
    track(QStringLiteral("phone_auth_login_submitted"));
    QPointer<AuthRepositoryImpl> self = this;
    Result<LoginResponse> response = co_await m_api->phoneAuthLogin(accessToken, platform);
    if (!self)
        co_return VoidResult::error(response.isError() ? response.errorPtr()
                                                       : StorageException(QStringLiteral("Signed-in state is gone")).share());
    co_return co_await _completeLogin(std::move(response), QStringLiteral("phone_auth_login_result"));
}

// Second half of every login. The result action is tracked as a failure when the service refused,
// and as a success only after the whole sign-in is done.
QCoro::Task<VoidResult> AuthRepositoryImpl::_completeLogin(Result<LoginResponse> result, QString resultAction)
{
    if (result.isError()) {
        track(resultAction, false);
        co_return VoidResult::error(result.errorPtr());
    }
    QPointer<AuthRepositoryImpl> self = this;
    const LoginResponse response = result.value();
    const VoidResult stored = co_await m_preferences->saveToken(response.token);
    if (!self)
        co_return VoidResult::ok();
    // A failed save doesn't undo the login: the user is signed in for this run through the
    // in-memory token, and only the stored copy is lacking.
    if (stored.isError())
        qCCritical(lcAuthRepository) << "Failed to store token" << stored.error().toString();
    // Token, flag and analytics identity are set before changed(), so a listener that calls
    // isAuthenticated() or the API at once already sees the new session.
    setToken(response.token);
    m_signedIn = true;
    m_identity->setAnalyticsDistinctId(response.analyticsDistinctId);
    emit changed();
    track(resultAction, true);
    co_return VoidResult::ok();
}

QCoro::Task<Result<QString>> AuthRepositoryImpl::requestPasswordCode(CaptchaRequest captcha)
{
    co_return co_await m_api->requestPasswordCode(CaptchaRequestApiModel::fromDomain(captcha));
}

// The service answers with a token that replaces the current one. The user stays signed in
// throughout, so the flag is left alone and changed() isn't emitted.
QCoro::Task<VoidResult> AuthRepositoryImpl::setPassword(QString code, QString newPassword)
{
    QPointer<AuthRepositoryImpl> self = this;
    const Result<QString> result = co_await m_api->setPassword(code, newPassword);
    if (result.isError())
        co_return VoidResult::error(result.errorPtr());
    if (!self)
        co_return VoidResult::ok();
    // Memory is updated before the save, so requests made while it runs already use the new token.
    // Nothing after the save touches a member, so no second check of self is needed.
    setToken(result.value());
    const VoidResult stored = co_await m_preferences->saveToken(result.value());
    if (stored.isError())
        qCCritical(lcAuthRepository) << "Failed to store replacement token" << stored.error().toString();
    co_return VoidResult::ok();
}

QCoro::Task<VoidResult> AuthRepositoryImpl::logout()
{
    qCInfo(lcAuthRepository) << "User logged out";
    QPointer<AuthRepositoryImpl> self = this;
    VoidResult removed = VoidResult::ok();
    // An exception is turned into an error result so that the steps below still run and the
    // sign-out completes in memory.
    try {
        removed = co_await m_preferences->saveToken(std::nullopt);
    } catch (const std::exception &e) {
        removed = VoidResult::error(StorageException(QString::fromUtf8(e.what())));
    }
    if (!self)
        co_return removed;
    if (removed.isError())
        qCCritical(lcAuthRepository) << "Failed to clear stored auth token" << removed.error().toString();
    try {
        m_identity->resetForLogout();
    } catch (const std::exception &e) {
        qCCritical(lcAuthRepository) << "Failed to reset the analytics identity" << e.what();
    }
    // Signed out in memory whatever happened to the stored copy.
    setToken(std::nullopt);
    m_signedIn = false;
    emit changed();
    // The caller learns whether the stored token was cleared. An error here doesn't mean the user
    // is still signed in for this run.
    co_return removed;
}

// An unknown flag doesn't stop the sign-out, only a known false does, so a refusal that comes
// before the stored token was read still clears it.
void AuthRepositoryImpl::_handleUnauthorized()
{
    // Several refused calls in a row are one expiry: one sign-out, one sessionExpired().
    if (m_expiring || m_signedIn == false)
        return;
    m_expiring = true;
    // While logout() waits for the store the flag is still true, so m_expiring is what holds back
    // further refusals. By the time it is reset the flag is false and takes over that role.
    detach(logout(), this, "sign-out after 401", [this](const VoidResult &) {
        m_expiring = false;
        emit sessionExpired();
    });
}
