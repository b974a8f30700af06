/*
 * Answers both permission calls with granted at once, without asking the system or user.
 */
#include "platform/audio/microphone_permission.h"

QCoro::Task<MicrophonePermissionStatus> PlatformMicrophonePermission::status()
{
    co_return MicrophonePermissionStatus::granted;
}

QCoro::Task<MicrophonePermissionStatus> PlatformMicrophonePermission::request()
{
    co_return MicrophonePermissionStatus::granted;
}
