#pragma once

#include "utils/app_exception.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class ImageCropException : public AppException {
public:
    explicit ImageCropException(QString cause) : cause(std::move(cause)) {}
    QString toString() const override { return QStringLiteral("Failed to crop image: ") + cause; }
    KESTROVA_EXCEPTION_SHARE(ImageCropException)
    QString cause;
};

struct ImageDataUrlParts {
    QString payload;
    QString mimeType;
    bool operator==(const ImageDataUrlParts &) const = default;
};

// Splits a data URL (or a bare Base64 text) into its payload and MIME type.
ImageDataUrlParts parseImageDataUrl(const QString &input);
QString _getExtensionFromMimeType(const QString &mimeType);

// A ratio preset of the interactive cropper; 0 means the image's own ratio.
struct CropRatioPreset {
    QString name;
    double ratio = 0;
};
QList<CropRatioPreset> cropRatioPresets();

// Lets the user choose the area to keep: the image path and its size in, the area out, or
// nothing when the user cancels.
using CropAreaPicker = std::function<QCoro::Task<std::optional<QRect>>(const QString &imagePath,
                                                                         QSize imageSize)>;

class QQuickItem;
// The interactive cropper dialog, shown over the given item (usually the window's root).
CropAreaPicker qmlCropAreaPicker(QQuickItem *host);

class ImageCropper {
public:
    explicit ImageCropper(CropAreaPicker picker) : m_picker(std::move(picker)) {}

    // Ok with a "data:image/png;base64," URL, Ok with none when the user cancels,
    // Error(ImageCropException) on bad Base64, file or image failures. The temporary files
    // live in a private directory that is removed before this returns.
    QCoro::Task<Result<std::optional<QString>>> cropB64(const QString &input);

    // Where the last crop wrote its source file (for checks); the file itself is gone.
    QString lastSourceFileName() const { return m_lastSourceFileName; }

private:
    CropAreaPicker m_picker;
    QString m_lastSourceFileName;
};
