#include "login_code_view_model.h"

#include "clock.h"
#include "ui/core/utils/resend_countdown.h"
#include "ui/auth/view_models/captcha_view_model.h"
#include "ui/auth/view_models/sign_in_code_steps.h"
#include "ui/auth/view_models/sign_in_rules.h"
#include "ui/auth/view_models/sms_login_view_model.h"
#include "utils/detach.h"

LoginCodeViewModel::LoginCodeViewModel(SmsLoginViewModel *sms, QString phone, QString email,
                                       bool passwordResetAfterSms, CaptchaPrompt *captcha,
                                       NotificationManager *notifications, Clock *clock, QObject *parent)
    : QObject(parent), m_sms(sms), m_phone(std::move(phone)), m_email(std::move(email)),
      m_passwordResetAfterSms(passwordResetAfterSms), m_captcha(captcha), m_notifications(notifications),
      m_clock(clock ? clock : Clock::system()),
      m_countdown(new ResendCountdown(m_clock, this))
{
    m_captcha->setParent(this);
    if (m_sms) {
        connect(signInCommand(), &CommandBase::changed, this, &LoginCodeViewModel::changed);
        connect(codeRequestCommand(), &CommandBase::changed, this, &LoginCodeViewModel::changed);
    }
    connect(m_countdown, &ResendCountdown::ticked, this, &LoginCodeViewModel::changed);
    // A code has just been sent.
    m_countdown->restart(kResendSeconds);
}

CommandBase *LoginCodeViewModel::signInCommand() const
{
    if (!m_sms)
        return nullptr;
    return emailMode() ? m_sms->emailLoginCommand() : m_sms->smsLoginCommand();
}

CommandBase *LoginCodeViewModel::codeRequestCommand() const
{
    if (!m_sms)
        return nullptr;
    return emailMode() ? m_sms->requestEmailVerificationCodeCommand() : m_sms->requestSmsVerificationCodeCommand();
}

bool LoginCodeViewModel::loginRunning() const
{
    const CommandBase *command = signInCommand();
    return command && command->running();
}

bool LoginCodeViewModel::loginEnabled() const
{
    return m_sms && validateSmsCode(m_code) && !loginRunning();
}

bool LoginCodeViewModel::resendEnabled() const
{
    const CommandBase *command = codeRequestCommand();
    return command && m_countdown->seconds() == 0 && !command->running();
}

void LoginCodeViewModel::setCode(const QString &code)
{
    const QString digits = keepAsciiDigits(code, 6);
    if (digits == m_code) {
        if (digits != code)
            emit codeChanged(); // the field shows what was kept
        return;
    }
    m_code = digits;
    emit codeChanged();
    emit changed();
    if (validateSmsCode(m_code) && m_sms && !loginRunning())
        login();
}

void LoginCodeViewModel::login()
{
    detach(_handleLogin(), this, "code sign-in");
}

QCoro::Task<> LoginCodeViewModel::_handleLogin()
{
    // A press while the sign-in runs does nothing (its outcome belongs to the running one).
    if (!validateSmsCode(m_code) || !m_sms || loginRunning())
        co_return;
    QPointer<LoginCodeViewModel> self = this;
    const SignInCodeSteps::Caller caller{this, m_sms, m_notifications};
    auto signingIn = SignInCodeSteps::signIn(caller, identifier(), m_code, emailMode());
    const bool signedIn = co_await signingIn;
    if (!self || !signedIn)
        co_return;
    if (const auto location = SignInCodeSteps::locationAfterSignIn(m_passwordResetAfterSms))
        emit goRequested(*location);
}

void LoginCodeViewModel::resend()
{
    detach(_handleResendCode(), this, "code resend");
}

QCoro::Task<> LoginCodeViewModel::_handleResendCode()
{
    if (!resendEnabled())
        co_return;
    QPointer<LoginCodeViewModel> self = this;
    const SignInCodeSteps::Caller caller{this, m_sms, m_notifications};
    auto requesting = SignInCodeSteps::requestCode(caller, m_captcha, identifier(), emailMode());
    const bool sent = co_await requesting;
    if (!self || !sent)
        co_return;
    m_countdown->restart(kResendSeconds); // the typed code stays
    emit changed();
}
