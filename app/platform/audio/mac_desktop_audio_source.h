#pragma once

#include "platform/audio/desktop_audio_capture_client.h"
#include "platform/audio/interview_audio_source.h"

#include <QPointer>

#include <functional>

// The interview audio source over the host's desktop capture: both the computer's sound and
// the microphone arrive as 16 kHz mono 16-bit PCM frames, each sent on as one packet, in
// the call that received it. It buffers nothing, so stop's flush has no effect.
class MacDesktopAudioSource : public InterviewAudioSource {
    Q_OBJECT
public:
    using SourcesProvider = std::function<DesktopAudioCaptureSources()>;

    // The client stays its owner's. requestedSources is asked again at every start; without
    // it both sources are captured.
    explicit MacDesktopAudioSource(DesktopAudioCaptureClient *captureClient, SourcesProvider requestedSources = {},
                                   QObject *parent = nullptr);
    // With a client of its own on the default channels.
    explicit MacDesktopAudioSource(BinaryMessenger *messenger, SourcesProvider requestedSources = {},
                                   QObject *parent = nullptr);

    DesktopAudioCaptureClient *captureClient() const { return m_client; }
    bool isStarted() const { return m_started; }

    QCoro::Task<> start() override;
    QCoro::Task<> stop(bool flush = true) override;

signals:
    // The host's level events, unchanged.
    void level(const DesktopAudioLevelEvent &event);
    // Non-empty messages of the host's status events, shown as transient status text.
    void notice(const QString &message);

private:
    void handleEvent(const DesktopAudioCaptureEvent &event);
    // Capture is no longer running; the failure goes to the packet listeners. The event
    // subscription stays, so later host events (a recovery) still arrive.
    void markFailed(const DesktopAudioCaptureException &failure);

    QPointer<DesktopAudioCaptureClient> m_client;
    SourcesProvider m_requestedSources;
    SignalSubscription m_eventSubscription;
    bool m_started = false;
};
