#include "image_cropper.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

ImageDataUrlParts parseImageDataUrl(const QString &input)
{
    const QString fallbackType = QStringLiteral("image/jpeg");
    const qsizetype firstComma = input.indexOf(QLatin1Char(','));
    if (firstComma < 0)
        return {input, fallbackType};
    const QString payload = input.mid(input.lastIndexOf(QLatin1Char(',')) + 1);
    const QString head = input.left(firstComma);
    QString type = fallbackType;
    if (head.contains(QLatin1Char(':')) && head.contains(QLatin1Char(';'))) {
        const qsizetype start = head.indexOf(QLatin1Char(':')) + 1;
        qsizetype end = start;
        while (end < head.size() && head.at(end) != QLatin1Char(';') && head.at(end) != QLatin1Char(':'))
            ++end;
        const QString found = head.mid(start, end - start);
        if (!found.isEmpty())
            type = found;
    }
    return {payload, type};
}

QString _getExtensionFromMimeType(const QString &mimeType)
{
    const QString type = mimeType.toLower();
    if (type == QLatin1String("image/png"))
        return QStringLiteral(".png");
    if (type == QLatin1String("image/gif"))
        return QStringLiteral(".gif");
    if (type == QLatin1String("image/webp"))
        return QStringLiteral(".webp");
    if (type == QLatin1String("image/bmp"))
        return QStringLiteral(".bmp");
    return QStringLiteral(".jpg");
}

QList<CropRatioPreset> cropRatioPresets()
{
    return {{QStringLiteral("original"), 0},
            {QStringLiteral("square"), 1.0},
            {QStringLiteral("3:2"), 3.0 / 2.0},
            {QStringLiteral("4:3"), 4.0 / 3.0},
            {QStringLiteral("16:9"), 16.0 / 9.0}};
}

QCoro::Task<Result<QString>> ImageCropper::cropB64(const QString &input)
{
    using R = Result<QString>;
    const ImageDataUrlParts parts = parseImageDataUrl(input);
    const auto decoded = QByteArray::fromBase64Encoding(parts.payload.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        co_return R::error(ImageCropException(QStringLiteral("invalid Base64 data")));

    // A private directory of our own: nothing else in the temp folder is ever touched.
    QTemporaryDir dir;
    if (!dir.isValid())
        co_return R::error(ImageCropException(QStringLiteral("no temporary directory: ") + dir.errorString()));
    const QString sourcePath =
        dir.filePath(QStringLiteral("temp_image") + _getExtensionFromMimeType(parts.mimeType));
    m_lastSourceFileName = QFileInfo(sourcePath).fileName();
    {
        QFile file(sourcePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(decoded.decoded) != decoded.decoded.size())
            co_return R::error(ImageCropException(QStringLiteral("cannot write temporary file: ") + file.errorString()));
    }

    QImageReader reader(sourcePath);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        co_return R::error(ImageCropException(reader.errorString()));

    std::optional<QRect> area;
    try {
        area = co_await m_picker(sourcePath, image.size());
    } catch (const std::exception &e) {
        co_return R::error(ImageCropException(QString::fromUtf8(e.what())));
    }
    if (!area)
        co_return R::okAbsent();

    const QRect bounded = area->intersected(image.rect());
    if (bounded.isEmpty())
        co_return R::error(ImageCropException(QStringLiteral("empty crop area")));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.copy(bounded).save(&buffer, "PNG"))
        co_return R::error(ImageCropException(QStringLiteral("cannot encode the cropped image")));
    co_return R::ok(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
}
