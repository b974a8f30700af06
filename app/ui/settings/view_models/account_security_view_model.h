#pragma once

#include "ui/core/utils/resend_countdown.h"
#include "domain/models/user/user_profile.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AuthRepository;
class CaptchaPrompt;
class Clock;
class ClockTimer;
class NotificationManager;
class UserRepository;

Q_MOC_INCLUDE("ui/auth/view_models/captcha_view_model.h")

// The account security page: the linked phone, whether a password is set, and setting or
// changing the password with an SMS code sent to the linked phone behind the captcha.
class AccountSecurityViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account security route")
    Q_PROPERTY(CaptchaPrompt *captcha READ captcha CONSTANT FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    // The profile could not be read and none is shown: the page says so and offers reload.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed FINAL)
    // Reads the profile again after a failed read.
    Q_PROPERTY(CommandBase *reload READ reloadCommand CONSTANT FINAL)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPhone READ hasPhone NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPassword READ hasPassword NOTIFY changed FINAL)
    // The phone as shown: the masked number the service last gave, else the profile's masked.
    Q_PROPERTY(QString maskedPhone READ maskedPhone NOTIFY changed FINAL)
    // Asks the captcha, then a code to the linked phone.
    Q_PROPERTY(CommandBase *requestCode READ requestCodeCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *savePassword READ savePasswordCommand CONSTANT FINAL)
    Q_PROPERTY(int countdown READ countdown NOTIFY changed FINAL)
    Q_PROPERTY(bool passwordVisible READ passwordVisible WRITE setPasswordVisible NOTIFY changed FINAL)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged FINAL)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged FINAL)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged FINAL)
    Q_PROPERTY(bool codeButtonEnabled READ codeButtonEnabled NOTIFY changed FINAL)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed FINAL)
public:
    static constexpr int kCountdownSeconds = 60;

    // Takes the captcha prompt as a child.
    AccountSecurityViewModel(UserRepository *users, AuthRepository *auth, CaptchaPrompt *captcha,
                             NotificationManager *notifications, Clock *clock, QObject *parent = nullptr);

    CaptchaPrompt *captcha() const { return m_captcha; }
    bool loading() const { return m_loading; }
    bool loadFailed() const { return !m_loading && !m_profile && m_loadFailed; }
    Command0<void> *reloadCommand() const { return m_reload; }
    bool hasProfile() const { return m_profile.has_value(); }
    bool hasPhone() const { return m_profile && !m_profile->phone.isEmpty(); }
    bool hasPassword() const { return m_profile && m_profile->hasPassword; }
    QString maskedPhone() const;
    Command0<void> *requestCodeCommand() const { return m_requestCode; }
    Command0<void> *savePasswordCommand() const { return m_savePassword; }
    int countdown() const { return m_countdown->seconds(); }
    bool passwordVisible() const { return m_passwordVisible; }
    void setPasswordVisible(bool visible);
    QString code() const { return m_code; }
    // Keeps the ASCII digits, at most six.
    void setCode(const QString &code);
    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString &password);
    QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString &password);
    bool codeButtonEnabled() const { return !m_requestCode->running() && m_countdown->seconds() <= 0; }
    bool saveEnabled() const;

    QCoro::Task<> _loadProfile();

signals:
    void changed();
    void codeChanged();
    void newPasswordChanged();
    void confirmPasswordChanged();

private:
    // Each shows its own outcome (toasts, the countdown, cleared fields, the failed read): the
    // run is Ok.
    QCoro::Task<Result<void>> _reload();
    QCoro::Task<Result<void>> _requestCode();
    QCoro::Task<Result<void>> _savePassword();

    UserRepository *m_users;
    AuthRepository *m_auth;
    CaptchaPrompt *m_captcha;
    NotificationManager *m_notifications;
    Clock *m_clock;
    ResendCountdown *m_countdown;
    Command0<void> *m_reload;
    Command0<void> *m_requestCode;
    Command0<void> *m_savePassword;

    std::optional<UserProfile> m_profile;
    std::optional<QString> m_maskedPhone;
    bool m_loading = true;
    bool m_loadFailed = false; // the last read failed
    bool m_passwordVisible = false;
    QString m_code;
    QString m_newPassword;
    QString m_confirmPassword;
};
