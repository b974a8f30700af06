/*
 * Starts the application's root with some services replaced and checks what it does before the
 * first frame, after it, and when sign-in or the application state changes. A fixture registers
 * the real service list, swaps in fakes, and only then calls runMainApp, because start-up already
 * creates services. Tests then drive events by hand: notifyFrameRendered for a drawn frame,
 * setState for the lifecycle, and emitted signals for the repository. The recording fakes write to
 * one shared log, so the order of calls across services can be compared. A second fixture keeps
 * the real import coordinator and talks to a local service.
 */
#include "config/app_settings_provider.h"
#include "config/providers_remote.h"
#include "config/service_container.h"
#include "data/services/preferences/preferences_store.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "engine.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "main/app_main.h"
#include "main/main_app.h"
#include "main/qml_module_check.h"
#include "platform/app_lifecycle.h"
#include "quick_item_search.h"
#include "resume_routes.h"
#include "routing/app_router.h"
#include "temp_preferences.h"
#include "test_environment.h"
#include "ui/core/notifications/notification_manager.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

// One list for all the fakes, so that the order between different services shows, not just the
// calls to each. Tests clear it just before the step they examine.
QStringList g_log;

// Changing signedIn tells nobody: a test sets it first and then emits changed() itself, so that
// listeners asking isAuthenticated() get the new answer.
class FakeAuth : public AuthRepository {
public:
    bool signedIn = false;
    QCoro::Task<bool> isAuthenticated() override { co_return signedIn; }
};

class FakeCoordinator : public ResumeImportCoordinator {
public:
    FakeCoordinator() : ResumeImportCoordinator(nullptr) {}
    // Records the call and finishes without suspending, so the entry is in the log as soon as the
    // caller returns and tests can compare it without waiting.
    QCoro::Task<> onAuthenticationChanged(bool signedIn) override
    {
        g_log << QStringLiteral("coordinator.auth(%1)").arg(signedIn ? "true" : "false");
        co_return;
    }
    QCoro::Task<> onForeground() override
    {
        g_log << QStringLiteral("coordinator.foreground");
        co_return;
    }
};

class FakeSettings : public AppSettingsProvider {
public:
    QCoro::Task<> initialize() override
    {
        g_log << QStringLiteral("settings.initialize");
        co_return;
    }
};

// Gives the same account whatever the sign-in state, so signing in again counts as the same
// account returning.
class FixedScope : public ResumeImportAccountScopeProvider {
public:
    QCoro::Task<Result<QString>> currentAccountScope() override
    {
        co_return Result<QString>::ok(QStringLiteral("account:startup"));
    }
};

// The real list and the real coordinator against the local stand-in of the service; only
// sign-in and the account are fixed.
struct ServiceFixture {
    // Declared before the engine, so it is destroyed after it and the service outlives the
    // application that sends it requests.
    LocalServiceFixture service;
    Engine engine{QStringLiteral("main")};
    ServiceContainer *container = new ServiceContainer(&engine);
    // Null until the container first builds the repository; the factory in the constructor fills
    // it in.
    FakeAuth *auth = nullptr;
    MainApp *app = nullptr;

    ServiceFixture()
    {
        using Kind = ServiceContainer::Kind;
        providersRemote(*container, ServiceEnvironment{engine.appMessenger(),
                                                       ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                                                 service.port()}});
        // Replacements go between providersRemote, which registers the real services, and
        // runMainApp, which starts reading them. A replacement made later would miss services that
        // start-up has already created.
        container->replace<AppSettingsProvider>(Kind::Notifies, [](ServiceContainer &) { return new FakeSettings; });
        container->replace<AuthRepository>(Kind::Notifies, [this](ServiceContainer &) { return auth = new FakeAuth; });
        container->replace<ResumeImportAccountScopeProvider>(Kind::Plain,
                                                             [](ServiceContainer &) { return new FixedScope; });
        // Starts inactive, so a test's move to Qt::ApplicationActive is a real change of state.
        container->replace<AppLifecycle>(Kind::Plain, [](ServiceContainer &) {
            return new AppLifecycle(Qt::ApplicationInactive);
        });
        app = runMainApp(engine, container);
    }
    ResumeRoutesState &jobs() { return resumeRoutesState(service.service()); }
    ResumeImportCoordinator *coordinator() { return container->read<ResumeImportCoordinator>(); }
    // Puts a queued job straight into the service's state, as if it had been imported earlier. The
    // coordinator learns of it only by asking the service.
    void addJob(const QString &requestId)
    {
        ResumeRoutesState::Job job;
        job.jobId = jobs().nextJobId++;
        job.requestId = requestId;
        job.status = QStringLiteral("queued");
        job.createdAt = job.updatedAt = 1;
        jobs().jobs.append(job);
    }
    QStringList requestIds()
    {
        QStringList ids;
        for (const ResumeImportSession &session : coordinator()->sessions())
            ids << session.requestId;
        // Sorted so that comparisons do not depend on the order in which the coordinator keeps its
        // sessions.
        ids.sort();
        return ids;
    }
};

// Replaces the coordinator with a recording fake, and the settings too unless a file is given, so
// start-up can be followed call by call.
struct Fixture {
    // The notification manager keeps a pointer to this clock, so it is declared before the engine
    // and container and is destroyed after them.
    FakeClock clock; // times the notices
    Engine engine{QStringLiteral("main")};
    ServiceContainer *container = new ServiceContainer(&engine);
    FakeAuth *auth = nullptr;
    MainApp *app = nullptr;

    // Without a settings file the settings are a recording fake.
    explicit Fixture(std::shared_ptr<PreferencesStore> settingsFile = {})
    {
        using Kind = ServiceContainer::Kind;
        // The real list, with recording fakes in the places start-up talks to.
        providersRemote(*container, ServiceEnvironment{engine.appMessenger(), ApiOrigin{QStringLiteral("http"),
                                                                                        QStringLiteral("127.0.0.1"), 9}});
        // The shared pointer is captured by value, so the factory keeps the store alive until the
        // container calls it. The return type is spelled out because the two branches return
        // different classes.
        container->replace<AppSettingsProvider>(Kind::Notifies, [settingsFile](ServiceContainer &) -> AppSettingsProvider * {
            if (settingsFile)
                return new AppSettingsProvider([settingsFile] { return settingsFile; });
            return new FakeSettings;
        });
        // The log entry is written when the container runs the factory, which shows when start-up
        // first needs the service, not when it was registered.
        container->replace<AuthRepository>(Kind::Notifies, [this](ServiceContainer &) {
            g_log << QStringLiteral("create AuthRepository");
            return auth = new FakeAuth;
        });
        container->replace<ResumeImportCoordinator>(Kind::Notifies, [](ServiceContainer &) {
            g_log << QStringLiteral("create ResumeImportCoordinator");
            return new FakeCoordinator;
        });
        container->replace<AppLifecycle>(Kind::Plain, [](ServiceContainer &) {
            return new AppLifecycle(Qt::ApplicationInactive);
        });
        // Times notices by the fixture's clock, so they expire only when a test advances it,
        // however slow the machine is.
        container->replace<NotificationManager>(Kind::Plain, [this](ServiceContainer &) {
            return new FlashNotificationManager(&clock);
        });
        // Comes last, since start-up reads the auth repository and the coordinator during this
        // call; afterwards auth points to the fake.
        app = runMainApp(engine, container);
    }
    // The root view in a window on screen, as the host shows it.
    bool show(QQuickWindow &window)
    {
        // The root has no window of its own, so it is hung under the window's content item and
        // sized to match. Waiting for exposure matters to tests that depend on something being
        // drawn; the result is false if the window does not appear in time.
        auto *root = qobject_cast<QQuickItem *>(engine.rootObject());
        root->setParentItem(window.contentItem());
        window.resize(1000, 700);
        root->setSize(window.size());
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so entries from an earlier
    // application do not leak into the next comparison.
    void init() { g_log.clear(); }
    void postFrameStepsRunInOrder();
    void lifecycleAndSignInKeepTheCoordinatorInStep_data();
    void lifecycleAndSignInKeepTheCoordinatorInStep();
    void sessionExpiredNavigatesToLogin_data();
    void sessionExpiredNavigatesToLogin();
    void disposedRootIgnoresLateWork();
    void resetSettingsAreToldOnceAfterTheFirstFrame_data();
    void resetSettingsAreToldOnceAfterTheFirstFrame();
    void realCoordinatorFollowsSignInAndForeground();
    void entryPointsStartTheirOwnApps();
    void missingQmlModuleIsLoggedNotFatal();
};

// Follows start-up in three stages: set-up alone, the first frame, and a later frame. Clearing the
// log between stages lets each comparison cover one stage exactly.
void TestStartup::postFrameStepsRunInOrder()
{
    Fixture f;
    // Set-up reads the repository, then the coordinator; nothing else runs before the frame.
    QCOMPARE(g_log, (QStringList{QStringLiteral("create AuthRepository"),
                                 QStringLiteral("create ResumeImportCoordinator")}));
    QVERIFY(f.engine.rootObject());

    g_log.clear();
    f.engine.notifyFrameRendered();
    // Compared without waiting: the fakes finish at once, so both steps are done when
    // notifyFrameRendered returns. Settings come before the coordinator hears the sign-in state.
    QCOMPARE(g_log, (QStringList{QStringLiteral("settings.initialize"), QStringLiteral("coordinator.auth(false)")}));

    // Later frames do not run the steps again.
    g_log.clear();
    f.engine.notifyFrameRendered();
    QVERIFY(g_log.isEmpty());
}

// The sign-in state decides what a return to the foreground means: signed in, the coordinator gets
// onForeground; signed out, it is told auth(false) again, just as for a sign-in change.
void TestStartup::lifecycleAndSignInKeepTheCoordinatorInStep_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("onResume");
    QTest::addColumn<QString>("onAuthChange");
    QTest::newRow("signed out") << false << "coordinator.auth(false)" << "coordinator.auth(false)";
    QTest::newRow("signed in") << true << "coordinator.foreground" << "coordinator.auth(true)";
}

void TestStartup::lifecycleAndSignInKeepTheCoordinatorInStep()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, onResume);
    QFETCH(QString, onAuthChange);
    Fixture f;
    f.engine.notifyFrameRendered();
    // Set after the first frame and without a signal, so the coordinator last heard auth(false).
    // Whatever is logged next comes from the events below, which must ask for the current state.
    f.auth->signedIn = signedIn;
    g_log.clear();

    AppLifecycle *lifecycle = f.container->read<AppLifecycle>();
    lifecycle->setState(Qt::ApplicationActive);
    lifecycle->setState(Qt::ApplicationInactive); // ignored
    lifecycle->setState(Qt::ApplicationHidden);   // ignored
    // Three state changes but a single entry: only the move to active reaches the coordinator.
    QCOMPARE(g_log, QStringList{onResume});

    g_log.clear();
    emit f.auth->changed();
    QCOMPARE(g_log, QStringList{onAuthChange});
}

void TestStartup::sessionExpiredNavigatesToLogin_data()
{
    QTest::addColumn<bool>("afterFirstFrame");
    QTest::newRow("after the first frame") << true;
    QTest::newRow("before the first frame") << false;
}

// Runs the same signal on both sides of the first frame. Only after that frame does an expired
// session lead to the login page and a notice.
void TestStartup::sessionExpiredNavigatesToLogin()
{
    QFETCH(bool, afterFirstFrame);
    Fixture f;
    if (afterFirstFrame)
        f.engine.notifyFrameRendered();
    emit f.auth->sessionExpired();
    ToastModel *toasts = f.app->notifications()->toasts();
    if (!afterFirstFrame) {
        // The repository has signed out; nobody is told and nothing moves yet.
        QCOMPARE(toasts->rowCount(), 0);
        QVERIFY(f.app->router()->location() != QLatin1String("/login"));
        return;
    }
    // Checked straight after the signal, with no wait: the move to the login page and the notice
    // both happen while it is being emitted.
    QCOMPARE(f.app->router()->location(), QStringLiteral("/login"));
    QCOMPARE(toasts->rowCount(), 1);
    QCOMPARE(toasts->messageAt(0), QStringLiteral("登录已过期，请重新登录"));
    QVERIFY(toasts->isErrorAt(0));
}

// Disposing the root leaves the container and its services alive, so they can still send signals.
// The root must no longer pass them on to the coordinator.
void TestStartup::disposedRootIgnoresLateWork()
{
    Fixture f;
    f.engine.notifyFrameRendered();
    f.app->dispose();
    // Cleared after dispose(), so only the two late events could fill the log.
    g_log.clear();
    emit f.auth->changed();
    f.container->read<AppLifecycle>()->setState(Qt::ApplicationActive);
    QVERIFY(g_log.isEmpty());
}

void TestStartup::resetSettingsAreToldOnceAfterTheFirstFrame_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("language"); // chosen before the settings load; empty: none
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("notice");
    // With no language chosen the application falls back to "zh", and the notice is in Chinese;
    // the other rows choose English before the settings load.
    QTest::newRow("default language") << unreadableSettingsBytes() << QString() << "zh" << "设置文件无法读取，已恢复默认设置。";
    QTest::newRow("English") << unreadableSettingsBytes() << "en" << "en" << "Your settings could not be read and were reset.";
    // Qt tells this damage only at the first value read, not when the file is opened.
    QTest::newRow("damage found at the first read") << QByteArray(4096, '\0') << "en" << "en"
                                                     << "Your settings could not be read and were reset.";
}

// A settings file that could not be read was started afresh: once the first page is up the
// user is told, in the language in use, and not again at the next start. The notice's three
// seconds count from the frame that draws it over the page, however long the window takes to
// draw it (3 s of a loaded machine's start-up work pass first here).
void TestStartup::resetSettingsAreToldOnceAfterTheFirstFrame()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, language);
    QFETCH(QString, localeName);
    QFETCH(QString, notice);
    // Lives outside the inner block, so both starts use the same file: the first finds it damaged,
    // the second finds what the first one wrote.
    TemporaryPreferences prefs;
    {
        // The block closes the file, which flushes its content to disk before the store opens it.
        QFile file(prefs.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Set before the store exists, because the warning may come on opening or at the first read.
    // The test also fails if this warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("preferences file was not readable")));
    {
        Fixture f(std::make_shared<PreferencesStore>(prefs.filePath()));
        QQuickWindow window;
        QVERIFY(f.show(window));
        // Chosen before the frame that loads the settings, so the comparison of localeName below
        // shows that loading keeps the choice.
        if (!language.isEmpty())
            f.app->settings()->chooseLocale(language);
        ToastModel *toasts = f.app->notifications()->toasts();
        QCOMPARE(toasts->rowCount(), 0);
        // The notice is added during this call: the row count is 0 just before it and 1 just
        // after, with no turn of the event loop between.
        f.engine.notifyFrameRendered();
        QCOMPARE(f.app->localeName(), localeName);
        QCOMPARE(toasts->rowCount(), 1);
        QCOMPARE(toasts->messageAt(0), notice);
        QVERIFY(!toasts->isErrorAt(0));
        f.engine.notifyFrameRendered();
        // Advances the notice's whole lifetime before it has been drawn. Had its time started when
        // it was added, it would be gone now; a count still at 1 also shows that the second frame
        // did not repeat it.
        f.clock.advance(FlashNotificationManager::kToastMs); // before the window draws again
        QCOMPARE(toasts->rowCount(), 1);

        // Drawn over the page, its time starts, and it shows for all of it.
        QTRY_COMPARE(f.clock.pendingTimers(), 1);
        // Makes sure there is a page under the notice, so the time did not start over an empty
        // navigator.
        QQuickItem *pages = testsupport::findShownItem(window.contentItem(), QStringLiteral("rootNavigator"));
        QVERIFY(pages && pages->property("currentItem").value<QQuickItem *>());
        QQuickItem *toast = testsupport::findShownItem(window.contentItem(), QStringLiteral("toastText"));
        QVERIFY(toast);
        QCOMPARE(toast->property("text").toString(), notice);
        // Tests the exact end: with three seconds, the notice is still there after 2999 ms and
        // gone after one more. The clock has by then moved six seconds in all, of which only the
        // last three counted.
        f.clock.advance(FlashNotificationManager::kToastMs - 1);
        QCOMPARE(toasts->rowCount(), 1);
        f.clock.advance(1);
        QCOMPARE(toasts->rowCount(), 0);
    }

    // A new store over the same path stands for the next start. No window is needed, since a
    // notice is counted as soon as the frame adds it, drawn or not.
    Fixture next(std::make_shared<PreferencesStore>(prefs.filePath()));
    next.engine.notifyFrameRendered();
    QCOMPARE(next.app->localeName(), localeName); // the fresh file kept the language
    QCOMPARE(next.app->notifications()->toasts()->rowCount(), 0);
}

// Uses the real coordinator and looks at its sessions, not at a log. Positive results are polled,
// because they depend on requests to the local service.
void TestStartup::realCoordinatorFollowsSignInAndForeground()
{
    ServiceFixture f;
    f.jobs().streamScript = QList<int>(20, ResumeRoutesState::kStreamSilent);
    f.addJob(QStringLiteral("request-1"));
    f.engine.notifyFrameRendered(); // signed out: nothing is asked of the service
    // That nothing happens cannot be polled for, so the event loop gets 100 ms in which a wrong
    // request could go out. The loop below then names the path of any such request.
    QTest::qWait(100);
    QVERIFY(f.coordinator()->sessions().isEmpty());
    for (const auto &request : f.service.service().requests())
        QVERIFY2(!request.path.startsWith(QLatin1String("/api/resumes")), qPrintable(request.path));

    // Signing in recovers the account's imports.
    f.auth->signedIn = true;
    emit f.auth->changed();
    QTRY_COMPARE(f.requestIds(), QStringList{QStringLiteral("request-1")});

    // A sign-in notice of the same account does not recover again; a return to the
    // foreground does.
    f.addJob(QStringLiteral("request-2"));
    emit f.auth->changed();
    // request-2 is already on the service here, so a second recovery would bring it in; the list
    // must still hold request-1 alone after the wait.
    QTest::qWait(100);
    QCOMPARE(f.requestIds(), QStringList{QStringLiteral("request-1")});
    f.container->read<AppLifecycle>()->setState(Qt::ApplicationActive);
    QTRY_COMPARE(f.requestIds(), (QStringList{QStringLiteral("request-1"), QStringLiteral("request-2")}));

    // Signing out drops them at once.
    f.auth->signedIn = false;
    emit f.auth->changed();
    QTRY_VERIFY(f.coordinator()->sessions().isEmpty());
}

// Runs the registered entry points by name, as separate engines, and checks that each one builds
// its own root.
void TestStartup::entryPointsStartTheirOwnApps()
{
    // Has to come before run(), which finds an entry point by its registered name and returns
    // false for one it does not know, as the last check shows.
    registerAppEntryPoints();
    Engine main(QStringLiteral("main"));
    QVERIFY(main.run(QStringLiteral("appMain")));
    QVERIFY(main.rootObject());
    QVERIFY(main.rootObject()->findChild<QObject *>(QStringLiteral("rootNavigator")));
    QVERIFY(main.findChild<ServiceContainer *>());

    Engine overlay(QStringLiteral("kstv_overlay"));
    QVERIFY(overlay.run(QStringLiteral("overlayMain")));
    QCOMPARE(overlay.rootObject()->objectName(), QStringLiteral("overlayRoot"));
    QVERIFY(!overlay.findChild<ServiceContainer *>()); // no services in the panel's engine
    // Both engines are alive at this point, so different pointers prove that they do not share a
    // QML engine.
    QVERIFY(overlay.qmlEngine() != main.qmlEngine());

    Engine unknown(QStringLiteral("other"));
    QVERIFY(!unknown.run(QStringLiteral("noSuchEntry")));
}

// Every module the app needs is there; one that is not is named in a critical log line and
// the check carries on.
void TestStartup::missingQmlModuleIsLoggedNotFatal()
{
    // A bare QML engine is enough: the check needs neither the application nor its services.
    QQmlEngine engine;
    QCOMPARE(reportMissingQmlModules(engine), QStringList());

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("QML module Kestrova.NotThere is missing")));
    // The missing module stands between two present ones, so the result shows that the check goes
    // on after a failure and returns only the missing name.
    const QStringList missing = reportMissingQmlModules(
        engine, {QStringLiteral("QtQuick"), QStringLiteral("Kestrova.NotThere"), QStringLiteral("QtQuick.Dialogs")});
    QCOMPARE(missing, QStringList{QStringLiteral("Kestrova.NotThere")});
}

KESTROVA_GUI_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
