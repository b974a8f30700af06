#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

enum class PermissionPurpose { microphone, camera };
QString toString(PermissionPurpose purpose);

// No rationale step on this desktop: the request runs as it is and its result is returned.
template <typename T>
QCoro::Task<T> requestPermissionWithRationale(T /*refused*/, std::function<bool(const T &)> /*isGranted*/,
                                              PermissionPurpose /*purpose*/,
                                              std::function<QCoro::Task<T>()> request)
{
    co_return co_await request();
}

// Where file pickers open: the user's documents, else home (never the working folder).
QUrl filePickerFolder();

// The desktop has no microphone privacy pane to open: logged, nothing else.
QCoro::Task<> openMicrophoneSettings();
