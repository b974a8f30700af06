#pragma once

#include "platform/audio/interview_audio_source.h"

#include <QByteArray>
#include <QCoroTask>
#include <QLoggingCategory>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcMicrophoneRecorder)

// Where a recorder writes while it records: raw chunks, a failure, or the end of the
// stream. Synchronous and single-listener: a chunk reaches the listener inside add().
// Once closed, or once its listener has left, everything written is dropped.
class MicrophoneChunkSink {
public:
    struct Listener {
        std::function<void(const QByteArray &chunk)> onChunk;
        std::function<void(const AppExceptionPtr &error)> onError;
        std::function<void()> onDone;
    };

    void add(const QByteArray &chunk);
    void addError(const AppExceptionPtr &error);
    // Ends the stream; the listener hears it once.
    void close();
    bool isClosed() const { return m_closed; }

    void listen(Listener listener);
    bool hasListener() const { return m_listening; }
    void cancel();

private:
    Listener m_listener;
    bool m_listening = false;
    bool m_closed = false;
};

// The recorder's fixed output: raw 16-bit little-endian PCM.
struct MicrophoneRecordingFormat {
    int sampleRate = 16000;
    int channels = 1;
};

// A microphone recorder that opens and closes separately from recording. Every step may
// fail (by throwing an AppException) or hang; the caller bounds them.
class MicrophoneAudioRecorder {
public:
    virtual ~MicrophoneAudioRecorder() = default;

    virtual QCoro::Task<> open() = 0;
    // Writes each captured chunk into sink until stop; a recording that breaks fails or
    // ends the sink's stream.
    virtual QCoro::Task<> start(MicrophoneRecordingFormat format, std::shared_ptr<MicrophoneChunkSink> sink) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> close() = 0;
};

using MicrophoneAudioRecorderFactory = std::function<std::shared_ptr<MicrophoneAudioRecorder>()>;

// A recorder step that the platform refused.
class MicrophoneRecorderException : public AppException {
public:
    explicit MicrophoneRecorderException(QString message) : message(std::move(message)) {}
    QString toString() const override { return QStringLiteral("MicrophoneRecorderException: ") + message; }
    KESTROVA_EXCEPTION_SHARE(MicrophoneRecorderException)
    QString message;
};

// The default recorder: the default PulseAudio source (PipeWire serves the same protocol),
// asked for in the requested format so the server converts. open connects to the server,
// start opens the record stream, stop ends it, close disconnects. PulseAudio runs on its
// own thread; its callbacks copy and post, and chunks reach the sink on the UI thread.
class PlatformMicrophoneAudioRecorder : public MicrophoneAudioRecorder {
public:
    PlatformMicrophoneAudioRecorder();
    ~PlatformMicrophoneAudioRecorder() override;

    QCoro::Task<> open() override;
    QCoro::Task<> start(MicrophoneRecordingFormat format, std::shared_ptr<MicrophoneChunkSink> sink) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> close() override;

    struct Backend;

private:
    std::shared_ptr<Backend> m_backend; // none while closed
};
