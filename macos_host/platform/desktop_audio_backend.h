#pragma once

#include "desktop_audio_sample_conversion.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// A capture failure: the capture engine's own (domain "com.brevant.kestrova.desktop.audio",
// a lower_snake_case codeText) or one passed on from the sound system, whose
// localizedDescription is the sound system's own text.
struct DesktopAudioError {
    QString domain;
    int code = 0;
    QString codeText;
    QString localizedDescription;
};

enum class MicrophoneAuthorization { NotDetermined, Restricted, Denied, Authorized };

// What the capture engine needs of the platform's sound system: a stream of the computer's
// own sound, a microphone stream, device-change notices and the capture permissions.
// Everything is called on the main thread and answers there, except buffers, which arrive
// on the sound system's thread and must only be handed on.
class DesktopAudioBackend : public QObject {
    Q_OBJECT
public:
    using StreamId = quint64;
    // Either a stream that is delivering, or why none could be opened.
    using OpenResult = std::variant<StreamId, DesktopAudioError>;
    using OpenCallback = std::function<void(const OpenResult &result)>;
    using BufferHandler = std::function<void(StreamId stream, const CapturedAudioBuffer &buffer)>;

    using QObject::QObject;

    // Once the setter returns, the previous handler is no longer running nor called.
    virtual void setBufferHandler(BufferHandler handler) = 0;

    // The computer's sound; fails with system_audio_no_display when there is nothing to record.
    virtual void openSystemStream(OpenCallback done) = 0;
    // The default input; fails with microphone_format_unavailable or microphone_start_failed.
    virtual void openMicrophoneStream(OpenCallback done) = 0;
    // Stops delivery at once; done follows once the stream is gone.
    virtual void closeStream(StreamId stream, std::function<void()> done = {}) = 0;

    virtual bool screenCaptureGranted() const = 0;
    virtual void requestScreenCaptureAccess() = 0;
    virtual void openScreenCaptureSettings() = 0;
    virtual MicrophoneAuthorization microphoneAuthorization() const = 0;
    // answered runs on the main thread once the user has decided.
    virtual void requestMicrophoneAccess(std::function<void()> answered) = 0;

signals:
    // A capture device appeared or vanished, or the default input changed.
    void deviceChanged();
    // A stream that was delivering ended on the sound system's side.
    void streamFailed(DesktopAudioBackend::StreamId stream, const DesktopAudioError &error);
};
