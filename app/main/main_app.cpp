/*
 * Ties the main window's services together: it creates the router and translator, and forwards
 * changes in sign-in, settings and application state to the parts that follow them. Coroutines are
 * detached and may resume after this object is gone, so they hold QPointers and check them after
 * waiting. m_mounted turns false once, in dispose, and the handlers for notices and resume imports
 * then do nothing. A separate path holds back a quit while the router has pages to ask.
 */
#include "main_app.h"

#include "config/app_settings_provider.h"
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "data/services/analytics/analytics_context_provider.h"
#include "data/services/analytics/app_analytics_service.h"
#include "engine.h"
#include "l10n/app_translator.h"
#include "platform/app_lifecycle.h"
#include "routing/app_router.h"
#include "ui/core/notifications/notification_manager.h"
#include "utils/detach.h"

Q_LOGGING_CATEGORY(lcMainApp, "kestrova.app")

MainApp::MainApp(ServiceContainer &container, Engine &engine, QObject *parent)
    : QObject(parent), m_container(container), m_engine(engine)
{
    // Set-up order matters: the first reads create the services these depend on.
    m_lifecycle = m_container.read<AppLifecycle>();
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, &MainApp::didChangeAppLifecycleState);
    m_authRepository = m_container.read<AuthRepository>();
    m_resumeImportCoordinator = m_container.read<ResumeImportCoordinator>();
    connect(m_authRepository, &AuthRepository::changed, this, &MainApp::_handleAuthChanged);
    m_router = new AppRouter(m_authRepository, &m_container, appRoutes(), this);
    m_router->setAnalytics(m_container.read<AnalyticsContextProvider>(), m_container.read<AppAnalyticsService>());
    connect(m_router, &AppRouter::leaveChecksChanged, this, &MainApp::_followLeaveChecks);

    // The whole interface follows the settings: language now, font scale through QML.
    m_translator = new AppTranslator(m_engine.qmlEngine(), this);
    // The translator must exist before this connection, because _applySettings uses it without a
    // null check.
    connect(m_container.read<AppSettingsProvider>(), &AppSettingsProvider::changed, this,
            &MainApp::_applySettings);
    // Raised while the settings load, just after the first frame.
    connect(m_container.read<AppSettingsProvider>(), &AppSettingsProvider::preferencesReset, this,
            &MainApp::_handlePreferencesReset);

    // The callback runs after a frame, when this object may already be deleted, so it captures a
    // guarded pointer instead of this.
    QPointer<MainApp> self = this;
    m_engine.addPostFrameCallback([self]() {
        if (!self)
            return;
        self->_listenForSessionExpiry();
        // Brings the coordinator in step once at start, without waiting for the repository to
        // report a change.
        detach(self->_synchronizeResumeImportAuthentication(), self, "resume-import sync at start");
    });
}

MainApp::~MainApp()
{
    dispose();
}

AppSettingsProvider *MainApp::settings() const
{
    return m_container.read<AppSettingsProvider>();
}

// Null when the registered notification manager is of another type.
FlashNotificationManager *MainApp::notifications() const
{
    return qobject_cast<FlashNotificationManager *>(m_container.read<NotificationManager>());
}

AppUpdatePrompt *MainApp::updatePrompt() const
{
    return m_container.read<AppUpdatePrompt>();
}

HomeRelayController *MainApp::homeRelay() const
{
    return m_container.tryRead<HomeRelayController>();
}

PaywallService *MainApp::paywall() const
{
    return m_container.read<PaywallService>();
}

QString MainApp::localeName() const
{
    return m_translator ? m_translator->current().localeName : QStringLiteral("zh");
}

// Compares the name before and after, so a settings change that leaves the language alone emits
// nothing.
void MainApp::_applySettings()
{
    const QString before = localeName();
    m_translator->apply(parseStoredLocale(settings()->locale()));
    if (localeName() != before)
        emit localeNameChanged();
}

void MainApp::_handlePreferencesReset()
{
    if (m_mounted)
        m_container.read<NotificationManager>()->showInfoToast(tr("Your settings could not be read and were reset."));
}

// A second call returns at once, so calling this before the destructor does no harm.
void MainApp::dispose()
{
    if (!m_mounted)
        return;
    // Cleared first, so that a leave-check change raised during the steps below computes no guard,
    // and a suspended resume-import sync stops when it resumes.
    m_mounted = false;
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    if (m_authRepository)
        disconnect(m_authRepository, nullptr, this, nullptr);
    if (m_router)
        m_router->dispose();
    // m_quitGuard is true only while this object's handler is installed, so otherwise there is
    // nothing to remove.
    if (m_quitGuard && m_window)
        m_window->setRequestHandler({});
}

// Acts only when the need for a guard changes: a second page with a leave check, opened while the
// first still holds one, finds guard equal to m_quitGuard and returns.
void MainApp::_followLeaveChecks()
{
    const bool guard = m_mounted && m_router->holdsLeaveChecks();
    if (guard == m_quitGuard)
        return;
    if (!m_window)
        m_window = m_container.tryRead<DesktopWindowClient>();
    // m_quitGuard is left unchanged here, so the next change looks for the window again.
    if (!m_window)
        return; // no host to ask
    m_quitGuard = guard;
    if (guard) {
        QPointer<MainApp> self = this;
        // Installed before the close guard is requested below, so a request that is held back
        // finds a handler to answer it.
        m_window->setRequestHandler([self](DesktopWindowRequest request) {
            if (self)
                detach(self->_answerWindowRequest(request), self.data(), "window request with pages to ask");
        });
    } else {
        m_window->setRequestHandler({});
    }
    detach(m_window->setCloseGuard(guard), m_window.data(), "close guard for pages to ask");
}

// A close request only hides the window, without asking any page; other requests quit, provided
// the pages agree. The window is copied to a local pointer because members must not be touched
// after a wait unless self is still set.
QCoro::Task<> MainApp::_answerWindowRequest(DesktopWindowRequest request)
{
    QPointer<MainApp> self = this;
    QPointer<DesktopWindowClient> window = m_window;
    if (!window)
        co_return;
    // Hiding the window takes no page away.
    if (request == DesktopWindowRequest::close) {
        co_await window->hideWindow();
        co_return;
    }
    // Stays true when the check throws, so only an explicit refusal stops the quit.
    bool mayQuit = true;
    try {
        auto asking = m_router->mayQuit();
        mayQuit = co_await std::move(asking);
    } catch (const std::exception &e) {
        // A page that cannot answer must not keep the user from quitting.
        qCWarning(lcMainApp) << "A page's leave check failed at quit:" << e.what();
    }
    // The pages may take long to answer, and either object can be destroyed meanwhile.
    if (!self || !window)
        co_return;
    if (!mayQuit) {
        qCInfo(lcMainApp) << "The quit waits: a page kept its unsaved work";
        co_return;
    }
    co_await window->quit();
}

void MainApp::_listenForSessionExpiry()
{
    // From the first frame on: an expiry before it signs out without notice or navigation.
    if (m_authRepository)
        connect(m_authRepository, &AuthRepository::sessionExpired, this, &MainApp::_handleSessionExpired);
}

void MainApp::_handleSessionExpired()
{
    if (!m_mounted)
        return;
    m_container.read<NotificationManager>()->showErrorToast(
        tr("Your session has expired. Please sign in again."));
    m_router->go(QStringLiteral("/login"));
}

void MainApp::_handleAuthChanged()
{
    detach(_synchronizeResumeImportAuthentication(), this, "resume-import sync");
}

// Reads the sign-in state anew on each call instead of relying on the signal that led here. Only a
// signed-in user returning to the foreground reaches onForeground; a return while signed out calls
// onAuthenticationChanged(false), and a start while signed in calls onAuthenticationChanged(true).
QCoro::Task<> MainApp::_synchronizeResumeImportAuthentication(bool recoverOnForeground)
{
    QPointer<MainApp> self = this;
    QPointer<AuthRepository> auth = m_authRepository;
    if (!auth)
        co_return;
    const bool signedIn = co_await auth->isAuthenticated();
    // Checks self before touching any member: this object may have been deleted or disposed during
    // the wait, and the coordinator may be gone on its own.
    if (!self || !self->m_mounted || !self->m_resumeImportCoordinator)
        co_return;
    if (signedIn && recoverOnForeground)
        co_await self->m_resumeImportCoordinator->onForeground();
    else
        co_await self->m_resumeImportCoordinator->onAuthenticationChanged(signedIn);
}

// Only becoming active matters; going inactive or hidden starts no sync.
void MainApp::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        detach(_synchronizeResumeImportAuthentication(true), this, "resume-import sync on resume");
}
