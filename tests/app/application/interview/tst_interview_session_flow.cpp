// A running live session: audio routing, the lifecycle protocol, diagnostics, microphone
// health and the phone relay path.
#include "event_wait.h"
#include "platform/relay/pc_relay_codec.h"
#include "session_harness.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QUuid>
#include <QWebSocketServer>
#include <QtTest>

using testsupport::awaitTask;
using Source = DesktopAudioCaptureSource;

namespace {

// A payload is one byte repeated, so a byte comparison shows at once which packet arrived and
// whether it was cut or swapped.
QByteArray pcm(int size, char fill)
{
    return QByteArray(size, fill);
}

// A frame without a diagnostics object gives an empty one, so later field checks fail on a missing
// value instead of crashing.
QJsonObject diagnostics(const QJsonObject &frame)
{
    return frame.value(QStringLiteral("diagnostics")).toObject();
}

// A computer's relay on loopback for the phone path.
struct Relay {
    QWebSocketServer server{QStringLiteral("relay"), QWebSocketServer::NonSecureMode};
    // Null until the connection is accepted in the event loop, and null again once the socket is
    // deleted; wait for it before use.
    QPointer<QWebSocket> peer;
    Relay()
    {
        // No port is given, so the system picks a free one; callers read it back from
        // serverPort().
        server.listen(QHostAddress::LocalHost);
        // The server is the context object, so the handler goes away with it. The lambda holds
        // this, so a Relay must stay where it was built. A second connection would replace peer.
        QObject::connect(&server, &QWebSocketServer::newConnection, &server,
                         [this] { peer = server.nextPendingConnection(); });
    }
};

// Copies the harness's double-stream request before changing it and hands the copy out as const.
// Desktop audio is switched off so that the relay is the source of the audio under test.
InterviewSessionStartRequestPtr relayRequest(quint16 port)
{
    InterviewSessionStartRequest r = *SessionHarness::request(Mode::doubleStream);
    r.pcRelayHost = QStringLiteral("127.0.0.1");
    r.pcRelayPort = port;
    r.useDesktopAudio = false;
    return std::make_shared<const InterviewSessionStartRequest>(r);
}

// The phone's own microphone as the source: single stream, with desktop audio off and microphone
// capture asked for at the start.
InterviewSessionStartRequestPtr microphoneRequest()
{
    InterviewSessionStartRequest r = *SessionHarness::request(Mode::singleStream);
    r.useDesktopAudio = false;
    r.startMicrophoneCapture = true;
    return std::make_shared<const InterviewSessionStartRequest>(r);
}

} // namespace

// Each test builds its own SessionHarness, so nothing carries over between them. Two kinds of time
// are mixed: the coordinator's timers run on the harness's fake clock and move when a test calls
// advance(), while socket traffic arrives in real time and has to be waited for. To show that
// something was not sent, a test lets 20 ms of real time pass and then counts.
class TestInterviewSessionFlow : public QObject {
    Q_OBJECT
private slots:
    void doubleStreamFramesAreNumberedInArrivalOrder();
    void singleStreamSendsBarePcm();
    void audioWhilePausedIsDroppedAndKeepsItsNumber();
    void anOldSessionChangesNothing();
    void acknowledgementCancelsTheTimers();
    void unacknowledgedLifecycleIsResentOnceThenEnds();
    void backgroundStopsTheAcknowledgementClock();
    // Qt Test calls this first and then runs terminalReasons() once for each row it adds; the
    // _data suffix ties the two together.
    void terminalReasons_data();
    void terminalReasons();
    void lowBalanceOnlyReachesTheBalanceSignal();
    void languageRejectionIsReportedAndShown();
    void serverMessagesReachTheViewModel();
    void diagnosticsAtOnceThenEveryTenSeconds();
    void microphoneHealth();
    void relayAudioIsFramedAndItsEndEndsTheSession();
    void refusedRelayIsRetriedForTwentySeconds();
};

// Both sources share one sequence, counted from 0 in order of arrival. An empty packet must not
// use a number: four packets go in here and the three with content leave as 0, 1 and 2.
void TestInterviewSessionFlow::doubleStreamFramesAreNumberedInArrivalOrder()
{
    SessionHarness h;
    QCOMPARE(toString(h.start(Mode::doubleStream).outcome), toString(Outcome::started));
    const QList<QByteArray> payloads{pcm(640, 'a'), pcm(640, 'b'), pcm(320, 'c')};
    h.capture.emitFrame(Source::system, payloads.at(0));
    h.capture.emitFrame(Source::microphone, payloads.at(1));
    h.capture.emitFrame(Source::system, QByteArray()); // nothing to send, no number used
    h.capture.emitFrame(Source::system, payloads.at(2));
    QVERIFY(h.waitForBinary(3));
    const QList<Frame> frames = h.frames(Frame::Kind::Framed);
    QCOMPARE(frames.size(), 3);
    QCOMPARE(h.frames(Frame::Kind::BarePcm).size(), 0);
    // The source code in the frame: 1 for system audio, 2 for the microphone.
    const QList<int> sources{1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(frames.at(i).sequence, quint32(i));
        QCOMPARE(frames.at(i).source, sources.at(i));
        // Desktop capture is marked as format 2; the relay test further down expects 1 for its
        // packets.
        QCOMPARE(frames.at(i).format, 2);
        // The payload starts after a 16-byte header, so a 640-byte packet travels as 656 bytes.
        QCOMPARE(frames.at(i).bytes.mid(16), payloads.at(i));
    }
}

// In single-stream mode packets leave without a header, so the bytes on the wire equal the
// captured bytes, and nothing in them tells microphone from system audio.
void TestInterviewSessionFlow::singleStreamSendsBarePcm()
{
    SessionHarness h;
    QCOMPARE(toString(h.start(Mode::singleStream).outcome), toString(Outcome::started));
    // The handshake must not name an audio protocol here, since what follows is plain PCM and not
    // numbered frames.
    QCOMPARE(h.service.sessionHandshakes.first().query.hasQueryItem(QStringLiteral("audio_protocol")), false);
    h.capture.emitFrame(Source::microphone, pcm(640, 'x'));
    h.capture.emitFrame(Source::system, pcm(640, 'y'));
    QVERIFY(h.waitForBinary(2));
    const QList<Frame> frames = h.frames(Frame::Kind::BarePcm);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).bytes, pcm(640, 'x'));
    QCOMPARE(frames.at(1).bytes, pcm(640, 'y'));
}

// Audio captured during a pause is thrown away, not queued, and takes no number. Packet '1' is
// sent as 0, '2' is dropped, and '3' is sent as 1, so the service sees no gap.
void TestInterviewSessionFlow::audioWhilePausedIsDroppedAndKeepsItsNumber()
{
    SessionHarness h({.pauseOnBackground = true});
    h.service.script = {interview_frames::ready(true)};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    // Wait for the acknowledgement before the app is hidden, so the pause starts from a settled
    // session and no resend adds to the three lifecycle messages counted below.
    QVERIFY(h.waitUntilAcknowledged());
    h.capture.emitFrame(Source::system, pcm(64, '1'));
    h.coordinator->updateAppLifecycle(AppLifecycleState::hidden);
    // The status changes within the call itself, so the next packet already meets a paused session
    // without any wait.
    QCOMPARE(wireName(h.coordinator->transcriptionStatus()), wireName(Status::paused));
    h.capture.emitFrame(Source::system, pcm(64, '2')); // does not leave
    h.coordinator->updateAppLifecycle(AppLifecycleState::resumed);
    h.capture.emitFrame(Source::system, pcm(64, '3'));
    QVERIFY(h.waitForBinary(2));
    // waitForBinary(2) can return as soon as two frames are in; the extra time would let a wrongly
    // sent third one show up.
    QTest::qWait(20);
    const QList<Frame> frames = h.frames(Frame::Kind::Framed);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).sequence, quint32(0));
    QCOMPARE(frames.at(1).sequence, quint32(1));
    QCOMPARE(frames.at(1).bytes.mid(16), pcm(64, '3'));
    QVERIFY(h.waitForFrames(QStringLiteral("client_lifecycle"), 3));
    QStringList reasons;
    for (const QJsonObject &f : h.framesWith(QStringLiteral("client_lifecycle")))
        reasons << f.value(QStringLiteral("client_lifecycle")).toObject().value(QStringLiteral("reason")).toString();
    // The order matters as well as the set: the first snapshot, then one message for the pause and
    // one for the return.
    QCOMPARE(reasons, (QStringList{"initial_snapshot", "app_background", "app_resumed"}));
}

// Runs two sessions one after the other on the same coordinator and capture. The second must start
// with a fresh sequence and a new id, and nothing of the first may still listen or send.
void TestInterviewSessionFlow::anOldSessionChangesNothing()
{
    SessionHarness h;
    h.service.script = {};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    h.capture.emitFrame(Source::system, pcm(64, 'a'));
    QVERIFY(h.waitForBinary(1));
    // The last argument picks the connection, counted from 0, so the two sessions' frames can be
    // checked apart.
    QVERIFY(h.waitForFrames(QStringLiteral("diagnostics"), 1, 0));
    const QString firstSession = diagnostics(h.framesWith(QStringLiteral("diagnostics"), 0).first())
                                     .value(QStringLiteral("client_session_id")).toString();
    h.close();
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    // Both sessions used this same capture object, so a listener left over from the first would
    // add a second "lost" to the errors.
    h.capture.emitEvent(DesktopAudioCaptureErrorEvent{QStringLiteral("microphone_reconnect_failed"), QStringLiteral("lost"),
                                                      Source::microphone});
    QCOMPARE(h.errors, QStringList{"lost"}); // once: the first session's listener is gone
    h.capture.emitFrame(Source::system, pcm(64, 'b'));
    QVERIFY(QTest::qWaitFor([&] { return h.frames(Frame::Kind::Framed, 1).size() == 1; }, testsupport::kEventWaitMs));
    QCOMPARE(h.frames(Frame::Kind::Framed, 1).first().sequence, quint32(0));
    // The first connection still holds just its own frame: packet 'b' did not go to the old
    // session.
    QCOMPARE(h.frames(Frame::Kind::Framed, 0).size(), 1);
    QVERIFY(h.waitForFrames(QStringLiteral("diagnostics"), 1, 1));
    const QString secondSession = diagnostics(h.framesWith(QStringLiteral("diagnostics"), 1).first())
                                      .value(QStringLiteral("client_session_id")).toString();
    // Checked first because an empty id would also differ from the second one and let the next
    // check pass for the wrong reason.
    QVERIFY(!firstSession.isEmpty());
    QVERIFY(secondSession != firstSession);
}

void TestInterviewSessionFlow::acknowledgementCancelsTheTimers()
{
    SessionHarness h;
    h.service.script = {interview_frames::ready(true)};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    QVERIFY(h.waitForFrames(QStringLiteral("client_lifecycle"), 1));
    const QJsonObject first = h.framesWith(QStringLiteral("client_lifecycle")).first();
    QCOMPARE(first.value(QStringLiteral("client_capabilities")).toObject().value(QStringLiteral("session_lifecycle")).toInt(), 1);
    QCOMPARE(first.value(QStringLiteral("client_lifecycle")).toObject().value(QStringLiteral("seq")).toInt(), 1);
    // Once the acknowledgement is read only the diagnostics timer is left.
    QVERIFY(h.waitUntilAcknowledged());
    // 12 s passes both limits of an unacknowledged message, the resend at 2.5 s and the end at 5
    // s. Had either timer survived, there would be a second message or an ended session.
    h.clock.advance(12'000);
    QTest::qWait(20);
    QCOMPARE(h.framesWith(QStringLiteral("client_lifecycle")).size(), 1);
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::running));
}

// Walks the fake clock over both limits: nothing new at 2,499 ms, the resend at 2,500 ms, and the
// end of the session at 5,000 ms if still no acknowledgement has come.
void TestInterviewSessionFlow::unacknowledgedLifecycleIsResentOnceThenEnds()
{
    SessionHarness h;
    h.service.script = {interview_frames::ready(true)};
    h.service.acknowledgeLifecycle = false;
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    QVERIFY(h.waitForFrames(QStringLiteral("client_lifecycle"), 1));
    h.clock.advance(2'499);
    QTest::qWait(20);
    QCOMPARE(h.framesWith(QStringLiteral("client_lifecycle")).size(), 1);
    h.clock.advance(1);
    QVERIFY(h.waitForFrames(QStringLiteral("client_lifecycle"), 2));
    // The raw text is compared, not the parsed objects, because parsing would hide a difference in
    // key order or spacing.
    const QList<Frame> texts = h.frames(Frame::Kind::Text);
    QList<QByteArray> lifecycle;
    for (const Frame &f : texts)
        if (f.bytes.contains("client_lifecycle"))
            lifecycle << f.bytes;
    QCOMPARE(lifecycle.at(1), lifecycle.at(0)); // the same message, byte for byte
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::running));
    h.clock.advance(2'500);
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(wireName(h.coordinator->transcriptionStatus()), wireName(Status::disconnected));
    // One entry, and false: the session's end is reported once and not as the user's doing.
    QCOMPARE(h.durations, QList<bool>{false});
    QCOMPARE(h.framesWith(QStringLiteral("client_lifecycle")).size(), 2);
}

void TestInterviewSessionFlow::backgroundStopsTheAcknowledgementClock()
{
    SessionHarness h;
    h.service.script = {interview_frames::ready(true)};
    h.service.acknowledgeLifecycle = false;
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    QVERIFY(h.waitForFrames(QStringLiteral("client_lifecycle"), 1));
    // At 4 s the resend of 2.5 s has already gone out and 1 s is left before the session would
    // end.
    h.clock.advance(4'000);
    h.coordinator->updateAppLifecycle(AppLifecycleState::inactive);

    // Far past the 5 s limit, yet the session keeps running, because leaving the foreground
    // stopped the timers.
    h.clock.advance(20'000);
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::running));
    // Back in front: fresh timers from this moment.
    h.coordinator->updateAppLifecycle(AppLifecycleState::resumed);
    // The full 5 s counts again from the return, not the 1 s that was left: back at 24 s, the
    // session ends at 29 s.
    h.clock.advance(4'999);
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::running));
    h.clock.advance(1);
    QVERIFY(h.waitUntilIdle());
    // Without pausing on background, the only lifecycle message is the first, resent once
    // per arming: at 2.5 s, and 2.5 s after the return.
    QVERIFY(h.waitForFrames(QStringLiteral("client_lifecycle"), 3));
    for (const QJsonObject &f : h.framesWith(QStringLiteral("client_lifecycle")))
        QCOMPARE(f.value(QStringLiteral("client_lifecycle")).toObject().value(QStringLiteral("reason")).toString(),
                 QStringLiteral("initial_snapshot"));
    // Diagnostics: the commit, each change of the app's state, and the ticks at 10 and 20 s.
    QVERIFY(h.waitForFrames(QStringLiteral("diagnostics"), 5));
    QTest::qWait(20);
    // The five fall at 0 s, 4 s (inactive), 10 s, 20 s and 24 s (resumed). The session ends at 29
    // s, just before a tick at 30 s.
    QCOMPARE(h.framesWith(QStringLiteral("diagnostics")).size(), 5);
    QCOMPARE(h.framesWith(QStringLiteral("client_lifecycle")).size(), 3);
    QCOMPARE(h.microphone.environments, (QList<MobileMicrophoneCaptureEnvironmentState>{
                                            MobileMicrophoneCaptureEnvironmentState::suspended,
                                            MobileMicrophoneCaptureEnvironmentState::active}));
}

// One row for each way the service can end a session. The values must follow the order and types
// of the columns, since QFETCH reads them back by name and type.
void TestInterviewSessionFlow::terminalReasons_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("endsAtOnce"); // else the service's close ends it
    QTest::addColumn<QString>("shown");
    using namespace interview_frames;
    // Several reasons may share a status: asr_recovery_failed and asr_cleanup_pending both give
    // recoveryFailed. A reason the client does not know falls back to disconnected, and an
    // ordinary end leaves none.
    const struct {
        const char *reason;
        const char *status;
    } ended[] = {
        {"pause_grace_expired", "pauseExpired"},         {"client_audio_unavailable", "audioUnavailable"},
        {"asr_provider_timeout", "providerTimeout"},     {"asr_provider_failed", "providerFailed"},
        {"asr_recovery_failed", "recoveryFailed"},       {"asr_cleanup_pending", "recoveryFailed"},
        {"session_ended", "none"},                       {"session_closed", "none"},
        {"session_authorization_expired", "authorizationExpired"}, {"transport_unavailable", "disconnected"},
        {"something_new", "disconnected"},
    };
    // A lifecycle "ended" message finishes the session by itself and shows no text, so these rows
    // carry true and an empty string.
    for (const auto &row : ended)
        QTest::addRow("ended: %s", row.reason)
            << lifecycle(QStringLiteral("ended"), QString::fromLatin1(row.reason), 1, 2) << row.status << true << "";
    // Envelopes set the status and show the message with its code in brackets, but the session
    // goes on until the socket closes.
    QTest::newRow("envelope 407010") << envelope(407010, QStringLiteral("paused too long")) << "pauseExpired" << false
                                     << "paused too long(407010)";
    // With no message, the code in brackets is all that is shown.
    QTest::newRow("envelope 407016") << envelope(407016, QString()) << "authorizationExpired" << false << "(407016)";
    // Here the status comes from the reason carried inside the envelope.
    QTest::newRow("envelope with its own reason") << envelope(407099, QStringLiteral("m"), QStringLiteral("asr_provider_timeout"))
                                                  << "providerTimeout" << false << "m(407099)";
    // A code with no lifecycle meaning leaves the status at none, though its message is still
    // shown.
    QTest::newRow("envelope, other code") << envelope(500100, QStringLiteral("boom")) << "none" << false << "boom(500100)";
    QTest::newRow("fatal error frame") << error(QStringLiteral("asr_provider_failed"), QStringLiteral("ASR down"))
                                       << "providerFailed" << false << "ASR down";
}

// Rows that end at once are followed straight to idle. For the others the test first checks that
// the session is still running with the new status, then lets the service close the socket.
void TestInterviewSessionFlow::terminalReasons()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, status);
    QFETCH(bool, endsAtOnce);
    QFETCH(QString, shown);
    SessionHarness h;
    h.service.script = {interview_frames::ready(true)};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    QVERIFY(h.waitUntilAcknowledged());
    h.service.sendToSessions(frame);
    if (endsAtOnce) {
        QVERIFY(h.waitUntilIdle());
    } else {
        // The shown error is the sign that the frame was handled, so a row with endsAtOnce false
        // needs a non-empty shown text or this wait times out.
        QVERIFY(QTest::qWaitFor([&] { return !h.errors.isEmpty(); }, testsupport::kEventWaitMs));
        QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::running));
        QCOMPARE(wireName(h.coordinator->transcriptionStatus()), status);
        h.service.closeSessions();
        QVERIFY(h.waitUntilIdle());
    }
    // The service ended it: its status stays through the socket's end.
    QCOMPARE(wireName(h.coordinator->transcriptionStatus()), status);
    QCOMPARE(h.durations, QList<bool>{false});
    QCOMPARE(h.errors, shown.isEmpty() ? QStringList() : QStringList{shown});
    QCOMPARE(h.insufficientBalance, 0);
    // The status is recorded once as an analytics action; none records nothing.
    QCOMPARE(h.analytics.actions(QStringLiteral("interview_asr_lifecycle")),
             status == QLatin1String("none") ? QStringList() : QStringList{status});
}

// Code 407002 raises the balance signal and nothing else: no text is shown, the status stays none,
// and the session runs until the service closes it.
void TestInterviewSessionFlow::lowBalanceOnlyReachesTheBalanceSignal()
{
    SessionHarness h;
    h.service.script = {};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    h.service.sendToSessions(interview_frames::envelope(407002, QStringLiteral("not shown")));
    QVERIFY(QTest::qWaitFor([&] { return h.insufficientBalance == 1; }, testsupport::kEventWaitMs));
    QVERIFY(h.errors.isEmpty());
    QCOMPARE(wireName(h.coordinator->transcriptionStatus()), wireName(Status::none));
    h.service.closeSessions();
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(wireName(h.coordinator->transcriptionStatus()), wireName(Status::none)); // ended by the service
}

void TestInterviewSessionFlow::languageRejectionIsReportedAndShown()
{
    SessionHarness h;
    h.service.script = {};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    h.service.sendToSessions(interview_frames::error(QStringLiteral("unsupported_translation_pair"), QStringLiteral("no route")));
    QVERIFY(QTest::qWaitFor([&] { return !h.errors.isEmpty(); }, testsupport::kEventWaitMs));
    // The rejection is reported by its code, for a listener to act on, while the readable message
    // goes to the errors.
    QCOMPARE(h.rejectedLanguages, QStringList{"unsupported_translation_pair"});
    QCOMPARE(h.errors, QStringList{"no route"});
    // A frame the service could not read is shown, and the session goes on.
    h.service.sendToSessions(interview_frames::error(QStringLiteral("invalid_audio_frame"), QString()));
    QVERIFY(QTest::qWaitFor([&] { return h.errors.size() == 2; }, testsupport::kEventWaitMs));
    // This error came with an empty message, so its code is shown in its place.
    QCOMPARE(h.errors.last(), QStringLiteral("invalid_audio_frame"));
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::running));
}

void TestInterviewSessionFlow::serverMessagesReachTheViewModel()
{
    SessionHarness h;
    h.service.script = {interview_frames::transcript(QStringLiteral("system"), QStringLiteral("Tell me about"), false),
                        interview_frames::transcript(QStringLiteral("system"), QStringLiteral("Tell me about you."), true),
                        interview_frames::message(QStringLiteral("m-1"), QStringLiteral("Tell me about you"),
                                                  QStringLiteral("Five years of backend work."))};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    // Three arrivals make two messages: the partial and the final transcript are delivered one by
    // one under the same id.
    QVERIFY(QTest::qWaitFor([&] { return h.messages.size() == 3; }, testsupport::kEventWaitMs));
    QCOMPARE(h.messages.at(0).id, h.messages.at(1).id); // one utterance
    QCOMPARE(h.messages.at(1).sound, QStringLiteral("Tell me about you."));
    QCOMPARE(h.messages.at(2).id, QStringLiteral("m-1"));
    QCOMPARE(h.messages.at(2).answer, QStringLiteral("Five years of backend work."));
}

void TestInterviewSessionFlow::diagnosticsAtOnceThenEveryTenSeconds()
{
    SessionHarness h;
    h.service.script = {};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    QVERIFY(h.waitForFrames(QStringLiteral("diagnostics"), 1));
    const QJsonObject first = diagnostics(h.framesWith(QStringLiteral("diagnostics")).first());
    // The exact number of fields is fixed here, so adding or removing one means changing this
    // count too.
    QCOMPARE(first.size(), 25);
    QCOMPARE(first.value(QStringLiteral("ws_send_count")).toInt(), 0);
    // -1 stands for "nothing sent yet", which keeps it apart from an age of 0 ms.
    QCOMPARE(first.value(QStringLiteral("last_ws_send_age_ms")).toInt(), -1);
    QCOMPARE(first.value(QStringLiteral("ws_state")).toString(), QStringLiteral("open"));
    QCOMPARE(first.value(QStringLiteral("app_lifecycle_state")).toString(), QStringLiteral("resumed"));
    QCOMPARE(first.value(QStringLiteral("audio_route")).toString(), QStringLiteral("unknown"));
    QCOMPARE(first.value(QStringLiteral("retiring_cleanup_count")).toInt(), 0);
    QVERIFY(!QUuid::fromString(first.value(QStringLiteral("client_session_id")).toString()).isNull());

    h.capture.emitFrame(Source::system, pcm(100, 's'));
    h.capture.emitFrame(Source::microphone, pcm(200, 'm'));
    h.clock.advance(9'999);
    QTest::qWait(20);
    QCOMPARE(h.framesWith(QStringLiteral("diagnostics")).size(), 1);
    h.clock.advance(1);
    QVERIFY(h.waitForFrames(QStringLiteral("diagnostics"), 2));
    const QJsonObject second = diagnostics(h.framesWith(QStringLiteral("diagnostics")).at(1));
    QCOMPARE(second.value(QStringLiteral("ws_send_count")).toInt(), 2);
    // Both payloads plus a 16-byte header each: 332 bytes. The diagnostics text already sent is
    // left out, as the count of 2 above also shows.
    QCOMPARE(second.value(QStringLiteral("ws_send_bytes_total")).toInt(), 100 + 200 + 2 * 16);
    // The audio left at fake time 0 and the report is made at 10,000 ms, hence this age.
    QCOMPARE(second.value(QStringLiteral("last_ws_send_age_ms")).toInt(), 10'000);
    QCOMPARE(second.value(QStringLiteral("client_session_id")), first.value(QStringLiteral("client_session_id")));

    h.close();
    // Closing must leave no timer behind; the 30 s that follow confirm that no further report is
    // sent.
    QCOMPARE(h.clock.pendingTimers(), 0);
    h.clock.advance(30'000);
    QTest::qWait(20);
    QCOMPARE(h.framesWith(QStringLiteral("diagnostics")).size(), 2);
}

// Follows one microphone from before the session to its failure. Health reports go two ways, to
// the service as diagnostics and to the user as messages, and repeats are held back just for the
// user.
void TestInterviewSessionFlow::microphoneHealth()
{
    SessionHarness h({.desktop = false});
    h.service.script = {};

    // No session: a failed microphone shows nothing and closes nothing.
    h.microphone.health(Phase::failed, Reason::streamError);
    QVERIFY(h.errors.isEmpty());
    QCOMPARE(h.stateChanges, 0);

    QCOMPARE(toString(h.start(microphoneRequest()).outcome), toString(Outcome::started));
    QVERIFY(h.microphone.calls.contains(QStringLiteral("resetDiagnostics")));
    QCOMPARE(h.recording, QList<bool>{true});
    QVERIFY(h.waitForFrames(QStringLiteral("diagnostics"), 1));
    h.microphone.sendPacket(pcm(300, 'w'));
    QVERIFY(h.waitForBinary(1));
    QCOMPARE(h.frames(Frame::Kind::BarePcm).first().bytes, pcm(300, 'w'));

    // A restarted send timer reports at once; a stall once, whatever repeats; recovery once.
    h.microphone.health(Phase::healthy, Reason::sendTimerRestarted);
    QVERIFY(h.waitForFrames(QStringLiteral("diagnostics"), 2));
    h.microphone.health(Phase::stalled, Reason::callbackStalled);
    // The repeated stall adds no second status message, but both reports reach the diagnostics,
    // taking the count from 2 to 4.
    h.microphone.health(Phase::stalled, Reason::callbackStalled);
    QCOMPARE(h.statusMessages.size(), 1);
    QVERIFY(h.waitForFrames(QStringLiteral("diagnostics"), 4));
    QCOMPARE(diagnostics(h.framesWith(QStringLiteral("diagnostics")).last()).value(QStringLiteral("microphone_health_reason")).toString(),
             QStringLiteral("callbackStalled"));
    h.microphone.health(Phase::healthy, Reason::rebuildSucceeded);
    QCOMPARE(h.statusMessages.size(), 2);

    // A failed microphone ends the running session: not by the user.
    h.microphone.health(Phase::failed, Reason::rebuildExhausted);
    QCOMPARE(h.errors.size(), 1);
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(h.durations, QList<bool>{false});
    // The whole sequence is fixed: on at the start, then off reported twice on this way out.
    QCOMPARE(h.recording, (QList<bool>{true, false, false}));
    QVERIFY(h.microphone.calls.contains(QStringLiteral("close")));
}

void TestInterviewSessionFlow::relayAudioIsFramedAndItsEndEndsTheSession()
{
    SessionHarness h({.desktop = false});
    h.service.script = {};
    Relay relay;
    QCOMPARE(toString(h.start(relayRequest(relay.server.serverPort())).outcome), toString(Outcome::started));
    // Our side of the connection is accepted in the event loop, which may happen after the start
    // has finished, so peer can still be null here.
    QTRY_VERIFY(relay.peer);
    // With the relay as source, the desktop capture must not be touched at all.
    QVERIFY(h.capture.calls.isEmpty());
    const QByteArray interviewer = pcm(640, 'i');
    const QByteArray candidate = pcm(320, 'c');
    relay.peer->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeAudioMessage(PcRelayAudioType::system, interviewer)));
    // An acknowledgement shares the socket with the audio but is not audio: it must neither be
    // forwarded nor use a number, so the packet after it still gets 1.
    relay.peer->sendTextMessage(QStringLiteral("{\"type\":\"ack\",\"action\":\"screenshot\",\"request_id\":\"r\"}"));
    relay.peer->sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeAudioMessage(PcRelayAudioType::microphone, candidate)));
    QVERIFY(h.waitForBinary(2));
    const QList<Frame> frames = h.frames(Frame::Kind::Framed);
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0).source, 1);
    QCOMPARE(frames.at(1).source, 2);
    QCOMPARE(frames.at(0).format, 1); // the relay carries WAV-format packets
    QCOMPARE(frames.at(1).sequence, quint32(1));
    QCOMPARE(frames.at(1).bytes.mid(16), candidate);

    // Losing the relay ends the session with a single error and, as with the failed microphone,
    // not as the user's doing.
    relay.peer->close();
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(h.errors.size(), 1);
    QCOMPARE(h.durations, QList<bool>{false});
}

void TestInterviewSessionFlow::refusedRelayIsRetriedForTwentySeconds()
{
    SessionHarness h({.desktop = false});
    // A port that refuses: taken, then given back.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    // The task is kept and not awaited yet: the pauses between attempts run on the fake clock, so
    // waiting here would block the loop that has to advance it.
    auto starting = h.coordinator->startSessionOperation(relayRequest(port));
    int attempts = 0;
    // The limit of 40 ends the loop if the coordinator does not give up by itself.
    while (h.coordinator->lifecycleState() == InterviewSessionLifecycleState::starting && attempts < 40) {
        // Each refusal arrives in real time; the pause between attempts is on the fake clock,
        // armed in the same call that read the refusal.
        if (!QTest::qWaitFor([&] { return h.scripted.relayAttemptsAnswered > attempts; }, testsupport::kEventWaitMs))
            break;
        attempts = h.scripted.relayAttemptsAnswered;
        // Moves exactly one pause ahead, so each pass through the loop allows one more attempt.
        h.clock.advance(InterviewSessionCoordinator::kRelayRetrySpacingMs);
    }
    const auto r = awaitTask(std::move(starting));
    QCOMPARE(toString(r.outcome), toString(Outcome::failed));
    // Leaves room for one attempt either side of 20, as the last one may fall on the edge of the
    // retry window.
    QVERIFY2(attempts >= 19 && attempts <= 21, qPrintable(QString::number(attempts)));
    QVERIFY(r.result.errorAs<NetworkException>()); // the last refusal, not a time-out
    QCOMPARE(h.errors, QStringList{"network error"});
    QCOMPARE(h.stateChanges, 0);
    // The relay has to be connected before the service is contacted, so a refused relay opens no
    // session there.
    QCOMPARE(h.scripted.sessionOpens, 0);
}

KESTROVA_TEST_MAIN(TestInterviewSessionFlow)
#include "tst_interview_session_flow.moc"
