#pragma once

#include "utils/app_exception.h"

#include "method_channel.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

struct DesktopScreenshotPermissionStatus {
    bool screenCaptureGranted = false;
    bool operator==(const DesktopScreenshotPermissionStatus &) const = default;
};

// A capture the host refused or could not make, with the host's code.
class DesktopScreenshotException : public AppException {
public:
    DesktopScreenshotException(QString code, QString message) : code(std::move(code)), message(std::move(message)) {}
    QString toString() const override
    {
        return QStringLiteral("DesktopScreenshotException(") + code + QStringLiteral("): ") + message;
    }
    KESTROVA_EXCEPTION_SHARE(DesktopScreenshotException)
    QString code;
    QString message;
};

// The library's typed view of the host's screenshot channel, as the relay uses it.
class DesktopScreenshotClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<DesktopScreenshotPermissionStatus> checkPermissions() = 0;
    virtual QCoro::Task<DesktopScreenshotPermissionStatus> requestPermissions() = 0;
    // The main display as a PNG data URI, or nothing when the host answered nothing. A
    // failure the host reports is a DesktopScreenshotException.
    virtual QCoro::Task<std::optional<QString>> capturePrimaryDisplay() = 0;
};

class MethodChannelDesktopScreenshotClient : public DesktopScreenshotClient {
    Q_OBJECT
public:
    static inline const QString kChannelName = QStringLiteral("com.brevant.kestrova/desktop_screenshot");

    explicit MethodChannelDesktopScreenshotClient(BinaryMessenger *messenger, QObject *parent = nullptr);

    QCoro::Task<DesktopScreenshotPermissionStatus> checkPermissions() override;
    QCoro::Task<DesktopScreenshotPermissionStatus> requestPermissions() override;
    QCoro::Task<std::optional<QString>> capturePrimaryDisplay() override;

    // Granted exactly when the answer is a map whose "screen_capture_granted" is true.
    static DesktopScreenshotPermissionStatus parsePermissionStatus(const QVariant &reply);

private:
    MethodChannel m_methods;
};
