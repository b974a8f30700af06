#pragma once

#include "desktop_audio_sample_conversion.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// What the mock-interview audio engine needs of the sound system: a full-duplex voice
// path whose microphone is echo-cancelled against its own playback, a player for mono
// 24 kHz float audio, and notices when the route changes. Called on the main thread;
// the handlers run on the sound system's thread and must only hand on.
class VoiceProcessingAudioBackend : public QObject {
    Q_OBJECT
public:
    // Microphone audio after voice processing: Float32 mono at inputSampleRate().
    using InputHandler = std::function<void(const PcmBuffer &buffer, quint64 hostTimeNs)>;
    // Player frames (24 kHz) rendered since the last call; only while the player plays.
    using RenderHandler = std::function<void(qint64 frames)>;
    // A scheduled buffer has been played back in full.
    using PlayedBackHandler = std::function<void()>;

    static constexpr double kPlayerSampleRate = 24000.0;

    using QObject::QObject;

    // Asks for voice processing on or off; an error description when it cannot be set.
    virtual std::optional<QString> setVoiceProcessingEnabled(bool enabled) = 0;
    virtual bool inputVoiceProcessingEnabled() const = 0;
    virtual bool outputVoiceProcessingEnabled() const = 0;
    // The microphone's rate, 0 when it offers no channels.
    virtual double inputSampleRate() const = 0;

    // Once a setter returns, the previous handler is no longer running nor called.
    virtual void setInputHandler(InputHandler handler) = 0;
    virtual void setRenderHandler(RenderHandler handler) = 0;

    // Opens the voice path; an error description when it does not start.
    virtual std::optional<QString> start() = 0;
    virtual void stop() = 0;

    virtual void play() = 0;
    // Drops every buffer not yet played; their handlers are never called.
    virtual void stopPlayer() = 0;
    virtual bool isPlaying() const = 0;
    virtual void schedule(QVector<float> samples, PlayedBackHandler playedBack) = 0;
    // Seconds from a frame being rendered to it being heard.
    virtual double outputPresentationLatency() const = 0;

signals:
    // An audio capture device appeared or went away.
    void captureDeviceConnected();
    void captureDeviceDisconnected();
    void defaultInputChanged();
    void defaultOutputChanged();
    // The running voice path was reconfigured underneath (a stream moved or suspended).
    void configurationChanged();
    void willSleep();
    void didWake();
};
