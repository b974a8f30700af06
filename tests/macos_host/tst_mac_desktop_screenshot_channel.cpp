/*
 * Exercises the screenshot channel on a real X display: windows are shown, xdotool sends mouse and
 * key input, and the replied data URLs are decoded to compare pixels. serve puts the channel on an
 * Engine's host messenger and a ChannelPeer on its application messenger. A selection runs
 * asynchronously: startSelection sends the call and waits for an exposed overlay, a drag or Escape
 * ends it, and the reply is then awaited in lastResult. Places are written in points, and px
 * converts them to pixels for xdotool and for image look-ups, so the same tests hold at both
 * scales.
 */
#include "channel_peer.h"
#include "engine.h"
#include "l10n/app_translator.h"
#include "mac_desktop_screenshot_channel.h"
#include "mac_screenshot_selection_session.h"
#include "platform/display_capture.h"
#include "test_environment.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QtTest>

namespace {

// Runs under the Xvfb fixture (1440 x 900 pixels), once as it is and once with
// QT_SCALE_FACTOR=2, where the same screen is 720 x 450 points at a ratio of 2.
qreal scale()
{
    // The default applies only when the variable is unset; a value that is no number gives 0, and
    // the fixture test divides by this result.
    return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
}

// A window of one colour at a known place, to see what a capture read and from where.
class Target : public QRasterWindow {
public:
    explicit Target(const QRect &geometry)
    {
        // Without a frame and without a window manager to move it, the window lies exactly where
        // the geometry says, which the pixel checks rely on.
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(0, 0, width(), height()), Qt::red); }
};

// A display whose permission the test decides; it records what the channel asked of it.
class DeniedDisplay : public DisplayCapture {
public:
    bool preflightAccess() const override { return false; }
    void requestAccess() override { ++requests; }
    bool openSettingsPane(const QString &address) override
    {
        // Answering false reports that the pane did not open, so the channel goes on to its next
        // address and the list shows them in the order tried.
        panes.append(address);
        return false;
    }
    int requests = 0;
    QStringList panes;
};

// Sends real input through the X server, as a user's mouse and keyboard would.
bool xdotool(const QStringList &arguments)
{
    // Blocks without running this thread's event loop, so the overlay handles the input only once
    // the test waits for something. The result is false when the program cannot be started, takes
    // over ten seconds or exits with an error.
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

QString px(qreal points)
{
    // 350 points give 350 at scale 1 and 700 at scale 2.
    return QString::number(qRound(points * scale()));
}

bool drag(const QRectF &points)
{
    // Press, move and release go in one run, by way of the middle. For (200, 150, 300, 200) at
    // scale 1 the pointer visits (200, 150), (350, 250) and (500, 350). QRectF's right edge is
    // left plus width, one more than QRect would give, so the drag spans the full size.
    return xdotool({QStringLiteral("mousemove"), px(points.left()), px(points.top()), QStringLiteral("mousedown"),
                    QStringLiteral("1"), QStringLiteral("mousemove"), px(points.left() + points.width() / 2),
                    px(points.top() + points.height() / 2), QStringLiteral("mousemove"), px(points.right()),
                    px(points.bottom()), QStringLiteral("mouseup"), QStringLiteral("1")});
}

QImage decode(const QVariant &reply)
{
    const QString url = reply.toString();
    if (!url.startsWith(QStringLiteral("data:image/png;base64,")))
        return {};
    // 22 is the length of the prefix tested above. A reply without that prefix gives a null image,
    // which then fails the size comparison.
    return QImage::fromData(QByteArray::fromBase64(url.mid(22).toLatin1()), "PNG");
}

} // namespace

class MacDesktopScreenshotChannelTest : public QObject {
    Q_OBJECT
    AppTranslator translator{nullptr};
    std::unique_ptr<Engine> engine;
    MacDesktopScreenshotChannel *channel = nullptr;
    std::unique_ptr<ChannelPeer> app;

    void serve(DisplayCapture *display = nullptr)
    {
        // Called by init with no display, and again by a test that brings its own. The channel is
        // handed the engine and is not deleted by this class, so the plain pointer must not be
        // used once the engine is gone.
        engine = std::make_unique<Engine>(QStringLiteral("main"));
        channel = new MacDesktopScreenshotChannel(display, engine.get());
        channel->registerChannel(engine->hostMessenger());
        app = std::make_unique<ChannelPeer>(engine->appMessenger(), MacDesktopScreenshotChannel::kChannelName);
    }
    // Starts a selection and waits until its overlays are on screen.
    bool startSelection()
    {
        // The reply comes only when the selection ends, so a blocking call would wait for input
        // that has not been sent yet.
        app->invokeAsync(QStringLiteral("captureSelection"));
        return QTest::qWaitFor([this]() {
            // The session and its windows may not exist yet on the first polls. Exposure is
            // required because input sent earlier would go to whatever lies on screen instead of
            // the overlay.
            const auto *session = channel->selectionSession();
            return session && !session->windows().isEmpty() && session->windows().first()->isExposed();
        });
    }

private slots:
    void init() { serve(); }
    void cleanup()
    {
        app.reset();
        engine.reset();
        // Lets closing windows and deferred deletions be handled before the next test puts its own
        // windows on the same screen.
        QTest::qWait(50);
    }

    void theFixtureIsWhatTheTestsAssume()
    {
        // The pixel positions in the other tests rest on this, so when it fails, look at the
        // display setup before looking at them.
        QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->size(), QSize(qRound(1440 / scale()), qRound(900 / scale())));
        QCOMPARE(screen->devicePixelRatio(), scale());
    }

    void permissionsAreGrantedOnX11()
    {
        const QVariantMap granted{{QStringLiteral("screen_capture_granted"), true}};
        QCOMPARE(app->invoke(QStringLiteral("checkPermissions")).value(), QVariant(granted));
        // An argument the method has no use for must be ignored, not refused.
        QCOMPARE(app->invoke(QStringLiteral("requestPermissions"), 42).value(), QVariant(granted));
    }

    void withoutPermissionNothingIsCapturedAndTheUserIsSentToTheSettings()
    {
        auto *display = new DeniedDisplay;
        serve(display);
        const QVariantMap denied{{QStringLiteral("screen_capture_granted"), false}};
        QCOMPARE(app->invoke(QStringLiteral("checkPermissions")).value(), QVariant(denied));
        // Checking only looks: it must neither prompt nor open the settings.
        QCOMPARE(display->requests, 0);
        QVERIFY(display->panes.isEmpty());

        QCOMPARE(app->invoke(QStringLiteral("requestPermissions")).value(), QVariant(denied));
        QCOMPARE(display->requests, 1);
        QCOMPARE(display->panes, MacDesktopScreenshotChannel::kScreenCaptureSettingsAddresses);

        for (const QString &method : {QStringLiteral("capturePrimaryDisplay"), QStringLiteral("captureSelection")}) {
            const MethodResult refused = app->invoke(method);
            QVERIFY2(refused.isError(), qPrintable(method));
            QCOMPARE(refused.error().code, QStringLiteral("screen_capture_permission_denied"));
            QCOMPARE(refused.error().message, QStringLiteral("未获得屏幕录制权限，请在系统设置中允许后重试。"));
            // Null details arrive as a QVariant that holds a nullptr, which differs from an
            // invalid QVariant.
            QCOMPARE(refused.error().details.typeId(), QMetaType::Nullptr);
        }
        // One request came from requestPermissions and one from each of the two refused captures.
        QCOMPARE(display->requests, 3);
        QVERIFY(!channel->selectionSession());
    }

    void unknownMethodsAreNotImplemented()
    {
        QVERIFY(app->invoke(QStringLiteral("captureWindow")).isNotImplemented());
    }

    // The whole main screen, at its ratio, with what is on it where it is.
    void capturePrimaryDisplay()
    {
        Target target(QRect(200, 150, 300, 200));
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        // An exposed window may not have its red fill on the X server yet, and the capture reads
        // what is really on screen.
        QTest::qWait(100);

        const MethodResult result = app->invoke(QStringLiteral("capturePrimaryDisplay"),
                                                QVariantMap{{QStringLiteral("ignored"), true}}, 10000);
        QVERIFY(result.isSuccess());
        QVERIFY(result.value().toString().startsWith(QStringLiteral("data:image/png;base64,")));
        const QImage image = decode(result.value());
        QCOMPARE(image.size(), QSize(1440, 900));
        // (350, 250) is the middle of the target: 200 + 300 / 2 and 150 + 200 / 2. The next check,
        // at (100, 100), lies outside it, so an image that is red all over would fail.
        QCOMPARE(image.pixelColor(px(350).toInt(), px(250).toInt()), QColor(Qt::red));
        QVERIFY(image.pixelColor(px(100).toInt(), px(100).toInt()) != QColor(Qt::red));
    }

    // A 300 x 200 drag over the target gives the target, after the overlay has gone.
    void dragCapturesTheRegion()
    {
        Target target(QRect(200, 150, 300, 200));
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));

        QVERIFY(startSelection());
        QCOMPARE(channel->selectionSession()->windows().size(), QGuiApplication::screens().size());
        QVERIFY(drag(QRectF(200, 150, 300, 200)));
        QTRY_VERIFY_WITH_TIMEOUT(app->lastResult().has_value(), 10000);
        QVERIFY(app->lastResult()->isSuccess());
        const QImage image = decode(app->lastResult()->value());
        QCOMPARE(image.size(), QSize(qRound(300 * scale()), qRound(200 * scale())));
        // The corners would show an offset of a single pixel or a remnant of the overlay's border,
        // which the middle alone would miss.
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                    QPoint(image.width() - 1, image.height() - 1),
                                    QPoint(image.width() / 2, image.height() / 2)})
            QCOMPARE(image.pixelColor(corner), QColor(Qt::red));
        QVERIFY(!channel->selectionSession());
    }

    void escapeCancelsWithNoValue()
    {
        QVERIFY(startSelection());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(app->lastResult().has_value(), testsupport::kEventWaitMs);
        // Cancelling counts as success with a null value, so an application must look at the value
        // to tell it from a capture.
        QVERIFY(app->lastResult()->isSuccess());
        QCOMPARE(app->lastResult()->value().typeId(), QMetaType::Nullptr);
        QTRY_VERIFY(!channel->selectionSession());
    }

    // Too small a drag leaves the overlay waiting for a new one; nothing is replied.
    void aDragUnderEightPointsIsIgnored()
    {
        QVERIFY(startSelection());
        // One short side is enough: 7 is under the limit although 50 is far over it.
        QVERIFY(drag(QRectF(300, 200, 7, 50)));
        // An ignored drag gives no signal to wait for, so a fixed time is left in which a wrong
        // reply could show up.
        QTest::qWait(300);
        QVERIFY(!app->lastResult().has_value());
        QVERIFY(channel->selectionSession());
        QVERIFY(!channel->selectionSession()->windows().isEmpty());
        QVERIFY(!channel->selectionSession()->windows().first()->selectionRect().has_value());

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(app->lastResult().has_value(), testsupport::kEventWaitMs);
        QCOMPARE(app->lastResult()->value().typeId(), QMetaType::Nullptr);
    }

    // One selection at a time; a whole-screen capture is independent of it.
    void aSecondSelectionIsRefusedWhileOneRuns()
    {
        QVERIFY(startSelection());
        auto *first = channel->selectionSession();

        // A blocking call works here because the refusal comes at once, while the first selection
        // is still open.
        const MethodResult refused = app->invoke(QStringLiteral("captureSelection"));
        QVERIFY(refused.isError());
        QCOMPARE(refused.error().code, QStringLiteral("desktop_screenshot_selection_running"));
        QCOMPARE(refused.error().message, QStringLiteral("已经在截取题目，请先完成当前框选。"));
        QCOMPARE(channel->selectionSession(), first);

        QVERIFY(app->invoke(QStringLiteral("capturePrimaryDisplay"), {}, 10000).isSuccess());

        app->invokeAsync(QStringLiteral("captureSelection")); // refused too, but watched below
        QTRY_VERIFY(app->lastResult().has_value());
        QVERIFY(app->lastResult()->isError());
        // lastResult already holds the refusal, so the end of the first selection is read from
        // selectionSession instead.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!channel->selectionSession());

        // After the first one's reply, a new one is accepted.
        QVERIFY(startSelection());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(app->lastResult().has_value(), testsupport::kEventWaitMs);
        QVERIFY(!app->lastResult()->isError());
    }

    void messagesFollowTheInterfaceLanguage()
    {
        QVERIFY(startSelection());
        // The language changes while a selection is open, so the refusal text has to be looked up
        // when the refusal is made.
        translator.apply(AppLocale(QStringLiteral("en")));
        const MethodResult refused = app->invoke(QStringLiteral("captureSelection"));
        // Restored before the comparison: a failing QCOMPARE leaves the function at once and would
        // hand English to the tests that follow.
        translator.apply(AppLocale(QStringLiteral("zh")));
        QCOMPARE(refused.error().message,
                 QStringLiteral("A question capture is already running. Finish the current selection first."));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!channel->selectionSession());
    }
};

KESTROVA_GUI_TEST_MAIN(MacDesktopScreenshotChannelTest)
#include "tst_mac_desktop_screenshot_channel.moc"
