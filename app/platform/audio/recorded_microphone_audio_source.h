#pragma once

#include "platform/audio/microphone_audio_recorder.h"
#include "platform/audio/mobile_microphone_audio_source.h"

#include <QList>
#include <QPointer>

#include <optional>

class Clock;
class ClockTimer;
class Completion;

// The limits of the recorded microphone, in milliseconds.
struct MobileMicrophoneCaptureHealthPolicy {
    static constexpr qint64 watchdogIntervalMs = 1000;
    static constexpr qint64 firstFrameTimeoutMs = 5000;
    static constexpr qint64 frameStallTimeoutMs = 5000;
    static constexpr qint64 rebuildFirstFrameTimeoutMs = 5000;
    static constexpr qint64 stopTimeoutMs = 2000;
    static constexpr qint64 closeTimeoutMs = 2000;
    static constexpr qint64 openTimeoutMs = 3000;
    static constexpr qint64 startTimeoutMs = 3000;
    static constexpr qint64 rebuildAttemptTimeoutMs = 4000;
    static constexpr qint64 retryBackoffMs = 500;
    static constexpr qint64 recoveryDeadlineMs = 9000;
    static constexpr qint64 healthyResetWindowMs = 10000;
    static constexpr qint64 resumeFirstFrameTimeoutMs = 3000;
    static constexpr int maxRebuildAttempts = 2;
    static constexpr qint64 sendIntervalMs = 200;
};

// A misuse of the source or a recorder that broke its contract.
class MicrophoneCaptureStateError : public AppException {
public:
    explicit MicrophoneCaptureStateError(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("MicrophoneCaptureStateError: ") + message; }
    KESTROVA_EXCEPTION_SHARE(MicrophoneCaptureStateError)
    QString message;
};

// The microphone recorded inside the library: raw 16 kHz mono 16-bit chunks from a
// recorder, sent every 200 ms as one WAV packet. A watchdog notices a recorder that never
// delivers or stops delivering and rebuilds it, at most twice until capture has been
// healthy for 10 s, each attempt and the whole recovery under a deadline. Every health
// change is a healthEvent. Everything runs on the UI thread; generations keep a stale
// recorder's chunks and an earlier start's recovery from having any effect.
class RecordedMicrophoneAudioSource : public MobileMicrophoneAudioSource {
    Q_OBJECT
public:
    using Policy = MobileMicrophoneCaptureHealthPolicy;

    // Without a factory, each recorder is a PlatformMicrophoneAudioRecorder. The clock gives
    // the monotonic time of every deadline and drives the timers.
    explicit RecordedMicrophoneAudioSource(MicrophoneAudioRecorderFactory factory = {}, Clock *clock = nullptr,
                                           QObject *parent = nullptr);
    ~RecordedMicrophoneAudioSource() override;

    QCoro::Task<> start() override;
    QCoro::Task<> stop(bool flush = true) override;
    // Opens a recorder ahead of start; callers during an open share it.
    QCoro::Task<> open();
    QCoro::Task<> close() override;
    QCoro::Task<> dispose() override;
    void updateEnvironment(MobileMicrophoneCaptureEnvironmentState state) override;
    void resetDiagnostics() override;

    bool isRecording() const override { return m_isRecording; }
    MobileMicrophoneCaptureHealthPhase healthPhase() const override { return m_phase; }
    AppExceptionPtr lastError() const { return m_lastError; }
    qint64 audioChunkCount() const override { return m_audioChunkCount; }
    qint64 audioChunkBytesTotal() const override { return m_audioChunkBytesTotal; }
    std::optional<QDateTime> lastAudioChunkAt() const override { return m_lastAudioChunkAt; }
    std::optional<QDateTime> lastPacketAt() const override { return m_lastPacketAt; }
    bool timerActive() const override;
    bool subscriptionActive() const override { return m_chunkSink != nullptr; }
    bool recorderOpen() const override { return m_recorder != nullptr; }
    int rebuildAttemptCount() const override { return m_rebuildAttemptCount; }
    qint64 droppedAudioBytesTotal() const override { return m_droppedAudioBytesTotal; }

private:
    struct FirstFrameOutcome {
        bool ok = false;
        std::optional<MobileMicrophoneCaptureHealthReason> reason;
        AppExceptionPtr error;
    };
    struct FirstFrame; // the first-frame completer of one capture
    struct Operation;  // a running open or recovery that others wait for
    struct PendingStreamFailure {
        quint64 generation = 0;
        MobileMicrophoneCaptureHealthReason reason;
        AppExceptionPtr error;
    };
    using Recorder = std::shared_ptr<MicrophoneAudioRecorder>;

    qint64 now() const;
    void transition(MobileMicrophoneCaptureHealthPhase phase, MobileMicrophoneCaptureHealthReason reason,
                    AppExceptionPtr error = nullptr);
    QCoro::Task<> runStage(std::function<QCoro::Task<>()> operation, QString stage, qint64 limitMs,
                           std::optional<qint64> deadline = std::nullopt, std::shared_ptr<void> keepAlive = {});
    QCoro::Task<> openRecorder();
    QCoro::Task<std::shared_ptr<FirstFrame>> startRecorder(quint64 sessionGeneration, Recorder recorder, bool rebuild,
                                                          std::optional<qint64> deadline = std::nullopt);
    void handleRawChunk(const QByteArray &chunk, const std::shared_ptr<FirstFrame> &firstFrame, quint64 generation,
                        bool rebuild);
    void handleStreamFailure(const std::shared_ptr<FirstFrame> &firstFrame, quint64 generation,
                             MobileMicrophoneCaptureHealthReason reason, AppExceptionPtr error = nullptr);
    void startAudioSendTimer();
    void cancelSendTimer();
    void flushAudioChunks();
    void startWatchdog();
    void cancelWatchdog();
    void watchdogTick();
    void requestRecovery(MobileMicrophoneCaptureHealthReason reason, AppExceptionPtr error = nullptr);
    QCoro::Task<> runRecovery(std::shared_ptr<Operation> operation, quint64 sessionGeneration,
                              MobileMicrophoneCaptureHealthReason reason, AppExceptionPtr error);
    QCoro::Task<> recover(quint64 sessionGeneration, MobileMicrophoneCaptureHealthReason reason, AppExceptionPtr error);
    void releaseEnvironmentInterruptedRebuildAttempt();
    QCoro::Task<> retireActiveRecorder(std::optional<qint64> deadline);
    QCoro::Task<> closeRecorderBestEffort(Recorder recorder, std::optional<qint64> deadline = std::nullopt);
    void detachCapture(bool incrementGeneration = true);
    bool captureStillWanted(quint64 sessionGeneration) const;
    void dropPendingChunks();

    MicrophoneAudioRecorderFactory m_recorderFactory;
    QPointer<Clock> m_clock;
    QList<QByteArray> m_pendingChunks;
    bool m_packetsClosed = false;
    bool m_healthClosed = false;
    Recorder m_recorder;
    std::shared_ptr<MicrophoneChunkSink> m_chunkSink;
    ClockTimer *m_sendTimer = nullptr;
    ClockTimer *m_watchdogTimer = nullptr;
    std::shared_ptr<Operation> m_recoveryInFlight;
    std::shared_ptr<Operation> m_openInFlight;
    std::shared_ptr<FirstFrame> m_firstFrame;
    bool m_isRecording = false;
    bool m_recorderStarted = false;
    bool m_wantsCapture = false;
    bool m_environmentActive = true;
    bool m_disposed = false;
    bool m_startInFlight = false;
    quint64 m_captureGeneration = 0;
    quint64 m_sessionGeneration = 0;
    int m_rebuildAttemptCount = 0;
    int m_rebuildAttemptsInWindow = 0;
    std::optional<qint64> m_startedAt;
    std::optional<qint64> m_lastFrameAt;
    std::optional<qint64> m_frameDeadline;
    std::optional<qint64> m_rebuildSucceededAt;
    std::optional<PendingStreamFailure> m_pendingStreamFailure;
    MobileMicrophoneCaptureHealthPhase m_phase = MobileMicrophoneCaptureHealthPhase::idle;
    AppExceptionPtr m_lastError;
    qint64 m_audioChunkCount = 0;
    qint64 m_audioChunkBytesTotal = 0;
    std::optional<QDateTime> m_lastAudioChunkAt;
    std::optional<QDateTime> m_lastPacketAt;
    qint64 m_droppedAudioBytesTotal = 0;
};
