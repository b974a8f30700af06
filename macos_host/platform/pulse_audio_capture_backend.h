#pragma once

#include "desktop_audio_backend.h"

#include <QLoggingCategory>

#include <functional>
#include <map>
#include <set>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct PulseFunctions;

Q_DECLARE_LOGGING_CATEGORY(lcPulseAudioCapture)

// Capture through PulseAudio (PipeWire systems serve the same protocol): the computer's
// sound is the monitor of the default sink, the microphone the default source, both asked
// for as 16 kHz mono float so the server does the resampling. Device notices come from the
// context's subscription, from the first open on. PulseAudio runs on its own thread; its
// callbacks only copy and post, and every answer reaches the main thread through the event
// loop.
class PulseAudioCaptureBackend : public DesktopAudioBackend {
    Q_OBJECT
public:
    explicit PulseAudioCaptureBackend(QObject *parent = nullptr);
    ~PulseAudioCaptureBackend() override;

    void setBufferHandler(BufferHandler handler) override;
    void openSystemStream(OpenCallback done) override;
    void openMicrophoneStream(OpenCallback done) override;
    void closeStream(StreamId stream, std::function<void()> done = {}) override;

    // Linux asks no permission for capture.
    bool screenCaptureGranted() const override { return true; }
    void requestScreenCaptureAccess() override {}
    void openScreenCaptureSettings() override;
    MicrophoneAuthorization microphoneAuthorization() const override { return MicrophoneAuthorization::Authorized; }
    void requestMicrophoneAccess(std::function<void()> answered) override;

    // Everything below runs on the PulseAudio thread (or with its lock held).
    struct Request;
    struct Stream;

private:
    friend struct PulseAudioCallbacks;

    // On the main thread, before the first connect: libpulse and the mainloop, once.
    void ensureMainloop();
    void withContext(std::function<void(pa_context *)> op, std::function<void(const DesktopAudioError &)> fail);
    void ensureContext();
    void contextStateChanged();
    void openRecordStream(Request *request, const QByteArray &device);
    void finish(Request *request, const OpenResult &result);
    void releaseStream(Stream *stream);
    DesktopAudioError contextError() const;
    void postToMain(std::function<void()> fn);

    // Both stay null when libpulse cannot be loaded; every open then fails as if refused.
    const PulseFunctions *m_pa = nullptr;
    pa_threaded_mainloop *m_mainloop = nullptr;
    pa_context *m_context = nullptr;
    bool m_mainloopRunning = false;
    struct Waiting {
        std::function<void(pa_context *)> op;
        std::function<void(const DesktopAudioError &)> fail;
    };
    std::vector<Waiting> m_waiting;
    std::map<StreamId, Stream *> m_streams;
    std::set<Request *> m_requests;
    BufferHandler m_bufferHandler;
    QByteArray m_defaultSource;
    StreamId m_nextStreamId = 1;
};
