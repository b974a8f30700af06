/*
 * Tests the copilot view model's sound check against the fixture's scripted host capture. A test
 * waits for the view model to load, starts or requests the check, feeds level, status or error
 * events through the harness's capture, then reads the view model's properties and the capture's
 * log of calls and listeners. Levels set the meters and the heard flags, and the interview mode
 * decides which sources and permissions count. Other cases cover the stored computer address and a
 * session start taking the capture over from the check.
 */
#include "copilot_fixture.h"

#include <cmath>

using Source = DesktopAudioCaptureSource;
using CaptureMode = CopilotViewModel::CaptureMode;

namespace {

DesktopAudioLevelEvent level(Source source, double rms, double peak) { return {source, rms, peak}; }

} // namespace

class TestCopilotCapture : public QObject {
    Q_OBJECT
private slots:
    // The heard flag and the meter are derived separately from the same event, so a row gives
    // both. The meter values fit one rule: take the larger of 14 times rms and 4 times peak, keep
    // it within 0 to 1, and raise it to 0.55.
    void heardRuleAndVisualLevel_data()
    {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("peak");
        QTest::addColumn<bool>("heard");
        QTest::addColumn<double>("shown");
        // The rms alone would not count here, so the peak must be enough. 4 * 0.02 = 0.08 beats 14
        // * 0.0015 = 0.021 for the meter.
        QTest::newRow("peak above 0.01") << 0.0015 << 0.02 << true << std::pow(0.08, 0.55);
        // Both limits are exclusive: exactly 0.002 rms with exactly 0.01 peak is not heard, though
        // the meter still moves.
        QTest::newRow("both at the edge") << 0.002 << 0.01 << false << std::pow(0.04, 0.55);
        // Here the rms drives the meter: 14 * 0.05 = 0.7 against 4 * 0.1 = 0.4.
        QTest::newRow("speech") << 0.05 << 0.1 << true << std::pow(0.7, 0.55);
        QTest::newRow("rms of 1/14") << 1.0 / 14.0 << 0.0 << true << 1.0;
        // A negative rms and a peak above 1 must still give a meter within 0 to 1.
        QTest::newRow("out of range") << -1.0 << 2.0 << true << 1.0;
        QTest::newRow("silence") << 0.0 << 0.0 << false << 0.0;
    }
    void heardRuleAndVisualLevel()
    {
        QFETCH(double, rms);
        QFETCH(double, peak);
        QFETCH(bool, heard);
        QFETCH(double, shown);
        Copilot c;
        QVERIFY(c.waitForLoad());
        // The check has to be running before the event is emitted, as it is what listens to the
        // host capture.
        QVERIFY(awaitTask(c.vm->startNativeAudioCheck()).isOk());
        c.h.capture.emitEvent(level(Source::microphone, rms, peak));
        QCOMPARE(c.vm->nativeMicrophoneHeard(), heard);
        // An absolute tolerance absorbs the rounding of the power and also works for the silence
        // row, where the expected value is zero.
        QVERIFY(qAbs(c.vm->nativeMicrophoneLevel() - shown) < 1e-9);
        // Only the microphone sent a level, so the system side must stay unheard.
        QVERIFY(!c.vm->nativeSystemAudioHeard());
        // Heard stays heard; a quiet event only moves the meter.
        c.h.capture.emitEvent(level(Source::microphone, 0, 0));
        QCOMPARE(c.vm->nativeMicrophoneHeard(), heard);
        QCOMPARE(c.vm->nativeMicrophoneLevel(), 0.0);
    }

    // A phone keeps the relaying computer's address for the next run; the desktop keeps none.
    void computerAddressIsKeptOnlyWithoutNativeCapture()
    {
        {
            // The inner scopes dispose one view model before the next is built. Saving succeeds on
            // the desktop, yet reading back finds nothing.
            Copilot desktop;
            QVERIFY(desktop.waitForLoad());
            desktop.vm->setNetworkConnectionHost(QStringLiteral("192.168.1.20"));
            desktop.vm->setNetworkConnectionPort(8123);
            QVERIFY(awaitTask(desktop.vm->saveNetworkConnectionUrl()).isOk());
            QCOMPARE(awaitTask(desktop.vm->savedNetworkConnectionUrl()), std::nullopt);
        }
        {
            // The last argument gives the view model a null capture client, which is what makes it
            // behave as a phone.
            Copilot phone(false, false, {}, false);
            QVERIFY(phone.waitForLoad());
            QVERIFY(!phone.vm->usesNativeAudioCapture());
            phone.vm->setNetworkConnectionHost(QStringLiteral("192.168.1.20"));
            // A host without a port is not a usable address, so the save reports an error.
            const Result<void> missingPort = awaitTask(phone.vm->saveNetworkConnectionUrl());
            QVERIFY(missingPort.isError());
            QCOMPARE(missingPort.error().toString(), CopilotViewModel::networkConnectionUrlMissingText());
            phone.vm->setNetworkConnectionPort(8123);
            QVERIFY(awaitTask(phone.vm->saveNetworkConnectionUrl()).isOk());
            QCOMPARE(awaitTask(phone.vm->savedNetworkConnectionUrl()), std::optional(QUrl(QStringLiteral("http://192.168.1.20:8123"))));
        }
        // A run reads a stored address back while loading.
        auto seed = [](InterviewSharedPreferencesRepository &preferences) {
            // A failing QVERIFY returns from this lambda only; the test is marked failed but runs
            // on.
            QVERIFY(awaitTask(preferences.saveLocalNetworkConnectionUrl(QUrl(QStringLiteral("http://192.168.1.20:8123")))).isOk());
        };
        // The fixture runs the seed before it builds the view model, so the loader finds the
        // address and splits it back into host and port.
        Copilot next(false, false, seed, false);
        QVERIFY(next.waitForLoad());
        QCOMPARE(next.vm->networkConnectionHost(), std::optional(QStringLiteral("192.168.1.20")));
        QCOMPARE(next.vm->networkConnectionPort(), std::optional(8123));
    }

    void switchingModeStopsTheCheckAndClearsItsState()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QCOMPARE(c.vm->captureMode(), CaptureMode::advanced);
        QVERIFY(awaitTask(c.vm->startNativeAudioCheck()).isOk());
        // Advanced mode captures both sides, so detection below completes only after a level from
        // each.
        QVERIFY(c.h.capture.startedWith.last() == (DesktopAudioCaptureSources{Source::system, Source::microphone}));
        c.h.capture.emitEvent(level(Source::microphone, 0.05, 0.1));
        c.h.capture.emitEvent(level(Source::system, 0.05, 0.1));
        QVERIFY(c.vm->nativeAudioDetectionComplete());

        c.vm->setInterviewMode(InterviewCopilotSessionMode::doubleStream); // already in effect
        QVERIFY(c.vm->nativeAudioCheckRunning());
        QVERIFY(c.vm->nativeAudioDetectionComplete());
        // No stop call shows that the running check was left alone, not stopped and started again.
        QVERIFY(!c.h.capture.calls.contains(QStringLiteral("stop")));

        // The scripted permission changes unseen until the view model asks again, hence the
        // explicit check that follows. Advanced mode needs screen capture, so readiness is lost.
        c.h.capture.permissions.screenCaptureGranted = false;
        QVERIFY(awaitTask(c.vm->checkNativeAudioPermissions()).isOk());
        QVERIFY(!c.vm->nativeAudioPermissionsReady());
        c.vm->setInterviewMode(InterviewCopilotSessionMode::singleStream);
        QCOMPARE(c.vm->captureMode(), CaptureMode::automatic);
        QCOMPARE(toString(c.vm->sessionSettings().mode), toString(InterviewCopilotSessionMode::singleStream));
        QVERIFY(!c.vm->nativeMicrophoneHeard() && !c.vm->nativeSystemAudioHeard());
        QCOMPARE(c.vm->nativeMicrophoneLevel(), 0.0);
        // Nothing asked the host again, so readiness is worked out anew from the known permissions
        // for the new mode.
        QVERIFY(c.vm->nativeAudioPermissionsReady()); // the microphone alone now
        // Setting the mode returns no task to await; the state clears at once while the host's
        // stop finishes later.
        QTRY_VERIFY(!c.vm->nativeAudioCheckRunning());
        QVERIFY(c.h.capture.calls.contains(QStringLiteral("stop")));
        QCOMPARE(c.h.capture.listeners(), 0);
        // Later levels no longer reach the check.
        c.h.capture.emitEvent(level(Source::microphone, 0.05, 0.1));
        QVERIFY(!c.vm->nativeMicrophoneHeard());
        QVERIFY(c.vm->nativeAudioCaptureSources() == DesktopAudioCaptureSources{Source::microphone});
    }

    void permissionTexts_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("device");
        QTest::addColumn<QString>("error"); // empty: the check started
        QTest::newRow("automatic, no screen permission") << true << true << true << QString();
        // This row differs from the first only in mode, since the test refuses screen capture in
        // all rows.
        QTest::newRow("advanced, no screen permission") << false << true << true
                                                         << CopilotViewModel::screenRecordingPermissionText();
        QTest::newRow("automatic, microphone refused") << true << false << true << CopilotViewModel::microphonePermissionText();
        // Permission is missing here too, but the absent device decides the text.
        QTest::newRow("automatic, no microphone") << true << false << false << CopilotViewModel::noMicrophoneText();
    }
    void permissionTexts()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, microphone);
        QFETCH(bool, device);
        QFETCH(QString, error);
        Copilot c;
        QVERIFY(c.waitForLoad());
        if (automatic)
            c.vm->setInterviewMode(InterviewCopilotSessionMode::singleStream);
        c.h.capture.permissions = {false, microphone, device};
        QStringList errors;
        QObject::connect(c.vm.get(), &CopilotViewModel::stateChanged, c.vm.get(),
                         [&] { errors << c.vm->nativeAudioError(); });
        const Result<void> result = awaitTask(c.vm->requestNativeAudioPermissions());
        if (error.isEmpty()) {
            // A granted request goes straight on to start the check; the test never calls
            // startNativeAudioCheck itself.
            QVERIFY(result.isOk());
            QVERIFY(c.vm->nativeAudioCheckRunning());
        } else {
            QCOMPARE(result.error().toString(), error);
            QCOMPARE(c.vm->nativeAudioError(), error);
            QVERIFY(!c.vm->nativeAudioCheckRunning());
        }
        if (automatic) // never shown in automatic mode, not even for a moment
            QVERIFY(!errors.contains(CopilotViewModel::screenRecordingPermissionText()));
        // The microphone-only request reports without touching the dialog's error.
        const QString shown = c.vm->nativeAudioError();
        const Result<void> mic = awaitTask(c.vm->requestNativeMicrophonePermission());
        // In the advanced row this succeeds while the screen recording error stays on show, so the
        // two results are independent.
        QCOMPARE(mic.isOk(), microphone);
        QCOMPARE(c.vm->nativeAudioError(), shown);
    }

    void hostErrorsAndMicrophoneRestarts()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QVERIFY(awaitTask(c.vm->startNativeAudioCheck()).isOk());
        c.h.capture.emitEvent(level(Source::microphone, 0.05, 0.1));
        c.h.capture.emitEvent(level(Source::system, 0.05, 0.1));
        // A restarting microphone has to be heard again, so its flag is dropped and detection is
        // no longer complete.
        c.h.capture.emitEvent(DesktopAudioStatusEvent{Source::microphone, QStringLiteral("restarting"), QString()});
        QVERIFY(!c.vm->nativeMicrophoneHeard());
        QVERIFY(!c.vm->nativeAudioDetectionComplete());
        c.h.capture.emitEvent(DesktopAudioCaptureErrorEvent{QStringLiteral("device_lost"), QStringLiteral("lost"), Source::microphone});
        QVERIFY(!c.vm->nativeAudioCheckRunning());
        // The error shown is the host's message, not its code.
        QCOMPARE(c.vm->nativeAudioError(), QString("lost"));
        c.h.capture.emitEvent(level(Source::microphone, 0.05, 0.1)); // still listening
        // One microphone level is enough, so the system side heard earlier survived both the
        // restart and the error.
        QVERIFY(c.vm->nativeAudioDetectionComplete());

        // A failing host stop still ends the check.
        QVERIFY(awaitTask(c.vm->startNativeAudioCheck()).isOk());
        c.h.capture.stopFailure = PlatformException(QStringLiteral("stop_failed"), QStringLiteral("busy"));
        awaitTask(c.vm->stopNativeAudioCheck());
        QVERIFY(!c.vm->nativeAudioCheckRunning());
        QVERIFY(c.vm->nativeAudioError().contains(QStringLiteral("stop_failed")));
        // Cleared so that the failing start below is the only fault in play.
        c.h.capture.stopFailure.reset();

        // A failed start leaves no listener behind.
        c.h.capture.startFailure = PlatformException(QStringLiteral("start_failed"), QStringLiteral("busy"));
        QVERIFY(awaitTask(c.vm->startNativeAudioCheck()).isError());
        QVERIFY(!c.vm->nativeAudioCheckRunning());
        QCOMPARE(c.h.capture.listeners(), 0);
    }

    void aStartEndsTheSoundCheck()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QVERIFY(awaitTask(c.vm->startNativeAudioCheck()).isOk());
        // Emptied so that the first entry below belongs to the session start and not to the check.
        c.h.capture.calls.clear();
        QVERIFY(c.start().isOk());
        QVERIFY(!c.vm->nativeAudioCheckRunning());
        QCOMPARE(c.h.capture.calls.first(), QString("stop")); // before the session's own capture starts
        QVERIFY(c.h.capture.calls.contains(QStringLiteral("start")));
    }
};

QTEST_GUILESS_MAIN(TestCopilotCapture)
#include "tst_copilot_capture.moc"
