#include "camera_qr_scanner.h"

#include "qr_code_reader.h"

#include <QCamera>
#include <QCoroSignal>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

Q_LOGGING_CATEGORY(lcCameraScanner, "kestrova.camera.scanner", QtInfoMsg)

CameraQrScanner::CameraQrScanner(QObject *parent) : QObject(parent) {}

CameraQrScanner::~CameraQrScanner()
{
    stop();
}

QCoro::Task<> CameraQrScanner::start()
{
    if (m_running)
        co_return;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        qCInfo(lcCameraScanner) << "No camera on this machine";
        throw CameraScannerException(QStringLiteral("unavailable"), QStringLiteral("no camera"));
    }
    QPointer<CameraQrScanner> self = this;
    m_camera = new QCamera(device, this);
    m_session = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame &frame) { handleFrame(frame.toImage()); });
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
        if (error == QCamera::NoError)
            return;
        qCWarning(lcCameraScanner) << "Camera failed:" << text;
        const bool running = m_running;
        stop();
        if (running)
            emit failed(QStringLiteral("unavailable"));
    });
    m_camera->start();
    if (m_camera->error() != QCamera::NoError) {
        const QString text = m_camera->errorString();
        stop();
        throw CameraScannerException(QStringLiteral("unavailable"), text);
    }
    if (!self)
        co_return;
    m_running = true;
}

void CameraQrScanner::stop()
{
    m_running = false;
    if (m_camera) {
        m_camera->disconnect(this);
        m_camera->stop();
        m_camera->deleteLater();
        m_camera = nullptr;
    }
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    if (m_session) {
        m_session->deleteLater();
        m_session = nullptr;
    }
}

void CameraQrScanner::handleFrame(const QImage &frame)
{
    if (frame.isNull())
        return;
    m_lastFrame = frame;
    emit frameChanged();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_lastDecodeMs >= 0 && now - m_lastDecodeMs < kDecodeIntervalMs)
        return;
    m_lastDecodeMs = now;
    const QStringList texts = readQrCodes(frame);
    if (!texts.isEmpty())
        emit detected(texts);
}
