/*
 * Sets up a frameless, always-on-top, transparent window that starts click-through, and carries
 * out showing, hiding and dragging it. A left press left unaccepted by the Qt Quick content goes
 * from event() to performDrag(), which hands the move to the window manager. That path is open
 * only after setIgnoresMouseEvents(false).
 */
#include "overlay_panel.h"

#include "platform/x11_window_state.h"

#include <QGuiApplication>
#include <QMouseEvent>

Q_LOGGING_CATEGORY(lcOverlayPanel, "kestrova.host.overlay")

OverlayPanel::OverlayPanel(const QRect &contentRect)
{
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
             | Qt::WindowTransparentForInput);
    // Starting from format() keeps the other surface settings. The alpha request has to precede
    // creation of the native window, which fixes the format.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    setColor(Qt::transparent);
    setGeometry(contentRect);
    setTitle(QStringLiteral("Kestrova"));
    setSharingType(SharingType::none);
}

void OverlayPanel::setSharingType(SharingType type)
{
    m_sharingType = type;
    if (type != SharingType::none)
        return;
    // Shared by all panels, so the notice is logged once per process.
    static bool told = false;
    if (!told) {
        told = true;
        qCInfo(lcOverlayPanel) << "[overlay] X11 cannot hide a window from screen capture; the panel stays visible to it";
    }
}

void OverlayPanel::setIgnoresMouseEvents(bool ignores)
{
    setFlag(Qt::WindowTransparentForInput, ignores);
}

void OverlayPanel::orderFrontRegardless()
{
    // The window manager drops the hint when the panel is hidden: give it before each show.
    X11WindowState::setOnAllDesktops(this);
    show();
    raise();
}

void OverlayPanel::orderOut()
{
    hide();
}

bool OverlayPanel::event(QEvent *event)
{
    // The base class delivers the press to the items first; only then does isAccepted() tell
    // whether one took it.
    const bool handled = QQuickWindow::event(event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton && !press->isAccepted())
            performDrag();
    }
    return handled;
}

void OverlayPanel::performDrag()
{
    if (!startMove())
        qCInfo(lcOverlayPanel) << "[overlay] the window manager did not start moving the panel";
}
