// The live mock interview in the real host's main window: the host's close and quit go to
// the application while a session runs (the close guard), the page asks before ending, and
// the window stays on the ended page after a close or quits after a confirmed quit.
#include "../app/application/mock_interview/fake_mock_interview_audio_engine.h"
#include "../app/ui/sign_in_test_support.h"
#include "app_delegate.h"
#include "config/providers_remote.h"
#include "config/service_container.h"
#include "coro_wait.h"
#include "data/repositories/auth/auth_repository.h"
#include "engine.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "main/app_main.h"
#include "main/main_app.h"
#include "main_engine_window.h"
#include "mock_interview_routes.h"
#include "platform/user_defaults.h"
#include "quick_item_search.h"
#include "test_environment.h"
#include "ui/mock_interview/view_models/mock_interview_live_view_model.h"

#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

namespace frames = mock_interview_frames;
using Step = MockInterviewRoutesState::Step;
using VM = MockInterviewLiveViewModel;

class FakeEngineFactory : public MockInterviewAudioEngineFactory {
public:
    FakeEngineFactory() : MockInterviewAudioEngineFactory(nullptr) {}
    MockInterviewAudioEngine *create() const override { return new FakeMockInterviewAudioEngine; }
};

LocalServiceFixture *service = nullptr;
MainApp *mainApp = nullptr;
ServiceContainer *services = nullptr;

// The library's main entry over the stand-in, with an engine the test owns.
void testAppMain(Engine &engine)
{
    services = new ServiceContainer(&engine);
    providersRemote(*services, ServiceEnvironment{engine.appMessenger(),
                                                  ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                                            service->port()}});
    keepSecretsPrivate(*services);
    services->replace<MockInterviewAudioEngineFactory>(ServiceContainer::Kind::Plain,
                                                       [](ServiceContainer &) { return new FakeEngineFactory; });
    mainApp = runMainApp(engine, services);
}

struct Host {
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + QStringLiteral("/host.ini")};
    FakeClock clock;
    Engine engine{QStringLiteral("main")};
    int exits = 0;
    std::unique_ptr<AppDelegate> delegate;

    MainEngineWindow *window() const { return delegate->mainWindow(); }
    QQuickItem *item(const QString &name) const { return testsupport::findShownItem(window()->contentItem(), name); }
    bool click(const QString &name)
    {
        if (!QTest::qWaitFor([&] { return item(name) != nullptr; }, testsupport::kEventWaitMs))
            return false;
        QQuickItem *target = item(name);
        // Until it has come into the window and stopped moving (a page's push transition).
        const auto centre = [target] { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)); };
        QPointF last = centre();
        for (int still = 0, rounds = 0; still < 3 && rounds < 150; ++rounds) {
            QTest::qWait(30);
            const QPointF now = centre();
            const bool inside = QRectF(0, 0, window()->width(), window()->height()).contains(now);
            still = inside && now == last ? still + 1 : 0;
            last = now;
        }
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre().toPoint());
        return true;
    }
    VM *page() const
    {
        QQuickItem *screen = item(QStringLiteral("mockInterviewLiveScreen"));
        return screen ? screen->property("viewModel").value<VM *>() : nullptr;
    }
    // Launched, signed in and on a running mock session.
    void startSession()
    {
        delegate = std::make_unique<AppDelegate>(&engine, &defaults, &clock, [this] { ++exits; });
        delegate->awakeFromNib();
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(mainApp != nullptr);
        // The window takes its first frame after showing; clicks wait for it.
        const QRect frame = MainEngineWindow::initialFrame(QGuiApplication::primaryScreen()->availableGeometry());
        QTRY_COMPARE(window()->geometry(), frame);
        const VoidResult signedIn = testsupport::awaitTask(
            services->read<AuthRepository>()->smsLogin(QStringLiteral("+8613800000000"), QStringLiteral("246810")));
        QVERIFY(signedIn.isOk());
        mainApp->router()->push(QStringLiteral("/mock-interview/live?session_id=42"));
        QTRY_VERIFY(page());
        QTRY_COMPARE(page()->preflight(), VM::PreflightState::Ready);
        QVERIFY(click(QStringLiteral("mock-interview-preflight-primary")));
        QTRY_VERIFY(page()->session());
        QTRY_COMPARE(page()->session()->phase(), MockInterviewConnectionPhase::live);
    }
    bool dialogShown() const { return item(QStringLiteral("mock-interview-end-confirm")) != nullptr; }
};

} // namespace

class TestMockInterviewCloseGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        service = new LocalServiceFixture;
        auto &server = mockInterviewRoutesState(service->service());
        server.onClockSync = {Step::text(frames::ready())};
        server.onStop = {Step::text(frames::ended(QStringLiteral("user_stopped")))};
        EntryPoints::registerEntryPoint(QStringLiteral("appMain"), &testAppMain);
    }
    void init() { mainApp = nullptr; }

    // Closing the window asks; "Cancel" keeps the session and the window, "End Interview"
    // ends it and the window stays on the ended page.
    void closingTheWindowAsksTheApplication()
    {
        Host host;
        host.startSession();
        if (QTest::currentTestFailed())
            return;
        host.window()->close();
        QTRY_VERIFY(host.dialogShown());
        QVERIFY(host.window()->isVisible());
        QVERIFY(host.click(QStringLiteral("mock-interview-end-cancel")));
        QTRY_VERIFY(!host.dialogShown());
        QTest::qWait(50);
        QVERIFY(host.page()->running());
        QVERIFY(host.window()->isVisible());

        host.window()->close();
        QTRY_VERIFY(host.dialogShown());
        QVERIFY(host.click(QStringLiteral("mock-interview-end-confirm")));
        QTRY_COMPARE(host.page()->page(), VM::Page::Ended);
        QTRY_VERIFY(host.item(QStringLiteral("mock-interview-ended-title")));
        QVERIFY(host.window()->isVisible());
        QCOMPARE(host.exits, 0);

        // The guard is off with the session: a close now hides the window as usual.
        host.window()->close();
        QTRY_VERIFY(!host.window()->isVisible());
        QCOMPARE(host.exits, 0);
    }

    void confirmedQuitStopsThenQuits()
    {
        Host host;
        host.startSession();
        if (QTest::currentTestFailed())
            return;
        host.delegate->quitApp();
        QTRY_VERIFY(host.dialogShown());
        QCOMPARE(host.exits, 0);
        QVERIFY(host.click(QStringLiteral("mock-interview-end-confirm")));
        QTRY_COMPARE(host.exits, 1);
        QVERIFY(!host.page() || !host.page()->running());
    }
};

KESTROVA_GUI_TEST_MAIN(TestMockInterviewCloseGuard)
#include "tst_mock_interview_close_guard.moc"
