#pragma once

#include <QCoroTask>
#include <QObject>

#include <QPointer>

#include "ui/core/notifications/notification_manager.h"

#include <functional>

// Sign-in state of the app. Notifies (changed) after a successful sign-in and after every
// sign-out; the router and the root application listen.
class AuthRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<bool> isAuthenticated() = 0;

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

// Holds the app signed out until the sign-in repository replaces it in the container.
class SignedOutAuthRepository : public AuthRepository {
    Q_OBJECT
public:
    using AuthRepository::AuthRepository;
    QCoro::Task<bool> isAuthenticated() override { co_return false; }
};
