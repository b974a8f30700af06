#pragma once

#include "ui/core/utils/resend_countdown.h"
#include "domain/models/auth/country_code.h"
#include "ui/auth/view_models/country_code_view_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class CaptchaPrompt;
class Clock;
class CountryCodeRepository;
class NotificationManager;
class SmsLoginViewModel;

Q_MOC_INCLUDE("ui/auth/view_models/captcha_view_model.h")
Q_MOC_INCLUDE("ui/auth/view_models/sms_login_view_model.h")

// The login screen: sign-in by SMS code, e-mail code or phone and password. On a compact
// window a sent code leads to the code entry page; on a wider one the code step takes the
// place of the button on this page. The screen binds its fields and buttons to this state
// and asks it to act; it navigates and moves the focus where this asks it to.
class LoginViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the login route")
    Q_PROPERTY(SmsLoginViewModel *smsLoginViewModel READ smsLoginViewModel CONSTANT FINAL)
    Q_PROPERTY(CaptchaPrompt *captcha READ captcha CONSTANT FINAL)
    // The country selector's list while it is open, else null.
    Q_PROPERTY(CountryCodeViewModel *countryPicker READ countryPicker NOTIFY countryPickerChanged FINAL)
    Q_PROPERTY(QString termsUrl READ termsUrl CONSTANT FINAL)
    Q_PROPERTY(QString privacyUrl READ privacyUrl CONSTANT FINAL)

    Q_PROPERTY(Mode loginMode READ loginMode NOTIFY changed FINAL)
    // The window is compact: a sent code opens the code entry page.
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged FINAL)
    Q_PROPERTY(QString dialCode READ dialCode NOTIFY changed FINAL)
    Q_PROPERTY(QString countryIsoCode READ countryIsoCode NOTIFY changed FINAL)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged FINAL)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged FINAL)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged FINAL)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged FINAL)
    Q_PROPERTY(bool agreementChecked READ agreementChecked WRITE setAgreementChecked NOTIFY changed FINAL)
    Q_PROPERTY(bool showAgreementError READ showAgreementError NOTIFY changed FINAL)
    Q_PROPERTY(bool passwordVisible READ passwordVisible WRITE setPasswordVisible NOTIFY changed FINAL)
    Q_PROPERTY(bool passwordResetAfterSms READ passwordResetAfterSms NOTIFY changed FINAL)
    // Wide flow: a code was sent for the active mode and the code field shows.
    Q_PROPERTY(bool codeStep READ codeStep NOTIFY changed FINAL)
    Q_PROPERTY(int resendSeconds READ resendSeconds NOTIFY changed FINAL)
    Q_PROPERTY(bool phoneValid READ phoneValid NOTIFY changed FINAL)
    Q_PROPERTY(bool emailValid READ emailValid NOTIFY changed FINAL)
    Q_PROPERTY(bool showPhoneError READ showPhoneError NOTIFY changed FINAL)
    Q_PROPERTY(bool showEmailError READ showEmailError NOTIFY changed FINAL)
    // The active mode's "Get code" button, its Login button in the code step, and resend.
    Q_PROPERTY(bool codeRequestEnabled READ codeRequestEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool codeLoginEnabled READ codeLoginEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool passwordLoginEnabled READ passwordLoginEnabled NOTIFY changed FINAL)
    // The active code mode's "Get code": the agreement, the captcha, then the code by SMS or
    // e-mail; a sent code leads to the code entry page or the code step.
    Q_PROPERTY(CommandBase *requestCode READ requestCodeCommand CONSTANT FINAL)
    // The code step's sign-in; the sixth digit starts it too.
    Q_PROPERTY(CommandBase *codeLogin READ codeLoginCommand CONSTANT FINAL)
    // The code step's resend, behind the captcha.
    Q_PROPERTY(CommandBase *resendCode READ resendCodeCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *passwordLogin READ passwordLoginCommand CONSTANT FINAL)
public:
    enum Mode { Sms, Email, Password };
    Q_ENUM(Mode)
    enum Field { PhoneField, EmailField, CodeField, PasswordField };
    Q_ENUM(Field)

    static constexpr int kResendSeconds = 60;
    static constexpr int kMaxPhoneDigits = 13;
    static constexpr int kCodeLength = 6;

    struct Services {
        CountryCodeRepository *countries = nullptr;
        NotificationManager *notifications = nullptr;
        Clock *clock = nullptr;
        std::function<QString()> languageCode; // the interface language, "zh" or "en"
        QString termsUrl;
        QString privacyUrl;
    };

    // Takes the sign-in view model and the captcha prompt as children.
    LoginViewModel(SmsLoginViewModel *sms, CaptchaPrompt *captcha, Services services, bool agreementAccepted,
                   QObject *parent = nullptr);

    SmsLoginViewModel *smsLoginViewModel() const { return m_sms; }
    CaptchaPrompt *captcha() const { return m_captcha; }
    CountryCodeViewModel *countryPicker() const { return m_countryPicker; }
    QString termsUrl() const { return m_services.termsUrl; }
    QString privacyUrl() const { return m_services.privacyUrl; }

    Mode loginMode() const { return m_mode; }
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    QString dialCode() const { return m_country.dialCode; }
    QString countryIsoCode() const { return m_country.isoCode; }
    QString phone() const { return m_phone; }
    // Keeps the ASCII digits, at most 13.
    void setPhone(const QString &phone);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString code() const { return m_code; }
    // Keeps the ASCII digits, at most six; the sixth signs in on the wide code step.
    void setCode(const QString &code);
    bool agreementChecked() const { return m_agreementChecked; }
    void setAgreementChecked(bool checked);
    bool showAgreementError() const { return m_showAgreementError; }
    bool passwordVisible() const { return m_passwordVisible; }
    void setPasswordVisible(bool visible);
    bool passwordResetAfterSms() const { return m_passwordResetAfterSms; }
    bool codeStep() const;
    int resendSeconds() const { return m_countdown->seconds(); }
    QString codeTargetPhone() const { return m_codeTargetPhone; }
    QString codeTargetEmail() const { return m_codeTargetEmail; }

    bool phoneValid() const;
    bool emailValid() const;
    bool showPhoneError() const { return !m_phone.isEmpty() && !phoneValid(); }
    bool showEmailError() const;
    bool codeRequestEnabled() const;
    bool codeLoginEnabled() const;
    bool resendEnabled() const;
    bool passwordLoginEnabled() const;
    Command0<void> *requestCodeCommand() const { return m_requestCode; }
    Command0<void> *codeLoginCommand() const { return m_codeLogin; }
    Command0<void> *resendCodeCommand() const { return m_resendCode; }
    Command0<void> *passwordLoginCommand() const { return m_passwordLogin; }
    // The dial code followed at once by the digits.
    QString fullPhoneNumber() const { return m_country.dialCode + m_phone; }

    Q_INVOKABLE void selectLoginMode(Mode mode) { selectLoginMode(mode, false); }
    void selectLoginMode(Mode mode, bool resetting);
    // "Forgot password?": SMS sign-in first, then the account security page.
    Q_INVOKABLE void forgotPassword() { selectLoginMode(Sms, true); }

    Q_INVOKABLE void returnToExpandedIdentifier();

    // During the wide code step the country button leads back to the phone number.
    Q_INVOKABLE void countryButtonPressed();
    Q_INVOKABLE void openCountrySelector();
    Q_INVOKABLE void chooseCountry(int row);
    Q_INVOKABLE void closeCountrySelector();

signals:
    void changed();
    void compactChanged();
    void phoneChanged();
    void emailChanged();
    void passwordChanged();
    void codeChanged();
    void countryPickerChanged();
    // Navigation the screen carries out: replace the stack, or push a page with its extra.
    void goRequested(const QString &location);
    void pushRequested(const QString &location, const QVariant &extra);
    void focusRequested(Field field);

private:
    // Each shows its own failure (a toast, the agreement's error, a focused field): the run
    // is Ok. The phone and e-mail forms ask for a code the same way.
    QCoro::Task<Result<void>> _submitCodeRequest();
    QCoro::Task<Result<void>> _submitPassword();
    QCoro::Task<Result<void>> _submitExpandedCode();
    QCoro::Task<Result<void>> _resendExpandedCode();
    // A code request of the active mode runs: asked here, or by the code entry page.
    bool codeRequestRunning() const;
    bool codeLoginRunning() const;
    // Asks the captcha, then a code by e-mail or SMS; false when none was sent.
    QCoro::Task<bool> _requestCode(QString target, bool email);
    void enterCodeStep(const QString &phone, const QString &email);

    SmsLoginViewModel *m_sms;
    CaptchaPrompt *m_captcha;
    Services m_services;
    QPointer<CountryCodeViewModel> m_countryPicker;

    Mode m_mode = Sms;
    bool m_compact = false;
    CountryCode m_country;
    QString m_phone;
    QString m_email;
    QString m_password;
    QString m_code;
    bool m_agreementChecked;
    bool m_showAgreementError = false;
    bool m_passwordVisible = false;
    bool m_passwordResetAfterSms = false;
    QString m_codeTargetPhone; // empty: none
    QString m_codeTargetEmail;
    ResendCountdown *m_countdown = nullptr;
    Command0<void> *m_requestCode;
    Command0<void> *m_codeLogin;
    Command0<void> *m_resendCode;
    Command0<void> *m_passwordLogin;
};
