/*
 * Cuts a rectangle out of a Base64 image and returns it as a PNG data URL. cropB64 decodes the
 * input into a temporary file, reads it back, passes its path and size to the picker and encodes
 * the area that comes back. The picker from qmlCropAreaPicker opens a QML dialog and suspends
 * until the user chooses or cancels; what it throws becomes an error result in cropB64. The
 * temporary directory belongs to the suspended coroutine, so the file exists for as long as the
 * dialog needs it.
 */
#include "image_cropper.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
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
    // Base64 has no commas, so the payload starts after the last one, while the head ends at the
    // first.
    const QString payload = input.mid(input.lastIndexOf(QLatin1Char(',')) + 1);
    const QString head = input.left(firstComma);
    QString type = fallbackType;
    // The type is read only between a colon and a semicolon: "data:image/png;base64,AAAA" gives
    // image/png, but "data:image/png,AAAA" keeps the JPEG fallback.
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

QCoro::Task<Result<std::optional<QString>>> ImageCropper::cropB64(const QString &input)
{
    using R = Result<std::optional<QString>>;
    const ImageDataUrlParts parts = parseImageDataUrl(input);
    // Without the abort option, characters outside the alphabet would be skipped and damaged input
    // could pass as an image.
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
        // The enclosing block closes the file, and so writes out buffered bytes, before the reader
        // opens it by path.
        QFile file(sourcePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(decoded.decoded) != decoded.decoded.size())
            co_return R::error(ImageCropException(QStringLiteral("cannot write temporary file: ") + file.errorString()));
    }

    QImageReader reader(sourcePath);
    // Rotation stored in the metadata is applied here, so the size given to the picker and the
    // pixels cut below share the same upright coordinates.
    reader.setAutoTransform(true);
    // The suffix comes from the declared type, which may be wrong or a fallback, so the content
    // decides.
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
        co_return R::ok(std::nullopt);

    // QImage::copy would fill parts outside the image with blank pixels. For an image 100 wide, an
    // area from x = 90 with width 20 is cut to 10 columns; one wholly outside becomes empty and is
    // an error.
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

namespace {

// Gathers the dialog's two outcomes into one awaitable signal.
class CropOutcome : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Stays unset when the user cancels, which the picker returns as no area.
    std::optional<QRect> area;
public slots:
    void choose(const QRectF &rect)
    {
        // Must be set before done(), as the waiting coroutine reads it once it resumes.
        area = rect.toRect();
        emit done();
    }
    void cancel() { emit done(); }
signals:
    void done();
};

} // namespace

CropAreaPicker qmlCropAreaPicker(QQuickItem *host)
{
    // Becomes null when the host is destroyed, so a later call throws instead of using a dangling
    // pointer.
    QPointer<QQuickItem> guard = host;
    return [guard](const QString &imagePath, QSize imageSize) -> QCoro::Task<std::optional<QRect>> {
        QQmlEngine *engine = guard ? qmlEngine(guard) : nullptr;
        if (!engine)
            throw std::runtime_error("no window to show the cropper in");
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Kestrova/ui/core/widgets/ImageCropperDialog.qml")));
        QObject *dialog = component.createWithInitialProperties(
            {{QStringLiteral("source"), QUrl::fromLocalFile(imagePath)}, {QStringLiteral("imageSize"), QSizeF(imageSize)}});
        if (!dialog)
            throw std::runtime_error(component.errorString().toStdString());
        // The QObject parent ties the dialog's lifetime to the host; the QML "parent" property
        // below sets where it is shown.
        dialog->setParent(guard);
        dialog->setProperty("parent", QVariant::fromValue<QObject *>(guard.data()));
        CropOutcome outcome;
        // The signals are declared in QML and have no C++ member pointers, hence the connections
        // by name. They are made before the dialog opens.
        QObject::connect(dialog, SIGNAL(chosen(QRectF)), &outcome, SLOT(choose(QRectF)));
        QObject::connect(dialog, SIGNAL(cancelled()), &outcome, SLOT(cancel()));
        QMetaObject::invokeMethod(dialog, "open");
        co_await qCoro(&outcome, &CropOutcome::done);
        // The coroutine may resume inside the dialog's own signal, so deleting it directly could
        // destroy an object still emitting.
        dialog->deleteLater();
        co_return outcome.area;
    };
}

#include "image_cropper.moc"
