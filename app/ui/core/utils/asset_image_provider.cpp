/*
 * Serves pictures from the app's Qt resources to QML under the provider name "asset". A request
 * has its id checked, gets a decode size from `scaledSize` and is then read; a failure logs a
 * warning and returns a null image.
 */
#include "asset_image_provider.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcAssetImages, "kestrova.assets")

namespace {

const QString providerId = QStringLiteral("asset");

// The size to decode at, or an invalid size to keep the picture's own. A side of 0 or less counts
// as not requested.
QSize scaledSize(QSize original, QSize requested, bool vector)
{
    const bool width = requested.width() > 0;
    const bool height = requested.height() > 0;
    if (original.isEmpty() || (!width && !height))
        return {};
    // With both sides given, a vector picture takes exactly that size, even if its proportions
    // change.
    if (vector && width && height)
        return requested;
    double ratio = 0;
    if (width && (vector || requested.width() < original.width()))
        ratio = double(requested.width()) / original.width();
    if (height && (vector || requested.height() < original.height())) {
        const double byHeight = double(requested.height()) / original.height();
        // The smaller ratio fits both sides: a 400×200 raster asked for at 100×100 has ratios 0.25
        // and 0.5 and becomes 100×50.
        if (ratio == 0 || byHeight < ratio)
            ratio = byHeight;
    }
    // Still 0 when a raster picture is no larger than the request: it is never enlarged.
    if (ratio <= 0)
        return {};
    return QSize(qRound(original.width() * ratio), qRound(original.height() * ratio));
}

} // namespace

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Only pictures inside the folder: a path that climbs out of it names nothing.
    const QString path = QStringLiteral(":/Kestrova/assets/") + id;
    const QByteArray format = QFileInfo(id).suffix().toLower().toLatin1();
    // `cleanPath` leaves a leading "../" as it is, so that needs its own test; the comparison
    // catches ids such as "icons/../logo.svg".
    if (id.startsWith(QLatin1Char('/')) || id.startsWith(QLatin1String("../")) || QDir::cleanPath(id) != id
        || format.isEmpty() || !QFileInfo(path).isFile()) {
        qCWarning(lcAssetImages) << "no such picture:" << id;
        return {};
    }
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    const QSize original = reader.size();
    const QSize scaled = scaledSize(original, requestedSize, format == "svg" || format == "svgz");
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull())
        qCWarning(lcAssetImages) << "cannot read" << id << reader.errorString();
    // Reports the unscaled size, falling back to the decoded one when the reader can't tell it in
    // advance.
    if (size)
        *size = original.isValid() ? original : image.size();
    return image;
}

void AssetImageProvider::install(QQmlEngine &engine)
{
    // The engine takes ownership of the provider.
    if (!engine.imageProvider(providerId))
        engine.addImageProvider(providerId, new AssetImageProvider);
}
