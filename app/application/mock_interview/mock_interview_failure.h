#pragma once

#include <QString>

class MockInterviewAudioException;

enum class MockInterviewFailureKind { microphonePermission, audioDevice, connection, service, insufficientPoints };

QString wireName(MockInterviewFailureKind kind);

// Why a mock interview failed, for the screen's failure page.
struct MockInterviewFailure {
    MockInterviewFailureKind kind = MockInterviewFailureKind::service;

    QString title() const;
    QString message() const;

    // From the code of an engine error: a missing microphone permission, else the device.
    static MockInterviewFailure fromAudioStart(const QString &code);
    bool operator==(const MockInterviewFailure &) const = default;
};
