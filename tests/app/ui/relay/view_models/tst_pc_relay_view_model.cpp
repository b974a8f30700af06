/*
 * Drives the relay's view model against a rig of fakes and checks how a start is allowed, refused
 * or reported, and what the sound levels and permissions show meanwhile. A test sets the fakes
 * first, then awaits a coroutine of the view model, then reads its state, so the fakes' values at
 * the moment of the call decide the outcome. The capture fake also keeps a list of calls, which is
 * how the order of permission checks, starts and stops is proved. Time comes from the rig's clock
 * and moves by explicit steps. The phone is a real web socket over loopback, so what depends on it
 * is polled with QTRY macros.
 */
#include "coro_wait.h"
#include "pc_relay_rig.h"
#include "test_environment.h"

#include <cerrno>
#include <QScopeGuard>
#include <QTranslator>
#include <QWebSocket>
#include <QtTest>

using testsupport::awaitTask;

using namespace pcrelaytest;

// Qt Test runs a slot whose name ends in _data before the slot of the same name and repeats the
// latter per row. Rigs are built inside the slots, so no relay state passes from one test to the
// next.
class TestPcRelayViewModel : public QObject {
    Q_OBJECT
private slots:
    void choosesTheNetwork();
    void writtenTestNeedsScreenRecording_data();
    void writtenTestNeedsScreenRecording();
    void writtenTestPairingRefreshesAfterThePhoneLeft();
    void startFailureTexts();
    void startFailureTextsNameTheSystemCode_data();
    void startFailureTextsNameTheSystemCode();
    void liveLevelsGoSilent();
    void audioPermissionAnswers_data();
    void audioPermissionAnswers();
    void soundCheckListensUntilTheRelayStarts();
    void soundCheckEndsOnCaptureErrors();
};

void TestPcRelayViewModel::choosesTheNetwork()
{
    // en1 is listed ahead of en0 in the lists below, so a test that expects en0 shows that the
    // choice does not simply follow list order.
    const PcRelayBindCandidate en1{QStringLiteral("en1"), QHostAddress(QStringLiteral("10.0.0.5"))};
    const PcRelayBindCandidate en0{QStringLiteral("en0"), QHostAddress(QStringLiteral("192.168.1.20"))};
    {
        Rig rig(PcRelayPurpose::interview);
        // The spy is attached before the refresh so that notifications sent while the refresh is
        // still running are counted too.
        QSignalSpy changed(rig.viewModel.get(), &PcRelayViewModel::changed);
        awaitTask(rig.viewModel->refreshNetworkCandidates());
        QVERIFY(rig.viewModel->networkCandidatesLoaded());
        QVERIFY(!rig.viewModel->networkCandidatesLoading());
        QVERIFY(rig.viewModel->selectedNetworkCandidate()->matches(kLoopbackCandidate)); // the only one
        QVERIFY(rig.viewModel->canStartRelay());
        // A lower bound, not an exact count: further notifications during a refresh do not break
        // the test.
        QVERIFY(changed.size() >= 2);

        // Several and no earlier choice: the relay screen selects nothing and start asks.
        rig.candidates = {en1, en0};
        Rig other(PcRelayPurpose::interview);
        other.candidates = {en1, en0};
        awaitTask(other.viewModel->refreshNetworkCandidates());
        // With two candidates and no preselection the choice stays open, and canStartRelay()
        // follows from that. The start below is still callable; it ends in the failed state with a
        // message instead of binding to a guess.
        QVERIFY(!other.viewModel->selectedNetworkCandidate());
        QVERIFY(!other.viewModel->canStartRelay());
        awaitTask(other.viewModel->start());
        QCOMPARE(other.viewModel->state(), PcRelayViewModel::State::failed);
        QCOMPARE(other.viewModel->errorMessage(),
                 QStringLiteral("Several network interfaces found. Choose the one on the same local network as your phone."));
        // An earlier choice that still exists stays chosen.
        other.viewModel->selectNetworkCandidate(en1);
        // Choosing a network also removes the error left by the refused start, so the screen does
        // not keep asking for a choice already made.
        QVERIFY(other.viewModel->errorMessage().isEmpty());
        awaitTask(other.viewModel->refreshNetworkCandidates());
        QVERIFY(other.viewModel->selectedNetworkCandidate()->matches(en1));
        // A candidate not in the list changes nothing.
        other.viewModel->selectNetworkCandidate(kLoopbackCandidate);
        // The loopback candidate is valid in other rigs but absent from this one's list of en1 and
        // en0, so the selection must remain en1 rather than become empty.
        QVERIFY(other.viewModel->selectedNetworkCandidate()->matches(en1));
    }
    {
        // The second argument turns preselection on. With the same two candidates that left the
        // relay screen undecided, this view model settles on en0 by itself.
        Rig home(PcRelayPurpose::interview, true); // the home relay preselects the best
        home.candidates = {en1, en0};
        awaitTask(home.viewModel->refreshNetworkCandidates());
        QVERIFY(home.viewModel->selectedNetworkCandidate()->matches(en0));
    }
    {
        Rig empty(PcRelayPurpose::interview);
        empty.candidates = {};
        // No refresh is called here: start() alone has to lead to the empty list being noticed.
        awaitTask(empty.viewModel->start());
        QCOMPARE(empty.viewModel->state(), PcRelayViewModel::State::failed);
        // The lack of an address is reported through networkError(), while errorMessage() stays
        // empty. Filling both would give the screen two texts for one cause.
        QVERIFY(empty.viewModel->errorMessage().isEmpty());
        QVERIFY(empty.viewModel->networkError() == QStringLiteral("No usable IPv4 address found. Connect to Wi-Fi or a wired network and refresh."));
    }
}

void TestPcRelayViewModel::writtenTestNeedsScreenRecording_data()
{
    // Separates a clear refusal from a permission check that throws; both must stop the start, but
    // with different texts.
    QTest::addColumn<bool>("callFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << false
                             << "Allow screen recording so the computer can send written-test screenshots to your phone.";
    // This text is a prefix. The test compares with startsWith, so whatever follows the colon is
    // not checked, whereas the text of the other row is the whole sentence.
    QTest::newRow("the check fails") << true << "Could not check the screen recording permission: ";
}

void TestPcRelayViewModel::writtenTestNeedsScreenRecording()
{
    QFETCH(bool, callFails);
    QFETCH(QString, message);
    Rig rig(PcRelayPurpose::writtenTest);
    // Set before start(), since the permission is looked up during the start. It stays false in
    // the throwing case as well, so neither row has a granted permission to fall back on.
    rig.screenshots->granted = false;
    if (callFails)
        rig.screenshots->failure = PlatformException(QStringLiteral("boom"), QStringLiteral("no channel"));
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::failed);
    QVERIFY2(rig.viewModel->errorMessage().startsWith(message), qPrintable(rig.viewModel->errorMessage()));
    // The status counts as known even when the check threw, and the busy flag is down again, so a
    // failed check does not leave the screen waiting.
    QVERIFY(rig.viewModel->hasScreenshotPermissionStatus());
    QVERIFY(!rig.viewModel->screenshotPermissionBusy());
    // The server has no endpoint, so the permission is settled before anything listens for a
    // phone.
    QVERIFY(!rig.server->endpoint());
}

void TestPcRelayViewModel::writtenTestPairingRefreshesAfterThePhoneLeft()
{
    Rig rig(PcRelayPurpose::writtenTest);
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);
    // A copy, not a reference: the refresh further down replaces the endpoint, and the old token
    // is needed to prove that the new one differs.
    const PcRelayServerEndpoint first = *rig.viewModel->endpoint();
    QCOMPARE(first.host, QStringLiteral("127.0.0.1"));

    auto *phone = new QWebSocket();
    phone->open(QUrl(first.pairingInfo().webSocketUri()));
    // The open socket is waited for before the hello, because QWebSocket sends nothing while it is
    // not connected.
    QTRY_COMPARE(phone->state(), QAbstractSocket::ConnectedState);
    phone->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeHello(*first.pairingToken)));
    QTRY_VERIFY(rig.viewModel->clientConnected());
    // The token is used up once the phone has paired, but that alone does not call for a new one.
    // The need arises when this phone is gone, as the checks after close() show.
    QVERIFY(rig.viewModel->securePairingConsumed());
    QVERIFY(!rig.viewModel->requiresSecurePairingRefresh());

    // A failed screenshot shows while the relay keeps running; the next success clears it.
    rig.screenshots->failure = PlatformException(QStringLiteral("x"), QStringLiteral("y"));
    phone->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, QStringLiteral("a"))));
    // The text is "denied" and not the "y" carried by the exception, so the platform's own wording
    // does not reach this message.
    QTRY_COMPARE(rig.viewModel->errorMessage(), QStringLiteral("denied"));
    // The fake keeps failing until its failure is reset, so this must come before request "b" for
    // that one to succeed.
    rig.screenshots->failure.reset();
    phone->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, QStringLiteral("b"))));
    QTRY_VERIFY(rig.viewModel->errorMessage().isEmpty());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);

    // The phone leaves while the relay runs. Its token is already consumed, so the same code
    // cannot bring a phone back and the view model asks for a refresh.
    phone->close();
    QTRY_VERIFY(!rig.viewModel->clientConnected());
    QVERIFY(rig.viewModel->requiresSecurePairingRefresh());
    awaitTask(rig.viewModel->refreshSecurePairing());
    // The refresh exchanges the token without leaving the running state, so the relay need not be
    // stopped for a new phone.
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);
    QVERIFY(rig.viewModel->endpoint()->pairingToken != first.pairingToken);
    QVERIFY(!rig.viewModel->requiresSecurePairingRefresh());
    delete phone;

    awaitTask(rig.viewModel->stop());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::idle);
    // Both sides are checked: the view model forgets the endpoint, and the server itself has none,
    // so stop() has really ended the listening and not just cleared the display.
    QVERIFY(!rig.viewModel->endpoint());
    QVERIFY(!rig.server->endpoint());
}

void TestPcRelayViewModel::startFailureTexts()
{
    // No system code is passed here, so the text has no bracketed number. The exception's own "in
    // use" is dropped in favour of a sentence that names the address and the remedy.
    QCOMPARE(PcRelayViewModel::startErrorText(
                 PcRelayBindException(QHostAddress(QStringLiteral("192.168.1.20")), 0,
                                      QAbstractSocket::AddressInUseError, QStringLiteral("in use")))
                 .text(),
             QStringLiteral("Could not start the relay on 192.168.1.20. Refresh the network interfaces or choose "
                            "another one and try again."));
    // Unlike the bind failure, the audio source's message is passed through unchanged, so whoever
    // throws it must supply words fit for the user.
    QCOMPARE(PcRelayViewModel::startErrorText(InterviewAudioSourceException(InterviewAudioSourceFailureCode::captureFailed,
                                                                            QStringLiteral("Allow recording")))
                 .text(),
             QStringLiteral("Allow recording"));
    QCOMPARE(PcRelayViewModel::startErrorText(PcRelayNetworkEnumerationException()).text(),
             QStringLiteral("Could not read the computer's network interfaces. Check the network and refresh."));

    // An address this machine does not have fails both binds: the view model says so.
    Rig rig(PcRelayPurpose::interview);
    // This address lies in a range reserved for documentation, so no machine should own it and the
    // bind fails for real. The expected number below comes from the errno constant because its
    // value differs between systems.
    rig.candidates = {PcRelayBindCandidate{QStringLiteral("en9"), QHostAddress(QStringLiteral("192.0.2.1"))}};
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::failed);
    // The system's own code of the refused bind (EADDRNOTAVAIL) is named.
    QCOMPARE(rig.viewModel->errorMessage(),
             QStringLiteral("Could not start the relay on 192.0.2.1 (system error %1). Refresh the network interfaces "
                            "or choose another one and try again.").arg(EADDRNOTAVAIL));
    QVERIFY(!rig.viewModel->endpoint());
}

// A bind or socket failure names the system's error number when it has one, in both languages.
void TestPcRelayViewModel::startFailureTextsNameTheSystemCode_data()
{
    QTest::addColumn<bool>("chinese");
    // Picks the exception to build: true gives the bind failure with its address, false the socket
    // failure, whose text names no address.
    QTest::addColumn<bool>("bind");
    QTest::addColumn<int>("number"); // 0: none
    QTest::addColumn<QString>("text");
    QTest::newRow("bind, code") << false << true << 98
                                << "Could not start the relay on 192.168.1.20 (system error 98). Refresh the network "
                                   "interfaces or choose another one and try again.";
    // The translated sentence must keep both the address and the number, so this row guards the
    // placeholders of the translation as well as its words.
    QTest::newRow("bind, code, zh") << true << true << 98
                                    << QString::fromUtf8("\u65e0\u6cd5\u5728 192.168.1.20 \u4e0a\u542f\u52a8\u8f6c\u53d1"
                                                         "\u670d\u52a1\uff08\u7cfb\u7edf\u9519\u8bef 98\uff09\u3002"
                                                         "\u8bf7\u5237\u65b0\u7f51\u7edc\u63a5\u53e3\u6216\u9009"
                                                         "\u62e9\u5176\u4ed6\u7f51\u5361\u540e\u91cd\u8bd5\u3002");
    QTest::newRow("socket, code") << false << false << 24
                                  << "The relay's network could not start (system error 24). Refresh the network "
                                     "interfaces and try again.";
    // Zero becomes an empty optional in the test. The expected text then lacks the whole bracket,
    // not just the number, so "system error 0" can not appear.
    QTest::newRow("socket, no code") << false << false << 0
                                     << "The relay's network could not start. Refresh the network interfaces and try "
                                        "again.";
    QTest::newRow("socket, code, zh") << true << false << 24
                                      << QString::fromUtf8("\u8f6c\u53d1\u670d\u52a1\u7f51\u7edc\u542f\u52a8\u5931"
                                                           "\u8d25\uff08\u7cfb\u7edf\u9519\u8bef 24\uff09\uff0c"
                                                           "\u8bf7\u5237\u65b0\u7f51\u7edc\u63a5\u53e3\u540e\u91cd"
                                                           "\u8bd5\u3002");
}

void TestPcRelayViewModel::startFailureTextsNameTheSystemCode()
{
    QFETCH(bool, chinese);
    QFETCH(bool, bind);
    QFETCH(int, number);
    QFETCH(QString, text);
    // Declared ahead of the scope guard on purpose: locals are destroyed in reverse order, so the
    // guard takes the translator out of the application while it still exists.
    QTranslator catalogue;
    if (chinese) {
        // A missing catalogue must fail here. Otherwise the English text would come back and the
        // failure would look like a wrong translation.
        QVERIFY(catalogue.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        QCoreApplication::installTranslator(&catalogue);
    }
    // Runs on an early return from a failed QCOMPARE too, so a Chinese row cannot leave its
    // translator behind for later tests. For English rows nothing was installed and the removal
    // has no effect.
    const auto cleanup = qScopeGuard([&] { QCoreApplication::removeTranslator(&catalogue); });
    const std::optional<int> code = number ? std::optional<int>(number) : std::nullopt;
    if (bind) {
        QCOMPARE(PcRelayViewModel::startErrorText(PcRelayBindException(QHostAddress(QStringLiteral("192.168.1.20")), 0,
                                                                       QAbstractSocket::AddressInUseError,
                                                                       QStringLiteral("in use"), code))
                     .text(),
                 text);
    } else {
        QCOMPARE(PcRelayViewModel::startErrorText(PcRelaySocketException(QStringLiteral("no descriptors"), code)).text(),
                 text);
    }
}

void TestPcRelayViewModel::liveLevelsGoSilent()
{
    Rig rig(PcRelayPurpose::interview);
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);
    // Attached after the start has finished, so the notifications of the start itself are not part
    // of the exact counts below.
    QSignalSpy changed(rig.viewModel.get(), &PcRelayViewModel::changed);
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::microphone, 0.05, 0.2});
    QVERIFY(rig.viewModel->microphoneHeard());
    QVERIFY(!rig.viewModel->systemAudioHeard());
    // The first audible level changes what the screen shows, from not heard to heard, and is
    // announced once.
    QCOMPARE(changed.size(), 1);
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::microphone, 0.0001, 0.001});
    QCOMPARE(changed.size(), 1); // later levels are polled, not announced
    const PcRelayLiveLevel quiet = rig.viewModel->liveAudioLevel(DesktopAudioCaptureSource::microphone);
    // This flag judges the latest level alone. The earlier loud one was heard, but 0.0001 and
    // 0.001 are too quiet, so it is false again.
    QVERIFY(!quiet.heard);
    // Worked through: the peak 0.001 times 4 is 0.004, and 0.004 to the power 0.55 is about 0.048.
    // The exponent below one lifts quiet sound so that it remains visible on a meter.
    QCOMPARE(quiet.level, std::pow(4 * 0.001, 0.55)); // the peak weighs more here
    // The limit is inclusive: a level 400 ms old still counts, and one more millisecond turns it
    // into the default, silent value. Without this a meter would freeze at its last level when
    // events stop coming.
    rig.clock.advance(400);
    QVERIFY(rig.viewModel->liveAudioLevel(DesktopAudioCaptureSource::microphone).level > 0);
    rig.clock.advance(1);
    QVERIFY(rig.viewModel->liveAudioLevel(DesktopAudioCaptureSource::microphone) == PcRelayLiveLevel{});
    QCOMPARE(pcRelayVisualLevel(0.5, 0.0), 1.0);
    awaitTask(rig.viewModel->stop());
}

void TestPcRelayViewModel::audioPermissionAnswers_data()
{
    QTest::addColumn<bool>("system");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("microphonePresent");
    QTest::addColumn<QString>("requestText");
    QTest::addColumn<QString>("checkText");
    QTest::newRow("computer sound refused") << false << true << true
                                            << "Allow screen and system audio recording to relay the computer's sound."
                                            << "Allow screen and system audio recording to check the computer's sound.";
    QTest::newRow("microphone refused") << true << false << true
                                        << "Allow the microphone to relay the microphone's sound."
                                        << "Allow the microphone to check the microphone's sound.";
    // The permission is false here as well, yet the text speaks of the missing device. That cause
    // has to be tested first, since granting a permission would not help without a microphone.
    QTest::newRow("no microphone") << true << false << false << "No microphone found. Connect one and check again."
                                   << "No microphone found. Connect one and check again.";
}

void TestPcRelayViewModel::audioPermissionAnswers()
{
    QFETCH(bool, system);
    QFETCH(bool, microphone);
    QFETCH(bool, microphonePresent);
    QFETCH(QString, requestText);
    QFETCH(QString, checkText);
    Rig rig(PcRelayPurpose::interview);
    rig.capture.permissions = {system, microphone, microphonePresent};
    // The sound check is offered even though something is refused: this says whether a check makes
    // sense now, not whether it would succeed.
    QVERIFY(rig.viewModel->canPreflightAudio());

    const Result<void> requested = awaitTask(rig.viewModel->requestAudioPermissions());
    // A refusal is an error of the request, and its text speaks of relaying. The sound check
    // further down meets the same refusal but speaks of checking.
    QVERIFY(requested.isError());
    QCOMPARE(rig.viewModel->audioCheckErrorText(), QString(requestText));
    QVERIFY(rig.viewModel->hasAudioPermissionStatus());
    QCOMPARE(rig.viewModel->systemAudioPermissionGranted(), system);
    QCOMPARE(rig.viewModel->microphonePermissionGranted(), microphone);
    QCOMPARE(rig.viewModel->microphoneDevicePresent(), microphonePresent);

    // A plain check clears the line; the sound check refuses with its own words.
    QVERIFY(awaitTask(rig.viewModel->checkAudioPermissions()).isOk());
    QVERIFY(!rig.viewModel->audioCheckError());
    const Result<void> checked = awaitTask(rig.viewModel->startAudioCheck());
    QVERIFY(checked.isError());
    QCOMPARE(rig.viewModel->audioCheckErrorText(), QString(checkText));
    QVERIFY(!rig.viewModel->audioCheckRunning());
    // The refusal comes before the capture is touched, so the fake has recorded no start at all.
    QVERIFY(!rig.capture.calls.contains(QStringLiteral("start")));

    // A host that cannot answer: its message is the line.
    rig.capture.permissionFailure = PlatformException(QStringLiteral("channel_error"), QStringLiteral("host gone"));
    QVERIFY(awaitTask(rig.viewModel->checkAudioPermissions()).isError());
    QCOMPARE(rig.viewModel->audioCheckErrorText(), QString(QStringLiteral("host gone")));
}

void TestPcRelayViewModel::soundCheckListensUntilTheRelayStarts()
{
    Rig rig(PcRelayPurpose::interview);
    // Granted on request: the check starts at once and listens to both sources.
    QVERIFY(awaitTask(rig.viewModel->requestAudioPermissions()).isOk());
    QVERIFY(rig.viewModel->audioCheckRunning());
    // The order matters: the request is followed by a fresh check of what was granted, and capture
    // starts after that, so the view model does not rely on the request alone.
    QCOMPARE(rig.capture.calls, (QStringList{"requestPermissions", "checkPermissions", "start"}));
    QVERIFY(rig.capture.startedWith.last() == defaultDesktopAudioCaptureSources());
    QVERIFY(!rig.viewModel->systemAudioHeard() && !rig.viewModel->microphoneHeard());

    // Both values are under their limits, 0.001 against 0.002 for RMS and 0.005 against 0.01 for
    // the peak. The source is not heard, yet its meter still moves.
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::system, 0.001, 0.005});
    QVERIFY(!rig.viewModel->systemAudioHeard());
    QCOMPARE(rig.viewModel->systemAudioLevel(), pcRelayVisualLevel(0.001, 0.005));
    // The peak is zero here and the RMS is zero in the last event below, so the two limits are
    // proved independently: passing either one is enough.
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::microphone, 0.003, 0.0});
    QVERIFY(rig.viewModel->microphoneHeard()); // RMS above 0.002
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::microphone, 0.0, 0.0});
    QVERIFY(rig.viewModel->microphoneHeard()); // heard stays
    QCOMPARE(rig.viewModel->microphoneLevel(), 0.0);
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::system, 0.0, 0.02});
    QVERIFY(rig.viewModel->systemAudioHeard()); // peak above 0.01
    // A second press while it listens changes nothing.
    QVERIFY(awaitTask(rig.viewModel->startAudioCheck()).isOk());
    // The second press reports success but leaves the count at one, so the device is not opened
    // twice.
    QCOMPARE(rig.capture.calls.count(QStringLiteral("start")), 1);

    // The relay's start ends the check (the host stops) before the relay captures.
    rig.capture.calls.clear();
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);
    QVERIFY(!rig.viewModel->audioCheckRunning());
    QVERIFY(!rig.viewModel->canPreflightAudio());
    QCOMPARE(rig.capture.calls.first(), QStringLiteral("stop"));
    // The list begins with "stop", so an index above 0 means a "start" came later; a missing one
    // would give -1 and fail.
    QVERIFY(rig.capture.calls.lastIndexOf(QStringLiteral("start")) > 0);
    QVERIFY(!rig.viewModel->systemAudioHeard()); // a new run hears afresh
    // Levels now belong to the relay: the check's stay where they were.
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::system, 0.5, 0.5});
    // The expected value is built from 0.0 and 0.02, the last system level sent while the check
    // was listening. The 0.5 sent just above must leave it alone.
    QCOMPARE(rig.viewModel->systemAudioLevel(), pcRelayVisualLevel(0.0, 0.02));
    // Returns success without doing anything, so a late press on the button shows no error to the
    // user.
    QVERIFY(awaitTask(rig.viewModel->startAudioCheck()).isOk()); // not while relaying
    QVERIFY(!rig.viewModel->audioCheckRunning());
    awaitTask(rig.viewModel->stop());
}

void TestPcRelayViewModel::soundCheckEndsOnCaptureErrors()
{
    {
        Rig rig(PcRelayPurpose::interview);
        QVERIFY(awaitTask(rig.viewModel->startAudioCheck()).isOk());
        rig.capture.emitEvent(DesktopAudioCaptureErrorEvent{QStringLiteral("device_lost"), QStringLiteral("mic unplugged"),
                                                            DesktopAudioCaptureSource::microphone});
        // Read without waiting: the error event ends the check and drops the listener before
        // emitEvent() returns. Stopping the host takes longer, hence the polling for "stop" below.
        QVERIFY(!rig.viewModel->audioCheckRunning());
        QCOMPARE(rig.viewModel->audioCheckErrorText(), QString(QStringLiteral("mic unplugged")));
        QCOMPARE(rig.capture.listeners(), 0);
        QTRY_COMPARE(rig.capture.calls.last(), QStringLiteral("stop")); // the microphone does not stay open
    }
    {
        Rig rig(PcRelayPurpose::interview);
        // Here the capture refuses to start at all. The listener must be gone afterwards, or
        // events from a later capture would reach a check that is not running.
        rig.capture.startFailure = PlatformException(QStringLiteral("start_failed"), QStringLiteral("busy device"));
        QVERIFY(awaitTask(rig.viewModel->startAudioCheck()).isError());
        QVERIFY(!rig.viewModel->audioCheckRunning());
        QCOMPARE(rig.viewModel->audioCheckErrorText(), QString(QStringLiteral("busy device")));
        QCOMPARE(rig.capture.listeners(), 0);
    }
    {
        // Leaving the screen while the check listens stops the host's capture.
        Rig rig(PcRelayPurpose::interview);
        QVERIFY(awaitTask(rig.viewModel->startAudioCheck()).isOk());
        // Destroys the view model while the rig lives on, so the fake can still be asked what it
        // was told. The stop is polled because it may arrive after the destructor has returned.
        rig.viewModel.reset();
        QTRY_COMPARE(rig.capture.calls.last(), QStringLiteral("stop"));
        QCOMPARE(rig.capture.listeners(), 0);
    }
    {
        // The written test has no sound check.
        Rig rig(PcRelayPurpose::writtenTest);
        QVERIFY(!rig.viewModel->canPreflightAudio());
        // For this purpose the call is a successful no-op, and the empty call list shows that not
        // even the permissions were looked up.
        QVERIFY(awaitTask(rig.viewModel->startAudioCheck()).isOk());
        QVERIFY(rig.capture.calls.isEmpty());
    }
}

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file,
// where its meta-object code has to be compiled in the same unit.
KESTROVA_TEST_MAIN(TestPcRelayViewModel)
#include "tst_pc_relay_view_model.moc"
