#pragma once

#include "ui/core/utils/resend_countdown.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CaptchaPrompt;
class Clock;
class NotificationManager;
class SmsLoginViewModel;

Q_MOC_INCLUDE("ui/auth/view_models/captcha_view_model.h")

// The code entry page: the six digits of a code just sent by SMS or e-mail, a 60-second
// resend countdown, and sign-in as soon as the sixth digit is typed. It signs in through the
// login page's own sign-in view model, which it does not own.
class LoginCodeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the code entry route")
    Q_PROPERTY(bool emailMode READ emailMode CONSTANT FINAL)
    // The full phone number or the address, as the code was sent to it.
    Q_PROPERTY(QString identifier READ identifier CONSTANT FINAL)
    Q_PROPERTY(CaptchaPrompt *captcha READ captcha CONSTANT FINAL)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged FINAL)
    Q_PROPERTY(int resendSeconds READ resendSeconds NOTIFY changed FINAL)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool loginEnabled READ loginEnabled NOTIFY changed FINAL)
    // Signs in with the typed code; the sixth digit starts it too.
    Q_PROPERTY(CommandBase *login READ loginCommand CONSTANT FINAL)
    // Asks the captcha, then sends the code again.
    Q_PROPERTY(CommandBase *resend READ resendCommand CONSTANT FINAL)
public:
    static constexpr int kResendSeconds = 60;

    // Exactly one of phone and email is not empty. Takes the captcha prompt as a child.
    LoginCodeViewModel(SmsLoginViewModel *sms, QString phone, QString email, bool passwordResetAfterSms,
                       CaptchaPrompt *captcha, NotificationManager *notifications, Clock *clock,
                       QObject *parent = nullptr);

    bool emailMode() const { return !m_email.isEmpty(); }
    QString identifier() const { return emailMode() ? m_email : m_phone; }
    bool passwordResetAfterSms() const { return m_passwordResetAfterSms; }
    CaptchaPrompt *captcha() const { return m_captcha; }
    QString code() const { return m_code; }
    // Keeps the ASCII digits, at most six; the sixth signs in.
    void setCode(const QString &code);
    int resendSeconds() const { return m_countdown->seconds(); }
    bool resendEnabled() const;
    bool loginEnabled() const;
    Command0<void> *loginCommand() const { return m_login; }
    Command0<void> *resendCommand() const { return m_resend; }

signals:
    void changed();
    void codeChanged();
    void goRequested(const QString &location);

private:
    // Each shows its own failure as a toast: the run is Ok.
    QCoro::Task<Result<void>> _handleLogin();
    QCoro::Task<Result<void>> _handleResendCode();
    CommandBase *signInCommand() const;
    CommandBase *codeRequestCommand() const;

    QPointer<SmsLoginViewModel> m_sms;
    QString m_phone;
    QString m_email;
    bool m_passwordResetAfterSms;
    CaptchaPrompt *m_captcha;
    NotificationManager *m_notifications;
    Clock *m_clock;
    QString m_code;
    ResendCountdown *m_countdown;
    Command0<void> *m_login;
    Command0<void> *m_resend;
};
