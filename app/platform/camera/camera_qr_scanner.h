#pragma once

#include "utils/app_exception.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class CameraFeed;

// Why the camera could not run: "permission_denied" or "unavailable".
class CameraScannerException : public AppException {
public:
    explicit CameraScannerException(QString code, QString message = {})
        : code(std::move(code)), message(std::move(message))
    {
    }
    QString toString() const override { return QStringLiteral("CameraScannerException(") + code + QStringLiteral(")"); }
    KESTROVA_EXCEPTION_SHARE(CameraScannerException)
    QString code;
    QString message;
};

// The camera QR scanner: the default camera's frames through the camera module, each frame
// (at most one every kDecodeIntervalMs) read for QR codes. Without a camera, or without the
// module, the start fails as unavailable.
class CameraQrScanner : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDecodeIntervalMs = 150;

    explicit CameraQrScanner(QObject *parent = nullptr);
    ~CameraQrScanner() override;

    // Throws CameraScannerException.
    QCoro::Task<> start();
    void stop();
    bool isRunning() const { return m_running; }
    const QImage &lastFrame() const { return m_lastFrame; }

    // A frame as the camera gives it: shown, and read for codes.
    void handleFrame(const QImage &frame);

signals:
    void frameChanged();
    // The non-empty texts of the codes in one frame, in order.
    void detected(const QStringList &texts);
    // A failure after the start: "permission_denied" or "unavailable".
    void failed(const QString &code);

private:
    std::unique_ptr<CameraFeed> m_feed;
    QImage m_lastFrame;
    qint64 m_lastDecodeMs = -1;
    bool m_running = false;
};
