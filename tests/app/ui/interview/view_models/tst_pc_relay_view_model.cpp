/*
 * Drives the PC relay view model through choosing a network, starting, pairing with a phone,
 * failing and metering sound. Each test builds its own Rig, sets the candidates, permission or
 * failure it needs, awaits a view model task and then reads state, endpoint and messages. The
 * order matters, since a start uses whatever the Rig holds at that moment. The pairing test
 * connects a real QWebSocket to the running relay, so it waits with the QTRY macros, while the
 * level test moves the Rig's clock by hand.
 */
#include "coro_wait.h"
#include "pc_relay_rig.h"
#include "test_environment.h"

#include <QWebSocket>
#include <QtTest>

using testsupport::awaitTask;

using namespace pcrelaytest;

class TestPcRelayViewModel : public QObject {
    Q_OBJECT
private slots:
    void choosesTheNetwork();
    void writtenTestNeedsScreenRecording_data();
    void writtenTestNeedsScreenRecording();
    void writtenTestPairingRefreshesAfterThePhoneLeft();
    void startFailureTexts();
    void liveLevelsGoSilent();
};

// Covers how a candidate becomes selected: a single one is taken at once, several need a choice
// unless the relay preselects, and none at all makes the start fail.
void TestPcRelayViewModel::choosesTheNetwork()
{
    const PcRelayBindCandidate en1{QStringLiteral("en1"), QHostAddress(QStringLiteral("10.0.0.5"))};
    const PcRelayBindCandidate en0{QStringLiteral("en0"), QHostAddress(QStringLiteral("192.168.1.20"))};
    {
        Rig rig(PcRelayPurpose::interview);
        QSignalSpy changed(rig.viewModel.get(), &PcRelayViewModel::changed);
        awaitTask(rig.viewModel->refreshNetworkCandidates());
        QVERIFY(rig.viewModel->networkCandidatesLoaded());
        QVERIFY(!rig.viewModel->networkCandidatesLoading());
        QVERIFY(rig.viewModel->selectedNetworkCandidate()->matches(kLoopbackCandidate)); // the only one
        QVERIFY(rig.viewModel->canStartRelay());
        // A lower bound, so additional change signals during a refresh do not fail the test.
        QVERIFY(changed.size() >= 2);

        // Several and no earlier choice: the relay screen selects nothing and start asks.
        rig.candidates = {en1, en0};
        Rig other(PcRelayPurpose::interview);
        other.candidates = {en1, en0};
        awaitTask(other.viewModel->refreshNetworkCandidates());
        QVERIFY(!other.viewModel->selectedNetworkCandidate());
        QVERIFY(!other.viewModel->canStartRelay());
        // Starting without a choice ends in the failed state with a question for the user; it does
        // not pick an interface itself.
        awaitTask(other.viewModel->start());
        QCOMPARE(other.viewModel->state(), PcRelayViewModel::State::failed);
        QCOMPARE(other.viewModel->errorMessage(),
                 QStringLiteral("Several network interfaces found. Choose the one on the same local network as your phone."));
        // An earlier choice that still exists stays chosen.
        other.viewModel->selectNetworkCandidate(en1);
        // Choosing an interface also clears the message left by the failed start.
        QVERIFY(other.viewModel->errorMessage().isEmpty());
        awaitTask(other.viewModel->refreshNetworkCandidates());
        QVERIFY(other.viewModel->selectedNetworkCandidate()->matches(en1));
        // A candidate not in the list changes nothing.
        other.viewModel->selectNetworkCandidate(kLoopbackCandidate);
        QVERIFY(other.viewModel->selectedNetworkCandidate()->matches(en1));
    }
    {
        Rig home(PcRelayPurpose::interview, true); // the home relay preselects the best
        home.candidates = {en1, en0};
        awaitTask(home.viewModel->refreshNetworkCandidates());
        // en0 is second in the list, so the preselection does not simply take the first entry.
        QVERIFY(home.viewModel->selectedNetworkCandidate()->matches(en0));
    }
    {
        Rig empty(PcRelayPurpose::interview);
        empty.candidates = {};
        // No refresh comes before this start, so the start has to find out by itself that there is
        // no address.
        awaitTask(empty.viewModel->start());
        QCOMPARE(empty.viewModel->state(), PcRelayViewModel::State::failed);
        // The missing address is reported through networkError() and not errorMessage(), so a
        // screen has to read both.
        QVERIFY(empty.viewModel->errorMessage().isEmpty());
        QVERIFY(empty.viewModel->networkError() == QStringLiteral("No usable IPv4 address found. Connect to Wi-Fi or a wired network and refresh."));
    }
}

// The messages are compared as prefixes. The second ends in a colon because details of the failure
// may follow it.
void TestPcRelayViewModel::writtenTestNeedsScreenRecording_data()
{
    QTest::addColumn<bool>("callFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << false
                             << "Allow screen recording so the computer can send written-test screenshots to your phone.";
    QTest::newRow("the check fails") << true << "Could not check the screen recording permission: ";
}

void TestPcRelayViewModel::writtenTestNeedsScreenRecording()
{
    QFETCH(bool, callFails);
    QFETCH(QString, message);
    Rig rig(PcRelayPurpose::writtenTest);
    // Stays false in both rows; the second row also makes the permission call itself fail.
    rig.screenshots->granted = false;
    if (callFails)
        rig.screenshots->failure = PlatformException(QStringLiteral("boom"), QStringLiteral("no channel"));
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::failed);
    QVERIFY2(rig.viewModel->errorMessage().startsWith(message), qPrintable(rig.viewModel->errorMessage()));
    // A status exists even when the check threw, and the busy flag is down again, so the screen is
    // not left waiting.
    QVERIFY(rig.viewModel->hasScreenshotPermissionStatus());
    QVERIFY(!rig.viewModel->screenshotPermissionBusy());
    // A start refused for lack of permission must leave no relay listening.
    QVERIFY(!rig.server->endpoint());
}

// Follows one pairing token through its life: offered, used by a phone, worn out when that phone
// leaves, and replaced without stopping the relay.
void TestPcRelayViewModel::writtenTestPairingRefreshesAfterThePhoneLeft()
{
    Rig rig(PcRelayPurpose::writtenTest);
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);
    // A copy, because the refresh below replaces the endpoint and the old token is needed for
    // comparison.
    const PcRelayServerEndpoint first = *rig.viewModel->endpoint();
    QCOMPARE(first.host, QStringLiteral("127.0.0.1"));

    auto *phone = new QWebSocket();
    phone->open(QUrl(first.pairingInfo().webSocketUri()));
    // The handshake needs the event loop, which QTRY_COMPARE keeps running while it waits.
    QTRY_COMPARE(phone->state(), QAbstractSocket::ConnectedState);
    // The hello carries the token from the endpoint; the view model is expected to report the
    // client after it.
    phone->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeHello(*first.pairingToken)));
    QTRY_VERIFY(rig.viewModel->clientConnected());
    QVERIFY(rig.viewModel->securePairingConsumed());
    // The token is used up, but no new one is needed as long as the phone stays connected.
    QVERIFY(!rig.viewModel->requiresSecurePairingRefresh());

    // A failed screenshot shows while the relay keeps running; the next success clears it.
    rig.screenshots->failure = PlatformException(QStringLiteral("x"), QStringLiteral("y"));
    phone->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, QStringLiteral("a"))));
    // The user sees "denied", not the code or message of the exception set above.
    QTRY_COMPARE(rig.viewModel->errorMessage(), QStringLiteral("denied"));
    rig.screenshots->failure.reset();
    phone->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeRequest(PcRelayCommandType::screenshot, QStringLiteral("b"))));
    QTRY_VERIFY(rig.viewModel->errorMessage().isEmpty());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);

    phone->close();
    QTRY_VERIFY(!rig.viewModel->clientConnected());
    // With the phone gone the used token cannot serve another pairing, so a refresh is now due.
    QVERIFY(rig.viewModel->requiresSecurePairingRefresh());
    awaitTask(rig.viewModel->refreshSecurePairing());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);
    // The refresh must issue a different token while the relay keeps running; the old one would
    // leave the pairing consumed.
    QVERIFY(rig.viewModel->endpoint()->pairingToken != first.pairingToken);
    QVERIFY(!rig.viewModel->requiresSecurePairingRefresh());
    delete phone;

    awaitTask(rig.viewModel->stop());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::idle);
    QVERIFY(!rig.viewModel->endpoint());
    QVERIFY(!rig.server->endpoint());
}

// First checks the mapping from exception type to text directly, then one real failure through a
// start.
void TestPcRelayViewModel::startFailureTexts()
{
    // The text names the address that could not be bound; the socket's own "in use" is left out.
    QCOMPARE(PcRelayViewModel::startErrorText(
                 PcRelayBindException(QHostAddress(QStringLiteral("192.168.1.20")), 0,
                                      QAbstractSocket::AddressInUseError, QStringLiteral("in use"))),
             QStringLiteral("Could not start the relay on 192.168.1.20. Refresh the network interfaces or choose "
                            "another one and try again."));
    // An audio source failure already carries a message for the user, which passes through
    // unchanged.
    QCOMPARE(PcRelayViewModel::startErrorText(InterviewAudioSourceException(InterviewAudioSourceFailureCode::captureFailed,
                                                                            QStringLiteral("Allow recording"))),
             QStringLiteral("Allow recording"));
    QCOMPARE(PcRelayViewModel::startErrorText(PcRelayNetworkEnumerationException()),
             QStringLiteral("Could not read the computer's network interfaces. Check the network and refresh."));

    // An address this machine does not have fails both binds: the view model says so.
    Rig rig(PcRelayPurpose::interview);
    // The address comes from a range reserved for documentation. Being the only candidate, it is
    // selected without a choice.
    rig.candidates = {PcRelayBindCandidate{QStringLiteral("en9"), QHostAddress(QStringLiteral("192.0.2.1"))}};
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::failed);
    QVERIFY(rig.viewModel->errorMessage().startsWith(QStringLiteral("Could not start the relay on 192.0.2.1.")));
    QVERIFY(!rig.viewModel->endpoint());
}

void TestPcRelayViewModel::liveLevelsGoSilent()
{
    Rig rig(PcRelayPurpose::interview);
    awaitTask(rig.viewModel->start());
    QCOMPARE(rig.viewModel->state(), PcRelayViewModel::State::running);
    // Created after the start, so the changes of starting up are not counted.
    QSignalSpy changed(rig.viewModel.get(), &PcRelayViewModel::changed);
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::microphone, 0.05, 0.2});
    // Read straight after the event with no waiting, so the view model has to handle the event
    // synchronously. Only the microphone is marked, as the two sources are tracked apart.
    QVERIFY(rig.viewModel->microphoneHeard());
    QVERIFY(!rig.viewModel->systemAudioHeard());
    QCOMPARE(changed.size(), 1);
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::microphone, 0.0001, 0.001});
    QCOMPARE(changed.size(), 1); // later levels are polled, not announced
    const PcRelayLiveLevel quiet = rig.viewModel->liveAudioLevel(DesktopAudioCaptureSource::microphone);
    // Follows the latest event: the earlier loud one does not keep this flag set.
    QVERIFY(!quiet.heard);
    // The second value of the event decides: 4 * 0.001 is 0.004, and raised to 0.55 this gives
    // about 0.048. The exponent lifts quiet sounds so that they remain visible.
    QCOMPARE(quiet.level, std::pow(4 * 0.001, 0.55)); // the peak weighs more here
    // A level lasts 400 ms after its event, that moment included. One millisecond later it falls
    // back to the default, so a source that stops sending events does not leave its meter
    // standing.
    rig.clock.advance(400);
    QVERIFY(rig.viewModel->liveAudioLevel(DesktopAudioCaptureSource::microphone).level > 0);
    rig.clock.advance(1);
    QVERIFY(rig.viewModel->liveAudioLevel(DesktopAudioCaptureSource::microphone) == PcRelayLiveLevel{});
    // The first value can also decide: 0.5 beside a second value of zero already gives 1.0.
    QCOMPARE(pcRelayVisualLevel(0.5, 0.0), 1.0);
    awaitTask(rig.viewModel->stop());
}

KESTROVA_TEST_MAIN(TestPcRelayViewModel)
#include "tst_pc_relay_view_model.moc"
