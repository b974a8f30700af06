#pragma once

#include "application/interview/interview_session_types.h"
#include "data/services/api/api_client.h"
#include "data/services/interview_session_transport.h"
#include "platform/audio/interview_audio_source.h"
#include "platform/audio/mobile_microphone_audio_source.h"
#include "utils/completion.h"
#include "utils/ordered_json.h"
#include "utils/signal_subscription.h"

#include "clock.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AppAnalyticsService;
class InterviewRepository;
class PcRelayClient;

// Owns the one live interview session of a copilot view model: starts capture, opens the
// session socket (or reaches a computer's relay on the phone path), commits the session,
// routes audio to the socket, keeps the lifecycle protocol with the service, reports
// diagnostics and tears everything down again. A session is never reconnected: when its
// socket ends, it ends.
//
// Everything runs on the UI thread. Overlapping work is told apart by generations: every
// start and close advances the operation generation, every commit and teardown the
// transport generation, and each listener and timer remembers the values it was made with.
// Teardown that may hang runs as an owned clean-up: started at once, waited for at most
// 2 s, then left to finish on its own, counted in the diagnostics. Clean-ups hold what
// they close themselves, so they may outlive the coordinator.
class InterviewSessionCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kStartConnectionLimitMs = 20'000;
    static constexpr qint64 kRelayRetrySpacingMs = 1'000;
    static constexpr qint64 kOwnedCleanupWaitMs = 2'000;
    static constexpr qint64 kLifecycleAckLimitMs = 5'000;
    static constexpr qint64 kRestoredNoticeMs = 3'000;
    static constexpr qint64 kDiagnosticsPeriodMs = 10'000;

    // The view model's part of the diagnostics payload (its first 23 members).
    using DiagnosticsPayloadBuilder = std::function<OrderedJsonObject(const InterviewSessionDiagnosticsSnapshot &)>;

    // The repository and analytics live as long as the service container. The two sources
    // belong to the caller; the coordinator drives them and disposes only the microphone
    // source, in dispose(). microphoneSource is null where no library-side microphone
    // exists (the desktop: the host captures it); desktopAudioSource is null where the
    // platform has no native capture.
    InterviewSessionCoordinator(AppAnalyticsService *analytics, InterviewRepository *repository,
                                MobileMicrophoneAudioSource *microphoneSource, InterviewAudioSource *desktopAudioSource,
                                bool pauseOnBackground, DiagnosticsPayloadBuilder buildDiagnosticsPayload,
                                Clock *clock = Clock::system(), QObject *parent = nullptr);
    ~InterviewSessionCoordinator() override;

    // Decides at once: a start that is refused does nothing and notifies nothing.
    QCoro::Task<InterviewSessionStartOperationResult> startSessionOperation(InterviewSessionStartRequestPtr request);
    // One settings frame on the committed socket; false without one or when it did not leave.
    bool sendSettings(const InterviewCopilotInSessionSettings &settings);
    // Ends the session. A close for a transport or generation that is no longer current
    // does nothing; callers during a close share it.
    QCoro::Task<> close(bool flushRecording = true, const InterviewSessionTransport *expectedServerTransport = nullptr,
                        std::optional<quint64> expectedGeneration = std::nullopt);
    // Closes without notifying and disposes the microphone source; later starts are refused.
    QCoro::Task<> dispose();
    void updateAppLifecycle(AppLifecycleState state);
    void updateMicrophoneEnvironment(MobileMicrophoneCaptureEnvironmentState state);
    void ensureDiagnosticsSession();
    void resetDiagnostics();

    InterviewSessionLifecycleState lifecycleState() const { return m_lifecycleState; }
    InterviewTranscriptionStatus transcriptionStatus() const { return m_transcriptionStatus; }
    InterviewSessionTransport *serverTransport() const { return m_serverTransport.get(); }
    bool transportEnded() const { return m_transportEnded; }
    quint64 transportGeneration() const { return _transportGeneration; }
    int retiringCleanupCount() const { return int(m_retiringCleanups.size()); }
    QStringList retiringCleanupLabels() const;

signals:
    // Capture for the session started (true) or stopped (false).
    void recordingChanged(bool recording);
    void sessionStarted(const QDateTime &at);
    // A session that had a socket is closing; bill its duration.
    void recordInterviewDuration(bool endedByUser);
    void messageReceived(const InterviewCopilotMessage &message);
    // A text to show as an error; host and service texts arrive as they are.
    void errorOccurred(const QString &text);
    void languageRejected(const QString &reason);
    void insufficientBalance();
    // State the view model shows has changed.
    void stateChanged();
    // A transient status text (desktop capture notices, microphone notices).
    void statusMessage(const QString &text);

private:
    using Listener = std::shared_ptr<SignalSubscription>;
    using TransportPtr = std::shared_ptr<InterviewSessionTransport>;
    using RelayClientPtr = std::shared_ptr<PcRelayClient>;

    struct StartExecution {
        InterviewSessionStartOutcome outcome;
        Result<void> result;
    };
    struct StartOperation {
        std::shared_ptr<Completion> done = Completion::create();
        std::optional<StartExecution> execution;
    };
    // What the phone relay path of a start left behind.
    struct RelayStart {
        enum class Outcome { proceed, superseded, failed } outcome = Outcome::proceed;
        std::optional<Result<void>> failure;
        RelayClientPtr client;
        Listener watcher;
        std::shared_ptr<bool> endedDuringStart;
    };

    // Start and commit.
    QCoro::Task<StartExecution> _startSessionExecution(InterviewSessionStartRequestPtr request, quint64 g,
                                                       std::shared_ptr<Completion> cancellation);
    bool _isStartCurrent(quint64 g) const;
    void _finishFailedStart(quint64 g, bool notify = false);
    void _trackStartResultFailure(const QString &mode);
    QCoro::Task<Result<WebSocketChannel>> _awaitStartConnection(QCoro::Task<Result<WebSocketChannel>> connection,
                                                                std::shared_ptr<Completion> cancellation, QString label,
                                                                qint64 timeoutMs);
    QCoro::Task<Result<void>> _startDesktopAudioSource(QPointer<InterviewAudioSource> source);
    QCoro::Task<bool> _startMicrophoneRecording();
    void _commitSessionBundle(bool desktopStarted, bool framed, RelayClientPtr relayClient, TransportPtr transport);

    // Audio routing and the phone relay path.
    void _bindDesktopAudioPacketsTo(const TransportPtr &transport, quint64 t, bool framed);
    void _bindMicrophonePacketsTo(const TransportPtr &transport, quint64 t);
    bool _sendAudioTo(const InterviewSessionTransport *transport, quint64 t, const QByteArray &bytes);
    bool _sendFramedAudioPacketTo(const InterviewSessionTransport *transport, quint64 t,
                                  const InterviewAudioPacket &packet);
    static QString _describeDesktopAudioError(const AppExceptionPtr &error);
    QCoro::Task<RelayStart> _startPcRelayPath(InterviewSessionStartRequestPtr request, quint64 g,
                                              std::shared_ptr<Completion> cancellation);
    QCoro::Task<Result<WebSocketChannel>> _connectToPcWithRetry(QString host, int port,
                                                                std::shared_ptr<Completion> cancellation, quint64 g);
    Listener _listenToPcAudio(const RelayClientPtr &client, quint64 r, quint64 t, const TransportPtr &transport);

    // Server events, the lifecycle protocol and the transcription status.
    Listener _listenToServerEvents(const TransportPtr &transport, quint64 t);
    void _dispatchServerEvent(const InterviewSessionTransportEvent &event);
    void _handleSessionReady(const InterviewSessionReadyEvent &event);
    void _handleSessionLifecycle(const InterviewSessionLifecycleEvent &event);
    bool _sendLifecycle(const QString &reason, bool declareCapabilities = false);
    void _armLifecycleAckWait();
    void _cancelLifecycleAckWait();
    void _resetLifecycleProtocol();
    void _setTranscriptionStatus(InterviewTranscriptionStatus status);
    static std::optional<InterviewTranscriptionStatus> _statusForTerminalReason(const std::optional<QString> &reason);
    void _maybeShowRestoredStatus();
    bool _audioPaused() const { return m_lifecycleProtocolEnabled && m_appPaused; }

    // Diagnostics and microphone health.
    InterviewSessionDiagnosticsSnapshot _diagnosticsSnapshot() const;
    void _sendDiagnosticsToServer(const InterviewSessionTransport *transport, quint64 t);
    void _sendCurrentDiagnosticsImmediately();
    void _startDiagnosticsTimer(const TransportPtr &transport, quint64 t);
    void _stopDiagnosticsTimer();
    void _handleMicrophoneHealthEvent(const MobileMicrophoneCaptureHealthEvent &event);

    // Close, owned clean-ups and disposal.
    std::shared_ptr<Completion> _beginClose(bool flush, bool notify, bool stopMicrophone = true);
    QCoro::Task<> _runClose(quint64 g, bool flush, bool notify, bool stopMicrophone, std::shared_ptr<Completion> op);
    QCoro::Task<> _closeCurrentResources(quint64 g, bool flush, bool notify, bool stopMicrophone);
    QCoro::Task<bool> _stopMicrophoneRecording(bool flush, bool notify);
    QCoro::Task<> _stopDesktopAudioSource(bool flush);
    QCoro::Task<> _retireDesktopAudioSource(QPointer<InterviewAudioSource> source, bool flush, QString label);
    void _handleTransportEnded(const InterviewSessionTransport *transport, quint64 t);
    QCoro::Task<> _cleanupPendingStartResources(bool stopDesktopAudio, TransportPtr serverTransport = {},
                                                RelayClientPtr pcRelayClient = {}, Listener pcAudioWatcher = {},
                                                bool stopMicrophoneAudio = false);
    QCoro::Task<> _closeReplacedSessionResources(Listener relayAudioListener, RelayClientPtr relayClient,
                                                 Listener eventsListener, TransportPtr transport);
    std::shared_ptr<Completion> _beginOwnedCleanup(QCoro::Task<> action, const QString &label);
    QCoro::Task<> _awaitOwnedCleanup(std::shared_ptr<Completion> cleanup);
    QCoro::Task<> _runOwnedCleanup(QCoro::Task<> action, QString label);
    QCoro::Task<> _cancelOwnedSubscription(Listener listener);
    QCoro::Task<> _closeServerTransport(TransportPtr transport);
    QCoro::Task<> _closePcRelayClient(RelayClientPtr client);
    static void _cancelSubscription(const Listener &listener);
    // Waits for the completion at most ms on the clock; true when it completed.
    static QCoro::Task<bool> _waitAtMost(std::shared_ptr<Completion> completion, QPointer<Clock> clock, qint64 ms);

    void _notifyStateChanged();
    ClockTimer *_startTimer(qint64 ms, bool singleShot, std::function<void()> onTimeout);
    static void _cancelTimer(ClockTimer *&timer);
    qint64 _nowMs() const { return m_clock->nowMs(); }

    // Collaborators.
    AppAnalyticsService *m_analytics;
    InterviewRepository *m_repository;
    QPointer<MobileMicrophoneAudioSource> m_microphoneSource;
    QPointer<InterviewAudioSource> m_desktopAudioSource;
    bool m_pauseOnBackground;
    DiagnosticsPayloadBuilder m_buildDiagnosticsPayload;
    QPointer<Clock> m_clock;

    // The state machine and its operations.
    InterviewSessionLifecycleState m_lifecycleState = InterviewSessionLifecycleState::idle;
    quint64 _operationGeneration = 0;
    quint64 _transportGeneration = 0;
    quint64 _pcRelayGeneration = 0;
    std::shared_ptr<StartOperation> m_startOperation;
    std::shared_ptr<Completion> m_startCancellation;
    InterviewSessionStartRequestPtr m_startRequest;
    std::shared_ptr<Completion> m_closeOperation;

    // The session's resources and listeners.
    TransportPtr m_serverTransport;
    RelayClientPtr m_pcRelayClient;
    RelayClientPtr m_pendingPcRelayClient;
    Listener m_pendingPcAudioSubscription;
    Listener m_serverEventsSubscription;
    Listener m_pcAudioSubscription;
    Listener m_microphonePacketsSubscription;
    Listener m_desktopPacketsSubscription;
    Listener m_desktopNoticesSubscription;
    Listener m_microphoneHealthSubscription;
    bool m_desktopAudioActive = false;
    std::shared_ptr<Completion> m_desktopAudioRetirement;
    bool m_transportEnded = false;
    bool m_serverEnded = false;
    bool m_stoppedByFailure = false;
    QHash<const Completion *, QString> m_retiringCleanups;
    bool m_disposed = false;

    // The lifecycle protocol and the transcription status.
    InterviewTranscriptionStatus m_transcriptionStatus = InterviewTranscriptionStatus::none;
    ClockTimer *m_restoredStatusTimer = nullptr;
    AppLifecycleState m_appLifecycleState = AppLifecycleState::resumed;
    bool m_appPaused = false;
    bool m_lifecycleProtocolEnabled = false;
    std::optional<qint64> _serverSessionId;
    qint64 _lastSentLifecycleSeq = 0;
    qint64 _lastAckedLifecycleSeq = 0;
    qint64 _lastStateVersion = -1;
    qint64 _lastRecoveryGeneration = 0;
    std::optional<OrderedJsonObject> m_pendingLifecycleMessage;
    bool m_pendingDeclareCapabilities = false;
    bool m_serverActive = false;
    bool m_restorePending = false;
    qint64 _microphoneChunksAtResume = 0;
    ClockTimer *m_lifecycleResendTimer = nullptr;
    ClockTimer *m_lifecycleAckTimer = nullptr;

    // Diagnostics.
    std::optional<QString> m_diagnosticsClientSessionId;
    qint64 _wsSendCount = 0;
    qint64 _wsSendBytesTotal = 0;
    std::optional<qint64> _lastWsSendAtMs;
    qint64 _audioFrameSequence = 0;
    std::optional<MobileMicrophoneCaptureHealthEvent> m_lastMicrophoneHealthEvent;
    bool m_microphoneInterrupted = false;
    ClockTimer *m_diagnosticsTimer = nullptr;
};
