#pragma once

#include "application/interview/interview_session_types.h"
#include "utils/ordered_json.h"

// What the view model adds to a diagnostics snapshot.
struct InterviewDiagnosticsViewState {
    bool isRecording = false;
    // With native desktop capture: the capture mode's name and the expected sources joined
    // by a comma; empty without it.
    QString desktopCaptureMode;
    QString desktopExpectedSources;
    bool microphonePermissionGranted = false;
};

// The first 23 members of the diagnostics payload, in wire order; the session appends the
// app lifecycle state and the audio route. Ages are whole milliseconds up to nowMs, or -1
// when there is no such time.
OrderedJsonObject interviewDiagnosticsPayload(const InterviewSessionDiagnosticsSnapshot &snapshot,
                                              const InterviewDiagnosticsViewState &view, qint64 nowMs);
