/*
 * Turns bytes from a chosen file, the clipboard or a direct caller into a PNG or JPEG ready for
 * upload, with decoding and encoding done on a worker thread. The three ways meet in
 * _normalizeJdImage, which decodes the bytes to prove they are an image before it names and labels
 * them. The picker and the clipboard reader carry the answer as a nested optional: the outer level
 * says whether there was anything to read, the inner one whether it decoded. optionalResult then
 * turns that into a Result for the caller.
 */
#include "jd_image_intake.h"

#include "utils/on_worker.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>

namespace {

// Raster formats a screenshot may come in. Vector and text formats (SVG, XPM, XBM) and those
// whose content test accepts almost any bytes (WBMP) are left out.
bool isScreenshotFormat(const QByteArray &format)
{
    // Narrows what Qt's installed image plugins would accept. Content that no plugin recognises
    // gives an empty format name, which is not in the list and so is refused too.
    static const QByteArrayList formats{"png", "jpeg", "jpg", "gif", "webp", "tiff", "tif", "bmp",
                                        "ico", "cur", "pbm", "pgm", "ppm", "tga", "icns"};
    return formats.contains(format.toLower());
}

bool _isPng(const QByteArray &bytes)
{
    // The length is given explicitly, so the array does not depend on where the literal ends.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    return bytes.size() >= 8 && bytes.startsWith(signature);
}

bool _isJpeg(const QByteArray &bytes)
{
    // Looks at the start only; whether the rest decodes is settled before this is called.
    return bytes.size() >= 3 && bytes.startsWith(QByteArray("\xff\xd8\xff", 3));
}

std::optional<QImage> _tryDecodeImage(const QByteArray &bytes)
{
    // The limit itself is allowed: exactly 67108864 bytes pass, one more is refused.
    if (bytes.isEmpty() || bytes.size() > kJdImageMaxInputBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The stored orientation goes into the pixels; the result carries none.
    reader.setAutoTransform(true);
    // Asked before read(), so the decoder of an unlisted format never gets to produce pixels.
    if (!isScreenshotFormat(reader.format()))
        return std::nullopt;
    // One read gives one frame: an animated GIF is reduced to its first picture.
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QByteArray> encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Fails for a null image as well, which the caller sees as none.
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

Result<JdPickedImage> readResult(const std::optional<JdPickedImage> &image)
{
    if (!image)
        return Result<JdPickedImage>::error(JdImageReadException());
    return Result<JdPickedImage>::ok(*image);
}

Result<std::optional<JdPickedImage>> optionalResult(const std::optional<std::optional<JdPickedImage>> &answer)
{
    // No answer: nothing to read. An answer without an image: it did not decode.
    if (!answer)
        return Result<std::optional<JdPickedImage>>::ok(std::nullopt);
    if (!*answer)
        return Result<std::optional<JdPickedImage>>::error(JdImageReadException());
    // Both levels were tested above; the double dereference relies on that order.
    return Result<std::optional<JdPickedImage>>::ok(**answer);
}

} // namespace

QString _canonicalName(const QString &name, const QString &extension)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("jd-screenshot") + extension;
    // Only a dot after the first character starts an extension. With ".png", "job.v2.webp" becomes
    // "job.v2.png", while ".shot" has its dot at 0 and becomes ".shot.png".
    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? trimmed.left(dot) : trimmed;
    return stem + extension;
}

std::optional<JdPickedImage> _normalizeJdImage(const QByteArray &bytes, const QString &name)
{
    // Every image is decoded once, also one that is then passed on unchanged.
    const std::optional<QImage> image = _tryDecodeImage(bytes);
    if (!image)
        return std::nullopt;
    // The decoded pixels are dropped here and the original bytes go on, metadata included, so
    // nothing is lost by encoding again.
    if (_isPng(bytes))
        return JdPickedImage{_canonicalName(name, QStringLiteral(".png")), bytes, QStringLiteral("image/png")};
    if (_isJpeg(bytes))
        return JdPickedImage{_canonicalName(name, QStringLiteral(".jpg")), bytes, QStringLiteral("image/jpeg")};
    // Other formats are written from the decoded pixels, which already have the stored orientation
    // applied.
    const std::optional<QByteArray> png = encodePng(*image);
    if (!png)
        return std::nullopt;
    return JdPickedImage{_canonicalName(name, QStringLiteral(".png")), *png, QStringLiteral("image/png")};
}

QCoro::Task<Result<JdPickedImage>> normalizeJdImage(QByteArray bytes, QString name, QThreadPool *pool)
{
    // Work objects are locals, never temporaries of the co_await: GCC 12 may destroy those twice.
    auto work = [bytes = std::move(bytes), name = std::move(name)]() { return _normalizeJdImage(bytes, name); };
    const std::optional<JdPickedImage> image = co_await onWorker<std::optional<JdPickedImage>>(pool, std::move(work));
    co_return readResult(image);
}

QCoro::Task<Result<std::optional<JdPickedImage>>> PlatformJdImagePicker::pickFromFiles()
{
    // Runs on the calling thread; only the reading below moves to the worker.
    const std::optional<QString> path = co_await m_chooser();
    if (!path)
        co_return Result<std::optional<JdPickedImage>>::ok(std::nullopt);
    const QString filePath = *path;
    // Outer none: nothing to read (an empty file). Inner none: the bytes did not decode.
    auto work = [filePath]() {
        QFile file(filePath);
        // The size is checked before readAll, so a huge file is never loaded. A file that cannot
        // be opened or is too large gives an outer value with an inner none, which becomes an
        // error and not "nothing picked".
        if (!file.open(QIODevice::ReadOnly) || file.size() > kJdImageMaxInputBytes)
            return std::optional<std::optional<JdPickedImage>>(std::optional<JdPickedImage>());
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty())
            return std::optional<std::optional<JdPickedImage>>();
        return std::optional<std::optional<JdPickedImage>>(_normalizeJdImage(bytes, QFileInfo(filePath).fileName()));
    };
    // m_pool is read after the chooser's await, so the picker has to live until this task ends.
    const auto answer = co_await onWorker<std::optional<std::optional<JdPickedImage>>>(m_pool, std::move(work));
    co_return optionalResult(answer);
}

QCoro::Task<Result<std::optional<JdPickedImage>>> PlatformJdImagePicker::pickFromGallery()
{
    co_return Result<std::optional<JdPickedImage>>::ok(std::nullopt);
}

QCoro::Task<Result<std::optional<JdPickedImage>>> PlatformJdClipboardReader::readImage()
{
    // The clipboard owns the mime data and may replace it once control returns to the event loop,
    // so everything needed is copied out before the co_await.
    const QMimeData *mime = m_clipboard ? m_clipboard->mimeData() : nullptr;
    if (!mime)
        co_return Result<std::optional<JdPickedImage>>::ok(std::nullopt);
    QByteArray encoded;
    // The first type on offer wins. If its data turns out empty, the search stops all the same and
    // the decoded image below is the fallback.
    for (const char *type : {"image/png", "image/jpeg"}) {
        if (mime->hasFormat(QLatin1String(type))) {
            encoded = mime->data(QLatin1String(type));
            break;
        }
    }
    QImage image;
    if (encoded.isEmpty() && mime->hasImage())
        image = qvariant_cast<QImage>(mime->imageData());
    if (encoded.isEmpty() && image.isNull())
        co_return Result<std::optional<JdPickedImage>>::ok(std::nullopt);
    // Encoding the clipboard's pixels is decoding work too: it runs on the worker.
    auto work = [encoded, image]() {
        // Pixels encoded here are PNG by then, so _normalizeJdImage checks them and passes them
        // on. A failed encoding leaves the bytes empty, which it refuses.
        QByteArray bytes = encoded;
        if (bytes.isEmpty())
            bytes = encodePng(image).value_or(QByteArray());
        // The outer level is set in every case: something was on the clipboard, so a failure
        // counts as an error.
        return std::optional<std::optional<JdPickedImage>>(_normalizeJdImage(bytes, QString()));
    };
    const auto answer = co_await onWorker<std::optional<std::optional<JdPickedImage>>>(m_pool, std::move(work));
    co_return optionalResult(answer);
}

std::optional<QString> PlatformJdClipboardReader::readText()
{
    const QMimeData *mime = m_clipboard ? m_clipboard->mimeData() : nullptr;
    if (!mime || !mime->hasText())
        return std::nullopt;
    return mime->text();
}
