/*
 * Opens the computer pairing sheets in a QML host scene, works them with clicks and keys, and
 * checks what they give back. Pairing builds the sheets from a gateway, a controller factory and a
 * fake clock, and the scene receives them as its "sheets" property. A show call returns a task
 * that ends once the sheet is closed, so the tests hold the task, act on the scene and await it
 * last. StillCamera feeds the scanner a drawn frame instead of a real camera's. The pictures test
 * walks through the same sheets per language and window size and saves shots.
 */
#include "written_test_screen_fixture.h"

#include "coro_wait.h"
#include "platform/camera/camera_qr_scanner.h"
#include "ui/core/widgets/qr_code_item.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QtTest>

namespace {

// A version 2 address with the written-test purpose and a token of 43 characters; addressEntry
// expects it masked on screen but whole in the result.
const QString kPairing = QStringLiteral("ws://192.168.1.23:1212/?v=2&purpose=written_test&token=") + QString(43, QLatin1Char('c'));

// A camera that is always there and shows a still picture: a laptop screen with a code.
class StillCamera : public MobileWrittenTestQrScannerController {
public:
    StillCamera()
    {
        // Frames keep coming, like a camera's, until it stops.
        connect(&m_frames, &QTimer::timeout, this, [this]() { scanner()->handleFrame(m_frame); });
    }
    QCoro::Task<> start() override
    {
        // A start after an earlier failure begins with no error marked as reported.
        errorReported = false;
        QImage frame(720, 1280, QImage::Format_RGB32);
        frame.fill(QColor(58, 62, 70));
        QPainter p(&frame);
        p.fillRect(60, 160, 600, 420, QColor(235, 236, 238));
        // The text is a plain web link, neither a relay address nor a pairing address, so the
        // scanner reads it and then turns it down; pictures() waits for that rejection.
        const QrMatrix matrix = encodeQrCode(QStringLiteral("https://example.com/not-ours"));
        const int scale = 6;
        // Centres the code at x 360, y 380. With a matrix of 29 modules the side is 29 * 6 = 174
        // pixels, so left is 360 - 87 = 273 and top is 380 - 87 = 293. That lies well inside the
        // light panel (x 60 to 660, y 160 to 580), which leaves the code a light margin.
        const int left = 360 - matrix.size * scale / 2;
        const int top = 380 - matrix.size * scale / 2;
        for (int row = 0; row < matrix.size; ++row)
            for (int col = 0; col < matrix.size; ++col)
                if (matrix.dark(col, row))
                    p.fillRect(left + col * scale, top + row * scale, scale, scale, Qt::black);
        // Painting ends before the frame is stored and handed on, so no painter is still active on
        // the pixels the scanner reads.
        p.end();
        m_frame = frame;
        m_frames.start(200);
        // The timer first fires after 200 ms; this call gives the scanner its first frame at once.
        scanner()->handleFrame(frame);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        // Only the timer stops. The last frame stays in m_frame, and the next start() draws it
        // anew.
        m_frames.stop();
        co_return;
    }

private:
    // The timer's handler sends this image again and again, so start() must fill it before the
    // timer runs.
    QImage m_frame;
    QTimer m_frames;
};

// Answers both permission calls with the same value. It is granted by default, so whether the
// scanner has a picture depends on the controller, not on the permission.
struct NoCameraGateway : WrittenTestCameraGateway {
    WrittenTestCameraPermission answer = WrittenTestCameraPermission::granted;
    QCoro::Task<WrittenTestCameraPermission> status() override { co_return answer; }
    QCoro::Task<WrittenTestCameraPermission> request() override { co_return answer; }
    QCoro::Task<bool> openSettings() override { co_return false; }
};

// The factory captures this object and the sheets get the address of its clock, so a Pairing has
// to stay where it was built: don't move it once it is constructed.
struct Pairing {
    std::shared_ptr<NoCameraGateway> gateway = std::make_shared<NoCameraGateway>();
    // Read each time a controller is created, not when the sheets are built. A test may flip it
    // between two scans, but must do so before the showScanner() that should see it.
    bool stillCamera = true;
    std::unique_ptr<PcPairingSheets> sheets;
    FakeClock clock;
    Pairing()
    {
        PcPairingSheets::Platform platform;
        platform.gateway = gateway;
        platform.createController = [this]() -> WrittenTestQrScannerController * {
            if (stillCamera)
                return new StillCamera;
            return new MobileWrittenTestQrScannerController;
        };
        platform.clock = &clock;
        // The help sheet shows this address without its scheme but copies it in full;
        // desktopAppHelp checks both forms.
        platform.downloadUrl = QStringLiteral("https://kestrova.example/download");
        sheets = std::make_unique<PcPairingSheets>(platform);
    }
};

} // namespace

// Each test builds its own Pairing and scene, so no sheet or clock time carries over. The
// clipboard is the application's and is shared, so a test that reads it first has to cause the
// write itself.
class TstPcPairingScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { testsupport::requireKestrovaQmlModule(); }
    // Qt Test runs this before each test function and each data row, so the warning check is set
    // up anew for all of them.
    void init() { testsupport::failOnQmlWarnings(); }

    // The entry sheet: an empty submit keeps it open with its error; a valid address closes
    // it with the result; a pasted pairing address is masked with its note.
    void addressEntry()
    {
        Pairing pairing;
        WrittenTestScene scene({390, 844}, QStringLiteral("zh"));
        QVERIFY(scene.load(QStringLiteral("pairing/PcPairingHost.qml"), {{QStringLiteral("sheets"), QVariant::fromValue(pairing.sheets.get())}}));
        // The task is kept, not awaited: it ends only when the sheet closes, and the clicks that
        // close it come further down.
        auto task = pairing.sheets->showAddressEntry(PcScanAccept::interviewAndWrittenTest, std::nullopt);
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-address-entry-submit"))));
        scene.click(scene.anywhere(QStringLiteral("pc-address-entry-submit")));
        QTRY_COMPARE(scene.text(QStringLiteral("pc-address-entry-error")), QStringLiteral("请输入电脑上显示的连接地址"));
        scene.shot(QStringLiteral("pc_address_entry_error_zh_390"));
        // The two leading spaces stand for a careless copy. The result below equals kPairing
        // without them, so the entry has to trim what was pasted.
        QGuiApplication::clipboard()->setText(QStringLiteral("  ") + kPairing);
        scene.click(scene.anywhere(QStringLiteral("pc-address-entry-paste")));
        QTRY_COMPARE(scene.text(QStringLiteral("pc-address-entry-helper")), QStringLiteral("笔试配对地址含临时凭证，已隐藏显示。"));
        scene.shot(QStringLiteral("pc_address_entry_masked_zh_390"));
        scene.click(scene.anywhere(QStringLiteral("pc-address-entry-submit")));
        const std::optional<PcScanResult> result = testsupport::awaitTask(std::move(task));
        // Masking concerns the display alone: the result must carry the whole address with its
        // token, or the pairing could not be made from it.
        QCOMPARE(result, std::optional<PcScanResult>(WrittenTestPairingScanResult{kPairing}));
    }

    // The failure sheet answers with the button chosen; the backdrop gives nothing.
    void connectFailure()
    {
        Pairing pairing;
        WrittenTestScene scene({390, 844}, QStringLiteral("zh"));
        QVERIFY(scene.load(QStringLiteral("pairing/PcPairingHost.qml"), {{QStringLiteral("sheets"), QVariant::fromValue(pairing.sheets.get())}}));
        auto first = pairing.sheets->showConnectFailure(QStringLiteral("192.168.1.20:1212"));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-connect-failure-manual-entry"))));
        scene.click(scene.anywhere(QStringLiteral("pc-connect-failure-manual-entry")));
        QCOMPARE(testsupport::awaitTask(std::move(first)), std::optional(PcConnectFailureAction::manualEntry));
        auto second = pairing.sheets->showConnectFailure(QString());
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-connect-failure-rescan"))));
        // A point halfway across the 390 wide window and 20 pixels from its top, above the sheet,
        // so the click lands on the backdrop.
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(195, 20));
        // An empty optional tells the caller that no action was chosen, which differs from both
        // buttons.
        QCOMPARE(testsupport::awaitTask(std::move(second)), std::optional<PcConnectFailureAction>());
    }

    // The desktop help: no account line without a number; copy reads "Copied" for 2 seconds.
    void desktopAppHelp()
    {
        Pairing pairing;
        WrittenTestScene scene({390, 844}, QStringLiteral("zh"));
        QVERIFY(scene.load(QStringLiteral("pairing/PcPairingHost.qml"), {{QStringLiteral("sheets"), QVariant::fromValue(pairing.sheets.get())}}));
        auto task = pairing.sheets->showDesktopAppNotInstalled(std::nullopt);
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("desktop-app-copy-link"))));
        QVERIFY(!testsupport::shows(scene.anywhere(QStringLiteral("desktop-app-account-line"))));
        QCOMPARE(scene.text(QStringLiteral("desktop-app-download-url")), QStringLiteral("kestrova.example/download"));
        scene.click(scene.anywhere(QStringLiteral("desktop-app-copy-link")));
        // Compared without a retry: the text must be on the clipboard by the time the click
        // returns. The label is polled, since it may follow a little later.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://kestrova.example/download"));
        QTRY_COMPARE(scene.anywhere(QStringLiteral("desktop-app-copy-link"))->property("label").toString(), QStringLiteral("已复制"));
        // Moving the fake clock by the full display time brings the old label back without a real
        // wait.
        pairing.clock.advance(DesktopAppHelpModel::kCopiedMs);
        QTRY_COMPARE(scene.anywhere(QStringLiteral("desktop-app-copy-link"))->property("label").toString(), QStringLiteral("复制链接"));
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        // Awaiting the closed sheet's task lets it finish while pairing and scene still exist.
        testsupport::awaitTask(std::move(task));
    }

    // The scanner without a camera: the unavailable state with both ways out; the manual
    // entry's result ends the scan with it.
    void scannerWithoutCamera()
    {
        Pairing pairing;
        // Has to come before showScanner(), because the factory reads the flag when it makes the
        // controller.
        pairing.stillCamera = false;
        WrittenTestScene scene({390, 844}, QStringLiteral("zh"));
        QVERIFY(scene.load(QStringLiteral("pairing/PcPairingHost.qml"), {{QStringLiteral("sheets"), QVariant::fromValue(pairing.sheets.get())}}));
        auto task = pairing.sheets->showScanner(PcScanAccept::interviewOnly, QStringLiteral("192.168.1.20:1212"));
        QTRY_COMPARE(scene.text(QStringLiteral("pc-connect-camera-heading")), QStringLiteral("无法使用相机"));
        QVERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-connect-camera-primary-action"))));
        scene.click(scene.anywhere(QStringLiteral("pc-connect-camera-manual-entry")));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-address-entry-submit"))));
        scene.click(scene.anywhere(QStringLiteral("pc-address-entry-submit")));
        const std::optional<PcScanResult> result = testsupport::awaitTask(std::move(task));
        QCOMPARE(result, std::optional<PcScanResult>(InterviewRelayScanResult{QStringLiteral("192.168.1.20"), 1212}));
    }

    // Pictures: the entry sheet (both kinds), the failure and help sheets, the scanner's
    // camera view with a rejected code and its no-camera state, at phone sizes and 600 wide.
    void pictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // Two languages by three sizes make six rows, named from zh_360 to en_600. The same form
        // serves as the tag in the shot names, so the rows don't overwrite each other's pictures.
        for (const QString &language : {QStringLiteral("zh"), QStringLiteral("en")})
            for (const QSize &size : {QSize(360, 780), QSize(390, 844), QSize(600, 900)})
                QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(language).arg(size.width()))) << language << size;
    }
    void pictures()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QString tag = language + QLatin1Char('_') + QString::number(size.width());
        Pairing pairing;
        WrittenTestScene scene(size, language);
        QVERIFY(scene.load(QStringLiteral("pairing/PcPairingHost.qml"), {{QStringLiteral("sheets"), QVariant::fromValue(pairing.sheets.get())}}));

        // The interview entry opens with an earlier address filled in and the other one empty, so
        // both looks are pictured.
        for (const PcScanAccept accept : {PcScanAccept::interviewOnly, PcScanAccept::interviewAndWrittenTest}) {
            auto entry = pairing.sheets->showAddressEntry(accept, accept == PcScanAccept::interviewOnly
                                                                      ? std::optional(QStringLiteral("192.168.1.20:1212"))
                                                                      : std::nullopt);
            QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-address-entry-submit"))));
            // The check above passes as soon as the button shows. This real pause gives the sheet
            // time to come to rest before it is measured and pictured.
            QTest::qWait(300);
            KESTROVA_VERIFY_LAYOUT(&scene.window, tag + QStringLiteral(" entry"));
            scene.shot(QStringLiteral("pc_address_entry_%1_%2").arg(accept == PcScanAccept::interviewOnly ? "interview" : "both", tag));
            QTest::keyClick(&scene.window, Qt::Key_Escape);
            // The sheet must be finished before the next one opens; otherwise two would compete
            // for the same host.
            testsupport::awaitTask(std::move(entry));
        }

        auto failure = pairing.sheets->showConnectFailure(QStringLiteral("192.168.1.20:1212"));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-connect-failure-rescan"))));
        QTest::qWait(300);
        KESTROVA_VERIFY_LAYOUT(&scene.window, tag + QStringLiteral(" failure"));
        scene.shot(QStringLiteral("pc_connect_failure_") + tag);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        testsupport::awaitTask(std::move(failure));

        // With a number given the account line must appear, the opposite of the case in
        // desktopAppHelp.
        auto help = pairing.sheets->showDesktopAppNotInstalled(QStringLiteral("138****0000"));
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("desktop-app-account-line"))));
        QTest::qWait(300);
        KESTROVA_VERIFY_LAYOUT(&scene.window, tag + QStringLiteral(" help"));
        scene.shot(QStringLiteral("desktop_app_not_installed_") + tag);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        testsupport::awaitTask(std::move(help));

        auto scan = pairing.sheets->showScanner(PcScanAccept::interviewAndWrittenTest, std::nullopt);
        // Even with both kinds of address accepted, the still camera's web link is refused, so the
        // rejection text is a steady thing to wait for.
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-connect-scan-rejection"))));
        QTest::qWait(100);
        scene.shot(QStringLiteral("pc_connect_scanner_") + tag);
        scene.click(scene.anywhere(QStringLiteral("pc-connect-scanner-close")));
        QCOMPARE(testsupport::awaitTask(std::move(scan)), std::optional<PcScanResult>());

        // The scan before this one has ended, so the change affects just the controller made for
        // the next scan.
        pairing.stillCamera = false;
        auto noCamera = pairing.sheets->showScanner(PcScanAccept::interviewOnly, std::nullopt);
        QTRY_VERIFY(testsupport::shows(scene.anywhere(QStringLiteral("pc-connect-camera-manual-entry"))));
        QTest::qWait(100);
        KESTROVA_VERIFY_LAYOUT(&scene.window, tag + QStringLiteral(" no camera"));
        scene.shot(QStringLiteral("pc_connect_scanner_no_camera_") + tag);
        QTest::keyClick(&scene.window, Qt::Key_Escape);
        QCOMPARE(testsupport::awaitTask(std::move(noCamera)), std::optional<PcScanResult>());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TstPcPairingScreens)
#include "tst_pc_pairing_screens.moc"
