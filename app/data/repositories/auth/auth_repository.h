#pragma once

#include <QCoroTask>
#include <QObject>

#include "data/services/api/auth/auth_api.h"
#include "utils/result.h"

// Sign-in state of the app. Notifies (changed) after a successful sign-in and after every
// sign-out; the router and the root application listen. A session the service no longer
// accepts ends in sessionExpired(), which the application layer turns into a notice and the
// sign-in page: the repository itself knows nothing of screens.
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

signals:
    void changed();
    // The service refused the session's token and the sign-out that followed has finished
    // (changed() has been emitted, so the sign-in guard sees the user signed out). Once per
    // expiry, however many calls were refused.
    void sessionExpired();
};

