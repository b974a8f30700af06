/*
 * Maps the capture health phases and reasons to the fixed strings used for them outside the enums.
 * Each overload is a plain switch that spells every enumerator out, so the strings do not depend
 * on the declaration order or on numeric values.
 */
#include "mobile_microphone_audio_source.h"

// The switch has no default, so a compiler that checks enum switches can point out a phase added
// without a string.
QString wireName(MobileMicrophoneCaptureHealthPhase phase)
{
    switch (phase) {
    case MobileMicrophoneCaptureHealthPhase::idle: return QStringLiteral("idle");
    case MobileMicrophoneCaptureHealthPhase::starting: return QStringLiteral("starting");
    case MobileMicrophoneCaptureHealthPhase::healthy: return QStringLiteral("healthy");
    case MobileMicrophoneCaptureHealthPhase::stalled: return QStringLiteral("stalled");
    case MobileMicrophoneCaptureHealthPhase::restarting: return QStringLiteral("restarting");
    case MobileMicrophoneCaptureHealthPhase::suspended: return QStringLiteral("suspended");
    case MobileMicrophoneCaptureHealthPhase::failed: return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumerators: 7 cast to the phase type, one past failed,
    // gives a null string.
    return QString();
}

// Keep a string as it is when its enumerator is renamed, since a receiver that compares the text
// would no longer match it.
QString wireName(MobileMicrophoneCaptureHealthReason reason)
{
    switch (reason) {
    case MobileMicrophoneCaptureHealthReason::startRequested: return QStringLiteral("startRequested");
    case MobileMicrophoneCaptureHealthReason::startFailed: return QStringLiteral("startFailed");
    case MobileMicrophoneCaptureHealthReason::firstFrame: return QStringLiteral("firstFrame");
    case MobileMicrophoneCaptureHealthReason::noFirstFrame: return QStringLiteral("noFirstFrame");
    case MobileMicrophoneCaptureHealthReason::callbackStalled: return QStringLiteral("callbackStalled");
    case MobileMicrophoneCaptureHealthReason::sendTimerRestarted: return QStringLiteral("sendTimerRestarted");
    case MobileMicrophoneCaptureHealthReason::streamError: return QStringLiteral("streamError");
    case MobileMicrophoneCaptureHealthReason::streamDone: return QStringLiteral("streamDone");
    case MobileMicrophoneCaptureHealthReason::rebuildSucceeded: return QStringLiteral("rebuildSucceeded");
    case MobileMicrophoneCaptureHealthReason::rebuildExhausted: return QStringLiteral("rebuildExhausted");
    case MobileMicrophoneCaptureHealthReason::environmentSuspended: return QStringLiteral("environmentSuspended");
    case MobileMicrophoneCaptureHealthReason::environmentResumed: return QStringLiteral("environmentResumed");
    case MobileMicrophoneCaptureHealthReason::stopped: return QStringLiteral("stopped");
    case MobileMicrophoneCaptureHealthReason::disposed: return QStringLiteral("disposed");
    }
    // As for phases, a number with no enumerator, such as 14, gives a null string and not an
    // error.
    return QString();
}
