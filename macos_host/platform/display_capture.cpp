/*
 * Takes still images of a screen through Qt and answers permission questions from the name of Qt's
 * platform plugin alone. Nothing is stored between calls, so the methods can be called in any
 * order.
 */
#include "display_capture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

Q_LOGGING_CATEGORY(lcDisplayCapture, "kestrova.host.screenshot")

DisplayCapture::DisplayCapture(QObject *parent) : QObject(parent) {}

bool DisplayCapture::preflightAccess() const
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

void DisplayCapture::requestAccess()
{
    qCInfo(lcDisplayCapture) << "[screenshot] no screen-recording prompt exists on" << QGuiApplication::platformName();
}

bool DisplayCapture::openSettingsPane(const QString &address)
{
    qCInfo(lcDisplayCapture) << "[screenshot] no privacy settings pane to open here:" << address;
    return false;
}

QScreen *DisplayCapture::mainScreen() const
{
    if (QWindow *focus = QGuiApplication::focusWindow(); focus && focus->screen())
        return focus->screen();
    return QGuiApplication::primaryScreen();
}

QList<QScreen *> DisplayCapture::screens() const
{
    return QGuiApplication::screens();
}

QImage DisplayCapture::grab(QScreen *screen, const QRectF &sourceRect)
{
    if (!screen)
        return {};
    // toAlignedRect rounds outward, so a fractional rectangle loses no edge: x 10.4 with width 5.2
    // ends at 15.6 and becomes x 10 with width 6.
    const QRect outer = sourceRect.toAlignedRect();
    // Window 0 is the whole screen; the rectangle is relative to the screen, in its points.
    const QPixmap shot = screen->grabWindow(0, outer.x(), outer.y(), outer.width(), outer.height());
    // A failed grab comes back as a null image, the same answer as for a null screen.
    return shot.isNull() ? QImage() : shot.toImage();
}
