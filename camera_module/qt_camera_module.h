#pragma once

#include "camera_module.h"

#include <QObject>

// The camera module over Qt Multimedia and zxing-cpp.
class QtCameraModule : public QObject, public CameraModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KestrovaCameraModule_iid)
    Q_INTERFACES(CameraModule)
public:
    std::unique_ptr<CameraFeed> openDefaultCamera(FrameHandler onFrame, ErrorHandler onError) override;
    QStringList readQrCodes(const QImage &image) const override;
};
