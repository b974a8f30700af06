#pragma once

#include <QCoroTask>

// The states a runtime microphone permission can be in.
enum class MicrophonePermissionStatus { granted, denied, permanentlyDenied, restricted, limited };

// The microphone entry of the platform's runtime permissions: read it, or ask the user.
class MicrophonePermission {
public:
    virtual ~MicrophonePermission() = default;
    virtual QCoro::Task<MicrophonePermissionStatus> status() = 0;
    virtual QCoro::Task<MicrophonePermissionStatus> request() = 0;
};

// Linux grants no per-application microphone permission: any program may open the sound
// server's sources, so the permission reads as granted and a refused device shows up as the
// recorder's own failure instead.
class PlatformMicrophonePermission : public MicrophonePermission {
public:
    QCoro::Task<MicrophonePermissionStatus> status() override;
    QCoro::Task<MicrophonePermissionStatus> request() override;
};
