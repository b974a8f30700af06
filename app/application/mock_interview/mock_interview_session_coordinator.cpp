/*
 * Runs one mock interview by tying an audio engine, a service connection and the conversation
 * state together. start() brings the engine up and then opens the connection; server audio passes
 * through one playback queue into the engine, while microphone frames and playback receipts go
 * back to the service. Two counters, for the connection and for playback, mark older callbacks and
 * queued audio as stale. Coroutines may resume after the coordinator is gone or its phase has
 * moved, so they check both after waiting. Ending and failing share one teardown, which dispose()
 * waits for before it disposes of the engine.
 */
#include "mock_interview_session_coordinator.h"

#include "utils/detach.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcMockInterview, "kestrova.mock_interview.session")

namespace {

// The interviewer's voice stayed refused by the engine for the whole backpressure window.
class PlaybackStalled : public std::runtime_error {
public:
    PlaybackStalled() : std::runtime_error("Mock interview playback queue remained full.") {}
};

// The result ends up in failure causes and is also compared with known codes by callers. The last
// fallback is the compiler's own type name, whose spelling differs between compilers, so it must
// not be matched against.
QString errorCode(const std::exception &error)
{
    if (const auto *audio = dynamic_cast<const MockInterviewAudioException *>(&error))
        return audio->code;
    if (dynamic_cast<const PlaybackStalled *>(&error))
        return QStringLiteral("playback_stalled");
    return QString::fromLatin1(typeid(error).name());
}

QString currentErrorCode()
{
    try {
        // Rethrows the exception being handled to learn its type. This works only inside a catch
        // block; with no active exception a bare throw ends the program.
        throw;
    } catch (const std::exception &e) {
        return errorCode(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// One turn of the event loop.
QCoro::Task<> nextLoopTurn()
{
    auto done = Completion::create();
    QTimer::singleShot(0, [done] { done->complete(); });
    co_await *done;
}

// Closes the connection, waiting at most waitMs for it: a service that stops reading must not
// hold the teardown (or the engine's disposal) forever. A close that outlives the wait goes on
// by itself, and the connection bounds it too.
QCoro::Task<> closeWithin(std::shared_ptr<MockInterviewSessionConnection> connection, int code, QString reason,
                          QPointer<Clock> clock, qint64 waitMs)
{
    // Two completions are needed: closed belongs to the close itself, while wake is completed by
    // whichever comes first, the close or the time limit.
    auto closed = Completion::create();
    // The coroutine takes its values as parameters because those are copied into its frame.
    // Captures would live in the lambda object, which may be gone when the coroutine resumes.
    auto closing = [](std::shared_ptr<MockInterviewSessionConnection> connection, int code, QString reason,
                      std::shared_ptr<Completion> closed) -> QCoro::Task<> {
        // A close that throws still counts as finished, otherwise the waiter would sit out the
        // whole limit.
        try {
            co_await connection->close(code, reason);
        } catch (...) {
        }
        closed->complete();
    };
    detach(closing(std::move(connection), code, std::move(reason), closed), nullptr, "mock interview close");
    // The close may already have finished while it was being started, so no timer is made for it.
    // Without a clock the wait cannot be bounded, so there is no wait.
    if (closed->isCompleted() || !clock)
        co_return;
    auto wake = Completion::create();
    closed->whenCompleted([wake] { wake->complete(); });
    // The timer belongs to this coroutine and goes away with it, so when the close wins the limit
    // does not fire later.
    std::unique_ptr<ClockTimer> limit(clock->createTimer());
    limit->setSingleShot(true);
    QObject::connect(limit.get(), &ClockTimer::timeout, limit.get(), [wake] { wake->complete(); });
    limit->start(waitMs);
    co_await *wake;
}

// Shared by runConnect and the waiting connectSocket. done is completed by the result or by the
// time limit; if result is still empty at that point, the limit won. abandoned then tells
// runConnect that it has to close whatever opens late.
struct ConnectAttempt {
    std::shared_ptr<Completion> done = Completion::create();
    std::optional<Result<std::shared_ptr<MockInterviewSessionConnection>>> result;
    bool abandoned = false;
};

QCoro::Task<> runConnect(MockInterviewSessionTransport *transport, QString address, std::shared_ptr<ConnectAttempt> attempt)
{
    auto result = co_await transport->connect(address);
    if (attempt->abandoned) {
        // Opened after the time limit: nobody wants it any more.
        if (result.isOk()) {
            const auto late = result.value();
            co_await late->close(kMockInterviewCloseNormal, QStringLiteral("stale_connect"));
        }
        co_return;
    }
    // The result must be stored before done is completed, because completing it wakes
    // connectSocket, which reads an empty result as a timeout.
    attempt->result = std::move(result);
    attempt->done->complete();
}

} // namespace

QString wireName(MockInterviewConnectionPhase phase)
{
    using P = MockInterviewConnectionPhase;
    switch (phase) {
    case P::idle: return QStringLiteral("idle");
    case P::preparingAudio: return QStringLiteral("preparingAudio");
    case P::connecting: return QStringLiteral("connecting");
    case P::reconnecting: return QStringLiteral("reconnecting");
    case P::live: return QStringLiteral("live");
    case P::stopping: return QStringLiteral("stopping");
    case P::ended: return QStringLiteral("ended");
    case P::error: return QStringLiteral("error");
    case P::detached: return QStringLiteral("detached");
    }
    return {};
}

// The wait grows with the attempts already made since the service was last ready: 2000 ms for
// attempt 0, 3000 for 1, and 4000 from 2 on.
qint64 mockInterviewReconnectDelayMs(int attempt)
{
    return attempt <= 0 ? 2000 : attempt == 1 ? 3000 : 4000;
}

// Asks whether the next attempt would begin after the deadline. With a deadline of 10000 and
// attempt 2, at 6000 the sum is exactly 10000 and one more try is allowed; at 6500 it is 10500 and
// the grace is used up.
bool mockInterviewGraceExhausted(int attempt, qint64 graceDeadlineMs, qint64 nowMs)
{
    return nowMs + mockInterviewReconnectDelayMs(attempt) > graceDeadlineMs;
}

MockInterviewSessionCoordinator::MockInterviewSessionCoordinator(QString socketAddress, bool asksForAnswers,
                                                                 MockInterviewAudioEngine *engine, Report report,
                                                                 MockInterviewSessionTransport *transport, Clock *clock,
                                                                 QObject *parent)
    : QObject(parent), m_socketAddress(std::move(socketAddress)), m_asksForAnswers(asksForAnswers), m_engine(engine),
      m_report(std::move(report)), m_transport(transport), m_clock(clock)
{
    // The clock is used right here, so it must not be null, although later code allows for it
    // having been destroyed.
    m_reconnectTimer = clock->createTimer(this);
    m_reconnectTimer->setSingleShot(true);
    // Passing false makes a failed attempt schedule the next one; with true it would end the
    // session.
    connect(m_reconnectTimer, &ClockTimer::timeout, this,
            [this] { detach(connectSocket(false), this, "mock interview reconnect"); });
    m_stopAckTimer = clock->createTimer(this);
    m_stopAckTimer->setSingleShot(true);
    // The timeout counts as a failure only while the stop is still pending.
    connect(m_stopAckTimer, &ClockTimer::timeout, this, [this] {
        if (m_phase == MockInterviewConnectionPhase::stopping)
            fail({MockInterviewFailureKind::connection}, QStringLiteral("stop_ack_timeout"));
    });
    m_finalMarkerTimer = clock->createTimer(this);
    m_finalMarkerTimer->setSingleShot(true);
    // The marker is taken out of the member before it is queued, so it cannot be appended twice.
    connect(m_finalMarkerTimer, &ClockTimer::timeout, this, [this] {
        if (auto marker = std::exchange(m_pendingFinalMarker, std::nullopt))
            appendPlayback(*marker);
    });
    m_questionCardTimer = clock->createTimer(this);
    m_questionCardTimer->setSingleShot(true);
    // A card that does not arrive in time is no failure: the wait is just cleared and the screen
    // told.
    connect(m_questionCardTimer, &ClockTimer::timeout, this, [this] {
        m_awaitingQuestionCardFor.reset();
        notify();
    });
}

MockInterviewSessionCoordinator::~MockInterviewSessionCoordinator()
{
    dispose();
}

// Has a value only while the candidate is speaking after a barge-in. It uses the same clock
// reading that bargeIn() stores, so the two can be subtracted.
std::optional<qint64> MockInterviewSessionCoordinator::answeringForMs() const
{
    if (!m_lastBargeInMs || turnState().phase != MockInterviewTurnPhase::candidateSpeaking || !m_clock)
        return std::nullopt;
    return m_clock->nowMs() - *m_lastBargeInMs;
}

void MockInterviewSessionCoordinator::setConversationObserver(MockInterviewConversationObserver *observer)
{
    // After disposal an observer is replaced by null, so a late call cannot attach one to a
    // finished session.
    m_conversation.setObserver(m_disposed ? nullptr : observer);
}

void MockInterviewSessionCoordinator::notify()
{
    if (!m_disposed)
        emit changed();
}

void MockInterviewSessionCoordinator::report(const QString &event, const QVariantMap &properties)
{
    if (!m_report)
        return;
    // The callback is foreign code, and fail() calls it before it has moved the phase. An
    // exception let through here would leave the session half failed.
    try {
        m_report(event, properties);
    } catch (...) {
        qCWarning(lcMockInterview) << "Report callback failed for" << event;
    }
}

// Seconds since the audio came up, 0 before that, and frozen once the session is over. For
// example, a start at 5000 ms and a reading at 7500 ms give 2.5.
double MockInterviewSessionCoordinator::clockSeconds() const
{
    if (!m_clockStartedMs || !m_clock)
        return 0.0;
    const qint64 end = m_clockStoppedMs.value_or(m_clock->elapsedMs());
    return double(end - *m_clockStartedMs) / 1000.0;
}

// False for a null connection as well as for a refused send. stop() relies on this to choose
// between waiting for the acknowledgement and reconnecting.
bool MockInterviewSessionCoordinator::sendControlTo(MockInterviewSessionConnection *connection, const QByteArray &json)
{
    return connection && connection->sendText(json);
}

bool MockInterviewSessionCoordinator::sendControl(const QByteArray &json)
{
    return sendControlTo(m_connection.get(), json);
}

// ---- life cycle ----

QCoro::Task<> MockInterviewSessionCoordinator::start()
{
    if (m_disposed || m_running)
        co_return;
    // Set before the first wait, so a second start() during the audio preparation returns at once.
    m_running = true;
    m_stopRequested = false;
    m_failure.reset();
    m_endedReason.reset();
    m_phase = MockInterviewConnectionPhase::preparingAudio;
    m_conversation.moveTo(resetMockInterviewConnection(turnState()));
    notify();
    QPointer<MockInterviewAudioEngine> engine = m_engine;
    if (!engine) {
        fail(MockInterviewFailure::fromAudioStart(QString()), QStringLiteral("audio_start:disposed"));
        co_return;
    }
    // A later start on the same coordinator must not connect the signals again, or each engine
    // event would be handled twice.
    if (!m_listeningToEngine) {
        m_listeningToEngine = true;
        connect(engine, &MockInterviewAudioEngine::audioEvent, this, &MockInterviewSessionCoordinator::handleAudioEvent);
        connect(engine, &MockInterviewAudioEngine::eventFailed, this, [this](const QString &code, const QString &) {
            if (!m_disposed)
                fail({MockInterviewFailureKind::audioDevice}, QStringLiteral("audio_event:") + code);
        });
        // Listening begins before the engine starts, so events raised during the start have a
        // receiver.
        engine->listenEvents();
    }
    const QPointer<MockInterviewSessionCoordinator> self(this);
    QString startError;
    try {
        co_await engine->start();
    } catch (...) {
        startError = currentErrorCode();
    }
    // The coordinator may have been destroyed during the wait, so self is checked before a member
    // is touched.
    if (!self)
        co_return;
    if (!startError.isNull()) {
        fail(MockInterviewFailure::fromAudioStart(startError), QStringLiteral("audio_start:") + startError);
        co_return;
    }
    // A failure event from the engine may have ended the session while the start was pending.
    // fail() clears m_running, so no connection is opened then.
    if (m_disposed || !m_running)
        co_return;
    QMap<QString, qint64> baseline;
    // Diagnostics are optional. If they cannot be read the baseline stays empty, which makes
    // reportAudioGlitches() skip its report, and the session goes on.
    try {
        if (engine)
            baseline = co_await engine->diagnostics();
    } catch (...) {
    }
    if (!self || m_disposed || !m_running)
        co_return;
    m_baselineDiagnostics = baseline;
    // The session clock starts with the audio, before the connection, and is not restarted on a
    // reconnect.
    m_clockStartedMs = m_clock->elapsedMs();
    m_clockStoppedMs.reset();
    co_await connectSocket(true);
}

QCoro::Task<> MockInterviewSessionCoordinator::connectSocket(bool initial)
{
    if (m_disposed || !m_running)
        co_return;
    // Each attempt takes a new generation. Results and signals that carry an older number are
    // recognised as stale by comparing it.
    const quint64 generation = ++m_connectionGeneration;
    // Routing starts afresh, so a segment marked on the previous connection, or the suppression
    // set when its audio was dropped, does not carry over.
    m_scope = {};
    m_finalMarkerTimer->stop();
    m_pendingFinalMarker.reset();
    m_conversation.moveTo(resetMockInterviewConnection(turnState()));
    stopAwaitingQuestionCard();
    m_phase = initial ? MockInterviewConnectionPhase::connecting
                      : m_stopRequested ? MockInterviewConnectionPhase::stopping : MockInterviewConnectionPhase::reconnecting;
    notify();

    const QPointer<MockInterviewSessionCoordinator> self(this);
    auto attempt = std::make_shared<ConnectAttempt>();
    const QString address = mockInterviewSocketPath(m_socketAddress, m_asksForAnswers);
    // The connect runs detached with shared state, so the time limit can end the wait here while
    // the connect itself is still pending.
    detach(runConnect(m_transport, address, attempt), nullptr, "mock interview connect");
    if (!attempt->done->isCompleted()) {
        m_clock->singleShot(kConnectLimitMs, this, [attempt] { attempt->done->complete(); });
        co_await *attempt->done;
    }
    // Marked before the check of self: even if the coordinator is gone, runConnect must know that
    // a connection opening late has no taker and has to be closed.
    if (!attempt->result)
        attempt->abandoned = true;
    if (!self)
        co_return;
    // Taken after the wait, since a stop, failure, disposal or newer attempt may have come in
    // meanwhile.
    const bool current = !m_disposed && m_running && generation == m_connectionGeneration;
    // This connection opened in time but for an outdated attempt. It was not stored anywhere, so
    // it is closed here.
    if (attempt->result && attempt->result->isOk() && !current) {
        const auto stale = attempt->result->value();
        detach(stale->close(kMockInterviewCloseNormal, QStringLiteral("stale_connect")), nullptr, "mock interview stale close");
        co_return;
    }
    if (!attempt->result || attempt->result->isError()) {
        if (!current)
            co_return;
        // Only the first connection fails the session at once. Later ones go back to
        // scheduleReconnect(), which gives up when the grace period is used up.
        if (initial)
            fail({MockInterviewFailureKind::connection}, QStringLiteral("connect"));
        else
            scheduleReconnect();
        co_return;
    }
    // The handlers are attached before the first message is sent, so an early answer finds them in
    // place.
    m_connection = attempt->result->value();
    subscribe(m_connection, generation);
    // The service gets the running session time. After a reconnect this is the time since the
    // audio started, not zero.
    sendControl(mock_interview_messages::clockSync(clockSeconds()));
    // A stop requested while no connection was usable is delivered now, and the wait for its
    // acknowledgement starts here.
    if (m_stopRequested && sendControl(mock_interview_messages::stop()))
        armStopAckTimeout();
}

void MockInterviewSessionCoordinator::subscribe(const std::shared_ptr<MockInterviewSessionConnection> &connection,
                                                quint64 generation)
{
    MockInterviewSessionConnection *c = connection.get();
    // The generation is captured by value, so once the counter moves on, these handlers ignore
    // what the old connection still emits.
    const auto current = [this, generation] { return !m_disposed && generation == m_connectionGeneration; };
    connect(c, &MockInterviewSessionConnection::text, this, [this, current](const QString &text) {
        if (current())
            handleServerEvent(parseMockInterviewServerMessage(text));
    });
    connect(c, &MockInterviewSessionConnection::binary, this, [this, current](const QByteArray &bytes) {
        if (current())
            handleBinaryFrame(bytes);
    });
    connect(c, &MockInterviewSessionConnection::closed, this, [this, current] {
        using P = MockInterviewConnectionPhase;
        if (current() && m_phase != P::ended && m_phase != P::detached && m_phase != P::error)
            scheduleReconnect();
    });
    // A lost connection may report both failed and closed. The first one moves the generation on
    // in scheduleReconnect(), so the second is ignored and one loss uses up one attempt.
    connect(c, &MockInterviewSessionConnection::failed, this, [this, current] {
        if (current())
            scheduleReconnect();
    });
}

// Cuts the signals to this object and hands the connection to the caller, who has to close it.
// Returns null when there is none.
std::shared_ptr<MockInterviewSessionConnection> MockInterviewSessionCoordinator::detachConnection()
{
    auto connection = std::exchange(m_connection, nullptr);
    if (connection)
        disconnect(connection.get(), nullptr, this, nullptr);
    return connection;
}

void MockInterviewSessionCoordinator::handleServerEvent(const MockInterviewServerEvent &event)
{
    if (const auto *rejected = std::get_if<MockInterviewRejectedEvent>(&event)) {
        const QString cause = QStringLiteral("rejected:") + QString::number(rejected->code);
        // The grace deadline exists only between a lost connection and the next ready status. So
        // this code leads to a retry while reconnecting, but is a service failure on the first
        // connection.
        if (rejected->code == kMockInterviewReconnectPassCode && m_graceDeadlineMs)
            scheduleReconnect();
        else if (isMockInterviewInsufficientPointsCode(rejected->code))
            fail({MockInterviewFailureKind::insufficientPoints}, cause);
        else
            fail({MockInterviewFailureKind::service}, cause);
    } else if (std::holds_alternative<MockInterviewRuntimeErrorEvent>(event)) {
        fail({MockInterviewFailureKind::service}, QStringLiteral("server_error"));
    } else if (const auto *ended = std::get_if<MockInterviewEndedEvent>(&event)) {
        finishEnded(ended->reason.isEmpty() ? QStringLiteral("completed") : ended->reason);
    } else if (const auto *card = std::get_if<MockInterviewQuestionCardEvent>(&event)) {
        m_conversation.upsertQuestionCard(card->card);
        // A card for another response is stored too, but leaves the wait for the expected one
        // running.
        if (m_awaitingQuestionCardFor == card->card.responseId)
            stopAwaitingQuestionCard();
        notify();
    } else if (const auto *transcript = std::get_if<MockInterviewInterruptedTranscriptEvent>(&event)) {
        m_conversation.moveTo(reduceMockInterviewInterruptedTranscript(turnState(), transcript->responseId,
                                                                       transcript->status, transcript->text));
        notify();
    } else if (const auto *caption = std::get_if<MockInterviewCaptionEvent>(&event)) {
        m_conversation.applyCaption({caption->key, caption->speaker, caption->text, caption->completed, caption->responseId});
        // A barge-in suppresses audio routing. The user's completed caption is the point where
        // resumeLegacy() is applied to it.
        if (caption->completed && caption->speaker == MockInterviewSpeaker::user)
            m_scope = m_scope.resumeLegacy();
        notify();
    } else if (const auto *start = std::get_if<MockInterviewAudioSegmentStartEvent>(&event)) {
        m_scope = m_scope.mark(start->responseId);
    } else if (const auto *end = std::get_if<MockInterviewAudioSegmentEndEvent>(&event)) {
        // The end of a suppressed response, or of one other than the current, is ignored, since
        // its audio is not being played.
        if (m_scope.suppressed || (m_scope.responseId && *m_scope.responseId != end->responseId))
            return;
        m_scope = m_scope.clear();
        // An empty final operation tells the engine that the response has no more audio. It goes
        // through the same queue, so it cannot overtake the audio before it.
        appendPlayback({end->responseId, QByteArray(), m_playbackGeneration, true});
    } else if (const auto *speech = std::get_if<MockInterviewSpeechStartedEvent>(&event)) {
        bargeIn(speech->captionKey);
    } else if (const auto *status = std::get_if<MockInterviewStatusEvent>(&event)) {
        handleStatus(*status);
    }
}

void MockInterviewSessionCoordinator::handleStatus(const MockInterviewStatusEvent &status)
{
    // Only the difference between the two server times is used, so the clocks need not agree. A
    // deadline of 90000 at server time 30000 leaves 60000 ms, which at local time 500000 gives
    // 560000.
    if (status.deadlineAtMs && status.serverNowMs)
        m_deadlineMs = m_clock->nowMs() + (*status.deadlineAtMs - *status.serverNowMs);
    // A ready status must not bring a stopping session back to live. The deadline above is still
    // updated.
    if (status.stage != QLatin1String("ready") || m_stopRequested)
        return;
    // A status without this value keeps what an earlier one said.
    if (status.suggestedAnswers)
        m_serverSuggestedAnswers = status.suggestedAnswers;
    m_phase = MockInterviewConnectionPhase::live;
    // The grace period is cleared here and not when the socket opens. A service that accepts
    // connections but does not become ready still runs out of it.
    m_graceDeadlineMs.reset();
    m_reconnectAttempt = 0;
    notify();
}

void MockInterviewSessionCoordinator::scheduleReconnect()
{
    // Several paths can report the same loss. While the timer is running a retry is already
    // planned, and a second pass would use up another attempt.
    if (m_disposed || !m_running || m_phase == MockInterviewConnectionPhase::error || m_reconnectTimer->isActive())
        return;
    // The acknowledgement was expected on the lost connection. connectSocket() sends the stop
    // again and starts a new wait.
    m_stopAckTimer->stop();
    dropQueuedAudio();
    m_conversation.moveTo(resetMockInterviewConnection(turnState()));
    stopAwaitingQuestionCard();
    // Moved on before the old connection is closed, so nothing it still delivers is handled.
    ++m_connectionGeneration;
    if (auto lost = detachConnection())
        detach(lost->close(kMockInterviewCloseReconnecting, QStringLiteral("reconnecting")), nullptr,
               "mock interview close before reconnecting");
    // Clearing the queue does not reach audio the engine has already taken, so the engine is
    // interrupted as well. A failure here is dropped; the reconnect goes on regardless.
    if (m_engine) {
        QPointer<MockInterviewAudioEngine> engine = m_engine;
        detach([](QPointer<MockInterviewAudioEngine> e) -> QCoro::Task<> {
            try {
                if (e)
                    co_await e->interrupt();
            } catch (...) {
            }
        }(engine), nullptr, "mock interview interrupt before reconnecting");
    }
    const qint64 now = m_clock->nowMs();
    // Set at the first loss and kept through the following attempts, so they share one period.
    if (!m_graceDeadlineMs)
        m_graceDeadlineMs = now + kGraceMs;
    if (mockInterviewGraceExhausted(m_reconnectAttempt, *m_graceDeadlineMs, now)) {
        fail({MockInterviewFailureKind::connection}, QStringLiteral("reconnect_exhausted"));
        return;
    }
    // The delay is read before the counter goes up, so the first retry waits 2000 ms and the
    // second 3000.
    const qint64 delay = mockInterviewReconnectDelayMs(m_reconnectAttempt);
    ++m_reconnectAttempt;
    m_phase = m_stopRequested ? MockInterviewConnectionPhase::stopping : MockInterviewConnectionPhase::reconnecting;
    notify();
    m_reconnectTimer->start(delay);
}

QCoro::Task<> MockInterviewSessionCoordinator::stop()
{
    using P = MockInterviewConnectionPhase;
    if (m_disposed || m_stopRequested || m_phase == P::ended || m_phase == P::error || m_phase == P::detached)
        co_return;
    // Set before the wait below: from here on microphone frames are no longer sent, audio restarts
    // are refused and a ready status does not change the phase.
    m_stopRequested = true;
    m_phase = P::stopping;
    dropQueuedAudio();
    notify();
    const QPointer<MockInterviewSessionCoordinator> self(this);
    // An engine that cannot be stopped must not keep the stop message from being sent.
    try {
        if (QPointer<MockInterviewAudioEngine> engine = m_engine)
            co_await engine->stop();
    } catch (...) {
    }
    // The session may have ended, failed or been disposed of during the wait; there is nothing
    // left to ask for then.
    if (!self || m_disposed || m_phase != P::stopping)
        co_return;
    // If the message cannot be sent the request is not lost: m_stopRequested stays set, and
    // connectSocket() sends the stop once a connection is open.
    if (sendControl(mock_interview_messages::stop()))
        armStopAckTimeout();
    else
        scheduleReconnect();
}

void MockInterviewSessionCoordinator::armStopAckTimeout()
{
    m_stopAckTimer->stop();
    m_stopAckTimer->start(kStopAckMs);
}

void MockInterviewSessionCoordinator::cancelTimers()
{
    m_reconnectTimer->stop();
    m_stopAckTimer->stop();
    m_finalMarkerTimer->stop();
    m_pendingFinalMarker.reset();
    stopAwaitingQuestionCard();
}

void MockInterviewSessionCoordinator::finishCommon()
{
    // Common to ending and failing. The connection's signals are still attached at this point, so
    // the new generation is what keeps late messages from being handled.
    m_running = false;
    ++m_connectionGeneration;
    cancelTimers();
    dropQueuedAudio();
    // Freezes the session time at the first terminal event.
    if (m_clockStartedMs && !m_clockStoppedMs)
        m_clockStoppedMs = m_clock->elapsedMs();
}

void MockInterviewSessionCoordinator::finishEnded(const QString &reason)
{
    // The first terminal outcome wins: an ended session cannot fail afterwards, and a failed one
    // cannot end.
    if (m_disposed || m_phase == MockInterviewConnectionPhase::ended || m_phase == MockInterviewConnectionPhase::error)
        return;
    m_endedReason = reason;
    m_failure.reset();
    // The phase has to change before the teardown starts, because sendPlaybackTerminal() uses it
    // to pick the connection that is being closed.
    m_phase = MockInterviewConnectionPhase::ended;
    m_conversation.moveTo(reduceMockInterviewSessionEnded(turnState()));
    finishCommon();
    beginTerminalTeardown(kMockInterviewCloseNormal, reason);
    notify();
}

void MockInterviewSessionCoordinator::fail(MockInterviewFailure failure, const QString &cause)
{
    if (m_disposed || m_phase == MockInterviewConnectionPhase::ended || m_phase == MockInterviewConnectionPhase::error)
        return;
    qCInfo(lcMockInterview).noquote() << "Mock interview failed:" << cause << "in" << wireName(m_phase);
    // Reported before the phase changes, so the report names the phase in which the failure
    // happened.
    report(QStringLiteral("mock_session_failed"), {{QStringLiteral("result"), wireName(failure.kind)},
                                                   {QStringLiteral("cause"), cause},
                                                   {QStringLiteral("phase"), wireName(m_phase)}});
    m_failure = failure;
    m_phase = MockInterviewConnectionPhase::error;
    m_conversation.moveTo(reduceMockInterviewSessionEnded(turnState()));
    finishCommon();
    beginTerminalTeardown(kMockInterviewCloseClientError, QStringLiteral("client_error"));
    notify();
}

void MockInterviewSessionCoordinator::beginTerminalTeardown(int code, const QString &reason)
{
    // Started first, so that the diagnostics are requested before the engine is told to stop.
    detach(reportAudioGlitches(), this, "mock interview glitch report");
    auto connection = m_connection;
    m_connection.reset();
    // The connection moves to its own member. Ordinary control messages no longer find one, while
    // receipts for playback cut off by the stop can still be sent until the close.
    m_terminalConnection = connection;
    auto done = Completion::create();
    // dispose() waits on this completion, so the engine is not disposed of while this teardown is
    // still using it.
    m_terminalTeardown = done;
    const QPointer<MockInterviewSessionCoordinator> self(this);
    const QPointer<MockInterviewAudioEngine> engine = m_engine;
    const QPointer<Clock> clock = m_clock;
    // Everything needed is passed in and the coordinator is only a weak pointer, so the teardown
    // can finish after the coordinator is destroyed.
    auto teardown = [](QPointer<MockInterviewSessionCoordinator> self, QPointer<MockInterviewAudioEngine> engine,
                       std::shared_ptr<MockInterviewSessionConnection> connection, int code, QString reason,
                       std::shared_ptr<Completion> done, QPointer<Clock> clock) -> QCoro::Task<> {
        try {
            if (engine)
                co_await engine->stop();
        } catch (...) {
        }
        // The engine's playback endings of this stop go out as receipts before the close.
        co_await nextLoopTurn();
        if (connection) {
            if (self)
                QObject::disconnect(connection.get(), nullptr, self, nullptr);
            co_await closeWithin(connection, code, reason, clock, kCloseWaitMs);
        }
        // Clears the member only if it still holds this teardown's own connection.
        if (self && self->m_terminalConnection == connection)
            self->m_terminalConnection.reset();
        // Also reached when the engine's stop throws, since that exception is swallowed above.
        // Otherwise dispose() would wait without end.
        done->complete();
    };
    detach(teardown(self, engine, connection, code, reason, done, clock), nullptr, "mock interview teardown");
}

void MockInterviewSessionCoordinator::dispose()
{
    if (m_disposed)
        return;
    // Set first, so whatever the steps below trigger already sees a disposed session. It also
    // makes the destructor's call do nothing after an explicit dispose().
    m_disposed = true;
    m_conversation.setObserver(nullptr);
    m_running = false;
    ++m_connectionGeneration;
    cancelTimers();
    ++m_playbackGeneration;
    m_playbackQueue.clear();
    auto connection = detachConnection();
    if (m_clockStartedMs && !m_clockStoppedMs && m_clock)
        m_clockStoppedMs = m_clock->elapsedMs();
    QPointer<MockInterviewAudioEngine> engine = m_engine;
    if (engine)
        disconnect(engine, nullptr, this, nullptr);
    const QPointer<Clock> clock = m_clock;
    // This runs on after the object is gone, possibly out of the destructor, so it works on its
    // parameters and touches no member.
    auto teardown = [](std::shared_ptr<Completion> terminal, std::shared_ptr<MockInterviewSessionConnection> connection,
                       QPointer<MockInterviewAudioEngine> engine, QPointer<Clock> clock) -> QCoro::Task<> {
        const QString reason = QStringLiteral("dispose");
        // After an end or a failure the terminal teardown closes the connection under its own code
        // and reason, so waiting for it is enough. The engine is disposed of last in both cases.
        if (terminal)
            co_await *terminal;
        else if (connection)
            co_await closeWithin(connection, kMockInterviewCloseNormal, reason, clock, kCloseWaitMs);
        try {
            if (engine)
                co_await engine->dispose();
        } catch (...) {
        }
    };
    detach(teardown(m_terminalTeardown, connection, engine, clock), nullptr, "mock interview dispose");
}

// ---- audio ----

void MockInterviewSessionCoordinator::dropQueuedAudio()
{
    // New audio is suppressed, queued audio cleared, and the playback generation moved on. The
    // last is needed for an operation already taken from the queue: enqueueWithBackpressure() may
    // still be retrying it, and clearing the queue does not reach it.
    m_scope = m_scope.suppress();
    ++m_playbackGeneration;
    m_playbackQueue.clear();
    m_finalMarkerTimer->stop();
    m_pendingFinalMarker.reset();
}

void MockInterviewSessionCoordinator::handleBinaryFrame(const QByteArray &bytes)
{
    // Audio comes in two-byte units, so an empty frame or one of, say, 3 bytes means the stream
    // cannot be trusted to be aligned, and the session fails.
    if (bytes.isEmpty() || bytes.size() % 2 != 0) {
        fail({MockInterviewFailureKind::connection}, QStringLiteral("invalid_audio_frame"));
        return;
    }
    const auto route = m_scope.route();
    if (!route.accepted)
        return;
    // Audio without a response id gets one from the connection: unmarked frames on generation 3
    // all play as legacy-3.
    const QString id = route.responseId.value_or(QStringLiteral("legacy-") + QString::number(m_connectionGeneration));
    appendPlayback({id, bytes, m_playbackGeneration, false});
    // An unmarked stream has no end message, so a pause stands in for it. Each frame replaces the
    // marker and restarts the timer, and the marker is queued once no frame has come for
    // kLegacyFinalMarkerMs.
    if (!m_scope.marked) {
        m_pendingFinalMarker = PlaybackOperation{id, QByteArray(), m_playbackGeneration, true};
        m_finalMarkerTimer->start(kLegacyFinalMarkerMs);
    }
}

void MockInterviewSessionCoordinator::appendPlayback(PlaybackOperation operation)
{
    m_playbackQueue.append(std::move(operation));
    // One chain empties the queue. Starting a second would let two operations reach the engine at
    // once and lose their order.
    if (!m_playbackRunning)
        detach(runPlaybackChain(), this, "mock interview playback");
}

QCoro::Task<> MockInterviewSessionCoordinator::runPlaybackChain()
{
    const QPointer<MockInterviewSessionCoordinator> self(this);
    m_playbackRunning = true;
    while (self && !m_disposed && !m_playbackQueue.isEmpty()) {
        PlaybackOperation operation = m_playbackQueue.takeFirst();
        QString failedCode;
        try {
            // Waits for each operation before taking the next, which keeps audio and final markers
            // in order.
            co_await enqueueWithBackpressure(operation);
        } catch (...) {
            failedCode = currentErrorCode();
        }
        if (!self)
            co_return;
        // fail() clears the queue, so the loop ends by itself after an error.
        if (!failedCode.isNull() && !m_disposed)
            fail({MockInterviewFailureKind::audioDevice}, QStringLiteral("playback:") + failedCode);
    }
    if (self)
        m_playbackRunning = false;
}

QCoro::Task<> MockInterviewSessionCoordinator::enqueueWithBackpressure(PlaybackOperation operation)
{
    const QPointer<MockInterviewSessionCoordinator> self(this);
    // The limit covers the time the engine keeps refusing one operation, not the length of the
    // audio.
    qint64 limit = m_clock->nowMs() + kEnqueueLimitMs;
    // An operation from an older generation is given up silently, since a barge-in, restart or
    // reconnect has dropped its audio.
    while (self && !m_disposed && operation.generation == m_playbackGeneration) {
        // The local copy keeps the completion alive, because the restart resets the member before
        // completing it. The limit is then set anew, so the time spent restarting does not count
        // as a stall.
        if (const std::shared_ptr<Completion> restart = m_audioRestart) {
            co_await *restart;
            if (!self)
                co_return;
            limit = m_clock->nowMs() + kEnqueueLimitMs;
            continue;
        }
        const QPointer<MockInterviewAudioEngine> engine = m_engine;
        if (!engine)
            co_return;
        bool accepted = false;
        bool retry = false;
        try {
            accepted = co_await engine->enqueue(operation.responseId, operation.pcm, operation.isFinal);
        } catch (const MockInterviewAudioException &e) {
            if (!self)
                co_return;
            // An error during a restart is expected, so the loop goes round and waits for the
            // restart. Otherwise a full queue or a recoverable error counts as a refusal, and the
            // rest is passed on and fails the session.
            if (m_audioRestart)
                retry = true;
            else if (!e.recoverable && e.code != QLatin1String("queue_full"))
                throw;
        }
        if (!self)
            co_return;
        if (accepted)
            co_return;
        if (retry)
            continue;
        // Checked after an attempt, so an operation is offered at least once before it counts as
        // stalled.
        if (m_clock->nowMs() > limit)
            throw PlaybackStalled();
        const QPointer<Clock> clock = m_clock;
        co_await clock->sleep(kEnqueueRetryMs);
    }
}

void MockInterviewSessionCoordinator::bargeIn(const std::optional<QString> &captionKey)
{
    // Read before candidateSpeechStarted() changes the turn, which needs to know the response that
    // was active when the user cut in.
    const std::optional<QString> active = turnState().activeResponseId;
    dropQueuedAudio();
    m_lastBargeInMs = m_clock->nowMs();
    m_conversation.candidateSpeechStarted(captionKey, active);
    stopAwaitingQuestionCard();
    notify();
    // A running restart already interrupts the engine, and a requested stop stops it, so a further
    // interrupt is not sent in either case.
    if (!m_audioRestart && !m_stopRequested)
        detach(interruptForBargeIn(), this, "mock interview barge-in");
}

QCoro::Task<> MockInterviewSessionCoordinator::interruptForBargeIn()
{
    const QPointer<MockInterviewSessionCoordinator> self(this);
    const QPointer<MockInterviewAudioEngine> engine = m_engine;
    QString code;
    try {
        if (engine)
            co_await engine->interrupt();
    } catch (...) {
        code = currentErrorCode();
    }
    // The engine's invalid_state answer is tolerated here; other errors end the session, because
    // the old voice might go on playing over the candidate.
    if (self && !code.isNull() && code != QLatin1String("invalid_state"))
        fail({MockInterviewFailureKind::audioDevice}, QStringLiteral("interrupt:") + code);
}

void MockInterviewSessionCoordinator::sendPlaybackTerminal(const MockInterviewAudioPlaybackEndedEvent &event)
{
    using K = MockInterviewAudioPlaybackEndedEvent::Kind;
    const QString type = event.kind == K::completed     ? QStringLiteral("playback_completed")
                         : event.kind == K::interrupted ? QStringLiteral("playback_interrupted")
                                                        : QStringLiteral("playback_stopped");
    const QByteArray json = mock_interview_messages::playbackTerminal(type, event.responseId, event.playedMs);
    using P = MockInterviewConnectionPhase;
    // After the end the ordinary connection member is empty, so the receipt goes out on the one
    // being torn down.
    if (m_phase == P::ended || m_phase == P::error)
        sendControlTo(m_terminalConnection.get(), json);
    else
        sendControl(json);
}

void MockInterviewSessionCoordinator::handleAudioEvent(const MockInterviewAudioEvent &event)
{
    using P = MockInterviewConnectionPhase;
    const auto *ended = std::get_if<MockInterviewAudioPlaybackEndedEvent>(&event.kind);
    // Once the session is over only playback endings matter, as they still owe the service a
    // receipt. Other events, errors included, are ignored.
    if (m_phase == P::ended || m_phase == P::error) {
        if (ended)
            sendPlaybackTerminal(*ended);
        return;
    }
    if (m_disposed)
        return;
    const bool live = m_running && !m_stopRequested;
    if (const auto *error = std::get_if<MockInterviewAudioErrorEvent>(&event.kind)) {
        fail({MockInterviewFailureKind::audioDevice}, QStringLiteral("audio_error:") + error->code);
    } else if (const auto *status = std::get_if<MockInterviewAudioStatusEvent>(&event.kind)) {
        // The engine has repaired itself, so this is reported without using up a restart.
        if (status->state == QLatin1String("recovered")) {
            report(QStringLiteral("mock_audio_restart"), {{QStringLiteral("reason"), status->reason.value_or(QStringLiteral("unknown"))},
                                                          {QStringLiteral("result"), QStringLiteral("recovered_in_place")}});
        } else if (status->state == QLatin1String("needsRestart") || status->state == QLatin1String("route_changed")
                   || status->state == QLatin1String("media_services_reset")) {
            restartAudio(status->state);
        } else if ((status->state == QLatin1String("interrupted") || status->state == QLatin1String("backgrounded")) && live) {
            failForAudioRoute(QStringLiteral("status:") + status->state);
        }
    } else if (const auto *route = std::get_if<MockInterviewAudioRouteChangedEvent>(&event.kind)) {
        if (route->reason == QLatin1String("interruption_began") || route->reason == QLatin1String("app_background")) {
            if (live)
                failForAudioRoute(QStringLiteral("route:") + route->reason);
        } else {
            restartAudio(route->reason);
        }
    } else if (const auto *started = std::get_if<MockInterviewAudioPlaybackStartedEvent>(&event.kind)) {
        m_conversation.moveTo(reduceMockInterviewPlaybackStarted(turnState(), started->responseId));
        sendControl(mock_interview_messages::playbackStarted(started->responseId, clockSeconds()));
        notify();
    } else if (ended) {
        if (ended->kind == MockInterviewAudioPlaybackEndedEvent::Kind::completed) {
            const bool changedTurn = m_conversation.playbackCompleted(ended->responseId);
            // A card is awaited only if the turn really moved on. An unset server value differs
            // from false, so the wait also happens when the service has not said whether it
            // suggests answers.
            if (changedTurn && m_asksForAnswers && m_serverSuggestedAnswers != false)
                awaitQuestionCard(ended->responseId);
            sendPlaybackTerminal(*ended);
            notify();
        } else {
            sendPlaybackTerminal(*ended);
        }
    } else if (const auto *level = std::get_if<MockInterviewAudioInputLevelEvent>(&event.kind)) {
        // Limited to 0 to 1 and sent by its own signal, so level updates do not trigger the
        // general change signal.
        m_inputLevel = std::clamp(level->rms, 0.0, 1.0);
        emit inputLevelChanged(m_inputLevel);
    } else if (const auto *frame = std::get_if<MockInterviewAudioInputFrameEvent>(&event.kind)) {
        // Microphone audio is sent only while the session runs without a stop request. Frames
        // captured with no connection are dropped, not kept for later.
        if (m_connection && live)
            m_connection->sendBinary(frame->pcm);
    }
}

void MockInterviewSessionCoordinator::failForAudioRoute(const QString &cause)
{
    fail({MockInterviewFailureKind::audioDevice}, cause);
}

void MockInterviewSessionCoordinator::restartAudio(const QString &reason)
{
    // Engine events often come in groups; while one restart is running, further reasons for one
    // are dropped.
    if (m_disposed || !m_running || m_stopRequested || m_audioRestart)
        return;
    const qint64 now = m_clock->nowMs();
    // The limit applies to a sliding window: restarts that are kRestartWindowMs old or older are
    // forgotten, and one is refused when kRestartLimit of them remain.
    m_restartTimesMs.removeIf([now](qint64 at) { return now - at >= kRestartWindowMs; });
    if (m_restartTimesMs.size() >= kRestartLimit) {
        report(QStringLiteral("mock_audio_restart"), {{QStringLiteral("reason"), reason},
                                                      {QStringLiteral("result"), QStringLiteral("limit")},
                                                      {QStringLiteral("restart_count"), int(m_restartTimesMs.size())}});
        fail({MockInterviewFailureKind::audioDevice}, QStringLiteral("restart_limit:") + reason);
        return;
    }
    m_restartTimesMs.append(now);
    dropQueuedAudio();
    auto done = Completion::create();
    // Set before the coroutine starts, so playback and barge-ins arriving from now on see the
    // restart and hold back.
    m_audioRestart = done;
    detach(performAudioRestart(reason, int(m_restartTimesMs.size()), done), this, "mock interview audio restart");
}

QCoro::Task<> MockInterviewSessionCoordinator::performAudioRestart(QString reason, int count, std::shared_ptr<Completion> done)
{
    const QPointer<MockInterviewSessionCoordinator> self(this);
    const QPointer<MockInterviewAudioEngine> engine = m_engine;
    QString failedCode;
    bool reportRecovered = false;
    // Interrupting is only a preparation, so its failure is ignored. A failure of the stop or the
    // start below fails the session.
    try {
        if (engine)
            co_await engine->interrupt();
    } catch (...) {
    }
    try {
        if (engine)
            co_await engine->stop();
        // The session may have ended or been asked to stop during the wait; starting the engine
        // then would open the audio again for nobody.
        if (self && !m_disposed && m_running && !m_stopRequested && engine) {
            co_await engine->start();
            reportRecovered = bool(self) && !m_disposed;
        }
    } catch (...) {
        failedCode = currentErrorCode();
    }
    if (self) {
        // The member is reset before done is completed at the end. Playback that wakes up checks
        // it again and must find no restart in progress.
        if (m_audioRestart == done)
            m_audioRestart.reset();
        const QVariantMap base{{QStringLiteral("reason"), reason}, {QStringLiteral("restart_count"), count}};
        if (!failedCode.isNull()) {
            QVariantMap properties = base;
            properties.insert(QStringLiteral("result"), QStringLiteral("failed"));
            report(QStringLiteral("mock_audio_restart"), properties);
            // Goes through the same mapping as a first start, so a microphone permission lost
            // meanwhile shows the permission page.
            fail(MockInterviewFailure::fromAudioStart(failedCode), QStringLiteral("restart_failed:") + failedCode);
        } else if (reportRecovered) {
            QVariantMap properties = base;
            properties.insert(QStringLiteral("result"), QStringLiteral("recovered"));
            report(QStringLiteral("mock_audio_restart"), properties);
        }
    }
    // Outside the check of self, so a waiting playback coroutine is woken even if the coordinator
    // is gone.
    done->complete();
}

void MockInterviewSessionCoordinator::awaitQuestionCard(const QString &responseId)
{
    // One card is awaited at a time; a newer response replaces the older one and gets the full
    // wait.
    m_questionCardTimer->stop();
    m_awaitingQuestionCardFor = responseId;
    m_questionCardTimer->start(kQuestionCardWaitMs);
}

void MockInterviewSessionCoordinator::stopAwaitingQuestionCard()
{
    m_awaitingQuestionCardFor.reset();
    m_questionCardTimer->stop();
}

QCoro::Task<> MockInterviewSessionCoordinator::reportAudioGlitches()
{
    const QPointer<MockInterviewSessionCoordinator> self(this);
    // Taking the baseline out means that one start yields at most one report.
    const auto baseline = std::exchange(m_baselineDiagnostics, std::nullopt);
    const QPointer<MockInterviewAudioEngine> engine = m_engine;
    if (!baseline || baseline->isEmpty() || !engine)
        co_return;
    QMap<QString, qint64> current;
    try {
        current = co_await engine->diagnostics();
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    static const QList<QPair<QString, QString>> counters{
        {QStringLiteral("captureDiscontinuities"), QStringLiteral("capture_discontinuities")},
        {QStringLiteral("captureLostMs"), QStringLiteral("capture_lost_ms")},
        {QStringLiteral("captureFilledMs"), QStringLiteral("capture_filled_ms")},
        {QStringLiteral("captureQpcGaps"), QStringLiteral("capture_qpc_gaps")},
        {QStringLiteral("renderClockStalls"), QStringLiteral("render_clock_stalls")}};
    QVariantMap properties;
    bool any = false;
    for (const auto &[engineName, reportName] : counters) {
        // A counter the engine does not give counts as 0. With captureLostMs at 120 at the start
        // and 200 now, 80 is reported.
        const qint64 increase = current.value(engineName) - baseline->value(engineName);
        any = any || increase > 0;
        properties.insert(reportName, increase);
    }
    // One counter that grew is enough to send all five, zeros included; without growth nothing is
    // sent.
    if (!any)
        co_return;
    // Maxima cannot be subtracted like counters, so these are the engine's own figures and may
    // stem from before the baseline.
    properties.insert(QStringLiteral("engine_max_capture_qpc_gap_ms"), current.value(QStringLiteral("captureMaxQpcGapMs")));
    properties.insert(QStringLiteral("engine_max_render_clock_stall_ms"), current.value(QStringLiteral("renderMaxClockStallMs")));
    properties.insert(QStringLiteral("engine_max_capture_post_ms"), current.value(QStringLiteral("captureMaxPostMs")));
    report(QStringLiteral("mock_audio_glitches"), properties);
}
