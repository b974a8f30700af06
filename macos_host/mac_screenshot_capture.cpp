/*
 * Turns a selected part of a screen into a PNG data URL. The selection is clipped and sized first,
 * the pixels are grabbed on the calling thread, and cutting, scaling and encoding run on a pool
 * thread. The URL or an error reaches the caller through the completion, directly for early
 * failures and from the watcher after encoding.
 */
#include "mac_screenshot_capture.h"

#include "platform/display_capture.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QPointer>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

MacScreenshotError MacScreenshotCapture::error(const char *code, const QString &message)
{
    return {QString::fromLatin1(code), message};
}

MacScreenshotError MacScreenshotCapture::captureFailed()
{
    return error("desktop_screenshot_capture_failed",
                 tr("Capturing the screen failed. Check the screen recording permission and try again."));
}

std::variant<MacScreenshotPlan, MacScreenshotError>
MacScreenshotCapture::plan(const QRectF &selection, const QSizeF &display, qreal backingScale,
                           MacScreenshotWording wording)
{
    const QRectF clipped = selection.intersected(QRectF(QPointF(0, 0), display));
    if (clipped.isNull() || clipped.width() < 1.0 || clipped.height() < 1.0) {
        return error("desktop_screenshot_empty_selection",
                     wording == MacScreenshotWording::region
                         ? tr("The selected area is too small. Please select the question again.")
                         : tr("The screenshot area is too small. Please capture again."));
    }
    // An infinite or NaN ratio counts as 1, and one below 1 is raised to 1.
    const qreal scale = std::isfinite(backingScale) ? qMax(1.0, backingScale) : 1.0;
    const QSize pixels(qMax(1, int(clipped.width() * scale)), qMax(1, int(clipped.height() * scale)));
    return MacScreenshotPlan{clipped, pixels};
}

QString MacScreenshotCapture::encode(const QImage &grabbed, const MacScreenshotPlan &plan)
{
    // The grab covers the enclosing whole points at the screen's own ratio; cut the exact
    // rectangle out of it and bring it to the planned size.
    const QRectF outer = plan.sourceRect.toAlignedRect();
    const qreal ratio = grabbed.devicePixelRatio();
    // For a selection from 10.5 to 30.5 points, the grab starts at 10. At a ratio of 2 the cut
    // begins at pixel 1 and is 40 pixels wide.
    const QRect inPixels = QRectF((plan.sourceRect.x() - outer.x()) * ratio, (plan.sourceRect.y() - outer.y()) * ratio,
                                  plan.sourceRect.width() * ratio, plan.sourceRect.height() * ratio)
                               .toRect()
                               .intersected(QRect(QPoint(0, 0), grabbed.size()));
    // The cut lies within the image, so equal sizes mean it is the whole image and no copy is
    // needed.
    QImage image = inPixels.size() == grabbed.size() ? grabbed : grabbed.copy(inPixels);
    // The cut is rounded but the plan truncates, so the two can differ by a pixel.
    if (image.size() != plan.pixelSize)
        image = image.scaled(plan.pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(1.0);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An empty string stands for failure; capture turns it into the encoding error.
    if (image.isNull() || !image.save(&buffer, "PNG") || png.isEmpty())
        return {};
    return kDataUrlPrefix + QString::fromLatin1(png.toBase64());
}

// The display must not be null. The completion may run before this function returns. If the
// context is destroyed before encoding ends, the watcher goes with it and the completion is not
// called.
void MacScreenshotCapture::capture(DisplayCapture *display, QScreen *screen, const QRectF &selection,
                                   MacScreenshotWording wording, QObject *context, Completion completion)
{
    if (!screen) {
        completion(error("desktop_screenshot_display_missing", tr("The current screen cannot be identified.")));
        return;
    }
    if (!display->screens().contains(screen)) {
        completion(error("desktop_screenshot_display_missing",
                         tr("No capturable content was found for the current screen.")));
        return;
    }
    const auto planned = plan(selection, screen->size(), screen->devicePixelRatio(), wording);
    if (const auto *failure = std::get_if<MacScreenshotError>(&planned)) {
        completion(*failure);
        return;
    }
    const MacScreenshotPlan shot = std::get<MacScreenshotPlan>(planned);
    const QImage grabbed = display->grab(screen, shot.sourceRect);
    if (grabbed.isNull()) {
        completion(captureFailed());
        return;
    }
    // A 4K screen is tens of megabytes of pixels: PNG and Base64 stay off the UI thread.
    const MacScreenshotError encodeFailed = error(
        "desktop_screenshot_encode_failed",
        wording == MacScreenshotWording::region ? tr("Encoding the screenshot failed. Please capture the question again.")
                                                : tr("Encoding the screenshot failed. Please capture again."));
    auto *watcher = new QFutureWatcher<QString>(context);
    // Connected before the future is set, so that a quick finish is not missed.
    QObject::connect(watcher, &QFutureWatcher<QString>::finished, watcher,
                     [watcher, encodeFailed, completion = std::move(completion)]() {
                         const QString url = watcher->result();
                         watcher->deleteLater();
                         if (url.isEmpty())
                             completion(encodeFailed);
                         else
                             completion(url);
                     });
    watcher->setFuture(QtConcurrent::run([grabbed, shot]() { return encode(grabbed, shot); }));
}
