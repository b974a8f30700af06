#include "qr_code_reader.h"

#include "camera_module.h"
#include "camera_module_loader.h"

QStringList readQrCodes(const QImage &image)
{
    if (image.isNull())
        return {};
    const CameraModule *module = cameraModule();
    return module ? module->readQrCodes(image) : QStringList();
}
