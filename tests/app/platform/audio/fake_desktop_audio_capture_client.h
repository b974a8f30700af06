#pragma once

#include "platform/audio/desktop_audio_capture_client.h"
#include "utils/completion.h"

#include "clock.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

// The host's capture as a test scripts it: permissions, how start and stop answer, and
// events delivered directly to the listeners, as the host's arrive.
class FakeDesktopAudioCaptureClient : public DesktopAudioCaptureClient {
    Q_OBJECT
public:
    DesktopAudioCapturePermissionStatus permissions{true, true, true};
    // When set, both permission calls fail with it.
    std::optional<PlatformException> permissionFailure;
    std::optional<PlatformException> startFailure;
    std::optional<PlatformException> stopFailure;
    // When set, stop completes only this long after it was called, on this clock.
    Clock *stopClock = nullptr;
    qint64 stopDelayMs = 0;
    QStringList calls;
    QList<DesktopAudioCaptureSources> startedWith;

    QCoro::Task<DesktopAudioCapturePermissionStatus> checkPermissions() override
    {
        calls << QStringLiteral("checkPermissions");
        if (permissionFailure)
            throw *permissionFailure;
        co_return permissions;
    }
    QCoro::Task<DesktopAudioCapturePermissionStatus> requestPermissions(DesktopAudioCaptureSources) override
    {
        calls << QStringLiteral("requestPermissions");
        if (permissionFailure)
            throw *permissionFailure;
        co_return permissions;
    }
    QCoro::Task<> start(DesktopAudioCaptureSources sources) override
    {
        calls << QStringLiteral("start");
        startedWith << sources;
        if (startFailure)
            throw *startFailure;
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        const std::optional<PlatformException> failure = stopFailure;
        if (stopClock && stopDelayMs > 0)
            co_await stopClock->sleep(stopDelayMs);
        if (failure)
            throw *failure;
    }
    DesktopAudioCaptureEvents *events() override { return &m_events; }

    int listeners() const { return m_events.listenerCount(); }
    void emitEvent(const DesktopAudioCaptureEvent &event) { emit m_events.event(event); }
    void emitFrame(DesktopAudioCaptureSource source, const QByteArray &bytes, qint64 sequence = 0)
    {
        emitEvent(DesktopAudioFrameEvent{source, sequence, bytes, QDateTime::currentDateTime()});
    }

private:
    DesktopAudioCaptureEvents m_events;
};
