/*
 * Backs the settings page by wrapping each slow action in a command built in the constructor, then
 * starting the first load. Profile reads land in a local copy, but what is shown comes from the
 * shared profile store while that has one. Property changes reach QML through two signals, one for
 * the account and app data and one for the settings. Outcomes of redeeming, logging out and
 * checking for updates are turned into toasts here. Coroutines take a guarded pointer to this
 * object before they wait and test it before they touch members again.
 */
#include "setting_view_model.h"

#include "application/updates/app_update_status.h"
#include "config/app_locale.h"
#include "config/app_settings_provider.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/user/user_profile_store.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/api/user/user_api.h"
#include "ui/auth/view_models/sign_in_rules.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/utils/formatters.h"
#include "ui/core/utils/web_page.h"
#include "ui/purchase/paywall_service.h"
#include "utils/detach.h"
#include "utils/language_change.h"

#include <QClipboard>
#include "ui/core/update/app_update_prompt.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSettings, "kestrova.settings")

SettingViewModel::SettingViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // The services belong to the container and outlive this view model; what a command
    // does after an await touches this object only through a guard.
    m_load = new Command0<void>([this]() { return _load(); }, this);
    m_logout = new Command0<void>([auth = m_services.auth]() { return auth->logout(); }, this);
    m_deleteAccount = new Command0<void>([this]() { return _deleteAccount(); }, this);
    m_fetchUserProfile = new Command0<UserProfile>([this]() { return _readProfile(); }, this);
    m_redeemCode = new Command1<PromotionCode, QString>(
        [users = m_services.users](QString code) { return users->redeemCode(std::move(code)); }, this);
    m_checkAppUpdate = new Command0<AppUpdateDecision>(
        [status = m_services.updateStatus]() { return status->check(true); }, this);
    m_buyPoints = new Command0<bool>([this]() { return _buyPoints(); }, this);
    m_languages = new LanguageListModel(this);
    QList<LanguageListModel::Entry> languages;
    for (const AppLocale &locale : supportedLocales())
        languages.append({locale.languageCode, localeDisplayName(locale)});
    m_languages->setEntries(std::move(languages));

    // The command reports through its change signal, so a failed logout is told there, whoever
    // triggered it.
    connect(m_logout, &CommandBase::changed, this, &SettingViewModel::onLogoutChanged);
    // The balance is the store's, whichever screen read it last; its unit comes from tr().
    if (m_services.profiles)
        connect(m_services.profiles, &UserProfileStore::changed, this, &SettingViewModel::changed);
    followLanguageChanges(this, [this] { emit changed(); });
    if (m_services.settings)
        connect(m_services.settings, &AppSettingsProvider::changed, this, &SettingViewModel::settingsChanged);
    // Comes last, so that the commands exist and the listeners are connected before the first read
    // can signal anything.
    m_load->trigger();
}

// Only the phone is masked; the e-mail is returned as it is. A profile with neither gives an empty
// string, not the "-" that displayId() uses for no profile.
QString SettingViewModel::_displayIdFor(const UserProfile &profile)
{
    return profile.phone.isEmpty() ? profile.email : maskAccountPhone(profile.phone);
}

// Takes the store's profile first, so a newer read made by another screen is not hidden by this
// page's older copy.
std::optional<UserProfile> SettingViewModel::profile() const
{
    if (m_services.profiles && m_services.profiles->profile())
        return m_services.profiles->profile();
    return m_profile;
}

QString SettingViewModel::displayId() const
{
    const auto current = profile();
    return current ? _displayIdFor(*current) : QStringLiteral("-");
}

QString SettingViewModel::pointsText() const
{
    const auto current = profile();
    return current ? pointsAmount(current->point, PointsUnit::Short) : unknownPointsAmount(PointsUnit::Short);
}

QCoro::Task<> SettingViewModel::_loadAppInfo()
{
    QPointer<SettingViewModel> self = this;
    const Result<AppInfoSnapshot> info = co_await m_services.appUpdates->getCurrentAppInfo();
    // On an error the version keeps its earlier value, which is "-" until a read succeeds.
    if (!self || info.isError())
        co_return;
    m_appVersion = info.value().version;
    emit changed();
}

// Shared by the first load and the fetchUserProfile command. The result is returned even when the
// view model is gone, so the caller can still finish.
QCoro::Task<Result<UserProfile>> SettingViewModel::_readProfile()
{
    QPointer<SettingViewModel> self = this;
    Result<UserProfile> profile = co_await m_services.users->getUserProfile();
    // A failure leaves what is shown as it was, without a message.
    if (self && profile.isOk()) {
        m_profile = profile.value();
        emit changed();
    }
    co_return profile;
}

void SettingViewModel::pageShown()
{
    // Either command may already be reading the profile, so both are checked to avoid a second
    // request. A profile held by the store also counts as present.
    if (!profile() && !m_load->running() && !m_fetchUserProfile->running())
        m_fetchUserProfile->trigger();
}

// Reads the app info first, then the profile. A failed app info read does not stop the second step
// or show in the result: the command fails only when the profile read does.
QCoro::Task<VoidResult> SettingViewModel::_load()
{
    QPointer<SettingViewModel> self = this;
    co_await _loadAppInfo();
    // _readProfile() is a member call, so it must not be made once the object is gone; the run
    // then ends as Ok.
    if (!self)
        co_return VoidResult::ok();
    const Result<UserProfile> profile = co_await _readProfile();
    if (profile.isError())
        co_return VoidResult::error(profile.errorPtr());
    co_return VoidResult::ok();
}

QCoro::Task<VoidResult> SettingViewModel::_deleteAccount()
{
    // Copied out before the wait, because the page may be destroyed while the deletion is under
    // way and the logout must still run.
    AuthRepository *auth = m_services.auth;
    const VoidResult deleted = co_await m_services.accountApi->deleteAccount();
    // A refused deletion leaves the user signed in. After a successful one, the logout's own
    // outcome becomes the command's result, so an error here can mean that only the logout failed.
    if (deleted.isError())
        co_return deleted;
    VoidResult outcome = co_await auth->logout();
    co_return outcome;
}

QCoro::Task<Result<bool>> SettingViewModel::_buyPoints()
{
    QPointer<SettingViewModel> self = this;
    bool purchased = false;
    if (m_services.paywall) {
        auto paying = m_services.paywall->showPaywall(QStringLiteral("settings"));
        purchased = co_await paying;
    }
    // Loads again whether or not anything was bought; the result carries that answer separately.
    if (self)
        m_load->trigger();
    co_return Result<bool>::ok(purchased);
}

void SettingViewModel::onLogoutChanged()
{
    // The user is signed out in memory all the same; the guard leaves the page.
    if (!m_logout->failed())
        return;
    // Clearing the result keeps the same failure from being reported again at the command's next
    // change.
    m_logout->clearResult();
    if (m_services.notifications)
        m_services.notifications->showErrorToast(tr("Error while logging out"));
}

bool SettingViewModel::chineseInterface() const
{
    // Without a settings provider this is false, so contact() and contactValue() fall back to the
    // support address.
    return m_services.settings && m_services.settings->appLocale().languageCode == QLatin1String("zh");
}

QString SettingViewModel::languageName() const
{
    return m_services.settings ? m_services.settings->getCurrentLocaleName() : QString();
}

QString SettingViewModel::languageCode() const
{
    return m_services.settings ? m_services.settings->appLocale().languageCode : QString();
}

QString SettingViewModel::fontScaleText() const
{
    const double scale = m_services.settings ? m_services.settings->fontScale() : 1.0;
    return QString::number(scale, 'f', 1) + QLatin1Char('x');
}

QString SettingViewModel::contactValue() const
{
    return chineseInterface() ? tr("Customer Service") : m_services.links.supportEmail;
}

void SettingViewModel::chooseLanguage(const QString &languageCode)
{
    // The provider is given to detach() in place of this view model because, like the other
    // services, it outlives the page.
    if (m_services.settings)
        detach(m_services.settings->setLocale(parseStoredLocale(languageCode)), m_services.settings, "language choice");
}

bool SettingViewModel::redeem(const QString &text)
{
    const QString code = trimText(text);
    if (code.isEmpty())
        return false;
    // Drops the listener of an earlier attempt that has not finished; two connections would report
    // one result twice.
    disconnect(m_redeemListener);
    // Connected before the trigger, so a result that arrives at once is not missed. Returning true
    // says only that the code was passed on, not that it was accepted.
    m_redeemListener = connect(m_redeemCode, &CommandBase::changed, this, &SettingViewModel::onRedeemDone);
    m_redeemCode->trigger(code);
    return true;
}

void SettingViewModel::onRedeemDone()
{
    // The command also signals changes that bring no result, such as its start; the listener stays
    // connected through those.
    if (!m_redeemCode->hasResult())
        return;
    // Each attempt is reported once; the next redeem() connects anew.
    disconnect(m_redeemListener);
    const Result<PromotionCode> &result = *m_redeemCode->result();
    NotificationManager *notifications = m_services.notifications;
    if (result.isOk()) {
        // Stays in the message when the promotion is neither of the two kinds below.
        QString amount = QStringLiteral("unknown");
        if (result.value() == PromotionCode::fiveHundredPoints)
            amount = QStringLiteral("500");
        else if (result.value() == PromotionCode::oneHundredPointsForGroup)
            amount = QStringLiteral("100");
        if (notifications) {
            TopCard::Options options;
            options.tone = NotificationTone::success;
            detach(notifications->showTopSnackBar(5, tr("Redeem success, you get %1 points").arg(amount),
                                                  tr("Redeem Code"), std::move(options)),
                   this, "redeem notice");
        }
        // Reads the profile again so that the points shown include the redeemed ones.
        m_fetchUserProfile->trigger();
        return;
    }
    // An error that is not the service's own answer carries no business code, so it gets the
    // general message.
    const auto *apiError = result.errorAs<ApiError>();
    if (!apiError) {
        if (notifications)
            notifications->showErrorToast(tr("An error occurred, please try again later."));
        return;
    }
    // The service's refusals by business code; any other code shows nothing.
    QString message;
    // For example, 406002 falls in the second range and gives the "has been used" message, while
    // 406004 matches neither and leaves the message empty.
    if (apiError->businessCode == 401001)
        message = tr("Redeem failed, please confirm your code is correct and not expired");
    else if (apiError->businessCode >= 406001 && apiError->businessCode <= 406003)
        message = tr("Redemption failed, please check if your code has been used");
    if (!message.isEmpty() && notifications)
        notifications->showErrorToast(message);
}

void SettingViewModel::checkForUpdate()
{
    detach(_checkForUpdate(), this, "update check");
}

QCoro::Task<> SettingViewModel::_checkForUpdate()
{
    // Checked before execute(), so a second tap does not wait on the same run and show its outcome
    // twice.
    if (m_checkAppUpdate->running())
        co_return;
    QPointer<SettingViewModel> self = this;
    co_await m_checkAppUpdate->execute();
    // The guard is tested first because the command is a member and cannot be reached once the
    // view model is gone.
    if (!self || !m_checkAppUpdate->hasResult())
        co_return;
    const Result<AppUpdateDecision> &result = *m_checkAppUpdate->result();
    if (result.isError()) {
        if (m_services.notifications)
            m_services.notifications->showErrorToast(tr("Failed to check update"));
        co_return;
    }
    const AppUpdateDecision &decision = result.value();
    if (decision.offersUpdate()) {
        // The signal is sent even when a prompt service is present, so a page listening to it
        // hears of every offered update. The last argument is true only when the update is forced.
        emit updatePromptRequested(decision.target.version, decision.primaryUrl,
                                   decision.action == AppUpdateAction::forceUpdate);
        if (m_services.updatePrompt)
            detach(m_services.updatePrompt->showAppUpdateDialog(decision), this, "update prompt");
        co_return;
    }
    if (m_services.notifications)
        m_services.notifications->showInfoToast(tr("Already latest version"));
}

void SettingViewModel::contact()
{
    NotificationManager *notifications = m_services.notifications;
    if (chineseInterface()) {
        const QUrl chat(m_services.links.customerServiceChat);
        // The address check comes first, so a refused link never reaches the system. A refused
        // link and one that fails to open end in the same toast.
        const bool opened = isWebPageUrlAllowed(chat) && QDesktopServices::openUrl(chat);
        if (!opened) {
            qCWarning(lcSettings) << "customer-service link did not open";
            if (notifications)
                notifications->showErrorToast(tr("An error occurred, please try again later."));
        }
        return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_services.links.supportEmail);
    if (notifications)
        notifications->showInfoToast(tr("Copied to clipboard"));
}

void SettingViewModel::openUpdatePage(const QString &url)
{
    const QUrl page(url);
    // A failure is only logged; the user sees no toast, unlike in contact().
    if (!isWebPageUrlAllowed(page) || !QDesktopServices::openUrl(page))
        qCWarning(lcSettings) << "update page did not open";
}
