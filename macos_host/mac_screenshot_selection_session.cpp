/*
 * Covers each screen with a window that shows a dimmed still of it, lets the user drag out a
 * rectangle, and hands one completion a PNG data URL, an error or a cancellation. The overlays
 * decide nothing: they report through signals, and the session takes the first outcome and sets
 * m_didResolve so that later ones are ignored. Cancelling or failing early goes through resolve
 * straight to finish. An accepted rectangle takes longer: the overlays go down first, a timer lets
 * the screen settle, and the capture then calls finish. m_didResolve is not reset, so a session
 * serves one start.
 */
#include "mac_screenshot_selection_session.h"

#include "platform/display_capture.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// Takes the corners in either order, so a drag up or to the left works too: (300, 200) and (100,
// 250) give origin (100, 200) and size 200 x 50.
QRectF rectBetween(const QPointF &a, const QPointF &b)
{
    return QRectF(QPointF(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
                  QSizeF(qAbs(a.x() - b.x()), qAbs(a.y() - b.y())));
}

} // namespace

MacScreenshotSelectionOverlayView::MacScreenshotSelectionOverlayView(QScreen *screen, const QImage &backdrop)
    : m_targetScreen(screen), m_backdrop(backdrop)
{
    // Above everything, panels included, like a screen saver; the window manager is not asked.
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    setScreen(screen);
    // Screen geometry is in desktop coordinates and only places the window. Painting and mouse
    // positions are local to it, so a selection on a second screen also counts from (0, 0) at that
    // screen's corner.
    setGeometry(screen->geometry());
    setCursor(Qt::CrossCursor);
    setTitle(instructionText());
}

QString MacScreenshotSelectionOverlayView::instructionText()
{
    return tr("Drag to select the question area, press Esc to cancel");
}

// Empty until a press sets both points; a press without movement gives a rectangle of zero size.
std::optional<QRectF> MacScreenshotSelectionOverlayView::selectionRect() const
{
    if (!m_startPoint || !m_currentPoint)
        return std::nullopt;
    return rectBetween(*m_startPoint, *m_currentPoint);
}

// A held drag can report positions outside the window. On a 1440-wide overlay x = -15 becomes 0
// and x = 1500 becomes 1440; the upper bound is the width itself, so a drag can take in the last
// column.
QPointF MacScreenshotSelectionOverlayView::clamped(const QPointF &point) const
{
    return QPointF(qBound(0.0, point.x(), qreal(width())), qBound(0.0, point.y(), qreal(height())));
}

void MacScreenshotSelectionOverlayView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds(0, 0, width(), height());
    // Without a still the overlay is painted black, and a selection can be made all the same.
    if (m_backdrop.isNull())
        painter.fillRect(bounds, Qt::black);
    else
        painter.drawImage(bounds, m_backdrop);
    painter.fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.36));
    if (const auto rect = selectionRect()) {
        // This lightens the dimmed still but does not undo the dimming: a white pixel falls to
        // 0.64, then rises to 0.64 x 0.84 + 0.16, about 0.70.
        painter.fillRect(*rect, QColor::fromRgbF(1, 1, 1, 0.16));
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRect(*rect);
    }
    drawInstructionText(painter);
}

void MacScreenshotSelectionOverlayView::drawInstructionText(QPainter &painter)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const QString text = instructionText();
    // Measured with the same font the painter was given; otherwise the box would not fit the text.
    const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const QRectF box(width() / 2.0 - size.width() / 2.0, 40.0, size.width(), size.height());
    painter.fillRect(box, QColor::fromRgbF(0, 0, 0, 0.36));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

void MacScreenshotSelectionOverlayView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A new press drops the earlier rectangle, since both points move to the same place.
    m_startPoint = m_currentPoint = clamped(event->position());
    update();
}

void MacScreenshotSelectionOverlayView::mouseMoveEvent(QMouseEvent *event)
{
    // A move counts only if the drag began on this overlay.
    if (!m_startPoint || !(event->buttons() & Qt::LeftButton))
        return;
    m_currentPoint = clamped(event->position());
    update();
}

void MacScreenshotSelectionOverlayView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_startPoint)
        return;
    m_currentPoint = clamped(event->position());
    const QRectF rect = rectBetween(*m_startPoint, *m_currentPoint);
    // Both sides must reach the minimum: 8 x 8 is accepted, while 200 x 7 is discarded below and
    // the overlay stays up for another try.
    if (rect.width() >= kMinimumSide && rect.height() >= kMinimumSide) {
        // The rectangle stays drawn until the windows close.
        emit selected(this, rect, m_targetScreen);
        return;
    }
    m_startPoint.reset();
    m_currentPoint.reset();
    update();
}

// While the session's application-wide filter is installed, it consumes Escape before the key gets
// here. The signal serves an overlay used without that filter.
void MacScreenshotSelectionOverlayView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit cancelled(this);
        return;
    }
    QRasterWindow::keyPressEvent(event);
}

MacScreenshotSelectionSession::MacScreenshotSelectionSession(DisplayCapture *display, QObject *parent)
    : QObject(parent), m_display(display)
{
}

// The overlays have no parent, so any still listed are deleted here. A completion that has not run
// yet is dropped without being called.
MacScreenshotSelectionSession::~MacScreenshotSelectionSession()
{
    removeEventMonitor();
    qDeleteAll(m_windows);
}

void MacScreenshotSelectionSession::start(Completion completion)
{
    m_completion = std::move(completion);
    const QList<QScreen *> screens = m_display ? m_display->screens() : QList<QScreen *>();
    if (screens.isEmpty()) {
        resolve(MacScreenshotSelectionResult::failed(MacScreenshotCapture::error(
            "desktop_screenshot_no_display", MacScreenshotCapture::tr("No screen is available to capture the question."))));
        return;
    }
    QCoreApplication::instance()->installEventFilter(this);
    m_eventMonitor = true;
    for (QScreen *screen : screens) {
        // Each screen is grabbed before its own overlay is shown, or the still would contain the
        // overlay. The rectangle is relative to the screen, hence the zero origin.
        const QImage backdrop = m_display->grab(screen, QRectF(QPointF(0, 0), screen->size()));
        auto *view = new MacScreenshotSelectionOverlayView(screen, backdrop);
        connect(view, &MacScreenshotSelectionOverlayView::selected, this,
                &MacScreenshotSelectionSession::selectionOverlay);
        connect(view, &MacScreenshotSelectionOverlayView::cancelled, this,
                &MacScreenshotSelectionSession::selectionOverlayDidCancel);
        view->show();
        m_windows.append(view);
    }
    // Escape needs the keyboard: the overlay takes focus from whatever had it.
    m_windows.first()->requestActivate();
}

bool MacScreenshotSelectionSession::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast holds only for key events. Returning true keeps
    // Escape from the window that has the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        resolve(MacScreenshotSelectionResult::cancelled());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MacScreenshotSelectionSession::selectionOverlay(MacScreenshotSelectionOverlayView *, const QRectF &rect,
                                                     QScreen *screen)
{
    if (m_didResolve)
        return;
    // Set before the wait, so a second rectangle or an Escape during the delay can no longer
    // change the outcome.
    m_didResolve = true;
    dismissWindows();
    removeEventMonitor();
    // Give the screen a moment to lose the overlays before it is read.
    QPointer<QScreen> target = screen;
    // With the session as context, the timer does nothing once the session is destroyed. The
    // screen pointer turns null if the screen goes away during the wait.
    QTimer::singleShot(kCaptureDelayMs, this, [this, target, rect]() {
        if (!m_display) {
            finish(MacScreenshotSelectionResult::failed(MacScreenshotCapture::captureFailed()));
            return;
        }
        QPointer<MacScreenshotSelectionSession> self = this;
        MacScreenshotCapture::capture(m_display, target, rect, MacScreenshotWording::region, this,
                                      [self](const MacScreenshotCapture::Outcome &outcome) {
                                          if (!self)
                                              return;
                                          // Calls finish and not resolve: m_didResolve is already
                                          // true, so resolve would return without running the
                                          // completion.
                                          if (const auto *url = std::get_if<QString>(&outcome))
                                              self->finish(MacScreenshotSelectionResult::completed(*url));
                                          else
                                              self->finish(MacScreenshotSelectionResult::failed(
                                                  std::get<MacScreenshotError>(outcome)));
                                      });
    });
}

void MacScreenshotSelectionSession::selectionOverlayDidCancel(MacScreenshotSelectionOverlayView *)
{
    resolve(MacScreenshotSelectionResult::cancelled());
}

void MacScreenshotSelectionSession::resolve(const MacScreenshotSelectionResult &result)
{
    if (m_didResolve)
        return;
    m_didResolve = true;
    dismissWindows();
    removeEventMonitor();
    finish(result);
}

void MacScreenshotSelectionSession::dismissWindows()
{
    for (MacScreenshotSelectionOverlayView *view : std::as_const(m_windows)) {
        view->hide();
        view->close();
        // Deletion is deferred because this can run inside the overlay's own mouse or key handler,
        // which must return before the object goes.
        view->deleteLater();
    }
    // Emptied so that the destructor does not delete the same windows again.
    m_windows.clear();
}

void MacScreenshotSelectionSession::removeEventMonitor()
{
    if (!m_eventMonitor)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    m_eventMonitor = false;
}

void MacScreenshotSelectionSession::finish(const MacScreenshotSelectionResult &result)
{
    removeEventMonitor();
    // Moved out before the call, so a finish reached from inside the callback finds nothing to
    // run, and no member is used after the callback returns.
    Completion completion = std::exchange(m_completion, {});
    if (completion)
        completion(result);
}
