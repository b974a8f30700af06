#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class CaptchaPrompt;
class NotificationManager;
class SmsLoginViewModel;

// The steps of signing in with a code that the login screen and the code entry page share;
// each reports its failure as an error toast.
class SignInCodeSteps {
    Q_DECLARE_TR_FUNCTIONS(SignInCodeSteps)
public:
    // Who takes a step: the screen, the sign-in view model it uses (which the code entry page
    // does not own) and the toasts. A step that finds either object gone after a wait ends
    // with false and shows nothing more.
    struct Caller {
        QPointer<QObject> screen;
        QPointer<SmsLoginViewModel> sms;
        NotificationManager *notifications = nullptr;
    };

    // Asks the captcha, then a code for `target` (a phone number, or an address when `email`);
    // true when one was sent.
    static QCoro::Task<bool> requestCode(Caller caller, CaptchaPrompt *captcha, QString target, bool email);
    // Signs in with `code` sent to `target`; true when signed in.
    static QCoro::Task<bool> signIn(Caller caller, QString target, QString code, bool email);
    // After a forgotten password a signed-in user goes on to the account security page; else
    // none: the router's guard takes a signed-in user off the sign-in pages to where the
    // start-up would land (home, or the onboarding when it is due).
    static std::optional<QString> locationAfterSignIn(bool passwordResetAfterSms);
};
