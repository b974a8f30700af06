#pragma once

#include "clock.h"
#include "platform/desktop_audio_backend.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopAudio)

// How the desktop audio channel drives its capture engine.
class MacDesktopAudioCapturing {
public:
    using EventCallback = std::function<void(const QVariantMap &event)>;
    using StartCompletion = std::function<void(const std::optional<DesktopAudioError> &error)>;

    virtual ~MacDesktopAudioCapturing() = default;

    // Receives every event map, on the main thread, in order.
    EventCallback onEvent;

    virtual QVariantMap permissionStatus() = 0;
    virtual void requestPermissions(const QSet<QString> &sources,
                                    std::function<void(const QVariantMap &)> completion) = 0;
    virtual void start(const QSet<QString> &sources, StartCompletion completion) = 0;
    virtual void stop(std::function<void()> completion = {}) = 0;
};

// Captures the computer's sound and the microphone as numbered 16 kHz mono 16-bit frames,
// with throttled levels, status changes, errors and microphone reconnection on device
// changes. State lives on the main thread; buffer conversion runs on a worker thread.
class MacDesktopAudioCapture : public QObject, public MacDesktopAudioCapturing {
    Q_OBJECT
public:
    static inline const QString kErrorDomain = QStringLiteral("com.brevant.kestrova.desktop.audio");
    static inline const QString kFrameFormat = QStringLiteral("pcm_s16le_16k_mono");
    static constexpr double sampleRate = 16000.0;
    static constexpr quint32 channelCount = 1;
    static constexpr qint64 kLevelIntervalMs = 100;
    static constexpr qint64 kMicrophoneRestartDelayMs = 350;

    enum class Source { System, Microphone };

    // Captures through PulseAudio, on the system clock.
    explicit MacDesktopAudioCapture(QObject *parent = nullptr);
    MacDesktopAudioCapture(std::unique_ptr<DesktopAudioBackend> backend, Clock *clock,
                           QObject *parent = nullptr);
    ~MacDesktopAudioCapture() override;

    static DesktopAudioError captureError(const QString &code, const QString &message);

    QVariantMap permissionStatus() override;
    void requestPermissions(const QSet<QString> &sources,
                            std::function<void(const QVariantMap &)> completion) override;
    void start(const QSet<QString> &sources, StartCompletion completion) override;
    void stop(std::function<void()> completion = {}) override;

    bool isRunning() const { return m_isRunning; }

private:
    using StreamId = DesktopAudioBackend::StreamId;

    void stopInternal(std::function<void()> completion);
    void continueStart(quint64 generation, bool wantSystem, bool wantMicrophone, StartCompletion completion);
    void startMicrophoneCapture(quint64 generation, std::function<void(std::optional<DesktopAudioError>)> done);
    void closeStream(StreamId stream, std::function<void()> done = {});
    void beginRun(std::optional<StreamId> systemStream);
    // The stream an open produced, or none after telling fail why (a stream opened for a
    // superseded start is closed again).
    std::optional<StreamId> takeOpened(quint64 generation, const DesktopAudioBackend::OpenResult &result,
                                       const std::function<void(std::optional<DesktopAudioError>)> &fail);

    void handleBuffer(StreamId stream, const CapturedAudioBuffer &buffer); // any thread
    void handleConverted(StreamId stream, const QByteArray &pcm, std::optional<AudioLevel> level);
    void handleStreamFailed(StreamId stream, const DesktopAudioError &error);

    void emitLevel(Source source, const AudioLevel &level);
    void emitAudioFrame(Source source, const QByteArray &data, qint64 timestampMS);
    void emitStatus(std::optional<Source> source, const QString &state, const QString &message = {});
    void emitError(const QString &code, const QString &message, std::optional<Source> source);
    void emitEvent(const QVariantMap &event);

    void scheduleMicrophoneRestart();
    void restartMicrophoneCapture();

    std::unique_ptr<DesktopAudioBackend> m_backend;
    QPointer<Clock> m_clock;
    QThread m_sampleThread;
    QObject *m_sampleWorker = nullptr; // lives on m_sampleThread

    std::optional<StreamId> m_stream;           // the computer's sound
    std::optional<StreamId> m_microphoneStream; // the microphone
    bool m_isRunning = false;
    qint64 m_nextSystemSequence = 0;
    qint64 m_nextMicrophoneSequence = 0;
    qint64 m_lastSystemLevelEmitMS = 0;
    qint64 m_lastMicrophoneLevelEmitMS = 0;
    bool m_isRestartingMicrophone = false;
    // Every start and stop takes a new generation; set-up work of an older one that
    // finishes late closes what it opened and reports nothing else.
    quint64 m_startGeneration = 0;
    // Set while a stop waits for the system stream to end; work queued here runs after it.
    std::shared_ptr<std::vector<std::function<void()>>> m_pendingStopDone;
    ClockTimer *m_microphoneRestartTimer = nullptr;
};
