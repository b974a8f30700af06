/*
 * Drives a page where a user sets an account password with a code sent to their phone. The profile
 * loads on construction; requesting a code passes a captcha, sends the code and starts the resend
 * countdown, and saving checks the entries, sets the password and loads the profile again. The
 * three commands finish with ok even when the work fails, so failures reach the user as toasts and
 * not through the command's result. Coroutines that use members after a wait hold a QPointer to
 * this object, because it may be destroyed meanwhile.
 */
#include "account_security_view_model.h"

#include "ui/core/utils/resend_countdown.h"

#include "clock.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/user/user_repository.h"
#include "ui/auth/view_models/captcha_view_model.h"
#include "ui/auth/view_models/sign_in_rules.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/utils/formatters.h"
#include "utils/detach.h"

AccountSecurityViewModel::AccountSecurityViewModel(UserRepository *users, AuthRepository *auth,
                                                   CaptchaPrompt *captcha, NotificationManager *notifications,
                                                   Clock *clock, QObject *parent)
    : QObject(parent), m_users(users), m_auth(auth), m_captcha(captcha), m_notifications(notifications),
      m_clock(clock ? clock : Clock::system()), m_countdown(new ResendCountdown(m_clock, this)),
      m_reload(new Command0<void>([this]() { return _reload(); }, this)),
      m_requestCode(new Command0<void>([this]() { return _requestCode(); }, this)),
      m_savePassword(new Command0<void>([this]() { return _savePassword(); }, this))
{
    // saveEnabled() reads the save command's running state, so command changes must be passed on
    // for bindings to evaluate it again.
    connect(m_reload, &CommandBase::changed, this, &AccountSecurityViewModel::changed);
    connect(m_requestCode, &CommandBase::changed, this, &AccountSecurityViewModel::changed);
    connect(m_savePassword, &CommandBase::changed, this, &AccountSecurityViewModel::changed);
    // Qt parenting ties the prompt's lifetime to this object. The pointer must not be null,
    // whereas notifications may be, and is tested before each use.
    m_captcha->setParent(this);
    connect(m_countdown, &ResendCountdown::ticked, this, &AccountSecurityViewModel::changed);
    // A QCoro task starts running at once, so this stays last, after the commands and countdown
    // are connected.
    detach(_loadProfile(), this, "account profile");
}

QString AccountSecurityViewModel::maskedPhone() const
{
    // The masked number returned by a code request wins until the next successful profile load
    // overwrites it.
    if (m_maskedPhone)
        return *m_maskedPhone;
    return m_profile ? maskAccountPhone(m_profile->phone) : QString();
}

void AccountSecurityViewModel::setPasswordVisible(bool visible)
{
    if (m_passwordVisible == visible)
        return;
    m_passwordVisible = visible;
    emit changed();
}

void AccountSecurityViewModel::setCode(const QString &code)
{
    const QString digits = keepAsciiDigits(code, 6);
    if (digits == m_code) {
        // The input holds characters that were filtered out: with "12" stored, "12a" reduces to
        // "12" again. The signal makes the field reread the stored digits although nothing changed
        // here.
        if (digits != code)
            emit codeChanged();
        return;
    }
    m_code = digits;
    emit codeChanged();
    emit changed();
}

void AccountSecurityViewModel::setNewPassword(const QString &password)
{
    if (m_newPassword == password)
        return;
    m_newPassword = password;
    emit newPasswordChanged();
    emit changed();
}

void AccountSecurityViewModel::setConfirmPassword(const QString &password)
{
    if (m_confirmPassword == password)
        return;
    m_confirmPassword = password;
    emit confirmPasswordChanged();
    emit changed();
}

bool AccountSecurityViewModel::saveEnabled() const
{
    // Only presence and code length count here; password rules and a mismatch are reported by
    // toast on saving.
    return !m_savePassword->running() && m_code.size() == 6 && !m_newPassword.isEmpty() && !m_confirmPassword.isEmpty();
}

QCoro::Task<> AccountSecurityViewModel::_loadProfile()
{
    QPointer<AccountSecurityViewModel> self = this;
    const Result<UserProfile> profile = co_await m_users->getUserProfile();
    if (!self)
        co_return;
    m_loading = false;
    m_loadFailed = profile.isError();
    if (profile.isOk()) {
        m_profile = profile.value();
        m_maskedPhone = maskAccountPhone(profile.value().phone);
    } else if (m_notifications) {
        // The previous profile, if any, stays.
        m_notifications->showErrorToast(tr("Login failed"));
    }
    emit changed();
}

QCoro::Task<Result<void>> AccountSecurityViewModel::_reload()
{
    // Reloading acts only after a failed load, which is why _savePassword() calls _loadProfile()
    // directly.
    if (!loadFailed())
        co_return Result<void>::ok();
    // Until the answer, the page says it is reading, not that it failed.
    m_loading = true;
    emit changed();
    // No member is touched after this wait, so no QPointer check is needed.
    co_await _loadProfile();
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> AccountSecurityViewModel::_requestCode()
{
    if (m_countdown->seconds() > 0)
        co_return Result<void>::ok();
    if (!hasPhone())
        co_return Result<void>::ok();
    QPointer<AccountSecurityViewModel> self = this;
    // A failed captcha closes the dialog without a message here.
    const std::optional<CaptchaRequest> captcha = co_await m_captcha->request();
    // Test self first: an empty captcha result and a destroyed page both end the request before
    // any code is sent.
    if (!self || !captcha)
        co_return Result<void>::ok();
    const Result<QString> masked = co_await m_auth->requestPasswordCode(*captcha);
    if (!self)
        co_return Result<void>::ok();
    if (masked.isError()) {
        if (m_notifications)
            m_notifications->showErrorToast(tr("Failed to send verification code"));
        co_return Result<void>::ok();
    }
    m_maskedPhone = masked.value();
    // The countdown starts only after a successful send, so a failed one can be retried
    // immediately.
    m_countdown->restart(kCountdownSeconds);
    emit changed();
    if (m_notifications)
        m_notifications->showInfoToast(tr("Code sent"));
    co_return Result<void>::ok();
}

QCoro::Task<Result<void>> AccountSecurityViewModel::_savePassword()
{
    if (!isValidNewPassword(m_newPassword)) {
        if (m_notifications)
            m_notifications->showErrorToast(tr("Use 8–128 characters and no more than 512 bytes"));
        co_return Result<void>::ok();
    }
    if (m_confirmPassword != m_newPassword) {
        if (m_notifications)
            m_notifications->showErrorToast(tr("Passwords do not match"));
        co_return Result<void>::ok();
    }
    if (m_code.size() != 6)
        co_return Result<void>::ok();
    QPointer<AccountSecurityViewModel> self = this;
    // The repository also keeps the new session token the service returns.
    const VoidResult saved = co_await m_auth->setPassword(m_code, m_newPassword);
    if (!self)
        co_return Result<void>::ok();
    if (saved.isError()) {
        if (m_notifications)
            m_notifications->showErrorToast(tr("Could not save password. Check the code and try again."));
        co_return Result<void>::ok();
    }
    // Entries are cleared only on success, leaving them available for correction after a failure.
    // Going through the setters also notifies the bound fields.
    setCode(QString());
    setNewPassword(QString());
    setConfirmPassword(QString());
    // The reloaded profile switches the wording to the password-set forms.
    co_await _loadProfile();
    if (self && m_notifications)
        m_notifications->showInfoToast(tr("Password saved. You can now log in with your phone and password."));
    co_return Result<void>::ok();
}
