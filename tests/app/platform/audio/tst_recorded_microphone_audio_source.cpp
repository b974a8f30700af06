/*
 * Checks the health tracking and recovery of the recorded microphone source to the millisecond,
 * with a fake clock and recorders that succeed, refuse or hang on demand. The bench gives the
 * source a factory that keeps each recorder it makes, so a test can feed chunks to the current one
 * and inspect those already replaced. A test moves the clock to a point on the timeline and
 * compares phase, events and recorder calls. The recurring limits are 5 s without a chunk, 4 s for
 * a rebuilt recorder to deliver and 3 s for an open or a start.
 */
#include "data/services/wav_pcm16_encoder.h"
#include "fake_clock.h"
#include "platform/audio/recorded_microphone_audio_source.h"
#include "utils/completion.h"
#include "utils/detach.h"

#include <QtTest>

using Phase = MobileMicrophoneCaptureHealthPhase;
using Reason = MobileMicrophoneCaptureHealthReason;
using Environment = MobileMicrophoneCaptureEnvironmentState;

namespace {

// ok returns, fail throws a MicrophoneRecorderException, and hang suspends without end, which lets
// a test reach the source's own timeouts.
enum class Step { ok, fail, hang };

// A recorder whose steps answer as the test set them; the test writes chunks into the sink
// the source handed to start.
class FakeRecorder : public MicrophoneAudioRecorder {
public:
    Step openStep = Step::ok;
    Step startStep = Step::ok;
    bool breakWhileStarting = false; // the stream fails before start returns
    // Null until start is called, so a chunk can be written only after that. It stays set after
    // stop, which lets a test send late chunks.
    std::shared_ptr<MicrophoneChunkSink> sink;
    std::optional<MicrophoneRecordingFormat> format;
    QStringList calls;

    QCoro::Task<> open() override { return answer(QStringLiteral("open"), openStep); }
    QCoro::Task<> start(MicrophoneRecordingFormat f, std::shared_ptr<MicrophoneChunkSink> s) override
    {
        format = f;
        sink = std::move(s);
        // The sink gets the error while the source is still waiting for start, and start then goes
        // on to answer as its step says.
        if (breakWhileStarting)
            sink->addError(MicrophoneRecorderException(QStringLiteral("device lost")).share());
        return answer(QStringLiteral("start"), startStep);
    }
    QCoro::Task<> stop() override { return answer(QStringLiteral("stop"), Step::ok); }
    QCoro::Task<> close() override { return answer(QStringLiteral("close"), Step::ok); }

private:
    // Both parameters are taken by value because the coroutine may suspend and outlive the
    // caller's temporaries.
    QCoro::Task<> answer(QString call, Step step)
    {
        // Noted before the step is looked at, so refused and hanging calls are listed too.
        calls << call;
        if (step == Step::fail)
            throw MicrophoneRecorderException(QStringLiteral("refused ") + call);
        if (step == Step::hang)
            co_await *m_never;
    }
    std::shared_ptr<Completion> m_never = Completion::create();
};

// One health event, with its time made relative so that tests can compare it with plain numbers
// such as 5000. The error is null for events without one.
struct HealthRecord {
    Phase phase;
    Reason reason;
    qint64 atMs; // since the test began
    AppExceptionPtr error;
};

// Joins the events as phase/reason@ms for failure messages, so a wrong time shows together with
// the whole course of events.
QString describe(const QList<HealthRecord> &events)
{
    QStringList out;
    for (const auto &e : events)
        out << QStringLiteral("%1/%2@%3").arg(wireName(e.phase), wireName(e.reason)).arg(e.atMs);
    return out.join(QLatin1Char(' '));
}

// A source on a fake clock and fake recorders, with everything it reported.
struct Bench {
    // The order of members matters. The source gets the clock's address and a factory that uses
    // the fields above it, so those must be built before it and destroyed after it.
    FakeClock clock;
    qint64 startMs = clock.nowMs();
    QList<std::shared_ptr<FakeRecorder>> recorders;
    // This and the next two fields affect recorders made from now on, not the current one. A test
    // can thus let the start succeed and make only the rebuilds hang.
    Step nextOpen = Step::ok;
    Step nextStart = Step::ok;
    bool nextBreaksWhileStarting = false;
    RecordedMicrophoneAudioSource source{[this] {
                                             auto r = std::make_shared<FakeRecorder>();
                                             r->openStep = nextOpen;
                                             r->startStep = nextStart;
                                             // The exchange resets the flag, so only one recorder
                                             // breaks and the rebuild that follows can succeed.
                                             r->breakWhileStarting = std::exchange(nextBreaksWhileStarting, false);
                                             recorders << r;
                                             return r;
                                         },
                                         &clock};
    QList<HealthRecord> events;
    QList<InterviewAudioPacket> packets;

    Bench()
    {
        // Connections within one thread call the lambda directly, so an event is recorded before
        // the call that caused it returns.
        QObject::connect(&source, &MobileMicrophoneAudioSource::healthEvent, &source,
                         [this](const MobileMicrophoneCaptureHealthEvent &e) {
                             events << HealthRecord{e.phase, e.reason, e.at.toMSecsSinceEpoch() - startMs, e.error};
                         });
        QObject::connect(&source, &InterviewAudioSource::packet, &source,
                         [this](const InterviewAudioPacket &p) { packets << p; });
    }
    // Disposal itself reports an event, so it has to run here, while the lists still exist; they
    // are destroyed before the source.
    ~Bench() { run(source.dispose()); }

    // Test times are absolute, counted from the bench's beginning: at 1500, advanceTo(6999) moves
    // the clock by 5499 ms.
    qint64 elapsed() const { return clock.nowMs() - startMs; }
    // The newest recorder, so after a rebuild chunks go to the replacement. There must be one
    // already.
    FakeRecorder &recorder() { return *recorders.last(); }
    void chunk(const QByteArray &bytes) { recorder().sink->add(bytes); }
    // Moves the fake time to ms after the bench began.
    void advanceTo(qint64 ms) { clock.advance(ms - elapsed()); }
    QList<HealthRecord> eventsWith(Phase phase) const
    {
        QList<HealthRecord> out;
        for (const auto &e : events)
            if (e.phase == phase)
                out << e;
        return out;
    }

    // Runs a task as far as it goes without the clock moving; done tells if it ended.
    struct Outcome {
        // Turns true on failure as well, so a test that expects success looks at failure too. The
        // outcome is shared because a hanging task may still refer to it after the caller has let
        // go.
        bool done = false;
        std::exception_ptr failure;
    };
    static QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<Outcome> outcome)
    {
        // Catches everything, so no exception reaches detach and the test can examine it later.
        try {
            co_await task;
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done = true;
    }
    static std::shared_ptr<Outcome> run(QCoro::Task<> task)
    {
        auto outcome = std::make_shared<Outcome>();
        detach(track(std::move(task), outcome), nullptr, "test step");
        return outcome;
    }
    // On a new bench this leaves the source healthy at time 0 with 320 bytes collected but not
    // sent; later packet and drop counts include them. A failing check leaves only this helper,
    // not the calling test.
    void startHealthy()
    {
        const auto started = run(source.start());
        QVERIFY(started->done && !started->failure);
        chunk(QByteArray(320, 'a'));
        QCOMPARE(source.healthPhase(), Phase::healthy);
    }
};

// Gets at the stored exception's type by rethrowing it. The pointer must not be null, since
// rethrowing a null one is undefined.
QString failureMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppException &e) {
        return e.toString();
    } catch (...) {
        return QStringLiteral("not an AppException");
    }
}

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(MobileMicrophoneCaptureHealthReason)

class TestRecordedMicrophoneAudioSource : public QObject {
    Q_OBJECT
private slots:
    void watchdogTellsMissingFirstFrameFromStall_data();
    void watchdogTellsMissingFirstFrameFromStall();
    void streamFailureStartsRecovery_data();
    void streamFailureStartsRecovery();
    void recoveryMakesTwoAttemptsThenFails();
    void rebuildRecoversWithAFreshRecorder();
    void quickRestallAfterTwoRebuildsFailsAtOnce();
    void startFailure_data();
    void startFailure();
    void packetsEvery200MsAndOneOnStop_data();
    void packetsEvery200MsAndOneOnStop();
    void suspensionDropsChunksAndResumeWantsOneWithin3s_data();
    void suspensionDropsChunksAndResumeWantsOneWithin3s();
    void startWhileSuspendedWaitsForResume();
    void emptyChunkChangesNothing();
    void disposeIsFinal();
};

void TestRecordedMicrophoneAudioSource::watchdogTellsMissingFirstFrameFromStall_data()
{
    QTest::addColumn<qint64>("chunkAtMs"); // -1: no chunk at all
    QTest::addColumn<qint64>("stallAtMs");
    QTest::addColumn<Reason>("reason");
    // Timed from the start itself: with no chunk the limit runs out at 5000 ms.
    QTest::newRow("nothing ever arrives") << qint64(-1) << qint64(5000) << Reason::noFirstFrame;
    // The report is expected at 7000 ms, 5500 after the chunk, so it can come later than the bare
    // 5 s limit.
    QTest::newRow("chunks stop after one") << qint64(1500) << qint64(7000) << Reason::callbackStalled;
}

void TestRecordedMicrophoneAudioSource::watchdogTellsMissingFirstFrameFromStall()
{
    QFETCH(qint64, chunkAtMs);
    QFETCH(qint64, stallAtMs);
    QFETCH(Reason, reason);
    Bench bench;
    const auto started = Bench::run(bench.source.start());
    QVERIFY(started->done && !started->failure);
    QCOMPARE(bench.source.healthPhase(), Phase::starting);
    bench.nextOpen = Step::hang; // later rebuilds stay out of the picture
    if (chunkAtMs >= 0) {
        bench.advanceTo(chunkAtMs);
        bench.chunk(QByteArray(320, 'x'));
        QCOMPARE(bench.source.healthPhase(), Phase::healthy);
    }
    // Checking 1 ms before the expected time and then at it pins the moment; a check at the end
    // alone would accept an early stall.
    bench.advanceTo(stallAtMs - 1);
    QVERIFY2(bench.eventsWith(Phase::stalled).isEmpty(), qPrintable(describe(bench.events)));
    bench.advanceTo(stallAtMs);
    const auto stalls = bench.eventsWith(Phase::stalled);
    QCOMPARE(stalls.size(), 1);
    QCOMPARE(stalls.first().reason, reason);
    QCOMPARE(stalls.first().atMs, stallAtMs);
}

void TestRecordedMicrophoneAudioSource::streamFailureStartsRecovery_data()
{
    QTest::addColumn<QString>("how"); // "error", "end" or "while starting"
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::newRow("error while recording") << "error" << Reason::streamError
                                           << "MicrophoneRecorderException: device lost";
    QTest::newRow("end while recording") << "end" << Reason::streamDone << QString();
    // Held until start returns, then acted on.
    QTest::newRow("error during start") << "while starting" << Reason::streamError
                                        << "MicrophoneRecorderException: device lost";
}

void TestRecordedMicrophoneAudioSource::streamFailureStartsRecovery()
{
    QFETCH(QString, how);
    QFETCH(Reason, reason);
    QFETCH(QString, error);
    Bench bench;
    bench.nextBreaksWhileStarting = how == QLatin1String("while starting");
    const auto started = Bench::run(bench.source.start());
    QVERIFY(started->done && !started->failure);
    bench.advanceTo(1000);
    if (how != QLatin1String("while starting")) {
        // Recording is healthy before the break, so the stall cannot be taken for a missing first
        // frame.
        bench.chunk(QByteArray(320, 'a'));
        if (how == QLatin1String("error"))
            bench.recorder().sink->addError(MicrophoneRecorderException(QStringLiteral("device lost")).share());
        else
            bench.recorder().sink->close();
    }
    const auto stalls = bench.eventsWith(Phase::stalled);
    QCOMPARE(stalls.size(), 1);
    QCOMPARE(stalls.first().reason, reason);
    QCOMPARE(stalls.first().error ? stalls.first().error->toString() : QString(), error);
    // No watchdog deadline needed: the rebuild is already under way.
    QCOMPARE(bench.recorders.size(), 2);
    // The first attempt waits for no pause: in the rows that fail at 1000 ms the clock has not
    // moved since, and the second recorder already takes chunks.
    QCOMPARE(bench.source.healthPhase(), Phase::restarting);
    bench.chunk(QByteArray(320, 'b'));
    QCOMPARE(bench.source.healthPhase(), Phase::healthy);
}

void TestRecordedMicrophoneAudioSource::recoveryMakesTwoAttemptsThenFails()
{
    Bench bench;
    Bench::run(bench.source.start());
    // Every recorder opens and starts but never delivers.
    bench.advanceTo(20000);

    QList<qint64> attempts;
    for (const auto &e : bench.eventsWith(Phase::restarting)) {
        // The reason that began the recovery stays with both attempts, though the second follows a
        // timeout.
        QCOMPARE(e.reason, Reason::noFirstFrame);
        attempts << e.atMs;
    }
    // The first at the stall; the second 500 ms after the first ran out of its 4 s.
    QCOMPARE(attempts, (QList<qint64>{5000, 9500}));
    QCOMPARE(bench.recorders.size(), 3);
    QCOMPARE(bench.source.rebuildAttemptCount(), 2);
    const auto failed = bench.eventsWith(Phase::failed);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().reason, Reason::rebuildExhausted);
    // This is 9500 plus the 4 s of the second attempt. With both attempts used up, recovery ends
    // instead of going on.
    QCOMPARE(failed.first().atMs, 13500);
    QVERIFY(failed.first().error);
    QCOMPARE(failed.first().error->toString(), QStringLiteral("TimeoutException after 4000 ms: Microphone first-frame timed out"));
    QCOMPARE(bench.source.lastError(), failed.first().error);
    QVERIFY(!bench.source.isRecording());
    QVERIFY(!bench.source.recorderOpen());
    // Each recorder, the original included, is stopped and closed exactly once, so a failed
    // recovery leaves none open.
    for (const auto &r : bench.recorders)
        QCOMPARE(r->calls, (QStringList{"open", "start", "stop", "close"}));
    // Capture is no longer wanted: a later start begins afresh.
    const auto restarted = Bench::run(bench.source.start());
    QVERIFY(restarted->done && !restarted->failure);
    QCOMPARE(bench.source.healthPhase(), Phase::starting);
}

void TestRecordedMicrophoneAudioSource::rebuildRecoversWithAFreshRecorder()
{
    Bench bench;
    bench.startHealthy();
    const auto first = bench.recorders.last();
    bench.advanceTo(5000); // the chunk at 0 set the deadline to 5 s
    QCOMPARE(bench.recorders.size(), 2);
    QCOMPARE(bench.source.healthPhase(), Phase::restarting);
    // The retired recorder's late chunk counts for nothing.
    const qint64 before = bench.source.audioChunkCount();
    // The old sink can still be written to after its recorder is closed, so the source itself must
    // ignore what comes through it. If this chunk counted, recovery would end on sound from the
    // wrong recorder.
    first->sink->add(QByteArray(320, 'z'));
    QCOMPARE(bench.source.audioChunkCount(), before);
    QCOMPARE(bench.source.healthPhase(), Phase::restarting);

    bench.advanceTo(5300);
    bench.chunk(QByteArray(320, 'b'));
    QCOMPARE(bench.source.healthPhase(), Phase::healthy);
    QCOMPARE(bench.events.last().reason, Reason::rebuildSucceeded);
    QVERIFY(bench.source.isRecording());
    QVERIFY(bench.source.timerActive());
    QCOMPARE(first->calls, (QStringList{"open", "start", "stop", "close"}));
    bench.advanceTo(5500);
    // The packet has the new chunk alone: the first one went out long before, and the late 'z'
    // chunk was dropped.
    QCOMPARE(bench.packets.last().bytes, WavPcm16Encoder::encodeChunks({QByteArray(320, 'b')}));

    // A stop during the next rebuild ends it at once and leaves no recorder running.
    bench.advanceTo(11500); // stalled at 11 s, rebuilding after the 500 ms pause
    QCOMPARE(bench.source.healthPhase(), Phase::restarting);
    const auto rebuilding = bench.recorders.last();
    // A stop while healthy keeps the recorder open, but this one also closes it. Being stopped
    // does not count as a failed recovery.
    const auto stopped = Bench::run(bench.source.stop());
    QVERIFY(stopped->done && !stopped->failure);
    QCOMPARE(bench.source.healthPhase(), Phase::idle);
    QVERIFY(bench.eventsWith(Phase::failed).isEmpty());
    QCOMPARE(rebuilding->calls, (QStringList{"open", "start", "stop", "close"}));
    bench.advanceTo(30000);
    // The original plus the rebuilds at 5000 and 11500; the stop leaves no further attempt
    // pending.
    QCOMPARE(bench.recorders.size(), 3);
}

void TestRecordedMicrophoneAudioSource::quickRestallAfterTwoRebuildsFailsAtOnce()
{
    Bench bench;
    bench.startHealthy();
    // The second stall waits 500 ms before its attempt: the window already holds one.
    for (const qint64 stallAt : {5000, 10500}) {
        // The chunk at 0 stalls at 5000 and is followed by a rebuild at once. The chunk at 5000
        // stalls at 10000, and its rebuild begins at 10500.
        bench.advanceTo(stallAt);
        QCOMPARE(bench.source.healthPhase(), Phase::restarting);
        bench.chunk(QByteArray(320, 'c'));
        QCOMPARE(bench.source.healthPhase(), Phase::healthy);
    }
    QCOMPARE(bench.source.rebuildAttemptCount(), 2);
    // Less than 10 s of capture since the last rebuild: the window is used up.
    bench.advanceTo(15500);
    // The chunk at 10500 sets the limit to 15500, where the source goes straight to failed. A
    // successful rebuild does not clear the count by itself; otherwise this stall would get
    // another recorder.
    QCOMPARE(bench.source.healthPhase(), Phase::failed);
    QCOMPARE(bench.source.rebuildAttemptCount(), 2);
    QCOMPARE(bench.recorders.size(), 3);
    const HealthRecord last = bench.events.last();
    QCOMPARE(last.reason, Reason::rebuildExhausted);
    QCOMPARE(last.atMs, 15500);
    // No attempt ran for this stall, so there is no timeout to report and the error is the general
    // rebuild message.
    QCOMPARE(last.error->toString(), QStringLiteral("MicrophoneCaptureStateError: Microphone recorder rebuild failed"));
}

void TestRecordedMicrophoneAudioSource::startFailure_data()
{
    QTest::addColumn<Step>("open");
    QTest::addColumn<Step>("start");
    QTest::addColumn<qint64>("failsAtMs");
    QTest::addColumn<QString>("message");
    QTest::newRow("open refused") << Step::fail << Step::ok << qint64(0)
                                  << QStringLiteral("MicrophoneRecorderException: refused open");
    QTest::newRow("open hangs") << Step::hang << Step::ok << qint64(3000)
                                << QStringLiteral("TimeoutException after 3000 ms: Microphone open timed out");
    // The open succeeds at time 0, so the 3 s limit for start also ends at 3000.
    QTest::newRow("start hangs") << Step::ok << Step::hang << qint64(3000)
                                 << QStringLiteral("TimeoutException after 3000 ms: Microphone start timed out");
}

void TestRecordedMicrophoneAudioSource::startFailure()
{
    QFETCH(Step, open);
    QFETCH(Step, start);
    QFETCH(qint64, failsAtMs);
    QFETCH(QString, message);
    Bench bench;
    bench.nextOpen = open;
    bench.nextStart = start;
    const auto started = Bench::run(bench.source.start());
    if (failsAtMs > 0) {
        bench.advanceTo(failsAtMs - 1);
        QVERIFY(!started->done);
        bench.advanceTo(failsAtMs);
    }
    QVERIFY(started->done);
    QCOMPARE(failureMessage(started->failure), message);
    QCOMPARE(bench.source.healthPhase(), Phase::failed);
    QCOMPARE(bench.events.last().reason, Reason::startFailed);
    QCOMPARE(bench.events.last().error->toString(), message);
    QVERIFY(!bench.source.subscriptionActive());
    // Nothing watches a failed start: no recovery follows.
    bench.advanceTo(failsAtMs + 20000);
    // The extra 20 s would be enough for both rebuild attempts, which after a stall at 5000 are
    // over by 13500.
    QCOMPARE(bench.recorders.size(), 1);
}

void TestRecordedMicrophoneAudioSource::packetsEvery200MsAndOneOnStop_data()
{
    QTest::addColumn<bool>("flush");
    QTest::newRow("flush") << true;
    QTest::newRow("no flush") << false;
}

void TestRecordedMicrophoneAudioSource::packetsEvery200MsAndOneOnStop()
{
    QFETCH(bool, flush);
    Bench bench;
    bench.startHealthy();
    // Joins the 320 bytes from the healthy start, so one packet must hold both chunks in order,
    // 480 bytes of samples under one header.
    bench.chunk(QByteArray(160, 'b'));
    bench.advanceTo(199);
    QVERIFY(bench.packets.isEmpty());
    bench.advanceTo(200);
    QCOMPARE(bench.packets.size(), 1);
    const InterviewAudioPacket tick = bench.packets.first();
    QCOMPARE(toString(tick.source), toString(InterviewAudioPacketSource::microphone));
    QCOMPARE(toString(tick.format), toString(InterviewAudioPacketFormat::wavPcm16));
    QCOMPARE(tick.bytes, WavPcm16Encoder::encodeChunks({QByteArray(320, 'a'), QByteArray(160, 'b')}));
    bench.advanceTo(400); // nothing collected, nothing sent
    QCOMPARE(bench.packets.size(), 1);

    // These 160 bytes are collected after the last tick. They leave as one final packet or are
    // dropped, depending on flush.
    bench.chunk(QByteArray(100, 'c'));
    bench.chunk(QByteArray(60, 'd'));
    const auto stopped = Bench::run(bench.source.stop(flush));
    QVERIFY(stopped->done && !stopped->failure);
    QCOMPARE(bench.packets.size(), flush ? 2 : 1);
    if (flush)
        QCOMPARE(bench.packets.last().bytes, WavPcm16Encoder::encodeChunks({QByteArray(100, 'c'), QByteArray(60, 'd')}));
    QCOMPARE(bench.source.healthPhase(), Phase::idle);
    QCOMPARE(bench.events.last().reason, Reason::stopped);
    QCOMPARE(bench.recorder().calls, (QStringList{"open", "start", "stop"}));
    QCOMPARE(bench.recorder().format->sampleRate, 16000);
    QCOMPARE(bench.recorder().format->channels, 1);
    // The recorder stays open for the next start, and stopped capture sends nothing more.
    QVERIFY(bench.source.recorderOpen());
    QVERIFY(!bench.source.timerActive());
    // Well past the 5 s limit, so a watchdog left running would have reported a stall.
    bench.advanceTo(10000);
    QCOMPARE(bench.packets.size(), flush ? 2 : 1);
    QVERIFY(bench.eventsWith(Phase::stalled).isEmpty());
}

void TestRecordedMicrophoneAudioSource::suspensionDropsChunksAndResumeWantsOneWithin3s_data()
{
    QTest::addColumn<qint64>("chunkAfterResumeMs"); // -1: none
    QTest::newRow("a chunk at 2.9 s") << qint64(2900);
    QTest::newRow("no chunk") << qint64(-1);
}

void TestRecordedMicrophoneAudioSource::suspensionDropsChunksAndResumeWantsOneWithin3s()
{
    QFETCH(qint64, chunkAfterResumeMs);
    Bench bench;
    bench.startHealthy();
    bench.chunk(QByteArray(80, 'b'));
    bench.source.updateEnvironment(Environment::suspended);
    QCOMPARE(bench.source.healthPhase(), Phase::suspended);
    QCOMPARE(bench.events.last().reason, Reason::environmentSuspended);
    // The 320 bytes from the healthy start plus these 80, collected but not yet sent.
    QCOMPARE(bench.source.droppedAudioBytesTotal(), 400);
    const qint64 counted = bench.source.audioChunkCount();
    bench.chunk(QByteArray(320, 's'));
    QCOMPARE(bench.source.audioChunkCount(), counted);
    // A long suspension is no stall, and sends nothing.
    bench.advanceTo(30000);
    QVERIFY(bench.packets.isEmpty());
    QVERIFY(bench.eventsWith(Phase::stalled).isEmpty());
    QCOMPARE(bench.recorders.size(), 1);

    // The old recorder is still in place, so the resume waits for its next chunk instead of
    // building a new one. The limit of 3 s ends at 33000.
    bench.source.updateEnvironment(Environment::active);
    QCOMPARE(bench.source.healthPhase(), Phase::starting);
    QCOMPARE(bench.events.last().reason, Reason::environmentResumed);
    if (chunkAfterResumeMs >= 0) {
        bench.advanceTo(30000 + chunkAfterResumeMs);
        bench.chunk(QByteArray(320, 'r'));
        QCOMPARE(bench.source.healthPhase(), Phase::healthy);
        QCOMPARE(bench.events.last().reason, Reason::firstFrame);
        // At 33100 the packet holds the new chunk alone, without the 320 bytes that came during
        // the suspension.
        bench.advanceTo(30000 + chunkAfterResumeMs + 200);
        QCOMPARE(bench.packets.size(), 1);
        QCOMPARE(bench.packets.first().bytes, WavPcm16Encoder::encodeChunks({QByteArray(320, 'r')}));
        // Past 33000, where the stall would have come had the chunk not moved the limit.
        bench.advanceTo(34000);
        QVERIFY(bench.eventsWith(Phase::stalled).isEmpty());
    } else {
        bench.advanceTo(32999);
        QVERIFY(bench.eventsWith(Phase::stalled).isEmpty());
        bench.advanceTo(33000);
        const auto stalls = bench.eventsWith(Phase::stalled);
        QCOMPARE(stalls.size(), 1);
        // A stall after a resume counts as stopped callbacks, although the phase had gone back to
        // starting and no chunk followed.
        QCOMPARE(stalls.first().reason, Reason::callbackStalled);
    }
}

void TestRecordedMicrophoneAudioSource::startWhileSuspendedWaitsForResume()
{
    Bench bench;
    // Set before start, which then succeeds without making a recorder; the wish to capture is kept
    // until the resume.
    bench.source.updateEnvironment(Environment::suspended);
    const auto started = Bench::run(bench.source.start());
    QVERIFY(started->done && !started->failure);
    QCOMPARE(bench.source.healthPhase(), Phase::suspended);
    QVERIFY(bench.recorders.isEmpty());
    bench.advanceTo(20000);
    QVERIFY(bench.recorders.isEmpty());

    // Nothing was recording: the resume rebuilds at once.
    bench.source.updateEnvironment(Environment::active);
    QCOMPARE(bench.recorders.size(), 1);
    // The absent recorder is reported as a stall, which takes the resume along the same recovery
    // path as a lost device, up to rebuildSucceeded on the first chunk.
    QCOMPARE(bench.eventsWith(Phase::stalled).size(), 1);
    QCOMPARE(bench.eventsWith(Phase::stalled).first().reason, Reason::environmentResumed);
    QCOMPARE(bench.source.healthPhase(), Phase::restarting);
    bench.chunk(QByteArray(320, 'a'));
    QCOMPARE(bench.source.healthPhase(), Phase::healthy);
    QCOMPARE(bench.events.last().reason, Reason::rebuildSucceeded);
}

void TestRecordedMicrophoneAudioSource::emptyChunkChangesNothing()
{
    Bench bench;
    Bench::run(bench.source.start());
    bench.advanceTo(4000);
    // If this chunk counted, it would push the limit from 5000 to at least 9000. The stall at 5000
    // shows that it did not.
    bench.chunk(QByteArray());
    QCOMPARE(bench.source.audioChunkCount(), 0);
    QCOMPARE(bench.source.healthPhase(), Phase::starting);
    bench.advanceTo(5000); // the deadline did not move
    QCOMPARE(bench.eventsWith(Phase::stalled).size(), 1);
    QCOMPARE(bench.eventsWith(Phase::stalled).first().reason, Reason::noFirstFrame);
}

void TestRecordedMicrophoneAudioSource::disposeIsFinal()
{
    Bench bench;
    bench.startHealthy();
    // Together with the 320 bytes already collected this would make a packet if disposal flushed.
    bench.chunk(QByteArray(40, 'q'));
    bool done = false;
    QObject::connect(&bench.source, &InterviewAudioSource::packetsDone, &bench.source, [&done] { done = true; });
    QVERIFY(Bench::run(bench.source.dispose())->done);
    // The second call must finish too and repeat nothing: the call list below has one stop and one
    // close.
    QVERIFY(Bench::run(bench.source.dispose())->done);
    QVERIFY(done);
    QVERIFY(bench.packets.isEmpty()); // disposal drops what was collected
    QCOMPARE(bench.recorder().calls, (QStringList{"open", "start", "stop", "close"}));
    QCOMPARE(bench.events.last().reason, Reason::disposed);
    // Taken before the calls that must leave no trace; the rejected start reports no health event
    // either.
    const int eventCount = bench.events.size();
    const auto started = Bench::run(bench.source.start());
    QVERIFY(started->done);
    QCOMPARE(failureMessage(started->failure),
             QStringLiteral("MicrophoneCaptureStateError: Microphone audio source is disposed"));
    bench.source.updateEnvironment(Environment::suspended);
    QCOMPARE(bench.events.size(), eventCount);
}

QTEST_GUILESS_MAIN(TestRecordedMicrophoneAudioSource)
#include "tst_recorded_microphone_audio_source.moc"
