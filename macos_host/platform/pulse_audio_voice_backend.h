#pragma once

#include "voice_processing_audio_backend.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <atomic>
#include <deque>
#include <memory>
#include <set>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;
struct PulseFunctions;
struct SpeexResamplerState_;
class EchoCanceller;
class SleepWakeMonitor;

Q_DECLARE_LOGGING_CATEGORY(lcPulseAudioVoice)

// The full-duplex voice path on PulseAudio: a record and a playback stream at one rate
// (48 kHz mono float), the microphone echo-cancelled against what we play
// (webrtc-audio-processing, 10 ms frames, our playback as its reverse stream, the delay
// from the streams' latencies). The player's 24 kHz audio is resampled into the playback
// stream; its rendered position and its played-back buffers come from the stream's
// timing. Route notices come from the context's subscription, sleep and wake from logind,
// both from the first start on. PulseAudio runs on its own thread; the main thread takes
// its lock.
class PulseAudioVoiceBackend : public VoiceProcessingAudioBackend {
    Q_OBJECT
public:
    static constexpr int kStreamRate = 48000;
    static constexpr int kTapFrames = 1024;

    // Empty names use the server's default sink and source.
    struct Devices {
        QByteArray sink;
        QByteArray source;
    };

    explicit PulseAudioVoiceBackend(Devices devices = {}, QObject *parent = nullptr);
    ~PulseAudioVoiceBackend() override;

    std::optional<QString> setVoiceProcessingEnabled(bool enabled) override;
    bool inputVoiceProcessingEnabled() const override;
    bool outputVoiceProcessingEnabled() const override;
    double inputSampleRate() const override { return kStreamRate; }
    void setInputHandler(InputHandler handler) override;
    void setRenderHandler(RenderHandler handler) override;
    std::optional<QString> start() override;
    void stop() override;
    void play() override;
    void stopPlayer() override;
    bool isPlaying() const override { return m_playing.load(); }
    void schedule(QVector<float> samples, PlayedBackHandler playedBack) override;
    double outputPresentationLatency() const override;

private:
    friend struct PulseVoiceCallbacks;
    struct Scheduled {
        QVector<float> samples;
        qsizetype offset = 0;
        PlayedBackHandler playedBack;
    };
    struct Block {
        qint64 outputEnd;     // playback stream frames up to this block's end
        qint64 playerFrames;  // player frames written up to it
    };
    struct Completion {
        qint64 outputEnd;
        PlayedBackHandler playedBack;
    };

    // On the first start: logind's sleep and wake, on the main thread.
    void watchSleepAndWake();
    // With the mainloop lock held: a context that is connected or connecting, and the
    // mainloop's thread running.
    void connectContext();
    // With the mainloop lock held.
    void closeStreams();
    QString lastError() const;
    bool waitUntil(const std::function<bool()> &ready);
    void writePlayback(size_t bytes);
    void readCapture();
    void timingUpdated();
    void postToMain(std::function<void()> fn);

    Devices m_devices;
    // Made on the first start; both stay null when libpulse cannot be loaded, and every
    // start then fails as a refused connection does.
    const PulseFunctions *m_pa = nullptr;
    pa_threaded_mainloop *m_mainloop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_record = nullptr;
    pa_stream *m_playback = nullptr;
    pa_time_event *m_timingTimer = nullptr;
    SleepWakeMonitor *m_sleepWake = nullptr;
    bool m_mainloopRunning = false;

    bool m_voiceProcessing = false;
    std::unique_ptr<EchoCanceller> m_canceller;
    SpeexResamplerState_ *m_resampler = nullptr;
    InputHandler m_inputHandler;
    RenderHandler m_renderHandler;

    std::atomic<bool> m_playing{false};
    std::atomic<qint64> m_sinkLatencyUsec{0};
    std::deque<Scheduled> m_queue;
    std::deque<Block> m_blocks;
    std::deque<Completion> m_completions;
    qint64 m_outputWritten = 0;
    qint64 m_playerFramesWritten = 0;
    qint64 m_playerFramesRendered = 0;
    std::vector<float> m_capture; // microphone samples not yet a whole 10 ms frame
    std::vector<float> m_tap;     // processed samples not yet a whole tap buffer

    // Route watch.
    QByteArray m_defaultSink;
    QByteArray m_defaultSource;
    bool m_knowsDefaults = false;
    std::set<uint32_t> m_microphones;
};
