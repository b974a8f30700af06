#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QPointer>

#include "config/app_settings_provider.h"
#include "platform/window/desktop_window_client.h"
#include "routing/app_router.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/core/update/app_update_prompt.h"
#include "ui/relay/view_models/home_relay_controller.h"
#include "ui/purchase/paywall_service.h"

class AppLifecycle;
class AppTranslator;
class AuthRepository;
class Engine;
class ResumeImportCoordinator;
class ServiceContainer;

Q_DECLARE_LOGGING_CATEGORY(lcMainApp)

// The root of the main window: owns the router, keeps the resume-import coordinator in
// step with sign-in and with the app returning to the foreground (the container's
// AppLifecycle), and from the first frame on answers an expired session with a notice and
// the sign-in page. Tells the user when the settings had to be reset. While a page that
// checks its leave is open, a quit asks it first (the host's close guard).
class MainApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(AppRouter *router READ router CONSTANT FINAL)
    Q_PROPERTY(AppSettingsProvider *settings READ settings CONSTANT FINAL)
    Q_PROPERTY(FlashNotificationManager *notifications READ notifications CONSTANT FINAL)
    Q_PROPERTY(PaywallService *paywall READ paywall CONSTANT FINAL)
    Q_PROPERTY(AppUpdatePrompt *updatePrompt READ updatePrompt CONSTANT FINAL)
    // Null in a build without the host's channels.
    Q_PROPERTY(HomeRelayController *homeRelay READ homeRelay CONSTANT FINAL)
    // "zh" or "en": the active interface language.
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeNameChanged FINAL)
public:
    MainApp(ServiceContainer &container, Engine &engine, QObject *parent = nullptr);
    ~MainApp() override;

    AppRouter *router() const { return m_router; }
    AppSettingsProvider *settings() const;
    FlashNotificationManager *notifications() const;
    PaywallService *paywall() const;
    AppUpdatePrompt *updatePrompt() const;
    HomeRelayController *homeRelay() const;
    QString localeName() const;
    bool isMounted() const { return m_mounted; }

    void dispose();

    QCoro::Task<> _synchronizeResumeImportAuthentication(bool recoverOnForeground = false);

signals:
    void localeNameChanged();

private:
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void _applySettings();
    void _handlePreferencesReset();
    void _listenForSessionExpiry();
    void _handleSessionExpired();
    void _handleAuthChanged();
    // Holds the host's quit for the router's pages that check their leave, while there are any.
    void _followLeaveChecks();
    QCoro::Task<> _answerWindowRequest(DesktopWindowRequest request);

    ServiceContainer &m_container;
    Engine &m_engine;
    AppRouter *m_router = nullptr;
    QPointer<AuthRepository> m_authRepository;
    QPointer<ResumeImportCoordinator> m_resumeImportCoordinator;
    QPointer<AppLifecycle> m_lifecycle;
    AppTranslator *m_translator = nullptr;
    bool m_mounted = true;
    QPointer<DesktopWindowClient> m_window; // read once a page first checks its leave
    bool m_quitGuard = false;
};
