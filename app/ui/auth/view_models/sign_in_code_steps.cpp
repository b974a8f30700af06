/*
 * Carries out the two network steps of signing in with a code as coroutines: the captcha followed
 * by the code request, and the sign-in itself. Both pick the e-mail or the SMS command of the
 * caller's view model, await it and turn its outcome into true or false. The screen may be
 * destroyed during a wait, so the caller is checked again after each co_await before anything of
 * it is touched.
 */
#include "sign_in_code_steps.h"

#include "ui/auth/view_models/captcha_view_model.h"
#include "ui/auth/view_models/sms_login_view_model.h"
#include "ui/core/notifications/notification_manager.h"

namespace {

// QPointer turns null when its object is destroyed, so this can be asked after a wait of any
// length.
bool gone(const SignInCodeSteps::Caller &caller)
{
    return !caller.screen || !caller.sms;
}

} // namespace

QCoro::Task<bool> SignInCodeSteps::requestCode(Caller caller, CaptchaPrompt *captcha, QString target, bool email)
{
    // The callback keeps its own copy of the caller and checks it itself, since the captcha may
    // call it after the screen has gone.
    std::function<void()> onFailure = [caller]() {
        if (!gone(caller) && caller.notifications)
            caller.notifications->showErrorToast(tr("Failed to prove you are human"));
    };
    const std::optional<CaptchaRequest> passed = co_await captcha->request(onFailure);
    if (gone(caller) || !passed)
        co_return false;
    // The command is a child of the view model and dies with it, so failed() may be read only
    // after the gone() check that follows the wait.
    auto *command = email ? caller.sms->requestEmailVerificationCode() : caller.sms->requestSmsVerificationCode();
    // Arguments of an awaited call are built beforehand: g++ 12 may destroy temporaries of a
    // co_await expression twice.
    const SmsLoginViewModel::CodeRequest request{target, *passed};
    co_await command->execute(request);
    if (gone(caller))
        co_return false;
    if (!command->failed())
        co_return true;
    if (caller.notifications)
        caller.notifications->showErrorToast(email ? tr("Failed to send email verification code")
                                                   : tr("Failed to send verification code"));
    co_return false;
}

QCoro::Task<bool> SignInCodeSteps::signIn(Caller caller, QString target, QString code, bool email)
{
    // No wait comes before this, yet sms is used on the next line and may already be null.
    if (gone(caller))
        co_return false;
    auto *command = email ? caller.sms->emailLogin() : caller.sms->smsLogin();
    const SmsLoginViewModel::Credentials credentials{target, code};
    co_await command->execute(credentials);
    if (gone(caller))
        co_return false;
    if (!command->failed())
        co_return true;
    // The code stays in the boxes to be corrected.
    if (caller.notifications)
        caller.notifications->showErrorToast(email ? tr("Email or verification code is incorrect")
                                                   : tr("Login failed"));
    co_return false;
}

std::optional<QString> SignInCodeSteps::locationAfterSignIn(bool passwordResetAfterSms)
{
    if (!passwordResetAfterSms)
        return std::nullopt;
    return QStringLiteral("/settings/account-security");
}
