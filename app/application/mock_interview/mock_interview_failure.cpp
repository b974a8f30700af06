/*
 * Maps a mock interview failure kind to three texts: an identifier for reports, and a translated
 * title and message for the screen. An error code from the audio engine is turned into a kind
 * first, so the texts depend on the kind alone and the code itself is not shown.
 */
#include "mock_interview_failure.h"

#include <QCoreApplication>

// These strings are identifiers, so they bypass translation. The session coordinator sends them as
// the result of its failure report, and changing one changes the reported data.
QString wireName(MockInterviewFailureKind kind)
{
    switch (kind) {
    case MockInterviewFailureKind::microphonePermission:
        return QStringLiteral("microphonePermission");
    case MockInterviewFailureKind::audioDevice:
        return QStringLiteral("audioDevice");
    case MockInterviewFailureKind::connection:
        return QStringLiteral("connection");
    case MockInterviewFailureKind::service:
        return QStringLiteral("service");
    case MockInterviewFailureKind::insufficientPoints:
        return QStringLiteral("insufficientPoints");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind is left out.
    return {};
}

QString MockInterviewFailure::title() const
{
    switch (kind) {
    case MockInterviewFailureKind::microphonePermission:
        return QCoreApplication::translate("MockInterviewFailure", "Microphone access needed");
    case MockInterviewFailureKind::audioDevice:
        return QCoreApplication::translate("MockInterviewFailure", "The audio device could not be prepared");
    case MockInterviewFailureKind::connection:
        return QCoreApplication::translate("MockInterviewFailure", "Connection problem");
    case MockInterviewFailureKind::service:
        return QCoreApplication::translate("MockInterviewFailure", "The mock interview cannot start right now");
    case MockInterviewFailureKind::insufficientPoints:
        return QCoreApplication::translate("MockInterviewFailure", "Not enough Kestrova points");
    }
    return {};
}

QString MockInterviewFailure::message() const
{
    switch (kind) {
    case MockInterviewFailureKind::microphonePermission:
        return QCoreApplication::translate("MockInterviewFailure",
                                           "Allow Kestrova to use the microphone in System Settings, then check again.");
    case MockInterviewFailureKind::audioDevice:
        return QCoreApplication::translate("MockInterviewFailure", "Switch the audio device and try again.");
    case MockInterviewFailureKind::connection:
        return QCoreApplication::translate("MockInterviewFailure", "Check the network connection and try again.");
    case MockInterviewFailureKind::service:
        return QCoreApplication::translate("MockInterviewFailure", "Please try again later.");
    case MockInterviewFailureKind::insufficientPoints:
        return QCoreApplication::translate("MockInterviewFailure", "Top up before starting a mock interview.");
    }
    return {};
}

// Two spellings of the permission code lead to the permission page. Whatever else comes in, such
// as queue_full or the null string passed when the engine is already gone, becomes audioDevice.
MockInterviewFailure MockInterviewFailure::fromAudioStart(const QString &code)
{
    if (code == QLatin1String("permission_denied") || code == QLatin1String("microphone_permission_denied"))
        return {MockInterviewFailureKind::microphonePermission};
    return {MockInterviewFailureKind::audioDevice};
}
