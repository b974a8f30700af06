/*
 * Drives the entry of a code that was already sent, for one phone number or e-mail address fixed
 * at construction. Typing the last digit or pressing the button runs the login command, and
 * resending runs its own command; both hand the work to SignInCodeSteps and act on the yes or no
 * it returns. The sign-in view model is shared with the login page, so its commands are watched
 * along with the two made here.
 */
#include "login_code_view_model.h"

#include "clock.h"
#include "ui/core/utils/resend_countdown.h"
#include "ui/auth/view_models/captcha_view_model.h"
#include "ui/auth/view_models/sign_in_code_steps.h"
#include "ui/auth/view_models/sign_in_rules.h"
#include "ui/auth/view_models/sms_login_view_model.h"

LoginCodeViewModel::LoginCodeViewModel(SmsLoginViewModel *sms, QString phone, QString email,
                                       bool passwordResetAfterSms, CaptchaPrompt *captcha,
                                       NotificationManager *notifications, Clock *clock, QObject *parent)
    : QObject(parent), m_sms(sms), m_phone(std::move(phone)), m_email(std::move(email)),
      m_passwordResetAfterSms(passwordResetAfterSms), m_captcha(captcha), m_notifications(notifications),
      m_clock(clock ? clock : Clock::system()),
      m_countdown(new ResendCountdown(m_clock, this)),
      m_login(new Command0<void>([this]() { return _handleLogin(); }, this)),
      m_resend(new Command0<void>([this]() { return _handleResendCode(); }, this))
{
    // As a child, the prompt is destroyed together with this view model.
    m_captcha->setParent(this);
    connect(m_login, &CommandBase::changed, this, &LoginCodeViewModel::changed);
    connect(m_resend, &CommandBase::changed, this, &LoginCodeViewModel::changed);
    // The mode cannot change after construction, so connecting once to the two commands of that
    // mode is enough.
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
    // The pointer is weak and turns null when the login page's view model is destroyed; callers
    // read a null command as "cannot sign in".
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

bool LoginCodeViewModel::loginEnabled() const
{
    const CommandBase *signIn = signInCommand();
    // Both commands are asked: m_login covers a run started here, signIn one started elsewhere
    // through the shared view model.
    return signIn && validateSmsCode(m_code) && !m_login->running() && !signIn->running();
}

bool LoginCodeViewModel::resendEnabled() const
{
    const CommandBase *request = codeRequestCommand();
    return request && m_countdown->seconds() == 0 && !m_resend->running() && !request->running();
}

void LoginCodeViewModel::setCode(const QString &code)
{
    const QString digits = keepAsciiDigits(code, 6);
    // With "123456" kept, typing a seventh digit gives the same six, yet the field now shows
    // seven; codeChanged() makes it read the kept text again.
    if (digits == m_code) {
        if (digits != code)
            emit codeChanged(); // the field shows what was kept
        return;
    }
    m_code = digits;
    emit codeChanged();
    emit changed();
    if (loginEnabled())
        m_login->trigger();
}

QCoro::Task<Result<void>> LoginCodeViewModel::_handleLogin()
{
    // A press while the sign-in runs does nothing (its outcome belongs to the running one).
    const CommandBase *signIn = signInCommand();
    // m_login is not asked here, unlike in loginEnabled(): this coroutine is its run, so the check
    // could refuse every sign-in.
    if (!validateSmsCode(m_code) || !signIn || signIn->running())
        co_return Result<void>::ok();
    // The page can be destroyed while the coroutine waits, so no member may be touched after
    // co_await until self is checked.
    QPointer<LoginCodeViewModel> self = this;
    const SignInCodeSteps::Caller caller{this, m_sms, m_notifications};
    auto signingIn = SignInCodeSteps::signIn(caller, identifier(), m_code, emailMode());
    const bool signedIn = co_await signingIn;
    if (!self || !signedIn)
        co_return Result<void>::ok();
    if (const auto location = SignInCodeSteps::locationAfterSignIn(m_passwordResetAfterSms))
        emit goRequested(*location);
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> LoginCodeViewModel::_handleResendCode()
{
    const CommandBase *request = codeRequestCommand();
    // Checked again here because the command can be triggered without going through the button's
    // enabled state.
    if (!request || m_countdown->seconds() > 0 || request->running())
        co_return Result<void>::ok();
    QPointer<LoginCodeViewModel> self = this;
    const SignInCodeSteps::Caller caller{this, m_sms, m_notifications};
    auto requesting = SignInCodeSteps::requestCode(caller, m_captcha, identifier(), emailMode());
    const bool sent = co_await requesting;
    if (!self || !sent)
        co_return Result<void>::ok();
    // Restarted only after a code was sent; a failed request leaves the countdown at 0, so the
    // user can try again at once.
    m_countdown->restart(kResendSeconds); // the typed code stays
    emit changed();
    co_return Result<void>::ok();
}
