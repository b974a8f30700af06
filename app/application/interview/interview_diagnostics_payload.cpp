/*
 * Flattens a session snapshot, a few view values and a given time into one ordered JSON object. It
 * reads no clock and keeps no state, so the payload depends on the arguments alone. Times become
 * ages against nowMs, and optional texts that are not set become empty strings, so the set of keys
 * stays the same whatever the snapshot holds.
 */
#include "interview_diagnostics_payload.h"

namespace {

// A time of 1,000 ms with nowMs at 1,250 gives 250; an unset time gives -1, which keeps it apart
// from an age of 0.
qint64 ageMs(const std::optional<QDateTime> &at, qint64 nowMs)
{
    return at ? nowMs - at->toMSecsSinceEpoch() : -1;
}

} // namespace

OrderedJsonObject interviewDiagnosticsPayload(const InterviewSessionDiagnosticsSnapshot &s,
                                              const InterviewDiagnosticsViewState &view, qint64 nowMs)
{
    // The open flag is tested first: a closed recorder is reported as closed even if the recording
    // flag is still set.
    const QString recorderState = !s.recorderOpen ? QStringLiteral("closed")
                                  : s.recording   ? QStringLiteral("recording")
                                                  : QStringLiteral("ready");
    OrderedJsonObject payload;
    // The order of these calls is the order of the members, so a key added in the middle moves
    // those after it. is_recording comes from the view and recorder_state from the snapshot, and
    // nothing here makes the two agree.
    payload.insert(QStringLiteral("client_session_id"), s.clientSessionId.value_or(QString()))
        .insert(QStringLiteral("audio_chunk_count"), s.audioChunkCount)
        .insert(QStringLiteral("audio_chunk_bytes_total"), s.audioChunkBytesTotal)
        .insert(QStringLiteral("ws_send_count"), s.wsSendCount)
        .insert(QStringLiteral("ws_send_bytes_total"), s.wsSendBytesTotal)
        .insert(QStringLiteral("last_chunk_age_ms"), ageMs(s.lastChunkAt, nowMs))
        .insert(QStringLiteral("last_ws_send_age_ms"), ageMs(s.lastWsSendAt, nowMs))
        .insert(QStringLiteral("is_recording"), view.isRecording)
        .insert(QStringLiteral("timer_active"), s.timerActive)
        .insert(QStringLiteral("subscription_active"), s.subscriptionActive)
        .insert(QStringLiteral("ws_state"), s.wsOpen ? QStringLiteral("open") : QStringLiteral("closed"))
        .insert(QStringLiteral("desktop_capture_mode"), view.desktopCaptureMode)
        .insert(QStringLiteral("desktop_expected_sources"), view.desktopExpectedSources)
        .insert(QStringLiteral("recorder_state"), recorderState)
        .insert(QStringLiteral("microphone_permission"),
                view.microphonePermissionGranted ? QStringLiteral("granted") : QStringLiteral("not_granted"))
        .insert(QStringLiteral("microphone_health_phase"), wireName(s.microphoneHealthPhase))
        .insert(QStringLiteral("microphone_rebuild_attempt_count"), s.microphoneRebuildAttemptCount)
        .insert(QStringLiteral("last_microphone_packet_age_ms"), ageMs(s.lastMicrophonePacketAt, nowMs))
        .insert(QStringLiteral("microphone_dropped_audio_bytes_total"), s.microphoneDroppedAudioBytesTotal)
        .insert(QStringLiteral("microphone_health_reason"),
                s.microphoneHealthReason ? wireName(*s.microphoneHealthReason) : QString())
        .insert(QStringLiteral("microphone_health_error"), s.microphoneHealthError.value_or(QString()))
        .insert(QStringLiteral("last_microphone_health_event_age_ms"), ageMs(s.lastMicrophoneHealthEventAt, nowMs))
        .insert(QStringLiteral("retiring_cleanup_count"), s.retiringCleanupCount);
    return payload;
}
