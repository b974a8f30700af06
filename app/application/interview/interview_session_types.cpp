/*
 * Turns the interview session's enums into text, with one switch per enum and no shared state. The
 * wireName overloads give the bare enumerator name, which the coordinator puts into server
 * messages and analytics, while the toString overloads put the type's name in front.
 */
#include "interview_session_types.h"

QString wireName(InterviewSessionLifecycleState state)
{
    switch (state) {
    case InterviewSessionLifecycleState::idle: return QStringLiteral("idle");
    case InterviewSessionLifecycleState::starting: return QStringLiteral("starting");
    case InterviewSessionLifecycleState::running: return QStringLiteral("running");
    case InterviewSessionLifecycleState::stopping: return QStringLiteral("stopping");
    }
    // The switch has no default label, so a compiler can warn when a new enumerator is left out. A
    // value outside the enum ends up here and gives an empty string.
    return QString();
}

QString toString(InterviewSessionLifecycleState state)
{
    // Builds on wireName(), so running becomes "InterviewSessionLifecycleState.running".
    return QStringLiteral("InterviewSessionLifecycleState.") + wireName(state);
}

// Has no wireName() counterpart to build on, so each literal holds the prefix as well and must be
// written out in full for a new outcome.
QString toString(InterviewSessionStartOutcome outcome)
{
    switch (outcome) {
    case InterviewSessionStartOutcome::started: return QStringLiteral("InterviewSessionStartOutcome.started");
    case InterviewSessionStartOutcome::joined: return QStringLiteral("InterviewSessionStartOutcome.joined");
    case InterviewSessionStartOutcome::rejected: return QStringLiteral("InterviewSessionStartOutcome.rejected");
    case InterviewSessionStartOutcome::superseded: return QStringLiteral("InterviewSessionStartOutcome.superseded");
    case InterviewSessionStartOutcome::failed: return QStringLiteral("InterviewSessionStartOutcome.failed");
    }
    return QString();
}

// _setTranscriptionStatus() records these names as the analytics action, except for restored, so
// changing a string changes what is recorded.
QString wireName(InterviewTranscriptionStatus status)
{
    switch (status) {
    case InterviewTranscriptionStatus::none: return QStringLiteral("none");
    case InterviewTranscriptionStatus::paused: return QStringLiteral("paused");
    case InterviewTranscriptionStatus::interrupted: return QStringLiteral("interrupted");
    case InterviewTranscriptionStatus::recovering: return QStringLiteral("recovering");
    case InterviewTranscriptionStatus::restored: return QStringLiteral("restored");
    case InterviewTranscriptionStatus::disconnected: return QStringLiteral("disconnected");
    case InterviewTranscriptionStatus::pauseExpired: return QStringLiteral("pauseExpired");
    case InterviewTranscriptionStatus::audioUnavailable: return QStringLiteral("audioUnavailable");
    case InterviewTranscriptionStatus::providerTimeout: return QStringLiteral("providerTimeout");
    case InterviewTranscriptionStatus::providerFailed: return QStringLiteral("providerFailed");
    case InterviewTranscriptionStatus::recoveryFailed: return QStringLiteral("recoveryFailed");
    case InterviewTranscriptionStatus::authorizationExpired: return QStringLiteral("authorizationExpired");
    }
    return QString();
}

// Fills the app_lifecycle_state field of both the diagnostics and the lifecycle messages. The
// strings are part of what the server receives, so renaming an enumerator should leave them
// unchanged.
QString wireName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed: return QStringLiteral("resumed");
    case AppLifecycleState::inactive: return QStringLiteral("inactive");
    case AppLifecycleState::hidden: return QStringLiteral("hidden");
    case AppLifecycleState::paused: return QStringLiteral("paused");
    case AppLifecycleState::detached: return QStringLiteral("detached");
    }
    return QString();
}
