/*
 * Tests the path from a QR code or a typed address to a scan result. Codes are drawn, decoded and
 * classified without a camera, and the scan window and address entry are checked on their own. The
 * remaining tests run the real scanner lifecycle and page over a scripted permission gateway and a
 * fake camera: startUp() leads to a controller, its signals feed the scan, and the finished signal
 * delivers the result that Scanner records. The lifecycle works through coroutines, so tests poll
 * for a phase and then wait briefly where they must show that nothing more happens.
 */
#include "coro_wait.h"

#include "platform/app_lifecycle.h"
#include "platform/camera/camera_qr_scanner.h"
#include "platform/camera/qr_code_reader.h"
#include "ui/core/widgets/qr_code_item.h"
#include "ui/written_test/view_models/pc_pairing_sheets.h"

#include <QCameraDevice>
#include <QCoroTimer>
#include <QMediaDevices>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <deque>

using testsupport::awaitTask;

namespace {

// The fixed part is 55 characters long and the token adds 43, 98 in all. The entry test relies on
// this layout when it cuts the address short.
const QString kPairing = QStringLiteral("ws://192.168.1.23:1212/?v=2&purpose=written_test&token=") + QString(43, QLatin1Char('a'));

// A QR code drawn the way a screen shows it: 6 pixels a module with a quiet zone, at (x, y).
void drawCode(QImage &image, const QString &text, int x, int y)
{
    const QrMatrix matrix = encodeQrCode(text);
    QPainter p(&image);
    const int scale = 6;
    // The 8 extra modules are 4 on each side. A matrix of 21 modules gives a white square of (21 +
    // 8) * 6 = 174 pixels, with the first module 24 pixels in. The white has to be painted here
    // because a caller's background may be dark.
    p.fillRect(x, y, (matrix.size + 8) * scale, (matrix.size + 8) * scale, Qt::white);
    for (int row = 0; row < matrix.size; ++row)
        for (int col = 0; col < matrix.size; ++col)
            if (matrix.dark(col, row))
                p.fillRect(x + (col + 4) * scale, y + (row + 4) * scale, scale, scale, Qt::black);
}

// The camera gateway's answers, in turn, and how often each was asked.
struct FakeGateway : WrittenTestCameraGateway {
    std::deque<WrittenTestCameraPermission> statuses;
    std::deque<WrittenTestCameraPermission> requests;
    // Shared by status() and request(): an empty queue repeats the latest answer, whichever of the
    // two gave it. With statuses {denied} and requests {granted}, the first status is denied, the
    // request is granted, and later statuses are granted too. With nothing scripted, permission is
    // granted from the start.
    WrittenTestCameraPermission last = WrittenTestCameraPermission::granted;
    int statusCalls = 0;
    int requestCalls = 0;
    bool settingsOpen = true;
    QCoro::Task<WrittenTestCameraPermission> status() override
    {
        ++statusCalls;
        if (!statuses.empty()) {
            last = statuses.front();
            statuses.pop_front();
        }
        co_return last;
    }
    QCoro::Task<WrittenTestCameraPermission> request() override
    {
        ++requestCalls;
        if (!requests.empty()) {
            last = requests.front();
            requests.pop_front();
        }
        co_return last;
    }
    QCoro::Task<bool> openSettings() override { co_return settingsOpen; }
};

// A camera that starts on a turn of the event loop (or fails), and records its calls.
struct FakeController : WrittenTestQrScannerController {
    QStringList calls;
    // Makes one start fail. It is read after the pause in start(), so a test can still set it once
    // the start has been recorded.
    std::optional<WrittenTestScannerFailure> failNextStart;
    bool running = false;
    QCoro::Task<> start() override
    {
        errorReported = false;
        calls << QStringLiteral("start");
        // Suspends with the call recorded but running still false. This gap lets a test cancel or
        // script a failure while the camera is starting.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (failNextStart) {
            // The exchange empties the field before the throw, so the following start succeeds
            // unless the test sets it again.
            const auto failure = *std::exchange(failNextStart, std::nullopt);
            throw WrittenTestScannerStartException(failure);
        }
        running = true;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        running = false;
        co_return;
    }
};

// The scanner as a route would hold it, with handles on both fakes. Tests script the gateway
// before startUp(), which may ask for permission straight away.
struct Scanner {
    std::shared_ptr<FakeGateway> gateway = std::make_shared<FakeGateway>();
    // The controller made last by the factory below, null until the lifecycle asks for one. Read
    // it afresh through this field, since another factory call replaces it.
    FakeController *controller = nullptr;
    AppLifecycle app;
    QrScannerRouteLifecycle *lifecycle;
    std::unique_ptr<PcConnectScannerPage> page;
    // The outer optional is empty until the route closes; the inner one is empty when it closed
    // without a result. A cancelled scan therefore has a value here that itself holds none.
    std::optional<std::optional<PcScanResult>> closedWith;
    int closes = 0;
    std::function<QCoro::Task<std::optional<PcScanResult>>()> entry = []() -> QCoro::Task<std::optional<PcScanResult>> {
        co_return std::nullopt;
    };

    explicit Scanner(PcScanAccept accept = PcScanAccept::interviewAndWrittenTest)
    {
        lifecycle = new QrScannerRouteLifecycle(gateway, [this]() { return controller = new FakeController; }, &app);
        // The page takes the lifecycle, so it is built second. Its callback looks up entry when
        // called, which lets a test replace the sheet after construction.
        page = std::make_unique<PcConnectScannerPage>(
            accept, std::nullopt, lifecycle,
            [this](PcScanAccept, std::optional<QString>) { return entry(); });
        QObject::connect(lifecycle, &QrScannerRouteLifecycle::finished, lifecycle,
                         [this]() {
                             closedWith = lifecycle->result();
                             ++closes;
                         });
    }
    // Needs a controller, so call it after the scan has become active. Tests check the phase or
    // the rejection straight after it, without waiting.
    void detect(const QString &text) { emit controller->detected({text}); }
};

} // namespace

class TstPcPairing : public QObject {
    Q_OBJECT
private slots:
    // Generated codes decode through the reader the camera path uses, in order, blanks left out.
    void qrCodesDecode()
    {
        QImage image(900, 480, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 40));
        drawCode(image, kPairing, 20, 20);
        drawCode(image, QStringLiteral("192.168.1.20:1212"), 470, 60);
        QStringList texts = readQrCodes(image);
        // Sorting makes the comparison independent of where each code lies in the image: the
        // address beginning with 1 comes before the one beginning with w.
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("192.168.1.20:1212"), kPairing}));

        QImage blank(320, 240, QImage::Format_RGB32);
        blank.fill(Qt::gray);
        QVERIFY(readQrCodes(blank).isEmpty());
        // A null image has no pixels at all, unlike the blank one above, and must give an empty
        // list too.
        QVERIFY(readQrCodes(QImage()).isEmpty());

        // A camera frame: shown, then read.
        CameraQrScanner scanner;
        // Both spies are attached before the frame is handled, as the signals are counted right
        // after the call with no event loop turn between.
        QSignalSpy detected(&scanner, &CameraQrScanner::detected);
        QSignalSpy frames(&scanner, &CameraQrScanner::frameChanged);
        QImage frame(640, 480, QImage::Format_ARGB32);
        frame.fill(Qt::white);
        drawCode(frame, kPairing, 60, 40);
        scanner.handleFrame(frame);
        QCOMPARE(frames.count(), 1);
        QCOMPARE(detected.count(), 1);
        QCOMPARE(detected.first().first().toStringList(), QStringList{kPairing});
        QCOMPARE(classifyPcScan(detected.first().first().toStringList().first(), PcScanAccept::interviewAndWrittenTest),
                 (PcScanClassification{PcScanResult(WrittenTestPairingScanResult{kPairing}), std::nullopt}));
    }

    // Without a camera the start reports unavailable.
    void noCameraIsUnavailable()
    {
        // The expected failure depends on the machine having no default video input, so elsewhere
        // the test is skipped rather than failed.
        if (!QMediaDevices::defaultVideoInput().isNull())
            QSKIP("This machine has a camera");
        MobileWrittenTestQrScannerController controller;
        // Stays false if the start succeeds or fails for another reason, so both make the check at
        // the end fail.
        bool unavailable = false;
        try {
            awaitTask(controller.start());
        } catch (const WrittenTestScannerStartException &e) {
            unavailable = e.failure == WrittenTestScannerFailure::unavailable;
        }
        QVERIFY(unavailable);
    }

    // The expected sides fit the width less 136, held between 200 and 280: 360 gives 224, 400
    // gives 264, 320 would give 184 and becomes 200, 480 would give 344 and becomes 280. The
    // window is centred across, as in (360 - 224) / 2 = 68. The tops fit the inset plus 56 plus 8%
    // of the height, at most 64: 24 + 56 + 62.4 = 142.4, and 0 + 56 + 64 = 120 for the tall
    // screen.
    void scanWindow_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<qreal>("inset");
        QTest::addColumn<QRectF>("window");
        QTest::newRow("360 wide") << QSizeF(360, 780) << 24.0 << QRectF(68, 142.4, 224, 224);
        QTest::newRow("320 wide: raised to 200") << QSizeF(320, 780) << 24.0 << QRectF(60, 142.4, 200, 200);
        QTest::newRow("480 wide: capped at 280") << QSizeF(480, 780) << 24.0 << QRectF(100, 142.4, 280, 280);
        QTest::newRow("tall: 64 below the bar") << QSizeF(400, 1000) << 0.0 << QRectF(68, 120, 264, 264);
    }
    void scanWindow()
    {
        QFETCH(QSizeF, screen);
        QFETCH(qreal, inset);
        QFETCH(QRectF, window);
        const QRectF got = pcScannerScanWindow(screen, inset);
        // Compared with a small tolerance because values such as 142.4 have no exact binary form.
        QVERIFY2(qAbs(got.x() - window.x()) < 1e-9 && qAbs(got.y() - window.y()) < 1e-9
                     && qAbs(got.width() - window.width()) < 1e-9 && qAbs(got.height() - window.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    // An empty error marks a row whose address must be accepted. The mode travels as an int and is
    // cast back in the test.
    void addressEntryValidation_data()
    {
        QTest::addColumn<int>("accept");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const int interview = int(PcScanAccept::interviewOnly);
        const int both = int(PcScanAccept::interviewAndWrittenTest);
        QTest::newRow("blank") << both << QStringLiteral("   ") << QStringLiteral("Enter the connection address shown on the computer");
        QTest::newRow("no port") << interview << QStringLiteral("192.168.1.23") << QStringLiteral("The address needs a port, e.g. 192.168.1.23:1212");
        QTest::newRow("pairing where not accepted") << interview << kPairing
            << QStringLiteral("This is a written-test pairing address. Start relaying on the computer's home page, then enter the relay address");
        // Forty characters end inside the purpose value, at "purpose=writ", so host and port are
        // intact but the token is gone.
        QTest::newRow("cut pairing") << both << kPairing.left(40) << QStringLiteral("The written-test pairing address is incomplete. Copy it again on the computer");
        QTest::newRow("junk, both") << both << QStringLiteral("hello")
            << QStringLiteral("The address format is wrong: an interview relay address looks like 192.168.1.23:1212,\na written-test pairing address starts with ws://.");
        QTest::newRow("junk, interview") << interview << QStringLiteral("hello")
            << QStringLiteral("The address format is wrong; it should look like 192.168.1.23:1212");
        // The spaces around the address must not lead to a rejection.
        QTest::newRow("valid relay address") << interview << QStringLiteral(" 192.168.1.20:1212 ") << QString();
        QTest::newRow("valid pairing") << both << kPairing << QString();
    }
    void addressEntryValidation()
    {
        QFETCH(int, accept);
        QFETCH(QString, text);
        QFETCH(QString, error);
        PcAddressEntryModel entry(PcScanAccept(accept), std::nullopt);
        QSignalSpy accepted(&entry, &PcAddressEntryModel::accepted);
        entry.setText(text);
        entry.submit();
        QCOMPARE(entry.errorText(), error);
        // Error, signal and result go together: an accepted address gives no error, one signal and
        // a result; a refused one gives an error and neither of the others.
        QCOMPARE(accepted.count(), error.isEmpty() ? 1 : 0);
        QCOMPARE(entry.result().has_value(), error.isEmpty());
        if (!error.isEmpty()) {
            // Typing after the error removes it.
            entry.setText(text + QLatin1Char('x'));
            QVERIFY(entry.errorText().isEmpty());
        }
    }

    // The notes under the field: the prefilled address, then the hidden pairing address.
    void addressEntryNotes()
    {
        PcAddressEntryModel entry(PcScanAccept::interviewAndWrittenTest, QStringLiteral(" 192.168.1.20:1212 "));
        QCOMPARE(entry.text(), QStringLiteral("192.168.1.20:1212"));
        QVERIFY(entry.helperText().startsWith(QStringLiteral("Filled in with the last address")));
        QVERIFY(!entry.autoFocus());
        // Pasting blanks reports an error but leaves the field as it was, so the prefilled address
        // is not lost.
        entry.paste(QStringLiteral("   "));
        QCOMPARE(entry.errorText(), QStringLiteral("There is no address on the clipboard to paste"));
        QCOMPARE(entry.text(), QStringLiteral("192.168.1.20:1212"));
        entry.paste(QStringLiteral("  ") + kPairing);
        QVERIFY(entry.masked());
        QCOMPARE(entry.helperText(), QStringLiteral("The written-test pairing address holds a temporary credential and is hidden."));
        // Replacing the pairing address with ordinary text removes its note, and the note about
        // the prefilled address does not come back.
        entry.setText(QStringLiteral("192.168.1.2"));
        QVERIFY(entry.helperText().isEmpty());
        // With nothing filled in the field takes the focus, unlike the prefilled one above.
        QVERIFY(PcAddressEntryModel(PcScanAccept::interviewOnly, std::nullopt).autoFocus());
    }

    // First visit with the permission undecided: asked once, the camera starts; a detection
    // completes the scan once, with the first result.
    void firstVisitAsksOnceAndCompletesOnce()
    {
        Scanner s;
        // The first status answer is denied, which leads to the one request; that request is
        // scripted to grant.
        s.gateway->statuses = {WrittenTestCameraPermission::denied};
        s.gateway->requests = {WrittenTestCameraPermission::granted};
        s.lifecycle->startUp();
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase::active);
        QCOMPARE(s.gateway->requestCalls, 1);
        s.detect(QStringLiteral("192.168.1.20:1212"));
        // Arrives while the first result is already completing, so it must neither replace that
        // result nor close the route again.
        s.detect(kPairing);
        QCOMPARE(s.lifecycle->phase(), QrScannerPhase::completing);
        QTRY_COMPARE(s.closes, 1);
        // Gives a second close time to show up; the count alone could be read too early.
        QTest::qWait(10);
        QCOMPARE(s.closes, 1);
        QCOMPARE(*s.closedWith, std::optional<PcScanResult>(InterviewRelayScanResult{QStringLiteral("192.168.1.20"), 1212}));
        QVERIFY(!s.controller->running);
    }

    // Leaving the app stops the camera; returning starts it again without asking.
    void backgroundStopsAndResumeRestarts()
    {
        Scanner s;
        s.lifecycle->startUp();
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase::active);
        // The lifecycle was given this app object, so setting its state stands for the user
        // leaving. The gateway has no script and keeps answering granted, which is why the return
        // needs no request.
        s.app.setState(Qt::ApplicationSuspended);
        QTRY_VERIFY(!s.controller->running);
        QVERIFY(s.lifecycle->cameraInterrupted());
        s.app.setState(Qt::ApplicationActive);
        QTRY_VERIFY(s.controller->running);
        QCOMPARE(s.lifecycle->phase(), QrScannerPhase::active);
        QVERIFY(!s.lifecycle->cameraInterrupted());
        QCOMPARE(s.gateway->requestCalls, 0);
    }

    // Back while the camera starts: the camera is stopped before the route closes, with no result.
    void cancelWhileStarting()
    {
        Scanner s;
        s.lifecycle->startUp();
        // The start is recorded before the fake pauses, so the cancel below falls between the call
        // and the camera running.
        QTRY_VERIFY(s.controller->calls.contains(QStringLiteral("start")));
        s.lifecycle->cancelScan();
        QTRY_COMPARE(s.closes, 1);
        QVERIFY(!s.closedWith->has_value());
        QVERIFY(!s.controller->running);
        QCOMPARE(s.controller->calls.last(), QStringLiteral("stop"));
        // A result that comes after the cancel is dropped: the route has closed once and must not
        // close again.
        s.lifecycle->completeScan(InterviewRelayScanResult{QStringLiteral("192.168.1.2"), 1});
        QTest::qWait(10);
        QCOMPARE(s.closes, 1);
    }

    // Detections while the manual entry is open are ignored; a result from the sheet completes
    // the scan; a cancelled sheet starts scanning again.
    void manualEntryPausesTheCamera()
    {
        Scanner s;
        s.lifecycle->startUp();
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase::active);
        // Shared with the coroutine below, so the test can see whether the sheet is open and
        // change its next answer without replacing entry.
        auto sheetOpen = std::make_shared<bool>(false);
        auto answer = std::make_shared<std::optional<PcScanResult>>();
        auto release = std::make_shared<QTimer>();
        s.entry = [sheetOpen, answer]() -> QCoro::Task<std::optional<PcScanResult>> {
            *sheetOpen = true;
            // Keeps the sheet open long enough to check that the camera has stopped and to send a
            // detection. The answer is read after this pause.
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            *sheetOpen = false;
            co_return *answer;
        };
        s.page->openManualEntry();
        QTRY_VERIFY(*sheetOpen);
        QVERIFY(!s.controller->running);
        s.detect(QStringLiteral("192.168.1.20:1212"));
        QTRY_VERIFY(!*sheetOpen);
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase::active);
        // The first sheet returned no result and the detection was ignored, so the route is still
        // open.
        QCOMPARE(s.closes, 0);

        *answer = PcScanResult(WrittenTestPairingScanResult{kPairing});
        // This time the sheet returns the pairing address, which closes the route without a
        // detection.
        s.page->openManualEntry();
        QTRY_COMPARE(s.closes, 1);
        QCOMPARE(*s.closedWith, std::optional<PcScanResult>(WrittenTestPairingScanResult{kPairing}));
    }

    // A camera error that reports denied permission checks again; any other is unavailable.
    void cameraErrors_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("recheck");
        QTest::addColumn<int>("phase");
        // The recheck column is the status the gateway gives after the error. Denied and
        // permanently denied lead to different phases, while the last row ends as unavailable
        // although permission is granted.
        QTest::newRow("denied") << int(WrittenTestScannerFailure::permissionDenied) << int(WrittenTestCameraPermission::denied) << int(QrScannerPhase::denied);
        QTest::newRow("blocked") << int(WrittenTestScannerFailure::permissionDenied) << int(WrittenTestCameraPermission::permanentlyDenied) << int(QrScannerPhase::blocked);
        QTest::newRow("other") << int(WrittenTestScannerFailure::unavailable) << int(WrittenTestCameraPermission::granted) << int(QrScannerPhase::unavailable);
    }
    void cameraErrors()
    {
        QFETCH(int, failure);
        QFETCH(int, recheck);
        QFETCH(int, phase);
        Scanner s;
        s.lifecycle->startUp();
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase::active);
        // Scripted once the scan is active, so that the status check made during start-up does not
        // use it up.
        s.gateway->statuses = {WrittenTestCameraPermission(recheck)};
        emit s.controller->failed(WrittenTestScannerFailure(failure));
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase(phase));
        // An error leads at most to a status check; the user is not asked for permission again.
        QCOMPARE(s.gateway->requestCalls, 0);
    }

    // A camera that cannot start is unavailable; retry starts it when it can.
    void startFailureThenRetry()
    {
        Scanner s;
        s.lifecycle->startUp();
        // Waits for the controller to exist, then sets the failure while its start is still
        // pausing.
        QTRY_VERIFY(s.controller);
        s.controller->failNextStart = WrittenTestScannerFailure::unavailable;
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase::unavailable);
        // The scripted failure was used up by the first start, so the retry meets a working
        // camera.
        s.lifecycle->retryCameraPermission();
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase::active);
    }

    // Wrong codes: the rejection changes once for a repeated code; the accepted code completes.
    void rejections()
    {
        Scanner s(PcScanAccept::interviewOnly);
        s.lifecycle->startUp();
        QTRY_COMPARE(s.lifecycle->phase(), QrScannerPhase::active);
        // A camera sees the same code in frame after frame. Five detections must count as one
        // change, or the message would be announced again for each.
        for (int i = 0; i < 5; ++i)
            s.detect(kPairing);
        QCOMPARE(s.page->rejectionChanges(), 1);
        QCOMPARE(s.page->rejectionText(),
                 QStringLiteral("This is a written-test pairing code.\nStart relaying on the computer's home page, then scan the relay code"));
        s.detect(QStringLiteral("https://example.com"));
        QCOMPARE(s.page->rejectionText(), QStringLiteral("This is not a Kestrova QR code from the computer"));
        QCOMPARE(s.page->rejectionChanges(), 2);
        // A rejected code leaves the scan running, so the user can go on to the right one.
        QCOMPARE(s.lifecycle->phase(), QrScannerPhase::active);
        QCOMPARE(s.page->title(), QStringLiteral("Scan to connect computer"));
        QCOMPARE(s.page->manualEntryLabel(), QStringLiteral("Enter address manually"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstPcPairing)
#include "tst_pc_pairing.moc"
