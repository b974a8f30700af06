#pragma once

#include "platform/audio/interview_audio_source.h"

#include <QDateTime>

#include <optional>

// The declaration order matters: a session reacts to a phase by its position.
enum class MobileMicrophoneCaptureHealthPhase { idle, starting, healthy, stalled, restarting, suspended, failed };
enum class MobileMicrophoneCaptureHealthReason {
    startRequested,
    startFailed,
    firstFrame,
    noFirstFrame,
    callbackStalled,
    sendTimerRestarted,
    streamError,
    streamDone,
    rebuildSucceeded,
    rebuildExhausted,
    environmentSuspended,
    environmentResumed,
    stopped,
    disposed,
};
enum class MobileMicrophoneCaptureEnvironmentState { active, suspended };

QString wireName(MobileMicrophoneCaptureHealthPhase phase);
QString wireName(MobileMicrophoneCaptureHealthReason reason);

struct MobileMicrophoneCaptureHealthEvent {
    MobileMicrophoneCaptureHealthPhase phase = MobileMicrophoneCaptureHealthPhase::idle;
    MobileMicrophoneCaptureHealthReason reason = MobileMicrophoneCaptureHealthReason::startRequested;
    QDateTime at;
    AppExceptionPtr error; // the failure behind it, if any
};

// What a live session drives of a microphone recorded inside the library (the phone path):
// its packets, its health and the counters its diagnostics report. On the desktop the
// host captures the microphone and a session never starts this source.
class MobileMicrophoneAudioSource : public InterviewAudioSource {
    Q_OBJECT
public:
    using InterviewAudioSource::InterviewAudioSource;

    virtual bool isRecording() const = 0;
    virtual MobileMicrophoneCaptureHealthPhase healthPhase() const = 0;
    virtual qint64 audioChunkCount() const = 0;
    virtual qint64 audioChunkBytesTotal() const = 0;
    virtual std::optional<QDateTime> lastAudioChunkAt() const = 0;
    virtual std::optional<QDateTime> lastPacketAt() const = 0;
    virtual bool timerActive() const = 0;
    virtual bool subscriptionActive() const = 0;
    virtual bool recorderOpen() const = 0;
    virtual int rebuildAttemptCount() const = 0;
    virtual qint64 droppedAudioBytesTotal() const = 0;

    virtual void resetDiagnostics() = 0;
    virtual void updateEnvironment(MobileMicrophoneCaptureEnvironmentState state) = 0;
    // Releases the recorder; the source can be started again.
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<> dispose() = 0;

signals:
    void healthEvent(const MobileMicrophoneCaptureHealthEvent &event);
};
