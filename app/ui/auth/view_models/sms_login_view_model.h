#pragma once

#include "data/services/api/auth/auth_api.h"
#include "utils/command.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <utility>

class AuthRepository;

// The six sign-in operations as commands, for the login screen and the code entry screen
// it opens (which receives this same object). It keeps no sign-in state: the token lives in
// the repository, inputs and countdowns in the screens.
class SmsLoginViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the login route")
    Q_PROPERTY(CommandBase *requestSmsVerificationCode READ requestSmsVerificationCodeCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *smsLogin READ smsLoginCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *requestEmailVerificationCode READ requestEmailVerificationCodeCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *emailLogin READ emailLoginCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *passwordLogin READ passwordLoginCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *phoneAuthLogin READ phoneAuthLoginCommand CONSTANT FINAL)
public:
    // (phone number or e-mail address, captcha) and (identifier, code or password).
    using CodeRequest = std::pair<QString, CaptchaRequest>;
    using Credentials = std::pair<QString, QString>;

    // The phone auth client is not owned; without a repository (the router's own tests) the
    // commands are never run.
    SmsLoginViewModel(AuthRepository *auth, PhoneAuthClient *phoneAuth, QObject *parent = nullptr);
    explicit SmsLoginViewModel(QObject *parent = nullptr) : SmsLoginViewModel(nullptr, nullptr, parent) {}

    Command1<void, CodeRequest> *requestSmsVerificationCode() const { return m_requestSmsVerificationCode; }
    Command1<void, Credentials> *smsLogin() const { return m_smsLogin; }
    Command1<void, CodeRequest> *requestEmailVerificationCode() const { return m_requestEmailVerificationCode; }
    Command1<void, Credentials> *emailLogin() const { return m_emailLogin; }
    Command1<void, Credentials> *passwordLogin() const { return m_passwordLogin; }
    Command0<void> *phoneAuthLogin() const { return m_phoneAuthLogin; }

    CommandBase *requestSmsVerificationCodeCommand() const { return m_requestSmsVerificationCode; }
    CommandBase *smsLoginCommand() const { return m_smsLogin; }
    CommandBase *requestEmailVerificationCodeCommand() const { return m_requestEmailVerificationCode; }
    CommandBase *emailLoginCommand() const { return m_emailLogin; }
    CommandBase *passwordLoginCommand() const { return m_passwordLogin; }
    CommandBase *phoneAuthLoginCommand() const { return m_phoneAuthLogin; }

private:
    QCoro::Task<VoidResult> _phoneAuthLogin();

    AuthRepository *m_auth;
    PhoneAuthClient *m_phoneAuth;
    Command1<void, CodeRequest> *m_requestSmsVerificationCode;
    Command1<void, Credentials> *m_smsLogin;
    Command1<void, CodeRequest> *m_requestEmailVerificationCode;
    Command1<void, Credentials> *m_emailLogin;
    Command1<void, Credentials> *m_passwordLogin;
    Command0<void> *m_phoneAuthLogin;
};
