#include "channel_peer.h"
#include "desktop_overlay_channel.h"
#include "engine.h"
#include "engine_view_controller.h"
#include "main/app_entry.h"
#include "overlay_panel.h"
#include "platform/user_defaults.h"
#include "test_environment.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstring>

namespace {

const QString kOverlay = QStringLiteral("overlayMain");

// Presses a key with Control+Alt+Super through the X server, as the user's keyboard would.
bool press(const QString &key)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+super+") + key});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Another program on the same display, to see which key combinations are free.
class OtherProgram {
public:
    OtherProgram() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~OtherProgram()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    // True when the grab succeeded, that is nobody else holds the combination.
    bool grab(xcb_keysym_t keysym)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes[0];
        free(codes);
        const std::uint16_t mods = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, mods, code, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
        free(error);
        if (!error) {
            xcb_ungrab_key(m_connection, code, m_root, mods);
            xcb_flush(m_connection);
        }
        return !error;
    }
    // Keeps the combination until this object goes.
    void hold(xcb_keysym_t keysym)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes[0];
        free(codes);
        xcb_grab_key(m_connection, 1, m_root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4, code,
                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
};

// The panel's content app as the host sees it: it says it is ready and records what it is sent.
struct ContentApp {
    static inline std::unique_ptr<ChannelPeer> peer;
    static void install()
    {
        EntryPoints::registerEntryPoint(kOverlay, [](Engine &engine) {
            peer = std::make_unique<ChannelPeer>(engine.appMessenger(), DesktopOverlayChannel::kContentChannelName);
            auto *root = new QQuickItem;
            root->setObjectName(QStringLiteral("contentRoot"));
            engine.setRootObject(root);
        });
    }
};

// Stands in for a window manager where the tests need one: says which EWMH requests it
// handles and records the requests that programs send to the root window. It never redirects
// mapping, so windows still show without it doing anything.
class WindowManagerStandIn {
public:
    WindowManagerStandIn() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~WindowManagerStandIn()
    {
        xcb_delete_property(m_connection, m_root, atom("_NET_SUPPORTED"));
        sync();
        xcb_disconnect(m_connection);
    }
    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }
    void supports(const char *name)
    {
        const xcb_atom_t value = atom(name);
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_root, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            1, &value);
        sync();
    }
    struct Request {
        xcb_atom_t type;
        xcb_window_t window;
        std::uint32_t data[5];
    };
    // The requests of this type received since the last call, in order.
    QList<Request> requests(const char *type)
    {
        const xcb_atom_t wanted = atom(type);
        sync();
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                Request request{message->type, message->window, {}};
                std::copy_n(message->data.data32, 5, request.data);
                m_received.append(request);
            }
            free(event);
        }
        QList<Request> found;
        for (const Request &r : std::as_const(m_received))
            if (r.type == wanted)
                found.append(r);
        m_received.removeIf([wanted](const Request &r) { return r.type == wanted; });
        return found;
    }
    // Whether a window asked this since the last call: a request of the type whose first data
    // words are these.
    bool asked(const char *type, xcb_window_t window, std::initializer_list<std::uint32_t> data)
    {
        for (const Request &r : requests(type)) {
            if (r.window == window && std::equal(data.begin(), data.end(), r.data))
                return true;
        }
        return false;
    }
    // The atoms (or cardinals) a window's property holds, read from this connection.
    QList<std::uint32_t> property(xcb_window_t window, const char *name, xcb_atom_t type)
    {
        auto *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom(name), type, 0, 64), nullptr);
        QList<std::uint32_t> values;
        if (reply && reply->format == 32) {
            const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
            values = QList<std::uint32_t>(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return values;
    }

private:
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    QList<Request> m_received;
};

class MainWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override {}
};

} // namespace

// Counts the window manager's moves instead of asking for them.
class CountingPanel : public OverlayPanel {
public:
    using OverlayPanel::OverlayPanel;
    int moves = 0;

protected:
    bool startMove() override
    {
        ++moves;
        return true;
    }
};

class DesktopOverlayChannelTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<MainWindow> mainWindow;
    DesktopOverlayChannel *channel = nullptr;
    std::unique_ptr<ChannelPeer> app;

    void launch()
    {
        engine = std::make_unique<Engine>(QStringLiteral("main"));
        mainWindow = std::make_unique<MainWindow>();
        mainWindow->setGeometry(100, 100, 980, 640);
        mainWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
        app = std::make_unique<ChannelPeer>(engine->appMessenger(), DesktopOverlayChannel::kChannelName);
        channel = DesktopOverlayChannel::registerWith(engine->hostMessenger(), mainWindow.get(), defaults.get(),
                                                      nullptr, engine.get());
    }
    MethodResult call(const QString &method, const QVariant &arguments = {})
    {
        return app->invoke(method, arguments);
    }
    QRect expectedFirstFrame(const QSize &size) const
    {
        const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
        return QRect(QPoint(visible.x() + visible.width() - size.width() - 24, visible.y() + 24), size);
    }
    QStringList contentMethods() const { return ContentApp::peer ? ContentApp::peer->methods() : QStringList(); }
    QVariantList appCalls(const QString &method) const
    {
        QVariantList arguments;
        for (const MethodCall &c : app->calls())
            if (c.method == method)
                arguments.append(c.arguments);
        return arguments;
    }

private slots:
    void init()
    {
        defaults = std::make_unique<UserDefaults>(dir.path() + QStringLiteral("/host.ini"));
        QFile::remove(dir.path() + QStringLiteral("/host.ini"));
        defaults = std::make_unique<UserDefaults>(dir.path() + QStringLiteral("/host.ini"));
        ContentApp::install();
        launch();
    }
    void cleanup()
    {
        app.reset();
        engine.reset();
        mainWindow.reset();
        ContentApp::peer.reset();
        QTest::qWait(50);
    }

    void dormantUntilCalled()
    {
        QCOMPARE(call(QStringLiteral("isVisible")).value(), QVariant(false));
        QVERIFY(!channel->panel());
        QVERIFY(!channel->overlayEngine());
        QVERIFY(call(QStringLiteral("hide")).isSuccess());
        QVERIFY(!channel->panel());
        QVERIFY(call(QStringLiteral("setPosition")).isNotImplemented());
    }

    void showOpensTheDefaultSizeAtTheTopRight()
    {
        QCOMPARE(call(QStringLiteral("show")).value().typeId(), QMetaType::Nullptr);
        OverlayPanel *panel = channel->panel();
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QCOMPARE(panel->geometry(), expectedFirstFrame(QSize(840, 600)));
        QCOMPARE(call(QStringLiteral("isVisible")).value(), QVariant(true));
        QVERIFY(panel->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(panel->ignoresMouseEvents());
        QCOMPARE(panel->sharingType(), OverlayPanel::SharingType::none);
        // The second engine runs the content app inside the panel.
        QVERIFY(channel->overlayEngine());
        QCOMPARE(channel->overlayEngine()->name(), QStringLiteral("kstv_overlay"));
        auto *root = qobject_cast<QQuickItem *>(channel->overlayEngine()->rootObject());
        QVERIFY(root);
        QCOMPARE(root->parentItem(), panel->contentItem());
        QCOMPARE(root->size(), QSizeF(840, 600));

        // A moved panel stays where the user put it.
        panel->setPosition(100, 80);
        QTRY_COMPARE(panel->position(), QPoint(100, 80));
        call(QStringLiteral("hide"));
        QTRY_VERIFY(!panel->isVisible());
        QCOMPARE(call(QStringLiteral("isVisible")).value(), QVariant(false));
        call(QStringLiteral("show"));
        QTRY_COMPARE(panel->position(), QPoint(100, 80));
    }

    // Movable by its background: a left press that no control takes asks the window manager to
    // move the panel; a press on a control stays the control's.
    void aPressOnTheBackgroundMovesThePanel()
    {
        CountingPanel panel(QRect(40, 40, 400, 300));
        QQmlEngine qml;
        QQmlComponent component(&qml);
        component.setData(R"(
import QtQuick
import QtQuick.Controls
Rectangle {
    property int clicks: 0
    width: 400
    height: 300
    color: "black"
    Button { x: 20; y: 20; width: 120; height: 48; text: "Next"; onClicked: parent.clicks++ }
}
)", QUrl());
        std::unique_ptr<QQuickItem> content(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(content, qPrintable(component.errorString()));
        content->setParentItem(panel.contentItem());
        panel.setIgnoresMouseEvents(false);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        const QPoint background(300, 200);
        QTest::mousePress(&panel, Qt::LeftButton, {}, background);
        QCOMPARE(panel.moves, 1);
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, background);
        QTest::mouseClick(&panel, Qt::RightButton, {}, background);
        QCOMPARE(panel.moves, 1);

        QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(60, 40));
        QTRY_COMPARE(content->property("clicks").toInt(), 1);
        QCOMPARE(panel.moves, 1);
        content->setParentItem(nullptr);
    }

    // On every virtual desktop: the panel's own _NET_WM_STATE says sticky (read back by another
    // program, as a window manager reads it when it maps the panel), each time it is shown.
    void thePanelAsksForEveryDesktop()
    {
        WindowManagerStandIn windowManager;
        call(QStringLiteral("show"));
        OverlayPanel *panel = channel->panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const auto id = xcb_window_t(panel->winId());
        const xcb_atom_t sticky = windowManager.atom("_NET_WM_STATE_STICKY");
        QVERIFY(windowManager.property(id, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(sticky));
        // Qt's own states are kept beside it.
        QVERIFY(windowManager.property(id, "_NET_WM_STATE", XCB_ATOM_ATOM)
                    .contains(windowManager.atom("_NET_WM_STATE_ABOVE")));
        QCOMPARE(windowManager.property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<std::uint32_t>{0xFFFFFFFF});

        // A window manager drops the state of a hidden window; the next show gives it again.
        call(QStringLiteral("hide"));
        QTRY_VERIFY(!panel->isVisible());
        xcb_connection_t *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        xcb_delete_property(c, id, windowManager.atom("_NET_WM_STATE"));
        xcb_flush(c);
        QTRY_VERIFY(!windowManager.property(id, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(sticky));
        call(QStringLiteral("show"));
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTRY_VERIFY(windowManager.property(id, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(sticky));

    }

    void storedSizeIndex_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QSize>("size");
        QTest::newRow("none") << QVariant() << QSize(840, 600);
        QTest::newRow("0") << QVariant(0) << QSize(630, 450);
        QTest::newRow("2") << QVariant(2) << QSize(1050, 750);
        QTest::newRow("7 clamps to the largest") << QVariant(7) << QSize(1050, 750);
        QTest::newRow("-3 clamps to the smallest") << QVariant(-3) << QSize(630, 450);
        QTest::newRow("text reads as the default") << QVariant(QStringLiteral("big")) << QSize(840, 600);
        QTest::newRow("a fraction reads as the default") << QVariant(QStringLiteral("1.5")) << QSize(840, 600);
    }
    void storedSizeIndex()
    {
        QFETCH(QVariant, stored);
        QFETCH(QSize, size);
        {
            QSettings settings(dir.path() + QStringLiteral("/host.ini"), QSettings::IniFormat);
            if (stored.isValid())
                settings.setValue(DesktopOverlayChannel::kOverlaySizeKey, stored);
        }
        defaults = std::make_unique<UserDefaults>(dir.path() + QStringLiteral("/host.ini"));
        cleanup();
        ContentApp::install();
        launch();
        call(QStringLiteral("show"));
        QVERIFY(channel->panel());
        QTRY_COMPARE(channel->panel()->geometry(), expectedFirstFrame(size));
    }

    // Stepping keeps the top-right corner and stops at either end without writing.
    void resizeSteps()
    {
        call(QStringLiteral("show"));
        OverlayPanel *panel = channel->panel();
        const QRect first = panel->geometry();
        channel->resizeStep(+1);
        QTRY_COMPARE(panel->size(), QSize(1050, 750));
        QCOMPARE(panel->geometry().right(), first.right());
        QCOMPARE(panel->geometry().top(), first.top());
        QCOMPARE(defaults->intForKey(DesktopOverlayChannel::kOverlaySizeKey, -1), 2);

        QFile::remove(dir.path() + QStringLiteral("/host.ini"));
        defaults->setInt(QStringLiteral("other"), 1); // the file exists again, without the key
        channel->resizeStep(+1);
        QCOMPARE(defaults->intForKey(DesktopOverlayChannel::kOverlaySizeKey, -1), -1);
        QCOMPARE(panel->size(), QSize(1050, 750));

        channel->resizeStep(-1);
        channel->resizeStep(-1);
        channel->resizeStep(-1);
        QTRY_COMPARE(panel->size(), QSize(630, 450));
        QCOMPARE(panel->geometry().right(), first.right());
        QCOMPARE(defaults->intForKey(DesktopOverlayChannel::kOverlaySizeKey, -1), 0);
    }

    void captureExclusionAndClickThrough()
    {
        call(QStringLiteral("setCaptureExcluded"), QVariantMap{{QStringLiteral("excluded"), false}});
        OverlayPanel *panel = channel->panel();
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
        QCOMPARE(panel->sharingType(), OverlayPanel::SharingType::readOnly);
        call(QStringLiteral("setCaptureExcluded"), QVariantMap{{QStringLiteral("excluded"), QStringLiteral("no")}});
        QCOMPARE(panel->sharingType(), OverlayPanel::SharingType::none);
        call(QStringLiteral("show"), QVariantMap{{QStringLiteral("captureExcluded"), false}});
        QCOMPARE(panel->sharingType(), OverlayPanel::SharingType::readOnly);
        call(QStringLiteral("show"), QVariantMap{{QStringLiteral("captureExcluded"), 1}});
        QCOMPARE(panel->sharingType(), OverlayPanel::SharingType::readOnly);
        channel->enterOverlayMode();
        QCOMPARE(panel->sharingType(), OverlayPanel::SharingType::none);
        channel->exitOverlayMode();

        call(QStringLiteral("setInteractive"), QVariantMap{{QStringLiteral("interactive"), true}});
        QVERIFY(!panel->ignoresMouseEvents());
        call(QStringLiteral("setInteractive"));
        QVERIFY(panel->ignoresMouseEvents());
    }

    // Content given before the second engine listens is not lost, and is only sent while shown.
    void contentReachesTheSecondEngine()
    {
        QVariantMap content{{QStringLiteral("index"), 2}, {QStringLiteral("question"), QStringLiteral("Q")}};
        call(QStringLiteral("updateContent"), content);
        QCOMPARE(channel->latestContent(), std::optional<QVariantMap>(content));
        QVERIFY(!channel->panel());

        // The panel is created but hidden: nothing is sent until the app says it is ready.
        call(QStringLiteral("setInteractive"));
        QVERIFY(ContentApp::peer);
        call(QStringLiteral("updateContent"), content); // answered after anything it sent
        QVERIFY(contentMethods().isEmpty());
        QVERIFY(ContentApp::peer->invoke(QStringLiteral("overlayReady")).isSuccess());
        QTRY_COMPARE(contentMethods(), QStringList{QStringLiteral("setContent")});
        QCOMPARE(ContentApp::peer->calls().last().arguments, QVariant(content));

        // Not a map: an empty content replaces it.
        call(QStringLiteral("show"));
        call(QStringLiteral("updateContent"), QStringLiteral("text"));
        QTRY_COMPARE(contentMethods().size(), 2);
        QCOMPARE(ContentApp::peer->calls().last().arguments, QVariant(QVariantMap()));

        QVERIFY(ContentApp::peer->invoke(QStringLiteral("unknown")).isNotImplemented());
        QVERIFY(ContentApp::peer->invoke(QStringLiteral("startDragging")).isSuccess());
    }

    void noContentNothingSent()
    {
        call(QStringLiteral("show"));
        QVERIFY(ContentApp::peer->invoke(QStringLiteral("overlayReady")).isSuccess());
        channel->enterOverlayMode();
        // A round trip through the content channel: what entering sent would have come first.
        QVERIFY(ContentApp::peer->invoke(QStringLiteral("overlayReady")).isSuccess());
        QVERIFY(contentMethods().isEmpty());
        channel->exitOverlayMode();
    }

    // Without the library's second entry point the panel stays blank; everything else works.
    void aSecondEngineThatDoesNotStartLeavesThePanelBlank()
    {
        EntryPoints::registerEntryPoint(kOverlay, {});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("overlayMain"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("panel stays blank"));
        call(QStringLiteral("show"));
        QVERIFY(channel->panel());
        QVERIFY(!channel->overlayEngine()->rootObject());
        channel->enterOverlayMode();
        QVERIFY(channel->isOverlayMode());
        channel->exitOverlayMode();
    }

    // The library's own floating-panel entry point fills the panel.
    void theLibrarysEntryPointRunsInThePanel()
    {
        registerAppEntryPoints();
        call(QStringLiteral("show"));
        auto *root = qobject_cast<QQuickItem *>(channel->overlayEngine()->rootObject());
        QVERIFY(root);
        QCOMPARE(root->objectName(), QStringLiteral("overlayRoot"));
        QCOMPARE(root->window(), channel->panel());
    }

    // Wrong shapes fall back to the defaults and answer null; the host carries on.
    void malformedArguments_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        const QVariantList shapes{QVariant(), QVariant(QStringLiteral("x")), QVariant(3), QVariant(QVariantList{1, 2}),
                                  QVariant(QVariantMap{{QStringLiteral("enabled"), QStringLiteral("true")},
                                                       {QStringLiteral("excluded"), 0},
                                                       {QStringLiteral("interactive"), QVariantList()},
                                                       {QStringLiteral("captureExcluded"), QStringLiteral("yes")}})};
        const QStringList methods{QStringLiteral("show"), QStringLiteral("hide"), QStringLiteral("setCaptureExcluded"),
                                  QStringLiteral("setInteractive"), QStringLiteral("updateContent"),
                                  QStringLiteral("setHotkeyEnabled"), QStringLiteral("isVisible")};
        for (const QString &method : methods)
            for (qsizetype i = 0; i < shapes.size(); ++i)
                QTest::addRow("%s %lld", qPrintable(method), qlonglong(i)) << method << shapes.at(i);
    }
    void malformedArguments()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        const MethodResult result = call(method, arguments);
        QVERIFY(result.isSuccess());
        if (method == QLatin1String("isVisible"))
            QCOMPARE(result.value().typeId(), QMetaType::Bool);
        else
            QCOMPARE(result.value().typeId(), QMetaType::Nullptr);
        QVERIFY(!channel->isToggleHotKeyRegistered());
    }

    // The hot keys, pressed through the X server.
    void toggleHotKeySwitchesOverlayMode()
    {
        OtherProgram other;
        QVERIFY(other.grab(XK_space));
        call(QStringLiteral("setHotkeyEnabled"), QVariantMap{{QStringLiteral("enabled"), true}});
        call(QStringLiteral("setHotkeyEnabled"), QVariantMap{{QStringLiteral("enabled"), true}});
        QVERIFY(!other.grab(XK_space));
        // Outside overlay mode the command keys belong to other programs.
        QVERIFY(other.grab(XK_Right));

        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY(channel->isOverlayMode());
        QTRY_COMPARE(appCalls(QStringLiteral("overlayModeChanged")), QVariantList{true});
        QVERIFY(channel->panel()->isVisible());
        QCOMPARE(channel->panel()->sharingType(), OverlayPanel::SharingType::none);
        QTRY_VERIFY(!mainWindow->isVisible());
        QVERIFY(!other.grab(XK_Right));

        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY(!channel->isOverlayMode());
        QTRY_COMPARE(appCalls(QStringLiteral("overlayModeChanged")), (QVariantList{true, false}));
        QTRY_VERIFY(mainWindow->isVisible());
        QVERIFY(!channel->panel()->isVisible());
        // A released key reaches the X server after the host has moved on: the other program
        // gets it once the server has taken the release.
        QTRY_VERIFY(other.grab(XK_Right));

        // Switched off: the key is free again, and one switch-off frees it however often it was switched on.
        call(QStringLiteral("setHotkeyEnabled"), QVariantMap{{QStringLiteral("enabled"), false}});
        QTRY_VERIFY(other.grab(XK_space));
    }

    void commandKeysActOnlyInOverlayMode()
    {
        call(QStringLiteral("updateContent"), QVariantMap{{QStringLiteral("index"), 0}});
        call(QStringLiteral("setHotkeyEnabled"), QVariantMap{{QStringLiteral("enabled"), true}});
        QVERIFY(press(QStringLiteral("Right")));
        // The toggle pressed after it arrives after it: had Right been taken, its command would
        // have reached the application before the news of overlay mode.
        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY(channel->isOverlayMode());
        QTRY_COMPARE(appCalls(QStringLiteral("overlayModeChanged")), QVariantList{true});
        QVERIFY(appCalls(QStringLiteral("overlayCommand")).isEmpty());
        QCOMPARE(channel->commandHotKeyCount(), 6);
        QTRY_VERIFY(contentMethods().contains(QStringLiteral("setContent")));

        QVERIFY(press(QStringLiteral("Right")));
        QVERIFY(press(QStringLiteral("Left")));
        QTRY_COMPARE(appCalls(QStringLiteral("overlayCommand")),
                     (QVariantList{QVariantMap{{QStringLiteral("action"), QStringLiteral("next")}},
                                   QVariantMap{{QStringLiteral("action"), QStringLiteral("prev")}}}));

        QTest::ignoreMessage(QtInfoMsg, "[overlay-hotkey] scrollDown → scrollBy dy=1");
        QVERIFY(press(QStringLiteral("Down")));
        QTRY_VERIFY(contentMethods().contains(QStringLiteral("scrollBy")));
        QCOMPARE(ContentApp::peer->calls().last().arguments, QVariant(QVariantMap{{QStringLiteral("dy"), 1}}));
        QTest::ignoreMessage(QtInfoMsg, "[overlay-hotkey] scrollUp → scrollBy dy=-1");
        QVERIFY(press(QStringLiteral("Up")));
        QTRY_COMPARE(ContentApp::peer->calls().last().arguments, QVariant(QVariantMap{{QStringLiteral("dy"), -1}}));

        // Three steps up from the default grow it once: one step down, taken after them, brings
        // back the default, where steps counted past the largest would leave it at the largest.
        for (int i = 0; i < 3; ++i)
            QVERIFY(press(QStringLiteral("equal")));
        QTRY_COMPARE(channel->panel()->size(), QSize(1050, 750));
        QVERIFY(press(QStringLiteral("minus")));
        QTRY_COMPARE(channel->panel()->size(), QSize(840, 600));

        // "hide" hides the panel only; overlay mode and its keys stay until the toggle.
        call(QStringLiteral("hide"));
        QVERIFY(!channel->panel()->isVisible());
        QVERIFY(channel->isOverlayMode());
        QVERIFY(!mainWindow->isVisible());
        QCOMPARE(channel->commandHotKeyCount(), 6);
        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY(!channel->isOverlayMode());
        QCOMPARE(channel->commandHotKeyCount(), 0);
        QTRY_VERIFY(mainWindow->isVisible());
    }

    // A combination another program holds is logged; the other keys still work.
    void aKeyAnotherProgramHoldsIsLoggedNotFatal()
    {
        OtherProgram other;
        other.hold(XK_Right);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\\[overlay-hotkey\\] key grab failed action=next key=\\d+ status=10"));
        channel->enterOverlayMode();
        QCOMPARE(channel->commandHotKeyCount(), 5);
        call(QStringLiteral("show")); // the content channel exists
        QVERIFY(press(QStringLiteral("Down")));
        QTRY_VERIFY(contentMethods().contains(QStringLiteral("scrollBy")));
        channel->exitOverlayMode();
    }

    // Switching the hot key off during overlay mode leaves it and tells the application.
    void disablingLeavesOverlayMode()
    {
        call(QStringLiteral("setHotkeyEnabled"), QVariantMap{{QStringLiteral("enabled"), true}});
        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY(channel->isOverlayMode());
        call(QStringLiteral("setHotkeyEnabled"), QVariantMap{{QStringLiteral("enabled"), false}});
        QVERIFY(!channel->isOverlayMode());
        QTRY_COMPARE(appCalls(QStringLiteral("overlayModeChanged")), (QVariantList{true, false}));
        QTRY_VERIFY(mainWindow->isVisible());
        OtherProgram other;
        QTRY_VERIFY(other.grab(XK_space));
        QTRY_VERIFY(other.grab(XK_Down));
    }
};

KESTROVA_GUI_TEST_MAIN(DesktopOverlayChannelTest)
#include "tst_desktop_overlay_channel.moc"
