/*
 * Runs a mock interview coordinator against a local service, with real sockets, a fake clock and
 * usually a fake audio engine. A test scripts what the service answers to clock_sync and stop,
 * brings the session live, and then checks the engine's calls, the texts the service received and
 * the reports. Two kinds of time are involved: network events need the event loop and are awaited
 * with the QTRY macros, while retries and time limits move only with the fake clock. So a test
 * waits for the network event first and advances the clock after it, or the timer may not be armed
 * yet.
 */
#include "application/mock_interview/mock_interview_session_coordinator.h"
#include "channel_peer.h"
#include "data/services/mock_interview/mock_interview_session_transport.h"
#include "fake_clock.h"
#include "fake_mock_interview_audio_engine.h"
#include "mock_interview_routes.h"
#include "stand_in_api_client.h"
#include "utils/detach.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using Step = MockInterviewRoutesState::Step;
namespace frames = mock_interview_frames;

namespace {

// The real transport, noting the fake time of every connection attempt.
class RecordingTransport : public MockInterviewSessionTransport {
public:
    RecordingTransport(BaseApiClient *api, FakeClock *clock) : m_inner(api), m_clock(clock) {}
    QCoro::Task<Result<std::shared_ptr<MockInterviewSessionConnection>>> connect(QString address) override
    {
        // Noted before connecting, so attempts that fail are counted too.
        attemptTimes.append(m_clock->nowMs());
        addresses.append(address);
        return m_inner.connect(address);
    }
    QList<qint64> attemptTimes;
    QStringList addresses;

private:
    IoMockInterviewSessionTransport m_inner;
    FakeClock *m_clock;
};

// A connection whose close never ends, as when the service has stopped reading: everything
// else passes through to the real one.
class HangingCloseConnection : public MockInterviewSessionConnection {
public:
    explicit HangingCloseConnection(std::shared_ptr<MockInterviewSessionConnection> inner) : m_inner(std::move(inner))
    {
        // The coordinator holds only this wrapper, so the inner connection's signals are passed on
        // as the wrapper's own. Without this, no message or loss would reach the session.
        connect(m_inner.get(), &MockInterviewSessionConnection::text, this, &MockInterviewSessionConnection::text);
        connect(m_inner.get(), &MockInterviewSessionConnection::binary, this, &MockInterviewSessionConnection::binary);
        connect(m_inner.get(), &MockInterviewSessionConnection::failed, this, &MockInterviewSessionConnection::failed);
        connect(m_inner.get(), &MockInterviewSessionConnection::closed, this, &MockInterviewSessionConnection::closed);
    }
    bool sendText(const QByteArray &utf8) override { return m_inner->sendText(utf8); }
    bool sendBinary(const QByteArray &bytes) override { return m_inner->sendBinary(bytes); }
    // Reports closed as soon as a close has been requested, even though the inner socket stays
    // open and the close task never finishes.
    bool isClosed() const override { return closes > 0 || m_inner->isClosed(); }
    QCoro::Task<> close(int, QString) override
    {
        ++closes;
        // The local copy lives in the suspended coroutine and keeps the completion alive, even if
        // the connection object is destroyed while the close is still waiting.
        const auto never = m_never;
        co_await *never;
    }
    int closes = 0;

private:
    std::shared_ptr<MockInterviewSessionConnection> m_inner;
    std::shared_ptr<Completion> m_never = Completion::create();
};

// Wraps each successful connection in one whose close hangs. A failed connect is returned
// unchanged, so error handling stays that of the real transport.
class HangingCloseTransport : public MockInterviewSessionTransport {
public:
    explicit HangingCloseTransport(BaseApiClient *api) : m_inner(api) {}
    QCoro::Task<Result<std::shared_ptr<MockInterviewSessionConnection>>> connect(QString address) override
    {
        using R = Result<std::shared_ptr<MockInterviewSessionConnection>>;
        const R opened = co_await m_inner.connect(address);
        if (opened.isError())
            co_return opened;
        auto connection = std::make_shared<HangingCloseConnection>(opened.value());
        connections.append(connection);
        co_return R::ok(connection);
    }
    // Sharing ownership here lets a test read the close counter after the coordinator has let go
    // of the connection.
    QList<std::shared_ptr<HangingCloseConnection>> connections;

private:
    IoMockInterviewSessionTransport m_inner;
};

// Everything one test needs, in an order that matters. The API client needs the fixture, the
// transports need the client, and the coordinator comes after them and the clock. Members are
// destroyed in reverse, so the coordinator goes before the things it points to.
struct Session {
    LocalServiceFixture fixture;
    StandInApiClient api{fixture};
    MockInterviewRoutesState &server = mockInterviewRoutesState(fixture.service());
    FakeClock clock;
    RecordingTransport transport{api.client.get(), &clock};
    HangingCloseTransport hangingTransport{api.client.get()};
    // A raw pointer because the constructor makes the coordinator its parent, which then deletes
    // it. This happens even when a custom engine is used and the fake stays idle.
    FakeMockInterviewAudioEngine *engine = new FakeMockInterviewAudioEngine;
    QList<QPair<QString, QVariantMap>> reports;
    std::unique_ptr<MockInterviewSessionCoordinator> coordinator;
    int changes = 0;

    // With a custom engine the caller has to set its parent afterwards, since only the built-in
    // fake is parented here. closesHang swaps in the transport whose connections never finish
    // closing.
    explicit Session(MockInterviewAudioEngine *customEngine = nullptr, bool asksForAnswers = false,
                     bool closesHang = false)
    {
        MockInterviewAudioEngine *used = customEngine ? customEngine : engine;
        MockInterviewSessionTransport *usedTransport = &transport;
        if (closesHang)
            usedTransport = &hangingTransport;
        coordinator = std::make_unique<MockInterviewSessionCoordinator>(
            QStringLiteral("/api/mock-interview/session?session_id=42"), asksForAnswers, used,
            [this](const QString &name, const QVariantMap &properties) { reports.append({name, properties}); },
            usedTransport, &clock);
        engine->setParent(coordinator.get());
        QObject::connect(coordinator.get(), &MockInterviewSessionCoordinator::changed, [this] { ++changes; });
    }

    // Succeeds only if the service has been told to answer clock_sync with ready, so onClockSync
    // must be set first. Otherwise the wait runs out and this returns false.
    bool startLive()
    {
        detach(coordinator->start(), coordinator.get(), "test start");
        return QTest::qWaitFor([this] { return coordinator->phase() == MockInterviewConnectionPhase::live; }, testsupport::kEventWaitMs);
    }

    // A text that is not a JSON object becomes an empty object and is not skipped, so positions
    // here match those in receivedTexts().
    QList<QJsonObject> texts() const
    {
        QList<QJsonObject> out;
        for (const QByteArray &t : server.receivedTexts())
            out.append(QJsonDocument::fromJson(t).object());
        return out;
    }
    QStringList textTypes() const
    {
        QStringList out;
        for (const QJsonObject &o : texts())
            out.append(o.value(QStringLiteral("type")).toString());
        return out;
    }
    // Searches from the newest report backwards, so an earlier failure cannot hide the latest one.
    // An empty string means that no failure was reported.
    QString lastCause() const
    {
        for (auto it = reports.crbegin(); it != reports.crend(); ++it)
            if (it->first == QLatin1String("mock_session_failed"))
                return it->second.value(QStringLiteral("cause")).toString();
        return QString();
    }
};

// Searches all recorded closes, because a session that reconnected has left more than one socket
// behind.
bool closedWith(const MockInterviewRoutesState &server, int code, const QString &reason)
{
    for (const auto &c : server.closes)
        if (c.code == code && c.reason == reason)
            return true;
    return false;
}

} // namespace

// Lets QtTest carry this enum as a data column, which badInputFailsTheSession_data relies on.
Q_DECLARE_METATYPE(MockInterviewFailureKind)

class TestMockInterviewSessionCoordinator : public QObject {
    Q_OBJECT
private slots:
    void clockSyncFirstAndReadyGivesLive();
    void unmarkedAudioPlaysInOrderWithFinalMarker();
    void markedAudioOutsideASegmentIsDropped();
    void bargeInInterruptsAndReceiptsGoBack();
    void stopIsAcknowledgedByEnded();
    void unansweredStopFails();
    void droppedSocketRetriesWithinGrace();
    void readyResetsTheRetriesAndAStopSurvivesALoss();
    void badInputFailsTheSession_data();
    void badInputFailsTheSession();
    void noiseIsIgnored();
    void malformedHostEventFailsTheSession();
    void firstConnectionFailingFailsAtOnce();
    void closeThatNeverEndsStillDisposesTheEngine_data();
    void closeThatNeverEndsStillDisposesTheEngine();
};

void TestMockInterviewSessionCoordinator::clockSyncFirstAndReadyGivesLive()
{
    Session s(nullptr, true);
    // The client asks for suggested answers but the service's ready says false. The coordinator
    // must send its wish in the address and still report the service's answer.
    s.server.onClockSync = {Step::text(frames::status(QStringLiteral("ready"), false))};
    QVERIFY(s.startLive());
    QCOMPARE(s.textTypes().value(0), QStringLiteral("clock_sync"));
    QVERIFY(s.texts().first().value(QStringLiteral("audio_ctx_time")).isDouble());
    QCOMPARE(s.transport.addresses, QStringList{QStringLiteral("/api/mock-interview/session?session_id=42&suggested_answers=1")});
    QCOMPARE(s.server.handshakes.first().query.queryItemValue(QStringLiteral("suggested_answers")), QStringLiteral("1"));
    QCOMPARE(s.coordinator->serverSuggestedAnswers(), std::optional<bool>(false));
    // The stand-in's deadline is 900 s after its clock.
    QCOMPARE(s.coordinator->deadlineMs(), std::optional<qint64>(s.clock.nowMs() + 900'000));
    // Listening has to begin before the engine starts, or an event sent during the start would be
    // lost.
    QCOMPARE(s.engine->calls.mid(0, 2), (QStringList{QStringLiteral("listenEvents"), QStringLiteral("start")}));
}

void TestMockInterviewSessionCoordinator::unmarkedAudioPlaysInOrderWithFinalMarker()
{
    Session s;
    const QByteArray first = frames::tone(100, 300), second = frames::tone(100, 500);
    // There are no segment markers around this audio, so the coordinator has to make up a response
    // id and decide on its own when the response has ended.
    s.server.onClockSync = {Step::text(frames::ready()), Step::binary(first), Step::binary(second)};
    QVERIFY(s.startLive());
    QTRY_COMPARE(s.engine->enqueued.size(), 2);
    QCOMPARE(s.engine->enqueued.at(0).pcm, first);
    QCOMPARE(s.engine->enqueued.at(1).pcm, second);
    // Both chunks belong to one response, so the generated id stays the same until the final
    // marker has been sent.
    QCOMPARE(s.engine->enqueued.at(0).responseId, QStringLiteral("legacy-1"));
    QVERIFY(!s.engine->enqueued.at(1).isFinal);
    // The end of unmarked audio is a silence of 250 ms. The clock stands still while the chunks
    // arrive, so 249 ms must leave two items and one more millisecond adds the third.
    s.clock.advance(249);
    QTest::qWait(20);
    QCOMPARE(s.engine->enqueued.size(), 2);
    s.clock.advance(1);
    QTRY_COMPARE(s.engine->enqueued.size(), 3);
    QCOMPARE(s.engine->enqueued.at(2).responseId, QStringLiteral("legacy-1"));
    QVERIFY(s.engine->enqueued.at(2).isFinal);
    // The closing item carries no audio. It only tells the engine that nothing more follows for
    // this id.
    QVERIFY(s.engine->enqueued.at(2).pcm.isEmpty());
}

void TestMockInterviewSessionCoordinator::markedAudioOutsideASegmentIsDropped()
{
    Session s;
    const QByteArray inside = frames::tone(100, 300), outside = frames::tone(100, 700);
    // Six messages after ready lead to three enqueues: the audio of r1, an empty final item for r1
    // from its end marker, and the audio of r2. The chunk between the two segments has no owner
    // and is dropped.
    s.server.onClockSync = {Step::text(frames::ready()), Step::text(frames::segmentStart(QStringLiteral("r1"))),
                            Step::binary(inside), Step::text(frames::segmentEnd(QStringLiteral("r1"), 100)),
                            Step::binary(outside), Step::text(frames::segmentStart(QStringLiteral("r2"))),
                            Step::binary(inside)};
    QVERIFY(s.startLive());
    QTRY_COMPARE(s.engine->enqueued.size(), 3);
    QCOMPARE(s.engine->enqueued.at(0).responseId, QStringLiteral("r1"));
    QCOMPARE(s.engine->enqueued.at(1).responseId, QStringLiteral("r1"));
    QVERIFY(s.engine->enqueued.at(1).isFinal);
    QCOMPARE(s.engine->enqueued.at(2).responseId, QStringLiteral("r2"));
    QCOMPARE(s.engine->enqueued.at(2).pcm, inside);
    // Marked responses end by their marker, never by the timer.
    s.clock.advance(1000);
    QTest::qWait(20);
    // r2 is still open, and 1 000 ms is well past the 250 ms that end unmarked audio. A fourth
    // item here would mean that the silence timer also runs for marked responses.
    QCOMPARE(s.engine->enqueued.size(), 3);
}

void TestMockInterviewSessionCoordinator::bargeInInterruptsAndReceiptsGoBack()
{
    Session s;
    s.server.onClockSync = {Step::text(frames::ready())};
    QVERIFY(s.startLive());
    // An engine event changes the turn state within the call, so the check that follows needs no
    // waiting. The service's message below does.
    s.engine->push(MockInterviewAudioPlaybackStartedEvent{QStringLiteral("r1")});
    QCOMPARE(s.coordinator->turnState().phase, MockInterviewTurnPhase::interviewerSpeaking);
    s.server.sendText(frames::speechStarted(QStringLiteral("u1")));
    QTRY_VERIFY(s.engine->calls.contains(QStringLiteral("interrupt")));
    QCOMPARE(s.coordinator->turnState().phase, MockInterviewTurnPhase::candidateSpeaking);
    // The fake's interrupt() only notes the call, so the test must supply the playback end that a
    // real engine would send.
    s.engine->push(MockInterviewAudioPlaybackEndedEvent{MockInterviewAudioPlaybackEndedEvent::Kind::interrupted,
                                                        QStringLiteral("r1"), 640});
    // The receipt for r0 is for a different response from the one just interrupted, and it is
    // still forwarded under its own id.
    s.engine->push(MockInterviewAudioPlaybackEndedEvent{MockInterviewAudioPlaybackEndedEvent::Kind::completed,
                                                        QStringLiteral("r0"), 1200});
    QTRY_COMPARE(s.textTypes(), (QStringList{"clock_sync", "playback_started", "playback_interrupted", "playback_completed"}));
    // Compared byte by byte, because key names and order are part of what is sent: response_id
    // uses an underscore and playedMs does not. Index 2 follows clock_sync and playback_started.
    QCOMPARE(s.server.receivedTexts().at(2), QByteArray(R"({"type":"playback_interrupted","response_id":"r1","playedMs":640})"));
    QCOMPARE(s.server.receivedTexts().at(3), QByteArray(R"({"type":"playback_completed","response_id":"r0","playedMs":1200})"));
    // Audio after the barge-in is dropped until the candidate's caption completes.
    s.server.sendBinary(frames::tone(50));
    s.server.sendText(frames::caption(QStringLiteral("u1"), QStringLiteral("user"), QStringLiteral("My answer"), true));
    s.server.sendBinary(frames::tone(60));
    // The socket keeps the order of messages, so once the 60 tone is queued the 50 tone has
    // already been handled. The different lengths show which one got through.
    QTRY_COMPARE(s.engine->enqueued.size(), 1);
    QCOMPARE(s.engine->enqueued.first().pcm.size(), frames::tone(60).size());
}

void TestMockInterviewSessionCoordinator::stopIsAcknowledgedByEnded()
{
    Session s;
    s.server.onClockSync = {Step::text(frames::ready())};
    s.server.onStop = {Step::text(frames::ended())};
    QVERIFY(s.startLive());
    detach(s.coordinator->stop(), s.coordinator.get(), "test stop");
    // The phase changes inside stop() itself, before the service has seen anything. It becomes
    // ended only when the service confirms.
    QCOMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::stopping);
    QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::ended);
    QCOMPARE(s.textTypes().last(), QStringLiteral("stop"));
    QCOMPARE(s.coordinator->endedReason(), std::optional<QString>(QStringLiteral("completed")));
    // A confirmed stop closes with 1000, the normal WebSocket code, and passes on the reason given
    // by the service.
    QTRY_VERIFY(closedWith(s.server, 1000, QStringLiteral("completed")));
    QVERIFY(s.engine->calls.contains(QStringLiteral("stop")));
    QVERIFY(!s.coordinator->failure());
}

void TestMockInterviewSessionCoordinator::unansweredStopFails()
{
    Session s;
    s.server.onClockSync = {Step::text(frames::ready())};
    s.server.onStop = {};
    QVERIFY(s.startLive());
    detach(s.coordinator->stop(), s.coordinator.get(), "test stop");
    // The stop must have reached the service before the clock moves. Otherwise the test could not
    // tell an unanswered stop from one that was never sent.
    QTRY_COMPARE(s.textTypes().last(), QStringLiteral("stop"));
    // 7 999 ms leaves the session stopping and one more reaches the limit of 8 000. The failure
    // happens inside the clock's advance, so the next check does not wait.
    s.clock.advance(7999);
    QCOMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::stopping);
    s.clock.advance(1);
    QCOMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::error);
    QCOMPARE(s.coordinator->failure()->kind, MockInterviewFailureKind::connection);
    QCOMPARE(s.lastCause(), QStringLiteral("stop_ack_timeout"));
    // 4011 lies in the range that WebSocket leaves to applications, so the service can tell a
    // client failure from a normal end.
    QTRY_VERIFY(closedWith(s.server, 4011, QStringLiteral("client_error")));
}

void TestMockInterviewSessionCoordinator::droppedSocketRetriesWithinGrace()
{
    Session s;
    s.server.onClockSync = {Step::text(frames::ready())};
    QVERIFY(s.startLive());
    const qint64 lostAt = s.clock.nowMs();
    // Set before the current socket is dropped, so that every reconnection is cut as well and the
    // retries can run out.
    s.server.dropOnOpen = true;
    s.server.dropAll();
    QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::reconnecting);
    // The 90 s bound only keeps the loop finite if the coordinator never gives up. The phase check
    // after the loop then fails.
    while (s.coordinator->phase() != MockInterviewConnectionPhase::error && s.clock.nowMs() - lostAt < 90'000) {
        const int attempts = int(s.transport.attemptTimes.size());
        const int changes = s.changes;
        // The step has to divide every expected offset, because an attempt can be noted only at a
        // step's end. With 250 ms, the offsets 2 000, 5 000 and 9 000 are hit exactly.
        s.clock.advance(250);
        // A new attempt: wait until it was dropped and the next one scheduled (or the session failed).
        if (s.transport.attemptTimes.size() > attempts)
            QTRY_VERIFY(s.changes > changes + 1 || s.coordinator->phase() == MockInterviewConnectionPhase::error);
    }
    QList<qint64> offsets;
    // Starts at 1 because entry 0 is the first, successful connection and not a retry.
    for (int i = 1; i < s.transport.attemptTimes.size(); ++i)
        offsets.append(s.transport.attemptTimes.at(i) - lostAt);
    // The waits are 2 s, 3 s and then 4 s each time, which gives 2 000, 5 000, 9 000, 13 000 and
    // so on. The last attempt is at 73 000, and one at 77 000 must not follow.
    QList<qint64> expected{2000, 5000};
    for (qint64 at = 9000; at <= 73000; at += 4000)
        expected.append(at);
    QCOMPARE(offsets, expected);
    QCOMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::error);
    QCOMPARE(s.lastCause(), QStringLiteral("reconnect_exhausted"));
    QCOMPARE(s.coordinator->failure()->kind, MockInterviewFailureKind::connection);
}

void TestMockInterviewSessionCoordinator::readyResetsTheRetriesAndAStopSurvivesALoss()
{
    Session s;
    s.server.onClockSync = {Step::text(frames::ready())};
    s.server.onStop = {Step::text(frames::ended(QStringLiteral("user_stopped")))};
    QVERIFY(s.startLive());
    // The second round shows the reset: had the first loss still counted, the next wait would be 3
    // 000 ms and not 2 000.
    for (int loss = 0; loss < 2; ++loss) {
        const qint64 lostAt = s.clock.nowMs();
        s.server.dropAll();
        QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::reconnecting);
        s.clock.advance(1999);
        // One initial connection plus one per earlier round, so no new attempt has been made at 1
        // 999 ms.
        QCOMPARE(s.transport.attemptTimes.size(), loss + 1);
        s.clock.advance(1);
        QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::live);
        QCOMPARE(s.transport.attemptTimes.last() - lostAt, 2000);
    }
    // A stop that finds no connection goes out after clock_sync on the next one.
    s.server.dropAll();
    QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::reconnecting);
    detach(s.coordinator->stop(), s.coordinator.get(), "test stop");
    QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::stopping);
    s.clock.advance(2000);
    QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::ended);
    QStringList lastSocket;
    // Sockets are numbered from 0: the first connection, two from the loop, and number 3 for the
    // one that delivers the stop. Filtering by it leaves out the clock_sync texts of the earlier
    // ones.
    for (const auto &r : s.server.received)
        if (!r.binary && r.socket == 3)
            lastSocket.append(QJsonDocument::fromJson(r.bytes).object().value(QStringLiteral("type")).toString());
    QCOMPARE(lastSocket, (QStringList{QStringLiteral("clock_sync"), QStringLiteral("stop")}));
    QCOMPARE(s.coordinator->endedReason(), std::optional<QString>(QStringLiteral("user_stopped")));
    QTRY_VERIFY(closedWith(s.server, 1000, QStringLiteral("user_stopped")));
}

void TestMockInterviewSessionCoordinator::badInputFailsTheSession_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<MockInterviewFailureKind>("kind");
    QTest::addColumn<QString>("cause");
    // Samples are 16 bits wide, so a single byte cannot hold even one.
    QTest::newRow("one-byte binary") << true << QByteArray(1, 'x') << MockInterviewFailureKind::connection << "invalid_audio_frame";
    // This code has a failure kind of its own. The other rejections share the service kind and can
    // be told apart only by the number in the cause.
    QTest::newRow("no points") << false << frames::rejection(407002) << MockInterviewFailureKind::insufficientPoints
                               << "rejected:407002";
    QTest::newRow("other rejection") << false << frames::rejection(500123) << MockInterviewFailureKind::service
                                     << "rejected:500123";
    QTest::newRow("pass code while live") << false << frames::rejection(412003) << MockInterviewFailureKind::service
                                          << "rejected:412003";
    QTest::newRow("runtime error") << false << frames::error() << MockInterviewFailureKind::service << "server_error";
}

void TestMockInterviewSessionCoordinator::badInputFailsTheSession()
{
    QFETCH(bool, binary);
    QFETCH(QByteArray, message);
    QFETCH(MockInterviewFailureKind, kind);
    QFETCH(QString, cause);
    Session s;
    // The bad message follows ready at once, so it meets a session that has just become live.
    s.server.onClockSync = {Step::text(frames::ready()), binary ? Step::binary(message) : Step::text(message)};
    // startLive() is not used because the live phase may last so briefly that its wait would miss
    // it.
    detach(s.coordinator->start(), s.coordinator.get(), "test start");
    QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::error);
    QCOMPARE(s.coordinator->failure()->kind, kind);
    QCOMPARE(s.lastCause(), cause);
    // The report names the phase in which the failure struck, not the error phase that results
    // from it.
    QCOMPARE(s.reports.last().second.value(QStringLiteral("phase")).toString(), QStringLiteral("live"));
    QTRY_VERIFY(closedWith(s.server, 4011, QStringLiteral("client_error")));
    QTRY_VERIFY(s.engine->calls.contains(QStringLiteral("stop")));
}

void TestMockInterviewSessionCoordinator::noiseIsIgnored()
{
    Session s;
    // Three kinds of noise: text that is not JSON, an unknown type, and a caption with an empty
    // key.
    s.server.onClockSync = {Step::text(frames::ready()), Step::text("not json at all"), Step::text(R"({"type":"weather"})"),
                            Step::text(R"({"type":"caption","key":"","text":"x"})")};
    QVERIFY(s.startLive());
    s.server.sendText(frames::caption(QStringLiteral("u9"), QStringLiteral("user"), QStringLiteral("still here"), true));
    // The valid caption was sent last, so its arrival shows that the noise before it has been
    // handled. Exactly one line also shows that the caption without a key added none.
    QTRY_COMPARE(selectMockInterviewConversationLines(s.coordinator->turnState()).size(), 1);
    QCOMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::live);
    QVERIFY(s.reports.isEmpty());
}

void TestMockInterviewSessionCoordinator::malformedHostEventFailsTheSession()
{
    // The test plays the platform side through host while the engine talks to app, so the real
    // channel engine runs without a device.
    BinaryMessenger host, app;
    BinaryMessenger::connectPair(&host, &app);
    ChannelPeer methods(&host, MethodChannelMockInterviewAudioEngine::kMethodChannelName);
    ChannelPeer events(&host, MethodChannelMockInterviewAudioEngine::kEventChannelName);
    events.serveEvents();
    // The generation given here, 3, is the one the pushed event repeats, so the event cannot be
    // dismissed as belonging to another run.
    methods.reply(QStringLiteral("start"), MethodResult::success(QVariantMap{
                                               {"generation", 3},
                                               {"voiceProcessingEnabled", true},
                                               {"input", QVariantMap{{"sampleRate", 16000}, {"channels", 1}, {"encoding", "pcmS16le"}}},
                                               {"output", QVariantMap{{"sampleRate", 24000}, {"channels", 1}, {"encoding", "pcmS16le"}}}}));
    methods.reply(QStringLiteral("stop"), MethodResult::success());
    methods.reply(QStringLiteral("dispose"), MethodResult::success());
    auto *engine = new MethodChannelMockInterviewAudioEngine(&app);
    Session s(engine);
    // The engine has to exist before the coordinator that receives it, so its parent can be set
    // only now.
    engine->setParent(s.coordinator.get());
    s.server.onClockSync = {Step::text(frames::ready())};
    QVERIFY(s.startLive());
    // This playback end says which response finished but not how much of it was played. The
    // coordinator treats it as a fault of the audio device and ends the session.
    events.pushEvent(QVariantMap{{"type", "playbackCompleted"}, {"generation", 3}, {"responseId", "r1"}});
    QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::error);
    QCOMPARE(s.coordinator->failure()->kind, MockInterviewFailureKind::audioDevice);
    QCOMPARE(s.lastCause(), QStringLiteral("audio_event:invalid_native_payload"));
    QTRY_VERIFY(closedWith(s.server, 4011, QStringLiteral("client_error")));
}

void TestMockInterviewSessionCoordinator::firstConnectionFailingFailsAtOnce()
{
    Session s;
    s.api.credentials.setToken(QString());
    detach(s.coordinator->start(), s.coordinator.get(), "test start");
    QTRY_COMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::error);
    QCOMPARE(s.lastCause(), QStringLiteral("connect"));
    // A failed first connection is final. Retries are only for a session that has already been
    // live, as in droppedSocketRetriesWithinGrace.
    QCOMPARE(s.transport.attemptTimes.size(), 1);
}

void TestMockInterviewSessionCoordinator::closeThatNeverEndsStillDisposesTheEngine_data()
{
    QTest::addColumn<bool>("failFirst");
    QTest::newRow("dispose of a live session") << false;
    QTest::newRow("dispose after a failure's teardown") << true;
}

// The service stopped reading, so the socket's close never completes: the teardown waits for it
// a bounded time, as the live session does, and the engine is still stopped and disposed.
void TestMockInterviewSessionCoordinator::closeThatNeverEndsStillDisposesTheEngine()
{
    QFETCH(bool, failFirst);
    Session s(nullptr, false, true);
    s.server.onClockSync = {Step::text(frames::ready())};
    // With no answer to stop, the second row can reach the error phase by letting the
    // acknowledgement time out.
    s.server.onStop = {};
    QVERIFY(s.startLive());
    if (failFirst) {
        detach(s.coordinator->stop(), s.coordinator.get(), "test stop");
        QTRY_COMPARE(s.textTypes().last(), QStringLiteral("stop"));
        // The timeout starts a teardown that is already waiting for the hanging close when
        // dispose() is called below.
        s.clock.advance(MockInterviewSessionCoordinator::kStopAckMs);
        QCOMPARE(s.coordinator->phase(), MockInterviewConnectionPhase::error);
    }
    s.coordinator->dispose();
    // One close in both rows: after a failure, dispose must join the teardown in progress and not
    // close the connection again.
    QTRY_COMPARE(s.hangingTransport.connections.first()->closes, 1);
    QTest::qWait(20);
    QVERIFY(!s.engine->calls.contains(QStringLiteral("dispose")));
    // The clock has not moved since the close began, so the bounded wait is measured in full from
    // here. One millisecond short of it the engine must still be kept.
    s.clock.advance(MockInterviewSessionCoordinator::kCloseWaitMs - 1);
    QTest::qWait(20);
    QVERIFY(!s.engine->calls.contains(QStringLiteral("dispose")));
    s.clock.advance(1);
    QTRY_VERIFY(s.engine->calls.contains(QStringLiteral("dispose")));
    // The failure's teardown and dispose() both lead to the engine, but it may be disposed only
    // once.
    QCOMPARE(s.engine->calls.count(QStringLiteral("dispose")), 1);
    if (failFirst)
        QVERIFY(s.engine->calls.contains(QStringLiteral("stop")));
}

// Creates the application object before the tests run. The sockets and timed waits above depend on
// its event loop.
QTEST_MAIN(TestMockInterviewSessionCoordinator)
#include "tst_mock_interview_session_coordinator.moc"
