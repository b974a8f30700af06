#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include "data/services/api/auth/auth_api.h"
#include "ui/core/notifications/notification_manager.h"
#include "utils/result.h"

#include <functional>

// Sign-in state of the app. Notifies (changed) after a successful sign-in and after every
// sign-out; the router and the root application listen.
class AuthRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<bool> isAuthenticated() = 0;

    // The sign-in operations. Stand-ins that sign nothing in answer with an Error.
    virtual QCoro::Task<VoidResult> requestSmsCode(QString phone, CaptchaRequest captcha);
    virtual QCoro::Task<VoidResult> smsLogin(QString phone, QString code);
    virtual QCoro::Task<VoidResult> requestEmailCode(QString email, CaptchaRequest captcha);
    virtual QCoro::Task<VoidResult> emailLogin(QString email, QString code);
    virtual QCoro::Task<VoidResult> passwordLogin(QString phone, QString password);
    virtual QCoro::Task<VoidResult> phoneAuthLogin(QString accessToken, QString platform);
    virtual QCoro::Task<Result<QString>> requestPasswordCode(CaptchaRequest captcha);
    virtual QCoro::Task<VoidResult> setPassword(QString code, QString newPassword);
    virtual QCoro::Task<VoidResult> logout();

    // Hooks the root application installs after the first frame.
    void setOnNavigateToLogin(std::function<void()> hook) { m_onNavigateToLogin = std::move(hook); }
    void setToastContextProvider(std::function<QObject *()> provider)
    {
        m_toastContextProvider = std::move(provider);
    }
    void setNotificationManager(NotificationManager *manager) { m_notificationManager = manager; }
    bool hasNavigateToLoginHook() const { return bool(m_onNavigateToLogin); }

signals:
    void changed();

protected:
    std::function<void()> m_onNavigateToLogin;
    std::function<QObject *()> m_toastContextProvider;
    QPointer<NotificationManager> m_notificationManager;
};

