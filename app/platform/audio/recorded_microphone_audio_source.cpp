/*
 * Keeps a microphone recorder running and turns its raw PCM chunks into WAV packets. A chunk goes
 * from the recorder through a sink into handleRawChunk(), waits in a pending list, and leaves as
 * one packet when the send timer fires. A watchdog timer and the sink's error and done callbacks
 * ask for a recovery, which retires the recorder and builds new ones until one delivers audio or
 * the attempts or time run out. Nearly every step is asynchronous, so a session number and a
 * capture number tell resumed coroutines and late callbacks whether they are still current.
 * Recorder calls run under time limits, and health events report the phase changes.
 */
#include "recorded_microphone_audio_source.h"

#include "clock.h"
#include "data/services/wav_pcm16_encoder.h"
#include "utils/completion.h"
#include "utils/detach.h"

using Phase = MobileMicrophoneCaptureHealthPhase;
using Reason = MobileMicrophoneCaptureHealthReason;

// The outcome of one capture's wait for audio: a chunk arrived, the stream failed, or the capture
// was detached. The sink's callbacks and recover() share it, so it can outlive the capture it
// belongs to.
struct RecordedMicrophoneAudioSource::FirstFrame {
    std::shared_ptr<Completion> done = Completion::create();
    FirstFrameOutcome outcome;

    void complete(FirstFrameOutcome result)
    {
        // The first result wins. handleRawChunk() calls this for each chunk it accepts, and those
        // after the first must not overwrite the outcome or wake the waiter again.
        if (done->isCompleted())
            return;
        // The outcome is stored before the wake because a waiter resumes inside complete() and
        // reads it at once.
        outcome = std::move(result);
        done->complete();
    }
};

// One asynchronous run that other callers can wait for. A failure has to be stored before done
// completes, since a joined open() reads it as soon as it wakes.
struct RecordedMicrophoneAudioSource::Operation {
    std::shared_ptr<Completion> done = Completion::create();
    std::exception_ptr failure;
};

namespace {

const QString kDisposedMessage = QStringLiteral("Microphone audio source is disposed");

AppExceptionPtr toAppError(const std::exception_ptr &failure)
{
    return shareFailure<MicrophoneCaptureStateError>(failure, QStringLiteral("Unknown microphone failure"));
}

// A repeating timer on the source's clock, ticking into one of its slots.
template<typename Slot>
ClockTimer *startRepeatingTimer(Clock *clock, RecordedMicrophoneAudioSource *owner, qint64 intervalMs, Slot slot)
{
    ClockTimer *timer = clock->createTimer(owner);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &ClockTimer::timeout, owner, slot);
    timer->start();
    return timer;
}

// Stops the timer and lets it go; null afterwards.
void releaseTimer(ClockTimer *&slot)
{
    // The pointer is cleared first, so the slot reads as empty from here on. Deletion is deferred
    // because a timer can be released from its own tick: watchdogTick() may start a recovery,
    // which cancels the watchdog while its timeout signal is still being delivered.
    if (ClockTimer *timer = std::exchange(slot, nullptr)) {
        timer->stop();
        timer->deleteLater();
    }
}

// Stops and closes a recorder with no time limit, for a retirement that has no time left to wait.
// It uses nothing of the source, so it can finish after the source is gone, and a failed stop does
// not prevent the close.
QCoro::Task<> releaseRecorderLate(std::shared_ptr<MicrophoneAudioRecorder> recorder, bool started)
{
    try {
        if (started)
            co_await recorder->stop();
    } catch (...) {
    }
    try {
        co_await recorder->close();
    } catch (...) {
    }
}

// Gives a completion the task form that runStage() takes. The shared pointer parameter lives in
// the coroutine frame and keeps the completion alive for the whole wait.
QCoro::Task<> awaitCompletion(std::shared_ptr<Completion> completion)
{
    co_await *completion;
}

// One recorder step racing its time limit. The step keeps running after a time-out (a
// hung platform call cannot be cancelled); keepAlive holds what it needs until it ends.
struct StageRace {
    // Completed by whichever comes first, the end of the step or the timer, so waking says nothing
    // about who won. The finished flag decides that.
    std::shared_ptr<Completion> wake = Completion::create();
    bool finished = false;
    std::exception_ptr failure;
};

// Runs the step to its end and records the result. All parameters are taken by value because this
// coroutine can outlast the runStage() call that started it, and references into that caller would
// then dangle.
QCoro::Task<> settleStage(std::function<QCoro::Task<>()> operation, std::shared_ptr<StageRace> race,
                          std::shared_ptr<void> keepAlive)
{
    try {
        QCoro::Task<> task = operation();
        co_await task;
    } catch (...) {
        race->failure = std::current_exception();
    }
    // The failure and the finished flag must both be in place before the wake, because runStage()
    // resumes from it and reads them.
    race->finished = true;
    race->wake->complete();
    keepAlive.reset();
}

} // namespace

RecordedMicrophoneAudioSource::RecordedMicrophoneAudioSource(MicrophoneAudioRecorderFactory factory, Clock *clock,
                                                             QObject *parent)
    : MobileMicrophoneAudioSource(parent),
      m_recorderFactory(factory ? std::move(factory)
                                : MicrophoneAudioRecorderFactory([] { return std::make_shared<PlatformMicrophoneAudioRecorder>(); })),
      m_clock(clock ? clock : Clock::system())
{
}

RecordedMicrophoneAudioSource::~RecordedMicrophoneAudioSource()
{
    // Waiting for a recorder to stop is impossible in a destructor, so the orderly shutdown
    // belongs to dispose(). Here the sink is merely cut off.
    m_disposed = true;
    if (m_chunkSink)
        m_chunkSink->cancel();
}

qint64 RecordedMicrophoneAudioSource::now() const
{
    // Deadlines and ages are measured in elapsed time, while the timestamps in events and
    // diagnostics come from nowMs(). The two scales must not be mixed in one calculation.
    return m_clock->elapsedMs();
}

bool RecordedMicrophoneAudioSource::timerActive() const
{
    return m_sendTimer && m_sendTimer->isActive();
}

bool RecordedMicrophoneAudioSource::captureStillWanted(quint64 sessionGeneration) const
{
    // Needed after an await, during which stop(), dispose() or a new start() may have run. The
    // wish for capture alone is not enough: if a start took number 5, a stop made it 6 and another
    // start made it 7, capture is wanted again, yet the coroutine holding 5 must give up.
    return !m_disposed && m_wantsCapture && m_sessionGeneration == sessionGeneration;
}

void RecordedMicrophoneAudioSource::transition(Phase phase, Reason reason, AppExceptionPtr error)
{
    // The phase is set before the signal so that a slot asking for it sees the new value. It is
    // also updated once health events are closed.
    m_phase = phase;
    // An event even when the phase stays: the reason is news of its own.
    if (!m_healthClosed)
        emit healthEvent({phase, reason, QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()), std::move(error)});
}

// Waits for a step for at most limitMs, and not beyond the optional deadline. With a limit of 5000
// ms and a deadline 3000 ms away, the step gets 3000 ms. The result is the step's own failure, a
// TimeoutException, or a plain return.
QCoro::Task<> RecordedMicrophoneAudioSource::runStage(std::function<QCoro::Task<>()> operation, QString stage,
                                                      qint64 limitMs, std::optional<qint64> deadline,
                                                      std::shared_ptr<void> keepAlive)
{
    qint64 limit = limitMs;
    if (deadline) {
        const qint64 left = *deadline - now();
        // With no time left the step is not started at all.
        if (left <= 0)
            throw TimeoutException(QStringLiteral("Microphone ") + stage + QStringLiteral(" exceeded recovery deadline"));
        limit = std::min(limit, left);
    }
    auto race = std::make_shared<StageRace>();
    detach(settleStage(std::move(operation), race, std::move(keepAlive)), nullptr, "microphone recorder step");
    // The detached step runs up to its first suspension before control comes back here, so one
    // that finishes at once needs no timer.
    if (!race->finished) {
        ClockTimer *timer = m_clock->createTimer(this);
        timer->setSingleShot(true);
        connect(timer, &ClockTimer::timeout, timer, [race] { race->wake->complete(); });
        timer->start(limit);
        co_await *race->wake;
        timer->stop();
        timer->deleteLater();
    }
    // Checked after the wake whatever caused it: a step that ended in time counts as finished, and
    // otherwise the timer won and the step goes on detached.
    if (!race->finished)
        throw TimeoutException(QStringLiteral("Microphone ") + stage + QStringLiteral(" timed out"), limit);
    if (race->failure)
        std::rethrow_exception(race->failure);
}

QCoro::Task<> RecordedMicrophoneAudioSource::open()
{
    if (m_disposed)
        throw MicrophoneCaptureStateError(kDisposedMessage);
    if (m_recorder)
        co_return;
    // Callers that arrive while an open is running share its result, including its failure,
    // instead of creating a second recorder.
    if (const std::shared_ptr<Operation> running = m_openInFlight) {
        co_await *running->done;
        if (running->failure)
            std::rethrow_exception(running->failure);
        co_return;
    }
    const auto operation = std::make_shared<Operation>();
    m_openInFlight = operation;
    try {
        co_await openRecorder();
    } catch (...) {
        operation->failure = std::current_exception();
    }
    // The member is cleared before the waiters wake, so one that calls open() again after a
    // failure starts a new attempt rather than joining this finished one.
    if (m_openInFlight == operation)
        m_openInFlight.reset();
    operation->done->complete();
    if (operation->failure)
        std::rethrow_exception(operation->failure);
}

QCoro::Task<> RecordedMicrophoneAudioSource::openRecorder()
{
    // The new recorder stays local until it has opened and the source is known to be alive. On a
    // timeout, a failure or a disposal during the wait it is closed, and m_recorder is left as it
    // was.
    const Recorder recorder = m_recorderFactory();
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block. The same pattern recurs wherever a clean-up has to be awaited.
    std::exception_ptr failure;
    try {
        QCoro::Task<> step = runStage([recorder] { return recorder->open(); }, QStringLiteral("open"),
                                      Policy::openTimeoutMs, std::nullopt, recorder);
        co_await step;
        if (m_disposed)
            throw MicrophoneCaptureStateError(kDisposedMessage);
        m_recorder = recorder;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    QCoro::Task<> closing = closeRecorderBestEffort(recorder);
    co_await closing;
    std::rethrow_exception(failure);
}

QCoro::Task<> RecordedMicrophoneAudioSource::start()
{
    if (m_disposed)
        throw MicrophoneCaptureStateError(kDisposedMessage);
    // A start during a running, suspended or recovering capture changes nothing. From the failed
    // and idle phases it begins a new session with a full set of rebuild attempts.
    if (m_wantsCapture && m_phase != Phase::failed && m_phase != Phase::idle)
        co_return;
    const quint64 generation = ++m_sessionGeneration;
    m_wantsCapture = true;
    m_rebuildAttemptCount = 0;
    m_rebuildAttemptsInWindow = 0;
    m_rebuildSucceededAt.reset();
    m_lastError.reset();
    // The wish for capture is recorded without touching the recorder. When the environment becomes
    // active, updateEnvironment() finds no started recorder and lets a recovery build one.
    if (!m_environmentActive) {
        // Capture begins when the environment resumes.
        transition(Phase::suspended, Reason::environmentSuspended);
        co_return;
    }
    transition(Phase::starting, Reason::startRequested);
    std::exception_ptr failure;
    try {
        if (!m_recorder)
            co_await open();
        // Opening may have taken long enough for a stop() to arrive. The superseded start then
        // returns normally and leaves the recorder open but not started.
        if (captureStillWanted(generation)) {
            const Recorder recorder = m_recorder;
            if (!recorder)
                throw MicrophoneCaptureStateError(QStringLiteral("Microphone recorder is not open"));
            // The first chunk is not awaited here: the watchdog covers it.
            QCoro::Task<std::shared_ptr<FirstFrame>> starting = startRecorder(generation, recorder, false);
            co_await starting;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Only the session that still owns the capture may report the failure in the shared state. A
    // superseded one just passes the exception to its caller.
    if (captureStillWanted(generation)) {
        const AppExceptionPtr error = toAppError(failure);
        m_wantsCapture = false;
        m_isRecording = false;
        m_lastError = error;
        detachCapture();
        transition(Phase::failed, Reason::startFailed, error);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<std::shared_ptr<RecordedMicrophoneAudioSource::FirstFrame>>
RecordedMicrophoneAudioSource::startRecorder(quint64 sessionGeneration, Recorder recorder, bool rebuild,
                                             std::optional<qint64> deadline)
{
    // The new number makes callbacks of earlier captures stale, since their closures carry the old
    // one and the handlers compare it with this member.
    const quint64 capture = ++m_captureGeneration;
    m_pendingChunks.clear();
    m_startedAt = now();
    m_lastFrameAt.reset();
    // The allowance for the first chunk runs from before the recorder's start call, so the time
    // spent starting is part of it.
    m_frameDeadline = *m_startedAt + Policy::firstFrameTimeoutMs;
    const auto firstFrame = std::make_shared<FirstFrame>();
    m_firstFrame = firstFrame;

    const auto sink = std::make_shared<MicrophoneChunkSink>();
    // The recorder holds the sink and may call it after the source is destroyed, so the callbacks
    // check a guarded pointer instead of relying on this.
    const QPointer<RecordedMicrophoneAudioSource> self(this);
    MicrophoneChunkSink::Listener listener;
    listener.onChunk = [self, firstFrame, capture, rebuild](const QByteArray &chunk) {
        if (self)
            self->handleRawChunk(chunk, firstFrame, capture, rebuild);
    };
    listener.onError = [self, firstFrame, capture](const AppExceptionPtr &error) {
        if (self)
            self->handleStreamFailure(firstFrame, capture, Reason::streamError, error);
    };
    listener.onDone = [self, firstFrame, capture] {
        if (self)
            self->handleStreamFailure(firstFrame, capture, Reason::streamDone);
    };
    // The listener is attached before the recorder starts, so that chunks or errors arriving while
    // the start call is still running have a receiver.
    sink->listen(std::move(listener));
    m_chunkSink = sink;

    // Set before the call rather than after it, so that a start which hangs or fails halfway is
    // still followed by a stop when the recorder is retired.
    m_recorderStarted = true;
    m_startInFlight = true;
    std::exception_ptr failure;
    try {
        QCoro::Task<> step = runStage([recorder, sink] { return recorder->start(MicrophoneRecordingFormat{}, sink); },
                                      QStringLiteral("start"), Policy::startTimeoutMs, deadline, recorder);
        co_await step;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw MicrophoneCaptureStateError(kDisposedMessage);
    m_startInFlight = false;
    if (failure)
        std::rethrow_exception(failure);

    // The capture number is compared as well as the session, because the capture can be detached
    // during the wait. If the environment was suspended meanwhile, the timers stay off and
    // updateEnvironment() starts them on resume.
    if (!m_disposed && m_wantsCapture && m_sessionGeneration == sessionGeneration && m_captureGeneration == capture) {
        m_isRecording = true;
        if (m_environmentActive) {
            startAudioSendTimer();
            startWatchdog();
        }
        // A stream failure that came during the start call was held back and is acted on now. A
        // rebuild skips this, as recover() reads the same failure from the first frame's outcome.
        const auto pending = std::exchange(m_pendingStreamFailure, std::nullopt);
        if (pending && pending->generation == capture && !rebuild)
            requestRecovery(pending->reason, pending->error);
        std::shared_ptr<FirstFrame> started = firstFrame;
        co_return started;
    }
    // An already completed result, so that a caller waiting for the first frame goes on at once
    // instead of sitting out the time limit.
    auto stale = std::make_shared<FirstFrame>();
    stale->complete({});
    co_return stale;
}

void RecordedMicrophoneAudioSource::handleRawChunk(const QByteArray &chunk, const std::shared_ptr<FirstFrame> &firstFrame,
                                                   quint64 generation, bool rebuild)
{
    // Chunks of an old capture, those arriving during suspension and empty ones count for nothing:
    // they neither enter the statistics nor push the stall deadline forward.
    if (generation != m_captureGeneration || !m_wantsCapture || !m_environmentActive || chunk.isEmpty())
        return;
    ++m_audioChunkCount;
    m_audioChunkBytesTotal += chunk.size();
    m_lastAudioChunkAt = QDateTime::fromMSecsSinceEpoch(m_clock->nowMs());
    m_lastFrameAt = now();
    m_frameDeadline = *m_lastFrameAt + Policy::frameStallTimeoutMs;
    m_pendingChunks.append(chunk); // shared, not copied
    // The rebuild attempts are given back once a chunk arrives at least healthyResetWindowMs after
    // the last successful rebuild. Failures closer together than that share one allowance, which
    // stops a recorder that keeps dying from being rebuilt without end.
    if (m_rebuildSucceededAt && *m_lastFrameAt - *m_rebuildSucceededAt >= Policy::healthyResetWindowMs) {
        m_rebuildAttemptsInWindow = 0;
        m_rebuildSucceededAt.reset();
    }
    // A rebuild waiting for this chunk finishes inside this call.
    const QPointer<RecordedMicrophoneAudioSource> self(this);
    firstFrame->complete({true, std::nullopt, nullptr});
    if (!self)
        return;
    // During a rebuild the phase is restarting and recover() announces the success itself. The
    // phase is starting here after updateEnvironment() resumed capture on a recorder that a
    // rebuild had installed.
    if (rebuild && m_phase == Phase::starting) {
        m_lastError.reset();
        m_rebuildSucceededAt = m_lastFrameAt;
        transition(Phase::healthy, Reason::rebuildSucceeded);
    } else if (!rebuild && m_phase != Phase::healthy) {
        transition(Phase::healthy, Reason::firstFrame);
    }
}

void RecordedMicrophoneAudioSource::handleStreamFailure(const std::shared_ptr<FirstFrame> &firstFrame,
                                                        quint64 generation, Reason reason, AppExceptionPtr error)
{
    if (generation != m_captureGeneration || !m_wantsCapture)
        return;
    // Ends a rebuild's wait straight away with the real cause. If a chunk has already completed
    // the first frame, this has no effect.
    firstFrame->complete({false, reason, error});
    // Outside a recovery, a failure during the start call is kept for startRecorder() to handle,
    // because recovering now would retire a recorder whose start is still being awaited. During a
    // recovery the request below is ignored, as one is already running.
    if (m_startInFlight && !m_recoveryInFlight)
        m_pendingStreamFailure = PendingStreamFailure{generation, reason, error};
    else
        requestRecovery(reason, error);
}

void RecordedMicrophoneAudioSource::startAudioSendTimer()
{
    cancelSendTimer();
    m_sendTimer = startRepeatingTimer(m_clock, this, Policy::sendIntervalMs,
                                      &RecordedMicrophoneAudioSource::flushAudioChunks);
}

void RecordedMicrophoneAudioSource::cancelSendTimer()
{
    releaseTimer(m_sendTimer);
}

void RecordedMicrophoneAudioSource::flushAudioChunks()
{
    // A closed packet stream keeps what was collected.
    if (m_pendingChunks.isEmpty() || m_packetsClosed)
        return;
    const QByteArray wav = WavPcm16Encoder::encodeChunks(m_pendingChunks);
    m_lastPacketAt = QDateTime::fromMSecsSinceEpoch(m_clock->nowMs());
    // Cleared before the signal, so a slot that leads to another flush cannot send the same audio
    // twice.
    m_pendingChunks.clear();
    emit packet({InterviewAudioPacketSource::microphone, InterviewAudioPacketFormat::wavPcm16, wav});
}

void RecordedMicrophoneAudioSource::dropPendingChunks()
{
    // Audio lost to a suspension or a retired recorder is added to the dropped total, unlike the
    // remainder that stop() clears.
    for (const QByteArray &chunk : std::as_const(m_pendingChunks))
        m_droppedAudioBytesTotal += chunk.size();
    m_pendingChunks.clear();
}

void RecordedMicrophoneAudioSource::startWatchdog()
{
    cancelWatchdog();
    if (!m_wantsCapture || !m_environmentActive || m_disposed)
        return;
    m_watchdogTimer = startRepeatingTimer(m_clock, this, Policy::watchdogIntervalMs,
                                          &RecordedMicrophoneAudioSource::watchdogTick);
}

void RecordedMicrophoneAudioSource::cancelWatchdog()
{
    releaseTimer(m_watchdogTimer);
}

void RecordedMicrophoneAudioSource::watchdogTick()
{
    if (!m_wantsCapture || !m_environmentActive || m_disposed || m_recoveryInFlight)
        return;
    // Chunks would pile up unsent without the send timer, so it is replaced. The event repeats the
    // current phase and differs in its reason alone.
    if (!timerActive()) {
        startAudioSendTimer();
        transition(m_phase, Reason::sendTimerRestarted);
    }
    // The deadline moves forward with each accepted chunk. If the stall limit were 3000 ms, a last
    // chunk at 10000 would make the first tick at or after 13000 ask for a recovery. The reason
    // tells a capture that fell silent from one that delivered nothing.
    if (m_frameDeadline && now() >= *m_frameDeadline)
        requestRecovery(m_lastFrameAt ? Reason::callbackStalled : Reason::noFirstFrame);
}

void RecordedMicrophoneAudioSource::requestRecovery(Reason reason, AppExceptionPtr error)
{
    if (!m_wantsCapture || !m_environmentActive || m_disposed || m_recoveryInFlight)
        return;
    const auto operation = std::make_shared<Operation>();
    // Registered before the coroutine is launched, because it runs immediately up to its first
    // wait and emits a health event on the way. A request made from a slot of that event must find
    // the recovery already in flight.
    m_recoveryInFlight = operation;
    detach(runRecovery(operation, m_sessionGeneration, reason, std::move(error)), nullptr, "microphone recovery");
}

QCoro::Task<> RecordedMicrophoneAudioSource::runRecovery(std::shared_ptr<Operation> operation, quint64 sessionGeneration,
                                                         Reason reason, AppExceptionPtr error)
{
    const QPointer<RecordedMicrophoneAudioSource> self(this);
    qCInfo(lcMicrophoneRecorder) << "[microphone] recovery started:" << wireName(reason);
    try {
        QCoro::Task<> recovering = recover(sessionGeneration, reason, std::move(error));
        co_await recovering;
    } catch (const std::exception &e) {
        qCWarning(lcMicrophoneRecorder) << "[microphone] recovery ended with an unexpected failure:" << e.what();
    }
    // The source may have been destroyed during the recovery, so members are touched only through
    // the guarded pointer. The operation itself is shared and can be completed regardless.
    if (self && self->m_recoveryInFlight == operation)
        self->m_recoveryInFlight.reset();
    // Whoever waits for the recovery (a stop) goes on even when the source is gone.
    operation->done->complete();
}

QCoro::Task<> RecordedMicrophoneAudioSource::recover(quint64 sessionGeneration, Reason reason, AppExceptionPtr error)
{
    AppExceptionPtr failure = error;
    // One deadline covers the whole recovery, including the retirement, the pauses and all
    // attempts.
    const qint64 recoveryDeadline = now() + Policy::recoveryDeadlineMs;
    cancelWatchdog();
    transition(Phase::stalled, reason, error);
    try {
        // The old recorder is let go before a new one opens, so that the two do not compete for
        // the microphone.
        QCoro::Task<> retiring = retireActiveRecorder(recoveryDeadline);
        co_await retiring;
        while (m_rebuildAttemptsInWindow < Policy::maxRebuildAttempts) {
            if (!captureStillWanted(sessionGeneration) || !m_environmentActive) {
                if (!m_environmentActive && captureStillWanted(sessionGeneration))
                    transition(Phase::suspended, Reason::environmentSuspended);
                co_return;
            }
            if (now() >= recoveryDeadline) {
                failure = TimeoutException(QStringLiteral("Microphone recovery deadline exceeded"),
                                           Policy::recoveryDeadlineMs)
                              .share();
                break;
            }
            // The attempt count carries over from earlier recoveries until the healthy window
            // resets it, so the pause can also come before the first attempt of this one.
            if (m_rebuildAttemptsInWindow > 0) {
                const QPointer<Clock> clock = m_clock;
                QCoro::Task<> backoff = runStage([clock] { return clock->sleep(Policy::retryBackoffMs); },
                                                 QStringLiteral("retry-backoff"), Policy::retryBackoffMs,
                                                 recoveryDeadline);
                co_await backoff;
            }
            ++m_rebuildAttemptsInWindow;
            ++m_rebuildAttemptCount;
            // An attempt cannot outlast the recovery. If attempts had 4000 ms and the recovery
            // 1000 ms left, this one would get 1000 ms, shared by opening, starting and the first
            // frame.
            const qint64 attemptDeadline = std::min(now() + Policy::rebuildAttemptTimeoutMs, recoveryDeadline);
            m_phase = Phase::restarting;
            if (!m_healthClosed)
                emit healthEvent({Phase::restarting, reason, QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()), failure});

            // Remembers the recorder before it is installed as m_recorder, so the clean-up after a
            // failure can still find it.
            Recorder attempt;
            std::exception_ptr attemptFailure;
            try {
                const Recorder fresh = m_recorderFactory();
                attempt = fresh;
                QCoro::Task<> opening = runStage([fresh] { return fresh->open(); }, QStringLiteral("open"),
                                                 Policy::openTimeoutMs, attemptDeadline, fresh);
                co_await opening;
                if (!captureStillWanted(sessionGeneration) || !m_environmentActive) {
                    // Read before the close is awaited, since a stop could change the answer
                    // during it. An attempt is given back only if suspension was the sole reason
                    // for ending.
                    const bool onlyEnvironment = captureStillWanted(sessionGeneration);
                    QCoro::Task<> closing = closeRecorderBestEffort(fresh, recoveryDeadline);
                    co_await closing;
                    if (onlyEnvironment)
                        releaseEnvironmentInterruptedRebuildAttempt();
                    co_return;
                }
                // Installed before it starts, so that retireActiveRecorder() and stop() can reach
                // it if the start or the first frame fails.
                m_recorder = fresh;
                QCoro::Task<std::shared_ptr<FirstFrame>> starting = startRecorder(sessionGeneration, fresh, true,
                                                                                  attemptDeadline);
                const std::shared_ptr<FirstFrame> firstFrame = co_await starting;
                const std::shared_ptr<Completion> firstFrameDone = firstFrame->done;
                QCoro::Task<> firstFrameWait = runStage([firstFrameDone] { return awaitCompletion(firstFrameDone); },
                                                        QStringLiteral("first-frame"),
                                                        Policy::rebuildFirstFrameTimeoutMs, attemptDeadline);
                co_await firstFrameWait;
                // A completed first frame is not yet a success: it may have failed or been
                // detached, and capture may have been stopped or suspended while waiting.
                if (firstFrame->outcome.ok && captureStillWanted(sessionGeneration) && m_environmentActive) {
                    m_lastError.reset();
                    m_rebuildSucceededAt = now();
                    transition(Phase::healthy, Reason::rebuildSucceeded);
                    co_return;
                }
                failure = firstFrame->outcome.error
                    ? firstFrame->outcome.error
                    : MicrophoneCaptureStateError(QStringLiteral("Recorder ended before producing its first frame")).share();
            } catch (...) {
                attemptFailure = std::current_exception();
            }
            if (attemptFailure)
                failure = toAppError(attemptFailure);
            // A recorder that failed to open was not installed, so retireActiveRecorder() below
            // does not know it and it is closed here.
            if (attempt && attempt != m_recorder) {
                QCoro::Task<> closingAttempt = closeRecorderBestEffort(attempt, attemptDeadline);
                co_await closingAttempt;
            }
            // Chunks are ignored during suspension, so a missing first frame proves nothing and
            // the attempt is given back. An installed recorder is kept, and a resume can go on
            // with it.
            if (!m_environmentActive) {
                releaseEnvironmentInterruptedRebuildAttempt();
                transition(Phase::suspended, Reason::environmentSuspended);
                co_return;
            }
            QCoro::Task<> retiringAttempt = retireActiveRecorder(attemptDeadline);
            co_await retiringAttempt;
        }
    } catch (...) {
        failure = toAppError(std::current_exception());
    }
    // A stop or a newer session owns the state by now, so this recovery must not report its
    // failure over it.
    if (!captureStillWanted(sessionGeneration))
        co_return;
    if (!m_environmentActive) {
        transition(Phase::suspended, Reason::environmentSuspended);
        co_return;
    }
    std::exception_ptr retireFailure;
    try {
        QCoro::Task<> retiringLast = retireActiveRecorder(recoveryDeadline);
        co_await retiringLast;
    } catch (...) {
        retireFailure = std::current_exception();
    }
    if (retireFailure && !failure)
        failure = toAppError(retireFailure);
    // Withdrawing the wish for capture makes the failure final: neither a resume nor a late
    // callback can start another recovery. A new start() is accepted from the failed phase.
    m_wantsCapture = false;
    m_isRecording = false;
    if (!failure)
        failure = MicrophoneCaptureStateError(QStringLiteral("Microphone recorder rebuild failed")).share();
    m_lastError = failure;
    transition(Phase::failed, Reason::rebuildExhausted, failure);
}

void RecordedMicrophoneAudioSource::releaseEnvironmentInterruptedRebuildAttempt()
{
    // An attempt cut short by suspension does not count.
    if (m_rebuildAttemptsInWindow > 0)
        --m_rebuildAttemptsInWindow;
}

QCoro::Task<> RecordedMicrophoneAudioSource::retireActiveRecorder(std::optional<qint64> deadline)
{
    // Callbacks are made stale before anything is awaited, and the recorder is taken out of the
    // member, so nobody else stops or closes it meanwhile. The capture number is already advanced
    // here, hence the false passed to detachCapture().
    ++m_captureGeneration;
    cancelWatchdog();
    cancelSendTimer();
    dropPendingChunks();
    const Recorder recorder = std::exchange(m_recorder, {});
    const bool started = std::exchange(m_recorderStarted, false);
    m_isRecording = false;
    detachCapture(false);
    if (!recorder)
        co_return;
    if (deadline && now() >= *deadline) {
        // An attempt whose first frame ran out has used up its deadline: release the
        // recorder without waiting rather than leave the platform microphone held.
        detach(releaseRecorderLate(recorder, started), nullptr, "late microphone release");
        co_return;
    }
    if (started) {
        try {
            QCoro::Task<> stopping = runStage([recorder] { return recorder->stop(); }, QStringLiteral("stop"),
                                              Policy::stopTimeoutMs, deadline, recorder);
            co_await stopping;
        } catch (...) {
            // A recorder being replaced may fail to stop; it is closed next regardless.
        }
    }
    QCoro::Task<> closing = closeRecorderBestEffort(recorder, deadline);
    co_await closing;
}

QCoro::Task<> RecordedMicrophoneAudioSource::closeRecorderBestEffort(Recorder recorder, std::optional<qint64> deadline)
{
    // Swallows every failure, so a caller that is already handling an error can await the close
    // without losing the original cause.
    try {
        QCoro::Task<> step = runStage([recorder] { return recorder->close(); }, QStringLiteral("close"),
                                      Policy::closeTimeoutMs, deadline, recorder);
        co_await step;
    } catch (...) {
        // Best effort: a recorder that will not close is abandoned.
    }
}

void RecordedMicrophoneAudioSource::detachCapture(bool incrementGeneration)
{
    if (incrementGeneration)
        ++m_captureGeneration;
    // Both members are emptied before any call on them, because completing the first frame can run
    // other code of this class that looks at them.
    const auto firstFrame = std::exchange(m_firstFrame, {});
    const auto sink = std::exchange(m_chunkSink, {});
    m_pendingStreamFailure.reset();
    if (sink) {
        sink->cancel();
        sink->close();
    }
    // Last: a rebuild waiting for this first frame resumes inside this call.
    if (firstFrame)
        firstFrame->complete({});
}

QCoro::Task<> RecordedMicrophoneAudioSource::stop(bool flush)
{
    const std::shared_ptr<Operation> recovery = m_recoveryInFlight;
    const std::shared_ptr<Operation> opening = m_openInFlight;
    // Both changes come before the first wait, so that a start, open or recovery resuming
    // meanwhile finds itself superseded.
    m_wantsCapture = false;
    ++m_sessionGeneration;
    cancelWatchdog();
    const QPointer<RecordedMicrophoneAudioSource> self(this);
    // The recovery sees the new generation and ends. A rebuild waiting for its first frame
    // hears now that none will come, rather than at its deadline seconds later.
    if (recovery) {
        detachCapture();
        co_await *recovery->done;
    }
    // An open in progress still installs its recorder when it succeeds. Waiting for it means that
    // the recorder read below, and the one close() takes afterwards, is the final one.
    if (opening)
        co_await *opening->done;
    if (!self)
        co_return;
    // The recorder stays open for a later start.
    const Recorder recorder = m_recorder;
    const bool started = m_recorderStarted;
    m_isRecording = false;
    // Cleared before the stop is awaited, so a second stop() in the meantime does not stop the
    // same recorder again.
    m_recorderStarted = false;
    cancelSendTimer();
    if (flush)
        flushAudioChunks();
    m_pendingChunks.clear();
    detachCapture();
    std::exception_ptr failure;
    if (recorder && started) {
        try {
            QCoro::Task<> stopping = runStage([recorder] { return recorder->stop(); }, QStringLiteral("stop"),
                                              Policy::stopTimeoutMs, std::nullopt, recorder);
            co_await stopping;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    // During disposal this event is left out, as dispose() sends its own with a different reason.
    // Otherwise the source becomes idle even if the recorder failed to stop, and the failure is
    // thrown afterwards.
    if (!m_disposed) {
        m_lastError.reset();
        transition(Phase::idle, Reason::stopped);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> RecordedMicrophoneAudioSource::close()
{
    // The recorder is closed even if stopping failed, and the first failure is the one reported.
    // The source stays usable, because a later open() finds no recorder and creates one.
    std::exception_ptr failure;
    try {
        co_await stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (const Recorder recorder = std::exchange(m_recorder, {})) {
        try {
            QCoro::Task<> closing = runStage([recorder] { return recorder->close(); }, QStringLiteral("close"),
                                             Policy::closeTimeoutMs, std::nullopt, recorder);
            co_await closing;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> RecordedMicrophoneAudioSource::dispose()
{
    if (m_disposed)
        co_return;
    // Marked first, so that an open still in progress closes its recorder instead of installing
    // it. Unsent audio is discarded by the stop without a flush.
    m_disposed = true;
    m_wantsCapture = false;
    ++m_sessionGeneration;
    cancelWatchdog();
    const QPointer<RecordedMicrophoneAudioSource> self(this);
    try {
        QCoro::Task<> stopping = stop(false);
        co_await stopping;
    } catch (...) {
        // Disposal goes on whatever the recorder says.
    }
    if (!self)
        co_return;
    if (const Recorder recorder = std::exchange(m_recorder, {})) {
        try {
            QCoro::Task<> closing = runStage([recorder] { return recorder->close(); }, QStringLiteral("close"),
                                             Policy::closeTimeoutMs, std::nullopt, recorder);
            co_await closing;
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    // The last health event has to go out before the flag that silences transition() is set.
    // Packets are closed before packetsDone, so none can follow it.
    transition(Phase::idle, Reason::disposed);
    m_healthClosed = true;
    m_packetsClosed = true;
    emit packetsDone();
}

void RecordedMicrophoneAudioSource::updateEnvironment(MobileMicrophoneCaptureEnvironmentState state)
{
    const bool active = state == MobileMicrophoneCaptureEnvironmentState::active;
    if (m_disposed || active == m_environmentActive)
        return;
    m_environmentActive = active;
    if (!active) {
        // The recorder keeps running; its chunks are ignored until the resume.
        cancelWatchdog();
        cancelSendTimer();
        dropPendingChunks();
        if (m_wantsCapture)
            transition(Phase::suspended, Reason::environmentSuspended);
        return;
    }
    // With no capture wanted the new state is just remembered, and the next start() reads it.
    if (!m_wantsCapture)
        return;
    // The old deadline passed while chunks were being ignored. Without a new one, the first
    // watchdog tick after a long suspension would replace a working recorder.
    m_startedAt = now();
    m_frameDeadline = *m_startedAt + Policy::resumeFirstFrameTimeoutMs;
    transition(Phase::starting, Reason::environmentResumed);
    if (!m_recorder || !m_recorderStarted) {
        requestRecovery(Reason::environmentResumed);
    } else {
        startAudioSendTimer();
        startWatchdog();
    }
}

void RecordedMicrophoneAudioSource::resetDiagnostics()
{
    // Clears reporting values alone. The last frame time and the deadline belong to the watchdog
    // and are left as they are, so a reset during capture does not disturb it.
    m_audioChunkCount = 0;
    m_audioChunkBytesTotal = 0;
    m_droppedAudioBytesTotal = 0;
    m_lastAudioChunkAt.reset();
    m_lastPacketAt.reset();
}
