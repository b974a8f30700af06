/*
 * Streams images from the default camera to a callback and picks QR texts out of single images. A
 * feed wires camera, capture session and video sink together when it is built, but asks the camera
 * for nothing until start(). From then on each frame the sink reports is converted to an image and
 * passed to the frame handler, while camera errors go to the error handler. stop() takes the
 * wiring down for good, and the destructor goes through it too. Reading codes keeps no state and
 * needs no feed.
 */
#include "qt_camera_module.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

namespace {

class QtCameraFeed : public CameraFeed {
public:
    QtCameraFeed(const QCameraDevice &device, CameraModule::FrameHandler onFrame, CameraModule::ErrorHandler onError)
        : m_camera(new QCamera(device)), m_session(new QMediaCaptureSession), m_sink(new QVideoSink),
          m_onFrame(std::move(onFrame)), m_onError(std::move(onError))
    {
        m_session->setCamera(m_camera);
        m_session->setVideoSink(m_sink);
        m_frames = QObject::connect(m_sink, &QVideoSink::videoFrameChanged, m_sink, [this](const QVideoFrame &frame) {
            // A copy: the handler may destroy this feed.
            const CameraModule::FrameHandler handler = m_onFrame;
            // The image is complete before the handler runs, and nothing here touches the feed
            // after the call, so a handler that destroys it leaves no dangling access.
            handler(frame.toImage());
        });
        m_errors = QObject::connect(m_camera, &QCamera::errorOccurred, m_camera, [this](QCamera::Error error, const QString &text) {
            if (error == QCamera::NoError)
                return;
            const CameraModule::ErrorHandler handler = m_onError;
            handler(text);
        });
    }

    ~QtCameraFeed() override { stop(); }

    QString start() override
    {
        // stop() clears m_camera, so a stopped feed cannot be started again; a new one has to be
        // opened.
        if (!m_camera)
            return QStringLiteral("stopped");
        m_camera->start();
        // Covers only errors known by the time the camera's start() returns; later ones come
        // through the error handler.
        return m_camera->error() == QCamera::NoError ? QString() : m_camera->errorString();
    }

    void stop() override
    {
        // Later: stop may run inside one of their own signals.
        QObject::disconnect(m_frames);
        QObject::disconnect(m_errors);
        // The pointers are cleared as they are released, so a second call, such as the
        // destructor's after an explicit stop(), finds nothing left to do.
        if (m_camera) {
            m_camera->stop();
            m_camera->deleteLater();
            m_camera = nullptr;
        }
        if (m_sink) {
            m_sink->deleteLater();
            m_sink = nullptr;
        }
        if (m_session) {
            m_session->deleteLater();
            m_session = nullptr;
        }
    }

private:
    // These three have no parent: the feed owns them until stop() hands them to deleteLater().
    QCamera *m_camera;
    QMediaCaptureSession *m_session;
    QVideoSink *m_sink;
    CameraModule::FrameHandler m_onFrame;
    CameraModule::ErrorHandler m_onError;
    QMetaObject::Connection m_frames;
    QMetaObject::Connection m_errors;
};

} // namespace

std::unique_ptr<CameraFeed> QtCameraModule::openDefaultCamera(FrameHandler onFrame, ErrorHandler onError)
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return nullptr;
    return std::make_unique<QtCameraFeed>(device, std::move(onFrame), std::move(onError));
}

QStringList QtCameraModule::readQrCodes(const QImage &image) const
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows the pixels, so grey must outlive it. QImage pads rows to 4 bytes: an image
    // 101 pixels wide has 104 bytes per line, and without the explicit stride each row would be
    // read 3 bytes further off.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const QString text = QString::fromStdWString(result.text());
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}
