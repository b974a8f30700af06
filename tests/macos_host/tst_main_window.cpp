#include "app_delegate.h"
#include "channel_peer.h"
#include "desktop_overlay_channel.h"
#include "desktop_window_channel.h"
#include "engine.h"
#include "fake_clock.h"
#include "mac_desktop_screenshot_channel.h"
#include "main/app_entry.h"
#include "main/app_main.h"
#include "main/main_app.h"
#include "main_engine_window.h"
#include "platform/single_instance.h"
#include "platform/status_item.h"
#include "platform/user_defaults.h"
#include "test_environment.h"

#include <QAction>
#include <QMenu>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>
#include <QRasterWindow>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

struct Host {
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + QStringLiteral("/host.ini")};
    FakeClock clock;
    Engine engine{QStringLiteral("main")};
    int exits = 0;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<ChannelPeer> application;

    void launch()
    {
        delegate = std::make_unique<AppDelegate>(&engine, &defaults, &clock, [this] { ++exits; });
        delegate->awakeFromNib();
        delegate->mainWindow()->show();
        // The application side of the window channel, scripted by the test.
        application = std::make_unique<ChannelPeer>(engine.appMessenger(), DesktopWindowChannel::kChannelName);
    }
    MainEngineWindow *window() const { return delegate->mainWindow(); }
    QSizeF rootSize() const
    {
        auto *root = qobject_cast<QQuickItem *>(engine.rootObject());
        return root ? root->size() : QSizeF();
    }
    void guardOn()
    {
        QVERIFY(application->invoke(QStringLiteral("setCloseGuard"), QVariantMap{{QStringLiteral("enabled"), true}}).isSuccess());
    }
    QAction *menuEntry(const QString &name) const
    {
        for (QAction *action : delegate->statusItem()->menu()->actions()) {
            if (action->objectName() == name)
                return action;
        }
        return nullptr;
    }
    MainApp *mainApp() const
    {
        QObject *root = engine.rootObject();
        return root ? root->property("mainApp").value<MainApp *>() : nullptr;
    }
};

// The display's top-level windows, bottom first (the X server's stacking order).
QList<WId> topLevelOrder()
{
    xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    QList<WId> order;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            order.append(children[i]);
    }
    free(tree);
    return order;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAppEntryPoints(); }
    void initialFrame_data();
    void initialFrame();
    void firstLaunchCentresAndRemembers();
    void laterLaunchKeepsTheUsersFrame();
    void closeHidesAndStatusMenuBringsItBack();
    void statusMenuFollowsTheInterfaceLanguage();
    void quitGuardAsksTheApplication();
    void sessionEndQuitsAtOnce();
    void quitWhileACloseWaitsIsCancelled();
    void secondLaunchAsksTheFirstToShow();
    void secondLaunchBringsTheWindowToTheFront();
    void screenshotAndPanelChannelsAnswerAndThePanelStaysDormant();
};

void TestMainWindow::initialFrame_data()
{
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("large screen") << QRect(0, 25, 1440, 875) << QRect(80, 47, 1280, 832); // 46.5 rounds up
    QTest::newRow("small screen") << QRect(0, 0, 1024, 700) << QRect(0, 0, 1024, 700);
    QTest::newRow("offset screen") << QRect(1920, 0, 2560, 1415) << QRect(1920 + 640, 292, 1280, 832);
}

void TestMainWindow::initialFrame()
{
    QFETCH(QRect, visible);
    QFETCH(QRect, expected);
    QCOMPARE(MainEngineWindow::initialFrame(visible), expected);
}

void TestMainWindow::firstLaunchCentresAndRemembers()
{
    Host host;
    host.launch();
    QCOMPARE(host.window()->minimumSize(), QSize(980, 640));
    const QRect expected = MainEngineWindow::initialFrame(QGuiApplication::primaryScreen()->availableGeometry());
    // The first page is made at the window's size, not at the minimum and then again.
    QCOMPARE(host.rootSize(), QSizeF(expected.size()));
    QTRY_COMPARE(host.window()->geometry(), expected);
    // Remembered once the first frame is drawn.
    QTRY_VERIFY(host.defaults.boolForKey(MainEngineWindow::kInitialFrameConfiguredKey));
    QCOMPARE(host.defaults.rectForKey(MainEngineWindow::kSavedFrameKey), expected);
    QVERIFY(host.engine.rootObject()); // the library's main entry runs in the window's engine
    QTRY_VERIFY(host.engine.hasRenderedFrame());
}

void TestMainWindow::laterLaunchKeepsTheUsersFrame()
{
    Host host;
    host.defaults.setBool(MainEngineWindow::kInitialFrameConfiguredKey, true);
    const QRect users(100, 80, 1100, 700);
    host.defaults.setRect(MainEngineWindow::kSavedFrameKey, users);
    host.launch();
    QCOMPARE(host.rootSize(), QSizeF(users.size()));
    QTRY_COMPARE(host.window()->geometry(), users);
}

void TestMainWindow::closeHidesAndStatusMenuBringsItBack()
{
    Host host;
    host.launch();
    QVERIFY2(StatusItem::isAvailable(), "the display fixture provides a system tray");
    QVERIFY(QTest::qWaitForWindowExposed(host.window()));
    host.window()->close();
    QTRY_VERIFY(!host.window()->isVisible());
    QCOMPARE(host.exits, 0); // hidden, still running

    QAction *show = host.menuEntry(QStringLiteral("showMainWindow"));
    QAction *quit = host.menuEntry(QStringLiteral("quitApp"));
    QVERIFY(show && quit);
    QCOMPARE(host.delegate->statusItem()->menu()->actions().size(), 3); // show, separator, quit
    show->trigger();
    QTRY_VERIFY(host.window()->isVisible());
    quit->trigger();
    QCOMPARE(host.exits, 1);
}

void TestMainWindow::statusMenuFollowsTheInterfaceLanguage()
{
    Host host;
    host.launch();
    QVERIFY2(StatusItem::isAvailable(), "the display fixture provides a system tray");
    QAction *show = host.menuEntry(QStringLiteral("showMainWindow"));
    QAction *quit = host.menuEntry(QStringLiteral("quitApp"));
    QVERIFY(show && quit);
    // Chinese by default, from the catalogue that the library installs for the process.
    QTRY_COMPARE(show->text(), QStringLiteral("显示Kestrova"));
    QCOMPARE(quit->text(), QStringLiteral("退出Kestrova"));

    // The user changes the language in the library's settings: the host's menu follows.
    QTRY_VERIFY(host.mainApp());
    AppSettingsProvider *settings = host.mainApp()->settings();
    QTRY_VERIFY(host.engine.hasRenderedFrame()); // the stored settings load after the first frame
    settings->chooseLocale(QStringLiteral("en"));
    QTRY_COMPARE(show->text(), QStringLiteral("Show Kestrova"));
    QCOMPARE(quit->text(), QStringLiteral("Quit Kestrova"));
    settings->chooseLocale(QStringLiteral("zh"));
    QTRY_COMPARE(show->text(), QStringLiteral("显示Kestrova"));
    QCOMPARE(quit->text(), QStringLiteral("退出Kestrova"));
}

void TestMainWindow::quitGuardAsksTheApplication()
{
    Host host;
    host.launch();
    host.guardOn();
    host.application->reply(QStringLiteral("quitRequested"), MethodResult::success(true));
    host.window()->hide();
    host.delegate->quitApp();
    QVERIFY(host.window()->isVisible()); // shown while the application decides
    QTRY_VERIFY(host.application->methods().contains(QStringLiteral("quitRequested")));
    host.guardOn(); // a round trip: the host has taken the answer before it answers this
    QCOMPARE(host.exits, 0);
    // The application finishes its work and quits; the guard lets that through.
    QVERIFY(host.application->invoke(QStringLiteral("quit")).isSuccess());
    QTRY_COMPARE(host.exits, 1);
}

void TestMainWindow::sessionEndQuitsAtOnce()
{
    Host host;
    host.launch();
    host.guardOn();
    host.application->staySilent(QStringLiteral("quitRequested"));
    host.delegate->terminateForSessionEnd();
    QCOMPARE(host.exits, 1);
    QVERIFY(!host.application->methods().contains(QStringLiteral("quitRequested")));
    // Termination releases the mock-interview audio engine on the way out.
    QVERIFY(host.window()->mockInterviewAudioChannel->isTornDown());
}

void TestMainWindow::quitWhileACloseWaitsIsCancelled()
{
    Host host;
    host.launch();
    host.guardOn();
    host.application->staySilent(QStringLiteral("closeRequested"));
    host.window()->close();
    QTRY_VERIFY(host.application->methods().contains(QStringLiteral("closeRequested")));
    QVERIFY(host.window()->isVisible()); // the application was asked; nothing hidden yet
    host.delegate->quitApp();
    host.guardOn(); // a round trip: a question the quit sent would have come before this answer
    QCOMPARE(host.exits, 0);
    QVERIFY(!host.application->methods().contains(QStringLiteral("quitRequested")));
    host.clock.advance(DesktopWindowChannel::kReplyTimeoutMs);
    QTRY_VERIFY(!host.window()->isVisible()); // the close request's own fallback
}

void TestMainWindow::secondLaunchAsksTheFirstToShow()
{
    const QString name = QStringLiteral("kestrova-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(!first.notifyRunningInstance(200));
    QVERIFY(first.listen());
    QSignalSpy reopen(&first, &SingleInstance::reopenRequested);
    SingleInstance second(name);
    QVERIFY(second.notifyRunningInstance());
    QTRY_COMPARE(reopen.size(), 1);
}

// Another program's window lies over ours and has the keyboard; a second launch hands over to
// this one, which comes to the front with the keyboard, and the second says so and ends.
void TestMainWindow::secondLaunchBringsTheWindowToTheFront()
{
    Host host;
    host.launch();
    QVERIFY(QTest::qWaitForWindowExposed(host.window()));
    QRasterWindow other;
    other.setGeometry(host.window()->geometry());
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), &other);

    const QString name = QStringLiteral("kestrova-front-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(first.listen());
    host.delegate->followLaterLaunches(&first);
    SingleInstance second(name);
    QString told;
    QTextStream err(&told);
    QVERIFY(second.handOverToRunningInstance(err));
    QVERIFY2(told.contains(QStringLiteral("already running")), qPrintable(told));
    QTRY_COMPARE(QGuiApplication::focusWindow(), host.window());
    QTRY_COMPARE(topLevelOrder().indexOf(host.window()->winId()) > topLevelOrder().indexOf(other.winId()), true);

    // Nobody running: the launch goes on, silently.
    SingleInstance alone(name + QStringLiteral("-none"));
    told.clear();
    QVERIFY(!alone.handOverToRunningInstance(err, 200));
    QVERIFY(told.isEmpty());
}

void TestMainWindow::screenshotAndPanelChannelsAnswerAndThePanelStaysDormant()
{
    Host host;
    host.launch();
    ChannelPeer screenshots(host.engine.appMessenger(), MacDesktopScreenshotChannel::kChannelName);
    ChannelPeer overlay(host.engine.appMessenger(), DesktopOverlayChannel::kChannelName);
    QVERIFY(screenshots.invoke(QStringLiteral("checkPermissions")).isSuccess());
    QCOMPARE(overlay.invoke(QStringLiteral("isVisible")).value(), QVariant(false));
    // No panel and no second engine until the application asks for them.
    auto *panel = qobject_cast<DesktopOverlayChannel *>(host.window()->desktopOverlayChannel);
    QVERIFY(panel);
    QVERIFY(!panel->panel());
    QVERIFY(!panel->overlayEngine());
    QVERIFY(!panel->isToggleHotKeyRegistered());
}

KESTROVA_GUI_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
