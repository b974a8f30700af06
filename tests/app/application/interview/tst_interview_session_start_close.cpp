// Starting, committing and closing a live session.
#include "event_wait.h"
#include "session_harness.h"
#include "test_environment.h"

#include <QtTest>

using testsupport::awaitTask;

namespace {

// Looks at the error only after isError() says there is one, so a successful result gives a null
// string and the comparison fails with readable text.
QString reasonOf(const InterviewSessionStartOperationResult &r)
{
    return r.result.isError() ? r.result.error().toString() : QString();
}

} // namespace

// Tests build their own SessionHarness, so counters and call lists start fresh and can be compared
// with exact values. Limits and host delays run on h.clock and move only when a test advances it,
// while sockets need the event loop and are waited for in real time.
class TestInterviewSessionStartClose : public QObject {
    Q_OBJECT
private slots:
    void startCommitsAndSendsTheStartFrames_data();
    void startCommitsAndSendsTheStartFrames();
    void sameRequestJoinsOtherIsRejected();
    void startIsRejectedUnlessIdle();
    void failedStarts_data();
    void failedStarts();
    void closeDuringOpenSupersedesAndClosesTheLateSocket();
    void openLimitReportsTheTimeout();
    void hangingStopDelaysCloseTwoSecondsAndBlocksTheNextStart();
    void twoClosesShareOneOperation();
    void serverCloseEndsTheSession();
    void staleCloseLeavesTheSessionAlone();
    void disposeClosesWithoutTellingAnyone();
    void workInFlightOutlivesTheCoordinator();
};

void TestInterviewSessionStartClose::startCommitsAndSendsTheStartFrames_data()
{
    QTest::addColumn<bool>("withInstruction");
    QTest::newRow("no answer instruction") << false;
    QTest::newRow("with answer instruction") << true;
}

void TestInterviewSessionStartClose::startCommitsAndSendsTheStartFrames()
{
    QFETCH(bool, withInstruction);
    SessionHarness h;
    h.service.script = {};
    // nullopt means that no instruction was given. The test then expects one frame fewer, not a
    // frame with an empty instruction.
    const auto r = h.start(SessionHarness::request(
        Mode::doubleStream, withInstruction ? std::optional<QString>(QStringLiteral("Be brief")) : std::nullopt));
    QCOMPARE(toString(r.outcome), toString(Outcome::started));
    QVERIFY(r.result.isOk());
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::running));
    QVERIFY(h.coordinator->serverTransport());
    QCOMPARE(h.recording, QList<bool>{true});
    QCOMPARE(h.sessionsStarted, 1);
    // The whole start announces a single state change, so the steps between idle and running stay
    // silent to listeners.
    QCOMPARE(h.stateChanges, 1);
    QVERIFY(h.errors.isEmpty());
    QCOMPARE(h.capture.startedWith, QList<DesktopAudioCaptureSources>{defaultDesktopAudioCaptureSources()});
    // The outer parentheses keep the commas inside the braces from being read as separate macro
    // arguments. Lists with one element do not need them.
    QCOMPARE(h.analytics.actions(QStringLiteral("interview_action")), (QStringList{"start_clicked", "start_result"}));
    QCOMPARE(h.analytics.property(0, QStringLiteral("model_tier")).toString(), QStringLiteral("speed"));
    QCOMPARE(h.analytics.property(1, QStringLiteral("result")).toString(), QStringLiteral("success"));

    // Diagnostics first, then the start settings frames in their order.
    const int expected = withInstruction ? 4 : 3;
    // The frames cross a real socket and may arrive after start has returned. Waiting for "at
    // least" lets a surplus frame end the wait too, and the exact size check below then reports
    // it.
    QVERIFY(QTest::qWaitFor([&] { return h.textFrames().size() >= expected; }, testsupport::kEventWaitMs));
    const QList<QJsonObject> frames = h.textFrames();
    QCOMPARE(frames.size(), expected);
    QVERIFY(frames.at(0).contains(QStringLiteral("diagnostics")));
    QCOMPARE(frames.at(1).value(QStringLiteral("model_tier")).toString(), QStringLiteral("speed"));
    // isNull() is false for a missing key, so this frame must carry an explicit JSON null. In the
    // next frame a missing knowledge_base would likewise fail against false.
    QVERIFY(frames.at(1).value(QStringLiteral("knowledge_base")).isNull());
    QCOMPARE(frames.at(2).value(QStringLiteral("knowledge_base")), QJsonValue(false));
    // toString() gives an empty result for a missing key or a null, so this only says that the
    // second settings frame does not repeat a tier.
    QCOMPARE(frames.at(2).value(QStringLiteral("model_tier")).toString(), QString());
    if (withInstruction)
        QCOMPARE(frames.at(3).value(QStringLiteral("answer_instruction")).toString(), QStringLiteral("Be brief"));
    QCOMPARE(h.service.sessionHandshakes.first().query.queryItemValue(QStringLiteral("audio_protocol")),
             QStringLiteral("framed-v1"));
}

void TestInterviewSessionStartClose::sameRequestJoinsOtherIsRejected()
{
    SessionHarness h;
    // The open waits on this completion, which keeps the first start pending while the other two
    // calls are made.
    h.scripted.hold = Completion::create();
    const auto first = SessionHarness::request(Mode::doubleStream);
    auto starting = h.coordinator->startSessionOperation(first);
    auto joining = h.coordinator->startSessionOperation(first);
    // This request has the same arguments as the first but is a separate object, and it does not
    // join. Its answer arrives while the hold is still pending, so a rejection does not wait for
    // the socket.
    const auto other = h.start(SessionHarness::request(Mode::doubleStream));
    QCOMPARE(toString(other.outcome), toString(Outcome::rejected));
    QCOMPARE(reasonOf(other), QStringLiteral("A superseded interview session start is still cleaning up"));

    h.scripted.hold->complete();
    // The two held starts can be awaited only after the hold completes. Awaiting them earlier
    // would wait for something that only this test can release.
    const auto started = awaitTask(std::move(starting));
    const auto joined = awaitTask(std::move(joining));
    QCOMPARE(toString(started.outcome), toString(Outcome::started));
    QCOMPARE(toString(joined.outcome), toString(Outcome::joined));
    QVERIFY(joined.result.isOk());
    // One open and one started session for two successful results: the joined caller shares the
    // first start's work and differs only in its outcome.
    QCOMPARE(h.scripted.sessionOpens, 1);
    QCOMPARE(h.sessionsStarted, 1);
}

void TestInterviewSessionStartClose::startIsRejectedUnlessIdle()
{
    SessionHarness h;
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    // Taken after the successful start, so the later comparison shows that a rejected start
    // announces nothing.
    const int changes = h.stateChanges;
    const auto whileRunning = h.start();
    QCOMPARE(toString(whileRunning.outcome), toString(Outcome::rejected));
    QCOMPARE(reasonOf(whileRunning), QStringLiteral("Cannot start an interview session while lifecycle is running"));
    QCOMPARE(h.stateChanges, changes);
    QCOMPARE(h.scripted.sessionOpens, 1);

    awaitTask(h.coordinator->dispose());
    // Dispose leaves the lifecycle idle, so the lifecycle check alone would let this start
    // through. The reason text shows that the disposed state is tested in its own right.
    const auto afterDispose = h.start();
    QCOMPARE(toString(afterDispose.outcome), toString(Outcome::rejected));
    QCOMPARE(reasonOf(afterDispose), QStringLiteral("Interview session coordinator is disposed"));
}

void TestInterviewSessionStartClose::failedStarts_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("reason");   // the start's failure
    QTest::addColumn<QString>("shown");    // the error shown, "" for none
    QTest::addColumn<bool>("notified");    // stateChanged
    QTest::addColumn<bool>("hostStopped"); // capture started, then stopped again
    // A missing tier fails before capture is touched: nothing to stop, nothing shown and no state
    // change. The reason is still returned to the caller.
    QTest::newRow("no model tier") << "no tier" << "Interview model tier has not been loaded" << "" << false << false;
    // Capture is stopped even though its start was refused, because a failed host start may leave
    // something half open. No state change is announced at this point.
    QTest::newRow("host refuses capture") << "host" << "display gone" << "display gone" << false << true;
    // A low balance travels as HTTP 200 with a business code. The result keeps the full reason,
    // but no error is shown, unlike the 500 row below. The text ends after "Response: " because
    // the body is empty.
    QTest::newRow("balance too low") << "407002" << "API Error httpStatusCode: 200, businessCode: 407002\nResponse: "
                                     << "" << true << true;
    QTest::newRow("service error") << "500"
                                   << "API Error httpStatusCode: 500, businessCode: 0\nResponse: oops"
                                   << "API Error httpStatusCode: 500, businessCode: 0\nResponse: oops" << true << true;
}

void TestInterviewSessionStartClose::failedStarts()
{
    QFETCH(QString, scenario);
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    QFETCH(bool, notified);
    QFETCH(bool, hostStopped);
    SessionHarness h;
    auto request = SessionHarness::request(Mode::doubleStream);
    if (scenario == QLatin1String("no tier")) {
        // The request is shared and const, so the row copies it, replaces the tier in the copy and
        // wraps that in a new pointer. A default-built tier reference counts as not loaded.
        InterviewSessionStartRequest r = *request;
        r.settings = r.settings.copyWith({.modelTier = InterviewModelTierRef()});
        request = std::make_shared<const InterviewSessionStartRequest>(r);
    } else if (scenario == QLatin1String("host")) {
        // Only the message, "display gone", is expected as the reason and as the shown error. The
        // exception's code does not appear in either.
        h.capture.startFailure = PlatformException(QStringLiteral("desktop_audio_start_failed"), QStringLiteral("display gone"));
    } else if (scenario == QLatin1String("407002")) {
        h.scripted.failure = Result<WebSocketChannel>::error(ApiError(200, 407002, QString()));
    } else {
        h.scripted.failure = Result<WebSocketChannel>::error(ApiError(500, 0, QStringLiteral("oops")));
    }
    const auto r = h.start(request);
    QCOMPARE(toString(r.outcome), toString(Outcome::failed));
    QCOMPARE(reasonOf(r), reason);
    // An empty "shown" has to become an empty list. A list holding one empty string would mean
    // that a blank error had been displayed.
    QCOMPARE(h.errors, shown.isEmpty() ? QStringList() : QStringList{shown});
    QCOMPARE(h.stateChanges, notified ? 1 : 0);
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::idle));
    QVERIFY(!h.coordinator->serverTransport());
    QCOMPARE(h.capture.calls.contains(QStringLiteral("stop")), hostStopped);
    // The capture listener must be gone after a failure, or events from a later session would also
    // reach the handler of the failed one.
    QCOMPARE(h.capture.listeners(), 0);
    QCOMPARE(h.recording, QList<bool>());
    QCOMPARE(h.service.sessionHandshakes.size(), 0);
    if (scenario != QLatin1String("no tier"))
        QCOMPARE(h.analytics.actions(QStringLiteral("interview_action")).last(), QStringLiteral("start_result"));
    // Nothing is left behind: a new start goes ahead.
    h.capture.startFailure.reset();
    h.scripted.failure.reset();
    // This uses the harness's default request, so the row that lost its tier has one again. The
    // earlier failure must not leave a pending start or a clean-up that would cause a rejection.
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
}

void TestInterviewSessionStartClose::closeDuringOpenSupersedesAndClosesTheLateSocket()
{
    SessionHarness h;
    h.scripted.hold = Completion::create();
    auto starting = h.coordinator->startSessionOperation(SessionHarness::request(Mode::doubleStream));
    // Closing before the open has begun would take a different path. The wait makes sure the start
    // is really suspended on its socket.
    QVERIFY(QTest::qWaitFor([&] { return h.scripted.sessionOpens == 1; }, testsupport::kEventWaitMs));
    auto closing = h.coordinator->close();
    // The hold is still pending here, so the superseded start has to return because of the close
    // and not because its socket arrived.
    const auto r = awaitTask(std::move(starting));
    QCOMPARE(toString(r.outcome), toString(Outcome::superseded));
    QCOMPARE(reasonOf(r), QStringLiteral("Interview session start was superseded"));
    awaitTask(std::move(closing));
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::idle));
    QVERIFY(h.errors.isEmpty());
    QCOMPARE(h.sessionsStarted, 0);
    QVERIFY(h.capture.calls.contains(QStringLiteral("stop")));

    // The socket that opens afterwards is closed at once, as an owned clean-up.
    h.scripted.hold->complete();
    h.scripted.hold.reset();
    // The handshake is awaited first because the number of open sockets is also zero before the
    // late socket connects. Checking for zero alone would pass too early.
    QVERIFY(QTest::qWaitFor([&] { return h.service.sessionHandshakes.size() == 1; }, testsupport::kEventWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return h.service.openSessionSockets == 0 && h.coordinator->retiringCleanupCount() == 0; }, testsupport::kEventWaitMs));
    // The late socket is dropped before any diagnostics or settings frame is written to it.
    QVERIFY(h.service.receivedFrames.isEmpty());
    QVERIFY(!h.coordinator->serverTransport());
}

void TestInterviewSessionStartClose::openLimitReportsTheTimeout()
{
    SessionHarness h;
    h.scripted.hold = Completion::create();
    auto starting = h.coordinator->startSessionOperation(SessionHarness::request(Mode::doubleStream));
    // Stops one millisecond short of the limit to show that nothing is reported early. The next
    // single millisecond triggers the timeout, so an off-by-one in either direction fails.
    h.clock.advance(InterviewSessionCoordinator::kStartConnectionLimitMs - 1);
    QVERIFY(h.errors.isEmpty());
    h.clock.advance(1);
    const auto r = awaitTask(std::move(starting));
    const QString timeout = QStringLiteral("TimeoutException after 20000 ms: interview server connection timed out");
    QCOMPARE(toString(r.outcome), toString(Outcome::failed));
    QCOMPARE(reasonOf(r), timeout);
    // Unlike a superseded start, a timeout is a real failure: the same text is returned as the
    // reason and shown to the user.
    QCOMPARE(h.errors, QStringList{timeout});
    QCOMPARE(h.stateChanges, 1);
    QVERIFY(h.capture.calls.contains(QStringLiteral("stop")));

    // The socket that finally opens is not kept.
    h.scripted.hold->complete();
    h.scripted.hold.reset();
    // As with a late socket after a close, the handshake must be seen before zero open sockets
    // means anything.
    QVERIFY(QTest::qWaitFor([&] { return h.service.sessionHandshakes.size() == 1; }, testsupport::kEventWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return h.service.openSessionSockets == 0; }, testsupport::kEventWaitMs));
    QVERIFY(!h.coordinator->serverTransport());
}

void TestInterviewSessionStartClose::hangingStopDelaysCloseTwoSecondsAndBlocksTheNextStart()
{
    SessionHarness h;
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    // The delay runs on the fake clock, so the host's stop stays pending until the test has
    // advanced 10 000 ms in total.
    h.capture.stopDelayMs = 10'000;
    auto closing = h.coordinator->close();
    bool closed = false;
    // Awaiting the close here would never finish, since only this test moves the clock it depends
    // on. The callback records completion in a flag instead.
    detach(std::move(closing), nullptr, "test close", [&closed] { closed = true; });
    // Everything else finishes in real time; only the host's stop hangs.
    QVERIFY(QTest::qWaitFor([&] { return h.service.openSessionSockets == 0; }, testsupport::kEventWaitMs));
    // Gives a close that finished too early time to run its callback. Without this pause the check
    // below could pass merely because the event loop had not run.
    QTest::qWait(20);
    QVERIFY(!closed);
    h.clock.advance(InterviewSessionCoordinator::kOwnedCleanupWaitMs - 1);
    QVERIFY(!closed);
    h.clock.advance(1);
    QVERIFY(QTest::qWaitFor([&] { return closed; }, testsupport::kEventWaitMs));
    // The lifecycle is idle again although the host's stop is still running. That stop is now
    // tracked as a retiring clean-up, and this, not the lifecycle, is what blocks the next start.
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::idle));
    QCOMPARE(h.coordinator->retiringCleanupLabels(), QStringList{"desktop audio stop"});

    const auto early = h.start();
    QCOMPARE(toString(early.outcome), toString(Outcome::rejected));
    QCOMPARE(reasonOf(early), QStringLiteral("Desktop audio from the previous session is still shutting down"));

    // Close used up 2 000 of the stop's 10 000 ms, so 8 000 more bring the stop to its end and
    // clear the list that blocked the start.
    h.clock.advance(8'000);
    QCOMPARE(h.coordinator->retiringCleanupCount(), 0);
    h.capture.stopDelayMs = 0;
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
}

void TestInterviewSessionStartClose::twoClosesShareOneOperation()
{
    SessionHarness h;
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    const int changes = h.stateChanges;
    // The second close is issued before the first is awaited, so the two overlap. Both tasks must
    // finish, yet the state change, the duration entry and the host stop each occur once.
    auto first = h.coordinator->close();
    auto second = h.coordinator->close();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    QCOMPARE(h.stateChanges, changes + 1);
    // The entry is true for a close requested on this side. serverCloseEndsTheSession expects
    // false when the service ends the session.
    QCOMPARE(h.durations, QList<bool>{true});
    QCOMPARE(h.recording, (QList<bool>{true, false}));
    QCOMPARE(h.capture.calls.count(QStringLiteral("stop")), 1);
    QVERIFY(QTest::qWaitFor([&] { return h.service.openSessionSockets == 0; }, testsupport::kEventWaitMs));
}

void TestInterviewSessionStartClose::serverCloseEndsTheSession()
{
    SessionHarness h;
    h.service.script = {};
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    h.service.closeSessions();
    // The test never calls close(), so reaching idle shows that the coordinator ran the teardown
    // itself when the socket ended.
    QVERIFY(h.waitUntilIdle());
    QCOMPARE(h.durations, QList<bool>{false});
    QCOMPARE(wireName(h.coordinator->transcriptionStatus()), wireName(Status::disconnected));
    QVERIFY(!h.coordinator->serverTransport());
    QVERIFY(h.capture.calls.contains(QStringLiteral("stop")));
    QCOMPARE(h.analytics.actions(QStringLiteral("interview_asr_lifecycle")), QStringList{"disconnected"});
}

void TestInterviewSessionStartClose::staleCloseLeavesTheSessionAlone()
{
    SessionHarness h;
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    // A close can name the transport generation it was meant for. One below the current value
    // stands for a request left over from an earlier connection, and it must complete without
    // effect.
    awaitTask(h.coordinator->close(false, nullptr, h.coordinator->transportGeneration() - 1));
    // The same rule by identity: a close that names a transport other than the session's own is
    // ignored.
    InterviewSessionTransport other(WebSocketChannel(new QWebSocket()), {});
    awaitTask(h.coordinator->close(false, &other));
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::running));
    QVERIFY(h.durations.isEmpty());
}

void TestInterviewSessionStartClose::disposeClosesWithoutTellingAnyone()
{
    SessionHarness h;
    QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
    const int changes = h.stateChanges;
    awaitTask(h.coordinator->dispose());
    QCOMPARE(toString(h.coordinator->lifecycleState()), toString(InterviewSessionLifecycleState::idle));
    QCOMPARE(h.stateChanges, changes);
    // An ordinary close appends false to this list, as twoClosesShareOneOperation shows. After
    // dispose the list keeps only its first entry, because listeners are no longer told.
    QCOMPARE(h.recording, QList<bool>{true});
    QCOMPARE(h.durations, QList<bool>{true}); // the session's time still counts
    QVERIFY(h.capture.calls.contains(QStringLiteral("stop")));
    QVERIFY(h.microphone.calls.contains(QStringLiteral("dispose")));
    // The microphone is released for good by dispose and is not closed first, so the two paths
    // must not be chained.
    QVERIFY(!h.microphone.calls.contains(QStringLiteral("close")));
    QVERIFY(QTest::qWaitFor([&] { return h.service.openSessionSockets == 0; }, testsupport::kEventWaitMs));
    // Health events after dispose are ignored.
    h.microphone.health(Phase::failed, Reason::streamError);
    QVERIFY(h.errors.isEmpty());
}

// Both blocks destroy the coordinator while something is pending but keep the harness alive, so
// the clock, capture and service can still complete the work afterwards.
void TestInterviewSessionStartClose::workInFlightOutlivesTheCoordinator()
{
    // A hanging host stop, still counted when its coordinator goes.
    {
        SessionHarness h;
        QCOMPARE(toString(h.start().outcome), toString(Outcome::started));
        h.capture.stopDelayMs = 10'000;
        bool closed = false;
        detach(h.coordinator->close(), nullptr, "test close", [&closed] { closed = true; });
        QVERIFY(QTest::qWaitFor([&] { return h.service.openSessionSockets == 0; }, testsupport::kEventWaitMs));
        h.clock.advance(InterviewSessionCoordinator::kOwnedCleanupWaitMs);
        QVERIFY(QTest::qWaitFor([&] { return closed; }, testsupport::kEventWaitMs));
        // Confirms that the stop is still pending. Otherwise destroying the coordinator on the
        // next line would prove nothing.
        QCOMPARE(h.coordinator->retiringCleanupCount(), 1);
        h.coordinator.reset();
        h.clock.advance(10'000); // the stop finishes after its owner is gone
        // Destroying the coordinator must not ask the host to stop a second time, and the late
        // completion must not need the destroyed object.
        QCOMPARE(h.capture.calls.count(QStringLiteral("stop")), 1);
        QVERIFY(!h.desktop.isStarted());
    }
    // A start waiting for its socket when the coordinator goes: the socket, when it comes,
    // is not kept, and nothing calls back.
    {
        SessionHarness h;
        h.scripted.hold = Completion::create();
        int finished = 0;
        detach(h.coordinator->startSessionOperation(SessionHarness::request(Mode::doubleStream)), nullptr, "test start",
               [&finished](const InterviewSessionStartOperationResult &r) {
                   // Adds one only for a superseded outcome. With any other result the counter
                   // stays at zero and the wait below runs out.
                   finished += r.outcome == Outcome::superseded;
               });
        QVERIFY(QTest::qWaitFor([&] { return h.scripted.sessionOpens == 1; }, testsupport::kEventWaitMs));
        // Destroys the coordinator while its start is suspended. The start's callback must still
        // run once, with the hold completed only after the owner has gone.
        h.coordinator.reset();
        h.scripted.hold->complete();
        h.scripted.hold.reset();
        QVERIFY(QTest::qWaitFor([&] { return finished == 1; }, testsupport::kEventWaitMs));
        // Both conditions are needed: no sockets are open before the handshake either, so the zero
        // counts only once the connection has been seen.
        QVERIFY(QTest::qWaitFor([&] { return h.service.sessionHandshakes.size() == 1 && h.service.openSessionSockets == 0; }, testsupport::kEventWaitMs));
        QCOMPARE(h.sessionsStarted, 0);
        QVERIFY(h.errors.isEmpty());
    }
}

// The Q_OBJECT class is defined in this source file, so its moc output is included here. Without
// it the meta-object code would be missing at link time.
KESTROVA_TEST_MAIN(TestInterviewSessionStartClose)
#include "tst_interview_session_start_close.moc"
