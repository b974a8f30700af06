/*
 * Holds the form state for signing in by SMS code, e-mail code or password, and runs the commands
 * behind its buttons. A code request checks the form, then the agreement, then goes through
 * SignInCodeSteps; success either pushes the code entry page or stores the target, which turns on
 * the code step here. The mode, fields and window size can change while a command waits, so the
 * commands take what they need into locals first. Afterwards they check that the view model still
 * exists. Refusals end as Ok because the form itself shows them.
 */
#include "login_view_model.h"

#include "clock.h"
#include "ui/core/utils/resend_countdown.h"
#include "data/repositories/auth/country_code_repository.h"
#include "ui/auth/view_models/captcha_view_model.h"
#include "ui/auth/view_models/country_code_view_model.h"
#include "ui/auth/view_models/sign_in_code_steps.h"
#include "ui/auth/view_models/sign_in_rules.h"
#include "ui/auth/view_models/sms_login_view_model.h"
#include "ui/core/notifications/notification_manager.h"
#include "routing/account_route_extras.h"

LoginViewModel::LoginViewModel(SmsLoginViewModel *sms, CaptchaPrompt *captcha, Services services,
                               bool agreementAccepted, QObject *parent)
    : QObject(parent), m_sms(sms), m_captcha(captcha), m_services(std::move(services)),
      m_country(chinaCountryCode()), m_agreementChecked(agreementAccepted),
      m_requestCode(new Command0<void>([this]() { return _submitCodeRequest(); }, this)),
      m_codeLogin(new Command0<void>([this]() { return _submitExpandedCode(); }, this)),
      m_resendCode(new Command0<void>([this]() { return _resendExpandedCode(); }, this)),
      m_passwordLogin(new Command0<void>([this]() { return _submitPassword(); }, this))
{
    // Owned here, while the code entry page keeps only a weak pointer to it; the commands below
    // therefore last as long as this view model does.
    m_sms->setParent(this);
    m_captcha->setParent(this);
    // The fallback has to come before the countdown, which is given the clock. That is why the
    // countdown is made in the body and not in the initializer list.
    if (!m_services.clock)
        m_services.clock = Clock::system();
    m_countdown = new ResendCountdown(m_services.clock, this);
    connect(m_countdown, &ResendCountdown::ticked, this, &LoginViewModel::changed);
    // Buttons follow the running commands at once, the code entry page's too.
    for (CommandBase *command : {m_sms->requestSmsVerificationCodeCommand(), m_sms->requestEmailVerificationCodeCommand(),
                                 m_sms->passwordLoginCommand(), m_sms->smsLoginCommand(), m_sms->emailLoginCommand(),
                                 static_cast<CommandBase *>(m_requestCode), static_cast<CommandBase *>(m_codeLogin),
                                 static_cast<CommandBase *>(m_resendCode), static_cast<CommandBase *>(m_passwordLogin)})
        connect(command, &CommandBase::changed, this, &LoginViewModel::changed);
}

void LoginViewModel::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    // Two signals: compactChanged() serves the property itself, changed() the properties computed
    // from the rest of the state. The field setters below do the same, so that validity and
    // enabled states follow each edit.
    m_compact = compact;
    emit compactChanged();
    emit changed();
}

void LoginViewModel::setPhone(const QString &phone)
{
    const QString digits = keepAsciiDigits(phone, kMaxPhoneDigits);
    // Letters, or digits beyond the limit, leave the kept number as it was, but the field still
    // shows them; the signal makes it read the kept digits again.
    if (digits == m_phone) {
        if (digits != phone)
            emit phoneChanged(); // the field shows what was kept
        return;
    }
    m_phone = digits;
    emit phoneChanged();
    emit changed();
}

void LoginViewModel::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    // Stored as typed, spaces included, so the field does not change under the user's cursor; the
    // address is normalized only when a code is requested.
    m_email = email;
    emit emailChanged();
    emit changed();
}

void LoginViewModel::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
    emit changed();
}

void LoginViewModel::setCode(const QString &code)
{
    const QString digits = keepAsciiDigits(code, kCodeLength);
    if (digits == m_code) {
        if (digits != code)
            emit codeChanged();
        return;
    }
    // A full code triggers the login command in whatever mode or step the form is; without a
    // stored target _submitExpandedCode() ends at once, so nothing is sent.
    m_code = digits;
    emit codeChanged();
    emit changed();
    // The sixth digit signs in without the button, once.
    if (validateSmsCode(m_code) && !codeLoginRunning())
        m_codeLogin->trigger();
}

void LoginViewModel::setAgreementChecked(bool checked)
{
    m_agreementChecked = checked;
    // Ticking the box clears the error, but unticking does not raise it: that happens only when a
    // form is submitted without the agreement.
    if (checked)
        m_showAgreementError = false;
    emit changed();
}

void LoginViewModel::setPasswordVisible(bool visible)
{
    if (m_passwordVisible == visible)
        return;
    m_passwordVisible = visible;
    emit changed();
}

bool LoginViewModel::codeStep() const
{
    // The step is not stored but follows from the target of the active mode, so clearing the
    // targets is what leaves it. Password mode has no code step.
    if (m_mode == Sms)
        return !m_codeTargetPhone.isEmpty();
    if (m_mode == Email)
        return !m_codeTargetEmail.isEmpty();
    return false;
}

bool LoginViewModel::phoneValid() const
{
    return isValidPhone(m_phone);
}

bool LoginViewModel::emailValid() const
{
    return isValidEmail(m_email);
}

bool LoginViewModel::showEmailError() const
{
    // Text of spaces only counts as empty and shows no error.
    return !trimText(m_email).isEmpty() && !emailValid();
}

bool LoginViewModel::codeRequestRunning() const
{
    // Password mode falls to the SMS command here, as there are only two kinds of code.
    const CommandBase *request = m_mode == Email ? m_sms->requestEmailVerificationCodeCommand()
                                                 : m_sms->requestSmsVerificationCodeCommand();
    // The first request and the resend block each other, and the shared command adds requests made
    // from the code entry page.
    return m_requestCode->running() || m_resendCode->running() || request->running();
}

bool LoginViewModel::codeRequestEnabled() const
{
    return (m_mode == Email ? emailValid() : phoneValid()) && !codeRequestRunning();
}

bool LoginViewModel::codeLoginRunning() const
{
    const CommandBase *signIn = m_mode == Email ? m_sms->emailLoginCommand() : m_sms->smsLoginCommand();
    // The page's own command and the shared one are both asked, so a sign-in started on the code
    // entry page disables this button too.
    return m_codeLogin->running() || signIn->running();
}

bool LoginViewModel::codeLoginEnabled() const
{
    return validateSmsCode(m_code) && !codeLoginRunning();
}

bool LoginViewModel::resendEnabled() const
{
    return m_countdown->seconds() == 0 && !codeRequestRunning();
}

bool LoginViewModel::passwordLoginEnabled() const
{
    return phoneValid() && !m_password.isEmpty() && !m_passwordLogin->running()
        && !m_sms->passwordLoginCommand()->running();
}

void LoginViewModel::selectLoginMode(Mode mode, bool resetting)
{
    // Agreement, phone, e-mail and password stay; a sent code step does not.
    m_mode = mode;
    // Choosing a mode on the screen passes false, so it also drops an earlier "forgot password"
    // intent.
    m_passwordResetAfterSms = resetting;
    m_codeTargetPhone.clear();
    m_codeTargetEmail.clear();
    // The countdown belonged to the code that is being dropped; left running, it would go on
    // showing seconds for it.
    m_countdown->clear();
    if (!m_code.isEmpty()) {
        m_code.clear();
        emit codeChanged();
    }
    emit changed();
    if (resetting && m_services.notifications)
        m_services.notifications->showInfoToast(
            tr("Log in with an SMS code, then reset your password in Account & security."));
}

QCoro::Task<bool> LoginViewModel::_requestCode(QString target, bool email)
{
    // Used by the first request and the resend. No member is touched after the wait, so each
    // caller checks for itself whether the view model is still there.
    const SignInCodeSteps::Caller caller{this, m_sms, m_services.notifications};
    auto requesting = SignInCodeSteps::requestCode(caller, m_captcha, std::move(target), email);
    const bool sent = co_await requesting;
    co_return sent;
}

QCoro::Task<Result<void>> LoginViewModel::_submitCodeRequest()
{
    // Kept in a local because the user may switch modes while the captcha is shown; the rest of
    // this run stays with the channel it started with.
    const bool email = m_mode == Email;
    // The field is checked before the agreement, so with both missing the user is first sent to
    // the field and sees no agreement error yet.
    if (!(email ? emailValid() : phoneValid())) {
        emit focusRequested(email ? EmailField : PhoneField);
        co_return Result<void>::ok();
    }
    if (!m_agreementChecked) {
        m_showAgreementError = true;
        emit changed();
        co_return Result<void>::ok();
    }
    // The layout at the time of asking decides where the code is typed, even if the window
    // is resized meanwhile.
    const bool compactNow = m_compact;
    // Fixed before the wait, so editing the field meanwhile changes neither where the code goes
    // nor which target the next step gets.
    const QString target = email ? normalizeEmail(m_email) : fullPhoneNumber();
    QPointer<LoginViewModel> self = this;
    const bool sent = co_await _requestCode(target, email);
    if (!self || !sent)
        co_return Result<void>::ok();
    if (compactNow) {
        // The pushed page gets everything in the extra and runs its own countdown; the targets and
        // countdown of this page stay as they are.
        LoginCodeRouteExtra extra;
        extra.channel = email ? LoginCodeRouteExtra::Channel::email : LoginCodeRouteExtra::Channel::phone;
        extra.address = target;
        extra.passwordResetAfterSms = !email && m_passwordResetAfterSms;
        // Passing the same sign-in view model lets both pages see each other's running commands.
        extra.sms = m_sms;
        emit pushRequested(QStringLiteral("/login/code"), QVariant::fromValue(extra));
        co_return Result<void>::ok();
    }
    // One argument is always empty, and enterCodeStep() leaves the target of that channel alone.
    enterCodeStep(email ? QString() : target, email ? target : QString());
    co_return Result<void>::ok();
}

void LoginViewModel::enterCodeStep(const QString &phone, const QString &email)
{
    if (!phone.isEmpty())
        m_codeTargetPhone = phone;
    if (!email.isEmpty())
        m_codeTargetEmail = email;
    m_countdown->restart(kResendSeconds);
    // Digits typed for an earlier code would not fit the one just sent.
    if (!m_code.isEmpty()) {
        m_code.clear();
        emit codeChanged();
    }
    // changed() goes first so that bindings on codeStep can show the code field before the focus
    // is asked to move there.
    emit changed();
    emit focusRequested(CodeField);
}

QCoro::Task<Result<void>> LoginViewModel::_submitPassword()
{
    // The command itself runs now: only the form and a sign-in elsewhere can refuse.
    if (!phoneValid() || m_password.isEmpty() || m_sms->passwordLoginCommand()->running())
        co_return Result<void>::ok();
    if (!m_agreementChecked) {
        m_showAgreementError = true;
        emit changed();
        co_return Result<void>::ok();
    }
    QPointer<LoginViewModel> self = this;
    // The command comes from m_sms, a child of this view model, so its result may be read only
    // after self has been found alive.
    auto *command = m_sms->passwordLogin();
    SmsLoginViewModel::Credentials credentials{fullPhoneNumber(), m_password};
    co_await command->execute(credentials);
    if (!self)
        co_return Result<void>::ok();
    if (command->failed() && m_services.notifications)
        m_services.notifications->showErrorToast(tr("Phone number or password is incorrect. You can use an SMS code."));
    // Signed in: the router's guard leaves the sign-in pages.
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> LoginViewModel::_submitExpandedCode()
{
    // Code, mode and target are read once, before the wait, so the sign-in uses one matching set
    // even if the form changes meanwhile.
    const QString code = m_code;
    if (!validateSmsCode(code))
        co_return Result<void>::ok();
    const bool email = m_mode == Email;
    const QString target = email ? m_codeTargetEmail : m_codeTargetPhone;
    // No target means no code step is open for this mode, as when six digits are set before a code
    // was requested.
    if (target.isEmpty())
        co_return Result<void>::ok();
    // A press while a sign-in runs does nothing (its outcome belongs to the running one).
    if ((email ? m_sms->emailLoginCommand() : m_sms->smsLoginCommand())->running())
        co_return Result<void>::ok();
    QPointer<LoginViewModel> self = this;
    const SignInCodeSteps::Caller caller{this, m_sms, m_services.notifications};
    auto signingIn = SignInCodeSteps::signIn(caller, target, code, email);
    const bool signedIn = co_await signingIn;
    if (!self || !signedIn)
        co_return Result<void>::ok();
    // A location comes back only when sign-in should lead somewhere in particular; without one, no
    // navigation is requested here.
    if (const auto location = SignInCodeSteps::locationAfterSignIn(m_passwordResetAfterSms))
        emit goRequested(*location);
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> LoginViewModel::_resendExpandedCode()
{
    const bool email = m_mode == Email;
    const QString target = email ? m_codeTargetEmail : m_codeTargetPhone;
    const CommandBase *request = email ? m_sms->requestEmailVerificationCodeCommand()
                                       : m_sms->requestSmsVerificationCodeCommand();
    // codeRequestRunning() cannot be used here: it includes m_resendCode, whose run this is, and
    // could refuse every resend. The checks therefore name the other commands one by one.
    if (target.isEmpty() || m_countdown->seconds() > 0 || m_requestCode->running() || request->running())
        co_return Result<void>::ok();
    QPointer<LoginViewModel> self = this;
    const bool sent = co_await _requestCode(target, email);
    // If no code was sent, the countdown stays at 0 and resending remains possible at once.
    if (self && sent) {
        m_countdown->restart(kResendSeconds); // the typed code stays
        emit changed();
    }
    co_return Result<void>::ok();
}

void LoginViewModel::returnToExpandedIdentifier()
{
    // Only the sent targets go; the phone number and e-mail address stay in their fields, ready to
    // be corrected.
    m_codeTargetPhone.clear();
    m_codeTargetEmail.clear();
    m_countdown->clear();
    if (!m_code.isEmpty()) {
        m_code.clear();
        emit codeChanged();
    }
    emit changed();
    emit focusRequested(m_mode == Email ? EmailField : PhoneField);
}

void LoginViewModel::countryButtonPressed()
{
    // In the SMS code step the code belongs to the number with its old dial code, so the number
    // has to be reopened before the country can change.
    if (!m_compact && m_mode == Sms && codeStep()) {
        returnToExpandedIdentifier();
        return;
    }
    openCountrySelector();
}

void LoginViewModel::openCountrySelector()
{
    // One picker at a time: a second press keeps the open one, along with its search result.
    if (m_countryPicker || !m_services.countries)
        return;
    // The language is read at each opening and stays fixed for that picker; without a language
    // function the names are Chinese.
    const QString language = m_services.languageCode ? m_services.languageCode() : QStringLiteral("zh");
    m_countryPicker = new CountryCodeViewModel(*m_services.countries, language, this);
    emit countryPickerChanged();
}

void LoginViewModel::chooseCountry(int row)
{
    // The row counts within the filtered list, not the full one: after a search that leaves two
    // entries, rows 0 and 1 are accepted and row 2 is ignored.
    if (!m_countryPicker || row < 0 || row >= m_countryPicker->rowCount())
        return;
    // at() returns a copy, so the choice outlasts the picker that is closed next.
    m_country = m_countryPicker->at(row);
    closeCountrySelector();
    emit changed();
}

void LoginViewModel::closeCountrySelector()
{
    if (!m_countryPicker)
        return;
    // Deletion waits for the event loop because the call may come from an item that still uses the
    // list. The pointer is cleared by hand, as it would otherwise stay set until then and
    // listeners would still find a picker.
    m_countryPicker->deleteLater();
    m_countryPicker = nullptr;
    emit countryPickerChanged();
}
