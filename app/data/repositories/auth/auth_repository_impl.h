#pragma once

#include "data/repositories/auth/auth_repository.h"

#include <QPointer>

#include <optional>

class AnalyticsIdentityService;
class AppAnalyticsService;
class BaseApiClient;
class SessionCredentials;
class SharedPreferencesService;

// The one owner of the session token: signs in and out, keeps the analytics identity in
// step, keeps the credentials the API client signs with, and signs out when the client
// reports a refused token.
class AuthRepositoryImpl : public AuthRepository {
    Q_OBJECT
public:
    // Owns the content of `credentials` from here on: nothing is signed in until the stored
    // token has been read.
    AuthRepositoryImpl(AuthApi *api, SharedPreferencesService *preferences, SessionCredentials *credentials,
                       BaseApiClient *client, AnalyticsIdentityService *identity, AppAnalyticsService *analytics,
                       QObject *parent = nullptr);

    QCoro::Task<bool> isAuthenticated() override;
    QCoro::Task<VoidResult> requestSmsCode(QString phone, CaptchaRequest captcha) override;
    QCoro::Task<VoidResult> smsLogin(QString phone, QString code) override;
    QCoro::Task<VoidResult> requestEmailCode(QString email, CaptchaRequest captcha) override;
    QCoro::Task<VoidResult> emailLogin(QString email, QString code) override;
    QCoro::Task<VoidResult> passwordLogin(QString phone, QString password) override;
    QCoro::Task<VoidResult> phoneAuthLogin(QString accessToken, QString platform) override;
    QCoro::Task<Result<QString>> requestPasswordCode(CaptchaRequest captcha) override;
    QCoro::Task<VoidResult> setPassword(QString code, QString newPassword) override;
    QCoro::Task<VoidResult> logout() override;

    // The client's unauthorized(): the first refusal starts the sign-out, later ones while it
    // runs or once signed out change nothing.
    void _handleUnauthorized();

private:
    QCoro::Task<> _fetch();
    QCoro::Task<VoidResult> _completeLogin(Result<LoginResponse> result, QString resultAction);
    void track(const QString &action, std::optional<bool> success = std::nullopt);

    void setToken(std::optional<QString> token);

    AuthApi *m_api;
    SharedPreferencesService *m_preferences;
    QPointer<SessionCredentials> m_credentials; // holds the in-memory token
    AnalyticsIdentityService *m_identity;
    AppAnalyticsService *m_analytics;
    std::optional<bool> m_signedIn;
    bool m_expiring = false; // a sign-out after 401 is under way
};
