#pragma once

#include "config/app_links.h"
#include "data/repositories/app_update/app_update_repository.h"
#include "domain/models/user/user_profile.h"
#include "ui/core/utils/formatters.h"
#include "ui/settings/view_models/language_list_model.h"
#include "utils/command.h"

#include <QObject>
#include <QString>
#include <optional>
#include <QtQml/qqmlregistration.h>

class AccountApi;
class AppSettingsProvider;
class AuthRepository;
class NotificationManager;
class AppUpdatePrompt;
class AppUpdateStatus;
class PaywallService;
class UserProfileStore;
class UserRepository;

// The settings page: the account and its points, the app's version, and what the rows and
// dialogs of the page do. Made with the page; loads the app info and the profile at once.
class SettingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings route")
    Q_PROPERTY(QString displayId READ displayId NOTIFY changed FINAL)
    Q_PROPERTY(QString pointsText READ pointsText NOTIFY changed FINAL)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed FINAL)
    Q_PROPERTY(QString languageName READ languageName NOTIFY settingsChanged FINAL)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY settingsChanged FINAL)
    // The supported languages, in their order.
    Q_PROPERTY(LanguageListModel *languages READ languages CONSTANT FINAL)
    // The font scale with one decimal and "x": "1.0x".
    Q_PROPERTY(QString fontScaleText READ fontScaleText NOTIFY settingsChanged FINAL)
    // Chinese interface: the customer-service chat; otherwise the support address.
    Q_PROPERTY(QString contactValue READ contactValue NOTIFY settingsChanged FINAL)
    Q_PROPERTY(QString termsUrl READ termsUrl CONSTANT FINAL)
    Q_PROPERTY(QString privacyUrl READ privacyUrl CONSTANT FINAL)
    Q_PROPERTY(QString accountDeletionUrl READ accountDeletionUrl CONSTANT FINAL)
    Q_PROPERTY(CommandBase *load READ loadCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *logout READ logoutCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *deleteAccount READ deleteAccountCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *fetchUserProfile READ fetchUserProfileCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *redeemCode READ redeemCodeCommand CONSTANT FINAL)
    Q_PROPERTY(CommandBase *checkAppUpdate READ checkAppUpdateCommand CONSTANT FINAL)
    // "Buy Now": the paywall, then the page loads again (the balance may have changed).
    Q_PROPERTY(CommandBase *buyPoints READ buyPointsCommand CONSTANT FINAL)
public:
    struct Services {
        AccountApi *accountApi = nullptr;
        AppUpdateRepository *appUpdates = nullptr;
        AppUpdateStatus *updateStatus = nullptr; // the check runs through it: the home follows its answer
        AuthRepository *auth = nullptr;
        UserRepository *users = nullptr;
        UserProfileStore *profiles = nullptr; // none: the page shows its own reads
        AppSettingsProvider *settings = nullptr;
        NotificationManager *notifications = nullptr;
        PaywallService *paywall = nullptr; // none: "Buy Now" only loads the page again
        AppUpdatePrompt *updatePrompt = nullptr; // none: an update is only announced by the signal
        AppLinks links;
    };

    explicit SettingViewModel(Services services, QObject *parent = nullptr);

    QString displayId() const;
    QString pointsText() const;
    QString appVersion() const { return m_appVersion; }
    QString languageName() const;
    QString languageCode() const;
    LanguageListModel *languages() const { return m_languages; }
    QString fontScaleText() const;
    QString contactValue() const;
    QString termsUrl() const { return m_services.links.termsUrl(); }
    QString privacyUrl() const { return m_services.links.privacyUrl(); }
    QString accountDeletionUrl() const { return m_services.links.accountDeletionForm; }

    Command0<void> *load() const { return m_load; }
    Command0<void> *logout() const { return m_logout; }
    Command0<void> *deleteAccount() const { return m_deleteAccount; }
    Command0<UserProfile> *fetchUserProfile() const { return m_fetchUserProfile; }
    Command1<PromotionCode, QString> *redeemCode() const { return m_redeemCode; }
    Command0<AppUpdateDecision> *checkAppUpdate() const { return m_checkAppUpdate; }
    // Ok(whether points were bought).
    Command0<bool> *buyPoints() const { return m_buyPoints; }
    CommandBase *loadCommand() const { return m_load; }
    CommandBase *logoutCommand() const { return m_logout; }
    CommandBase *deleteAccountCommand() const { return m_deleteAccount; }
    CommandBase *fetchUserProfileCommand() const { return m_fetchUserProfile; }
    CommandBase *redeemCodeCommand() const { return m_redeemCode; }
    CommandBase *checkAppUpdateCommand() const { return m_checkAppUpdate; }
    CommandBase *buyPointsCommand() const { return m_buyPoints; }

    // The account line: the masked phone, else the e-mail address.
    static QString _displayIdFor(const UserProfile &profile);

    // The redeem dialog's Confirm: false when the trimmed code is empty (the dialog stays);
    // otherwise the code is redeemed and its outcome told once it is known.
    Q_INVOKABLE bool redeem(const QString &text);
    // The "Check for updates" row: a tap while a check runs does nothing.
    Q_INVOKABLE void checkForUpdate();
    QCoro::Task<> _checkForUpdate();
    // The page is shown again (it is kept between visits): an account it could not read is
    // read again; one it has is not.
    Q_INVOKABLE void pageShown();
    // The "Contact us" row.
    Q_INVOKABLE void contact();
    Q_INVOKABLE void chooseLanguage(const QString &languageCode);
    // Opens the update's download page outside the app (http and https only).
    Q_INVOKABLE void openUpdatePage(const QString &url);

signals:
    void changed();
    void settingsChanged();
    // The update prompt should show for this version and download address.
    void updatePromptRequested(const QString &version, const QString &url, bool force);

private:
    QCoro::Task<VoidResult> _load();
    QCoro::Task<Result<UserProfile>> _readProfile();
    QCoro::Task<> _loadAppInfo();
    QCoro::Task<VoidResult> _deleteAccount();
    QCoro::Task<Result<bool>> _buyPoints();
    void onRedeemDone();
    void onLogoutChanged();
    bool chineseInterface() const;
    std::optional<UserProfile> profile() const;

    Services m_services;
    // The page's last read; the store's profile wins while it has one.
    std::optional<UserProfile> m_profile;
    QString m_appVersion = QStringLiteral("-");
    QMetaObject::Connection m_redeemListener;
    Command0<void> *m_load;
    Command0<void> *m_logout;
    Command0<void> *m_deleteAccount;
    Command0<UserProfile> *m_fetchUserProfile;
    Command1<PromotionCode, QString> *m_redeemCode;
    Command0<AppUpdateDecision> *m_checkAppUpdate;
    Command0<bool> *m_buyPoints;
    LanguageListModel *m_languages;
};
