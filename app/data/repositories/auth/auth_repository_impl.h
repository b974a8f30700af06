#pragma once

#include "data/repositories/auth/auth_repository.h"

#include <optional>

class AnalyticsIdentityService;
class AppAnalyticsService;
class BaseApiClient;
class SharedPreferencesService;

// The one owner of the session token: signs in and out, keeps the analytics identity in
// step, gives the API client its authorization header and handles its 401 path.
class AuthRepositoryImpl : public AuthRepository {
    Q_OBJECT
public:
    AuthRepositoryImpl(AuthApi *api, SharedPreferencesService *preferences, BaseApiClient *client,
                       AnalyticsIdentityService *identity, AppAnalyticsService *analytics, QObject *parent = nullptr);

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

    std::optional<QString> _authHeaderProvider() const;
    QCoro::Task<> _handleLogoutFromApiClient();
    QCoro::Task<> _handleNavigateToLogin();

    static constexpr auto kSessionExpiredToast = "登录已过期，请重新登录";

signals:
    // The sign-out that a 401 started has finished.
    void expiryFinished();

private:
    QCoro::Task<> _fetch();
    QCoro::Task<VoidResult> _completeLogin(Result<LoginResponse> result, QString resultAction);
    void track(const QString &action, std::optional<bool> success = std::nullopt);

    AuthApi *m_api;
    SharedPreferencesService *m_preferences;
    AnalyticsIdentityService *m_identity;
    AppAnalyticsService *m_analytics;
    std::optional<bool> m_signedIn;
    std::optional<QString> m_token;
    bool m_expiring = false;      // a 401 sign-out is under way
    bool m_navigateArmed = false; // the next navigate hook belongs to an accepted 401
};
