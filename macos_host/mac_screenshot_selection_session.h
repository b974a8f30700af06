#pragma once

#include "mac_screenshot_capture.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRasterWindow>

#include <functional>
#include <optional>

class DisplayCapture;
class QScreen;

// The outcome of one region selection.
struct MacScreenshotSelectionResult {
    enum class Kind { completed, failed, cancelled };
    Kind kind = Kind::cancelled;
    QString dataUrl;           // completed
    MacScreenshotError error;  // failed

    static MacScreenshotSelectionResult completed(const QString &url) { return {Kind::completed, url, {}}; }
    static MacScreenshotSelectionResult failed(const MacScreenshotError &e) { return {Kind::failed, {}, e}; }
    static MacScreenshotSelectionResult cancelled() { return {}; }
};

// One borderless window over one whole screen: the screen as it was when the selection
// began, dimmed, a crosshair, the rectangle being dragged and the instruction. It reports
// an accepted rectangle (at least 8 x 8 points, in the screen's points) or Escape.
class MacScreenshotSelectionOverlayView : public QRasterWindow {
    Q_OBJECT
public:
    static constexpr qreal kMinimumSide = 8.0;

    // backdrop: the screen's pixels at the start. X11 without a compositor cannot show a
    // translucent window, so the dimming is painted over a still of the screen instead.
    MacScreenshotSelectionOverlayView(QScreen *screen, const QImage &backdrop);

    QScreen *targetScreen() const { return m_targetScreen; }
    std::optional<QRectF> selectionRect() const;
    static QString instructionText();

signals:
    void selected(MacScreenshotSelectionOverlayView *view, const QRectF &rect, QScreen *screen);
    void cancelled(MacScreenshotSelectionOverlayView *view);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointF clamped(const QPointF &point) const;
    void drawInstructionText(class QPainter &painter);

    QPointer<QScreen> m_targetScreen;
    QImage m_backdrop;
    std::optional<QPointF> m_startPoint;
    std::optional<QPointF> m_currentPoint;
};

// One region selection: an overlay on every screen until Escape or an accepted rectangle,
// then, once the overlays are gone, a capture of that rectangle. The outcome is fixed once.
class MacScreenshotSelectionSession : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const MacScreenshotSelectionResult &)>;
    static constexpr int kCaptureDelayMs = 90;

    explicit MacScreenshotSelectionSession(DisplayCapture *display, QObject *parent = nullptr);
    ~MacScreenshotSelectionSession() override;

    // Without screens the completion runs before this returns.
    void start(Completion completion);

    QList<MacScreenshotSelectionOverlayView *> windows() const { return m_windows; }
    bool didResolve() const { return m_didResolve; }

    void selectionOverlay(MacScreenshotSelectionOverlayView *view, const QRectF &rect, QScreen *screen);
    void selectionOverlayDidCancel(MacScreenshotSelectionOverlayView *view);

protected:
    // The key monitor: Escape anywhere in the program cancels.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resolve(const MacScreenshotSelectionResult &result);
    void dismissWindows();
    void removeEventMonitor();
    void finish(const MacScreenshotSelectionResult &result);

    QPointer<DisplayCapture> m_display;
    QList<MacScreenshotSelectionOverlayView *> m_windows;
    bool m_eventMonitor = false;
    Completion m_completion;
    bool m_didResolve = false;
};
