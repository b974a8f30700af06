/*
 * Runs the camera feed and turns its frames into signals. start() opens a feed from the camera
 * module, whose frame callback leads to handleFrame(), which stores and announces the frame and,
 * at a limited rate, decodes it. The feed exists from start() until stop(), which a failure and
 * the destructor also go through.
 */
#include "camera_qr_scanner.h"

#include "camera_module.h"
#include "camera_module_loader.h"
#include "qr_code_reader.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QLoggingCategory>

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
    CameraModule *module = cameraModule();
    if (!module)
        throw CameraScannerException(QStringLiteral("unavailable"), QStringLiteral("no camera module"));
    QPointer<CameraQrScanner> self = this;
    m_feed = module->openDefaultCamera([this](const QImage &frame) { handleFrame(frame); },
                                       [this](const QString &text) {
                                           qCWarning(lcCameraScanner) << "Camera failed:" << text;
                                           // While it starts, the start itself reports it.
                                           if (!m_running)
                                               return;
                                           // Stopped before the signal, so a slot connected to
                                           // failed sees isRunning() as false and can call start()
                                           // again.
                                           stop();
                                           emit failed(QStringLiteral("unavailable"));
                                       });
    if (!m_feed) {
        qCInfo(lcCameraScanner) << "No camera on this machine";
        throw CameraScannerException(QStringLiteral("unavailable"), QStringLiteral("no camera"));
    }
    const QString refused = m_feed->start();
    if (!refused.isEmpty()) {
        stop();
        throw CameraScannerException(QStringLiteral("unavailable"), refused);
    }
    if (!self)
        co_return;
    m_running = true;
}

void CameraQrScanner::stop()
{
    // Cleared first, so an error the feed reports while stopping is logged but not emitted as
    // failed.
    m_running = false;
    if (m_feed) {
        m_feed->stop();
        m_feed.reset();
    }
}

void CameraQrScanner::handleFrame(const QImage &frame)
{
    if (frame.isNull())
        return;
    m_lastFrame = frame;
    emit frameChanged();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The initial -1 lets the first frame through. After a decode at 1000 ms, a frame at 1100 is
    // shown but not read, and one at 1150 is read.
    if (m_lastDecodeMs >= 0 && now - m_lastDecodeMs < kDecodeIntervalMs)
        return;
    m_lastDecodeMs = now;
    const QStringList texts = readQrCodes(frame);
    if (!texts.isEmpty())
        emit detected(texts);
}
