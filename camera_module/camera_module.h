#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <functional>
#include <memory>

// A camera that is running or may be started. Destroying it stops it.
class CameraFeed {
public:
    virtual ~CameraFeed() = default;
    // An empty text when it started, else what the camera said.
    virtual QString start() = 0;
    virtual void stop() = 0;
};

// The camera and the QR reader, kept in a plugin so that Qt Multimedia (with the sound server
// it links) and zxing-cpp are loaded when a screen first scans, not at every start.
class CameraModule {
public:
    using FrameHandler = std::function<void(const QImage &frame)>;
    using ErrorHandler = std::function<void(const QString &text)>;

    virtual ~CameraModule() = default;
    // Null when the machine has no camera. The handlers run on the calling thread, and may
    // stop and destroy the feed.
    virtual std::unique_ptr<CameraFeed> openDefaultCamera(FrameHandler onFrame, ErrorHandler onError) = 0;
    // The texts of every QR code in an image, in the order found; empty texts left out.
    virtual QStringList readQrCodes(const QImage &image) const = 0;
};

#define KestrovaCameraModule_iid "com.brevant.kestrova.CameraModule/1"
Q_DECLARE_INTERFACE(CameraModule, KestrovaCameraModule_iid)
