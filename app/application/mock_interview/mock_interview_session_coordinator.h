/*
 * Routes interviewer audio by response id and declares the coordinator that joins a session
 * transport, an audio engine and a conversation model into one live session. A caller drives it
 * with start(), stop() and dispose(), reads its state through the getters and hears of changes
 * through changed() and inputLevelChanged(). The socket half holds a connection with a generation
 * number and reconnect state; the audio half holds a queue of playback operations and a generation
 * of its own. The audio routing rule is a small value type whose current state is kept in m_scope.
 */
#pragma once

#include "application/mock_interview/mock_interview_failure.h"
#include "data/services/mock_interview/mock_interview_protocol.h"
#include "data/services/mock_interview/mock_interview_session_transport.h"
#include "domain/models/mock_interview/mock_interview_conversation.h"
#include "platform/audio/mock_interview/mock_interview_audio_engine.h"
#include "utils/completion.h"

#include "clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// wireName() takes any of these values, so a phase added here needs a name there too.
enum class MockInterviewConnectionPhase { idle, preparingAudio, connecting, reconnecting, live, stopping, ended, error, detached };
QString wireName(MockInterviewConnectionPhase phase);

// Where incoming interviewer audio goes on one connection.
struct MockInterviewAudioSegmentScope {
    // Set by mark() and kept by clear() and suppress(). Once it is true, audio without a response
    // id is no longer accepted.
    bool marked = false;
    std::optional<QString> responseId;
    bool suppressed = false;

    // Test accepted, not the id: an accepted route without an id is a valid result for a scope
    // that was never marked.
    struct Route {
        bool accepted = false;
        std::optional<QString> responseId;
    };

    // Also lifts a suppression, so suppress() followed by mark("r2") accepts audio again, now
    // under "r2".
    MockInterviewAudioSegmentScope mark(const QString &id) const { return {true, id, false}; }
    // Keeps both flags: a marked scope then rejects audio until the next mark(), while an
    // unmarked, unsuppressed one goes on accepting it without an id.
    MockInterviewAudioSegmentScope clear() const { return {marked, std::nullopt, suppressed}; }
    // Forgets the id as well, so lifting the suppression can't bring the old response back.
    MockInterviewAudioSegmentScope suppress() const { return {marked, std::nullopt, true}; }
    // Lifts the suppression just for a scope that was never marked: {false, none, true} becomes
    // {false, none, false} and accepts again. A marked scope comes back unchanged, so if it is
    // suppressed it still needs mark().
    MockInterviewAudioSegmentScope resumeLegacy() const { return marked ? *this : MockInterviewAudioSegmentScope{false, responseId, false}; }
    Route route() const
    {
        // mark("a") then clear() gives {true, none, false}, which is rejected here; a fresh scope
        // has no id either, but passes because it is not marked.
        if (suppressed || (marked && !responseId))
            return {};
        return {true, responseId};
    }
};

// Whether a reconnection attempt started now would begin after the grace deadline.
bool mockInterviewGraceExhausted(int attempt, qint64 graceDeadlineMs, qint64 nowMs);
qint64 mockInterviewReconnectDelayMs(int attempt);

// Runs one live mock interview: starts the host's audio engine, keeps the session socket
// alive through reconnections within a grace period, plays the interviewer's voice in
// order under backpressure, streams the microphone up, and ends or fails with a reason.
// Everything after dispose() is silent.
class MockInterviewSessionCoordinator : public QObject {
    Q_OBJECT
public:
    using Report = std::function<void(const QString &event, const QVariantMap &properties)>;

    static constexpr qint64 kConnectLimitMs = 20'000;
    static constexpr qint64 kGraceMs = 75'000;
    static constexpr qint64 kStopAckMs = 8'000;
    static constexpr qint64 kLegacyFinalMarkerMs = 250;
    static constexpr qint64 kEnqueueLimitMs = 4'000;
    static constexpr qint64 kEnqueueRetryMs = 10;
    static constexpr qint64 kQuestionCardWaitMs = 1'000;
    static constexpr int kRestartLimit = 5;
    static constexpr qint64 kRestartWindowMs = 60'000;
    // The teardown waits this long for the socket's close, as the live session does for its
    // clean-up; the engine is stopped and disposed whatever the close does.
    static constexpr qint64 kCloseWaitMs = 2'000;

    // The engine is stopped and finally disposed by the coordinator; the transport, the
    // report callback and the clock stay the caller's and must outlive it.
    MockInterviewSessionCoordinator(QString socketAddress, bool asksForAnswers, MockInterviewAudioEngine *engine,
                                    Report report, MockInterviewSessionTransport *transport, Clock *clock,
                                    QObject *parent = nullptr);
    ~MockInterviewSessionCoordinator() override;

    QCoro::Task<> start();
    QCoro::Task<> stop();
    void dispose();

    MockInterviewConnectionPhase phase() const { return m_phase; }
    // Hands out a reference, as questionCards() and conversation() do. It ends with the
    // coordinator, so copy what has to last across a co_await.
    const MockInterviewTurnState &turnState() const { return m_conversation.turnState(); }
    const QList<MockInterviewQuestionCard> &questionCards() const { return m_conversation.questionCards(); }
    // The conversation as the session views show it; its observer hears each row change
    // until dispose().
    const MockInterviewConversation &conversation() const { return m_conversation; }
    void setConversationObserver(MockInterviewConversationObserver *observer);
    std::optional<QString> awaitingQuestionCardFor() const { return m_awaitingQuestionCardFor; }
    std::optional<MockInterviewFailure> failure() const { return m_failure; }
    std::optional<QString> endedReason() const { return m_endedReason; }
    // Local wall-clock milliseconds.
    std::optional<qint64> deadlineMs() const { return m_deadlineMs; }
    double inputLevel() const { return m_inputLevel; }
    bool asksForAnswers() const { return m_asksForAnswers; }
    std::optional<bool> serverSuggestedAnswers() const { return m_serverSuggestedAnswers; }
    std::optional<qint64> answeringForMs() const;

signals:
    void changed();
    void inputLevelChanged(double level);

private:
    // Audio and final markers share one type, so both fit the single m_playbackQueue and keep
    // their order in it.
    struct PlaybackOperation {
        QString responseId;
        QByteArray pcm;
        quint64 generation = 0;
        bool isFinal = false;
    };

    QCoro::Task<> connectSocket(bool initial);
    void subscribe(const std::shared_ptr<MockInterviewSessionConnection> &connection, quint64 generation);
    void handleServerEvent(const MockInterviewServerEvent &event);
    void handleStatus(const MockInterviewStatusEvent &status);
    void scheduleReconnect();
    void armStopAckTimeout();
    bool sendControl(const QByteArray &json);
    // Takes a plain pointer and so no ownership: the caller's shared_ptr must keep the connection
    // alive during the call.
    bool sendControlTo(MockInterviewSessionConnection *connection, const QByteArray &json);
    double clockSeconds() const;
    void finishEnded(const QString &reason);
    void fail(MockInterviewFailure failure, const QString &cause);
    void finishCommon();
    void beginTerminalTeardown(int code, const QString &reason);
    void cancelTimers();
    void notify();
    void report(const QString &event, const QVariantMap &properties);
    // Returns a shared_ptr so that the caller can keep the connection alive after the coordinator
    // has let go of it.
    std::shared_ptr<MockInterviewSessionConnection> detachConnection();

    // Audio half.
    void handleBinaryFrame(const QByteArray &bytes);
    void appendPlayback(PlaybackOperation operation);
    QCoro::Task<> runPlaybackChain();
    // The operation comes by value because this is a coroutine: a reference could dangle once the
    // caller has moved on at the first suspension.
    QCoro::Task<> enqueueWithBackpressure(PlaybackOperation operation);
    void dropQueuedAudio();
    void bargeIn(const std::optional<QString> &captionKey);
    QCoro::Task<> interruptForBargeIn();
    void handleAudioEvent(const MockInterviewAudioEvent &event);
    void restartAudio(const QString &reason);
    // Reason and completion come by value for the same reason, and the coroutine's own share of
    // done stays valid even if m_audioRestart is replaced meanwhile.
    QCoro::Task<> performAudioRestart(QString reason, int count, std::shared_ptr<Completion> done);
    void failForAudioRoute(const QString &cause);
    void sendPlaybackTerminal(const MockInterviewAudioPlaybackEndedEvent &event);
    void awaitQuestionCard(const QString &responseId);
    void stopAwaitingQuestionCard();
    QCoro::Task<> reportAudioGlitches();

    QString m_socketAddress;
    bool m_asksForAnswers = false;
    // Turns null when the engine is destroyed, which can happen during a co_await, so test it
    // again after each one.
    QPointer<MockInterviewAudioEngine> m_engine;
    Report m_report;
    // Unlike the engine and the clock, this plain pointer is not cleared when its object dies; it
    // relies on the lifetime rule stated at the constructor.
    MockInterviewSessionTransport *m_transport;
    QPointer<Clock> m_clock;

    MockInterviewConnectionPhase m_phase = MockInterviewConnectionPhase::idle;
    MockInterviewConversation m_conversation;
    std::optional<QString> m_awaitingQuestionCardFor;
    std::optional<MockInterviewFailure> m_failure;
    std::optional<QString> m_endedReason;
    std::optional<qint64> m_deadlineMs;
    double m_inputLevel = 0.0;
    // No value is a third state, different from false; don't collapse the two with
    // value_or(false).
    std::optional<bool> m_serverSuggestedAnswers;

    bool m_running = false;
    bool m_stopRequested = false;
    bool m_disposed = false;
    bool m_listeningToEngine = false;
    std::shared_ptr<MockInterviewSessionConnection> m_connection;
    // A second owning reference beside m_connection: a connection held here stays alive after
    // m_connection is reset.
    std::shared_ptr<MockInterviewSessionConnection> m_terminalConnection;
    std::shared_ptr<Completion> m_terminalTeardown;
    quint64 m_connectionGeneration = 0;
    int m_reconnectAttempt = 0;
    // Must come from the same clock as the nowMs it is compared with in
    // mockInterviewGraceExhausted().
    std::optional<qint64> m_graceDeadlineMs;
    std::optional<qint64> m_clockStartedMs;
    std::optional<qint64> m_clockStoppedMs;
    // Starts null, as the other three timers do, so test it before use.
    ClockTimer *m_reconnectTimer = nullptr;
    ClockTimer *m_stopAckTimer = nullptr;

    // The scope's methods are const and return a new value. The result has to be assigned back, as
    // in m_scope = m_scope.clear(); a bare call changes nothing.
    MockInterviewAudioSegmentScope m_scope;
    quint64 m_playbackGeneration = 0;
    QList<PlaybackOperation> m_playbackQueue;
    bool m_playbackRunning = false;
    std::shared_ptr<Completion> m_audioRestart;
    QList<qint64> m_restartTimesMs;
    // The optional keeps "no baseline taken" apart from a baseline that is an empty map.
    std::optional<QMap<QString, qint64>> m_baselineDiagnostics;
    std::optional<qint64> m_lastBargeInMs;
    ClockTimer *m_finalMarkerTimer = nullptr;
    std::optional<PlaybackOperation> m_pendingFinalMarker;
    ClockTimer *m_questionCardTimer = nullptr;
};
