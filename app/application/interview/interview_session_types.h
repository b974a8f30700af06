#pragma once

#include "domain/models/interview/interview_copilot_session_settings.h"
#include "platform/audio/mobile_microphone_audio_source.h"
#include "utils/app_exception.h"
#include "utils/result.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

enum class InterviewSessionLifecycleState { idle, starting, running, stopping };
QString wireName(InterviewSessionLifecycleState state);
QString toString(InterviewSessionLifecycleState state);

enum class InterviewSessionStartOutcome { started, joined, rejected, superseded, failed };
QString toString(InterviewSessionStartOutcome outcome);

// The live transcription status line; restored shows for a few seconds, then none.
enum class InterviewTranscriptionStatus {
    none,
    paused,
    interrupted,
    recovering,
    restored,
    disconnected,
    pauseExpired,
    audioUnavailable,
    providerTimeout,
    providerFailed,
    recoveryFailed,
    authorizationExpired,
};
QString wireName(InterviewTranscriptionStatus status);

// The platform's application lifecycle, as the view model reports it.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };
QString wireName(AppLifecycleState state);

// The inputs of one start, built by the view model. A start is joined only by a call with
// the very same request object.
struct InterviewSessionStartRequest {
    InterviewCopilotSessionSettings settings;
    std::optional<QString> pcRelayHost; // phone path only
    std::optional<int> pcRelayPort;     // phone path only
    bool knowledgeBaseEnabled = true;
    std::optional<QString> answerInstruction;
    QString networkErrorMessage; // shown when the phone relay fails
    bool useDesktopAudio = true;
    bool startMicrophoneCapture = false;
};
using InterviewSessionStartRequestPtr = std::shared_ptr<const InterviewSessionStartRequest>;

struct InterviewSessionStartOperationResult {
    InterviewSessionStartOutcome outcome = InterviewSessionStartOutcome::failed;
    Result<void> result = Result<void>::ok();
};

// Why a start or a session did not go ahead; its text is the reason, as it is.
class InterviewSessionException : public AppException {
public:
    explicit InterviewSessionException(QString message) : message(std::move(message)) {}
    QString toString() const override { return message; }
    KESTROVA_EXCEPTION_SHARE(InterviewSessionException)
    QString message;
};

// Audio and capture health at one moment, for the diagnostics frame.
struct InterviewSessionDiagnosticsSnapshot {
    std::optional<QString> clientSessionId;
    qint64 wsSendCount = 0;
    qint64 wsSendBytesTotal = 0;
    std::optional<QDateTime> lastWsSendAt;
    bool wsOpen = false;
    qint64 audioChunkCount = 0;
    qint64 audioChunkBytesTotal = 0;
    std::optional<QDateTime> lastChunkAt;
    bool timerActive = false;
    bool subscriptionActive = false;
    bool recorderOpen = false;
    bool recording = false;
    MobileMicrophoneCaptureHealthPhase microphoneHealthPhase = MobileMicrophoneCaptureHealthPhase::idle;
    int microphoneRebuildAttemptCount = 0;
    std::optional<QDateTime> lastMicrophonePacketAt;
    qint64 microphoneDroppedAudioBytesTotal = 0;
    std::optional<MobileMicrophoneCaptureHealthReason> microphoneHealthReason;
    std::optional<QString> microphoneHealthError;
    std::optional<QDateTime> lastMicrophoneHealthEventAt;
    int retiringCleanupCount = 0;
};
