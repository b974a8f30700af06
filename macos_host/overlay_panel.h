#pragma once

#include <QLoggingCategory>
#include <QQuickWindow>

Q_DECLARE_LOGGING_CATEGORY(lcOverlayPanel)

// The floating panel's window: frameless, above other windows, never takes the keyboard
// or becomes the main window, transparent behind its content.
class OverlayPanel : public QQuickWindow {
    Q_OBJECT
public:
    // Who may see the panel in a screenshot or a shared screen.
    enum class SharingType { none, readOnly };

    explicit OverlayPanel(const QRect &contentRect);

    bool hasBeenPositioned = false;

    SharingType sharingType() const { return m_sharingType; }
    // X11 has no way to keep a window out of other programs' captures: the wish is kept
    // and logged, the window stays visible to them.
    void setSharingType(SharingType type);

    bool ignoresMouseEvents() const { return flags().testFlag(Qt::WindowTransparentForInput); }
    void setIgnoresMouseEvents(bool ignores);

    // Shown without activating the program, on every virtual desktop.
    void orderFrontRegardless();
    void orderOut();
    // Lets the window manager move the panel with the pressed mouse button.
    void performDrag();

protected:
    // A press that no item of the content takes lands on the panel's background, which moves
    // the panel as the window's title bar would.
    bool event(QEvent *event) override;
    // The window manager's move; a test stands in for it (Xvfb runs no window manager).
    virtual bool startMove() { return startSystemMove(); }

private:
    SharingType m_sharingType = SharingType::none;
};
