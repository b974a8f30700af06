#pragma once

#include "clock.h"
#include "mock_interview_playback_ledger.h"
#include "mock_interview_render_clock.h"
#include "platform/voice_processing_audio_backend.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcMockInterviewAudio)

// How the mock-interview audio channel drives its engine. All on the main thread.
class MacMockInterviewAudioEngineProtocol {
public:
    using EventCallback = std::function<void(const QVariantMap &event)>;
    virtual ~MacMockInterviewAudioEngineProtocol() = default;

    // Receives every event map, on the main thread, in order.
    EventCallback onEvent;

    virtual QVariantMap checkSupport() = 0;
    virtual QVariantMap permissionStatus() = 0;
    virtual void requestPermission(std::function<void(const QVariantMap &)> completion) = 0;
    // The following throw MockInterviewAudioFailure (start and enqueue/interrupt).
    virtual QVariantMap start() = 0;
    virtual void stop() = 0;
    virtual void dispose() = 0;
    virtual QVariantMap enqueue(std::optional<qint64> generation, const QString &responseID, const QByteArray &pcm,
                                bool isFinal) = 0;
    virtual void interrupt(std::optional<qint64> generation, const std::optional<QString> &responseID) = 0;
};

// The host side of AI mock interviews: the echo-cancelled microphone as numbered 100 ms
// frames of 16 kHz mono 16-bit PCM, the interviewer's 24 kHz voice played with exact
// played-time reports per response, and the route watched (devices, default devices,
// reconfiguration, sleep and wake). Every run has a generation; everything that comes back
// from another thread carries it and is dropped unless it is still the running one.
class MacMockInterviewAudioEngine : public QObject, public MacMockInterviewAudioEngineProtocol {
    Q_OBJECT
public:
    static constexpr qint64 kFrameBytes = 3200;      // 100 ms at 16 kHz
    static constexpr qint64 kFrameSamples = 1600;
    static constexpr qint64 kLevelIntervalMs = 100;
    static constexpr qint64 kRouteDebounceMs = 250;
    static constexpr double kPlaybackRate = 24000.0;

    // PulseAudio with echo cancellation, on the system clock.
    explicit MacMockInterviewAudioEngine(QObject *parent = nullptr);
    MacMockInterviewAudioEngine(std::unique_ptr<VoiceProcessingAudioBackend> backend, Clock *clock,
                                QObject *parent = nullptr);
    ~MacMockInterviewAudioEngine() override;

    QVariantMap checkSupport() override;
    QVariantMap permissionStatus() override;
    void requestPermission(std::function<void(const QVariantMap &)> completion) override;
    QVariantMap start() override;
    QVariantMap start(bool voiceProcessingEnabled);
    void stop() override;
    void dispose() override;
    QVariantMap enqueue(std::optional<qint64> generation, const QString &responseID, const QByteArray &pcm,
                        bool isFinal) override;
    void interrupt(std::optional<qint64> generation, const std::optional<QString> &responseID) override;

    qint64 generation() const { return m_generation; }
    bool isRunning() const { return m_isRunning; }
    bool isDisposed() const { return m_isDisposed; }
    bool isAwaitingRouteRestart() const { return m_isAwaitingRouteRestart; }
    const MockInterviewPlaybackLedger &ledger() const { return m_ledger; }
    VoiceProcessingAudioBackend *backend() const { return m_backend.get(); }

    // 24 kHz 16-bit little-endian PCM as float samples; throws invalid_pcm.
    static QVector<float> makePlaybackBuffer(const QByteArray &pcm);
    // Throws invalid_pcm unless the chunk is non-empty S16LE of an even length.
    static void checkPlaybackPcm(const QByteArray &pcm);

private:
    struct InputPipeline;
    class InputWorker;

    void stopInternal(const std::optional<QString> &statusState, bool awaitingRouteRestart);
    void emitEvent(const QVariantMap &event);
    void emitPlaybackEvents(const QList<MockInterviewPlaybackEvent> &events, qint64 generation);
    void emitStatus(const QString &state, qint64 generation);
    void emitAsyncErrorOnce(const QString &code, const QString &message, qint64 generation);
    void deliverInput(qint64 generation, const QList<QVariantMap> &frames, std::optional<AudioLevel> level);

    void installDeviceObservers();
    void removeDeviceObservers();
    void handleEngineConfigurationChange();
    void scheduleRouteInvalidation(const QString &reason);
    void invalidateRouteImmediately(const QString &reason);
    void handleWake();

    void installInputTap(qint64 generation);
    void installPlayerRenderTap(qint64 generation, qint64 epoch);
    void resetInputPipeline();
    // The rendered position on the ledger's timeline and the output latency in 24 kHz frames.
    qint64 renderedPosition();
    qint64 outputLatencyFrames() const;
    void undoStart();

    std::unique_ptr<VoiceProcessingAudioBackend> m_backend;
    QPointer<Clock> m_clock;
    QThread m_inputThread; // the input queue
    InputWorker *m_inputWorker = nullptr;
    MockInterviewRenderClock m_renderClock;
    MockInterviewPlaybackLedger m_ledger;

    qint64 m_generation = 0;
    qint64 m_renderEpoch = 0;
    bool m_isRunning = false;
    bool m_hasPlayer = false;
    bool m_isDisposed = false;
    bool m_isAwaitingRouteRestart = false;
    bool m_observersInstalled = false;
    qint64 m_configurationRestartAttempts = 0;
    ClockTimer *m_routeChangeTimer = nullptr;
    QString m_pendingRouteReason;
};
