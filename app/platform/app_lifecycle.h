#pragma once

#include <QObject>

// Whether the app is in front, for everything that pauses while it is not. The container's one
// instance follows the application object and its windows; a plain instance knows no window
// and changes only through setState() and setWindowShown(), which is how tests drive it.
//
// In front means active, or inactive while one of the app's windows is still on screen: on a
// desktop "inactive" is only another app holding the keyboard, and a report the user watches
// beside it must keep updating. Minimised or hidden to the tray, the app is behind.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(Qt::ApplicationState initial = Qt::ApplicationActive, QObject *parent = nullptr);

    // Starts from the application's state and windows and follows their changes (a plain
    // instance when there is no GUI application).
    static AppLifecycle *followingApplication(QObject *parent = nullptr);

    Qt::ApplicationState state() const { return m_state; }
    bool isWindowShown() const { return m_windowShown; }
    bool isForeground() const { return inForeground(m_state, m_windowShown); }
    static bool inForeground(Qt::ApplicationState state, bool windowShown);

    // Emit stateChanged() when the state is new, and foregroundChanged() when being in front is.
    void setState(Qt::ApplicationState state);
    void setWindowShown(bool shown);

signals:
    void stateChanged(Qt::ApplicationState state);
    void foregroundChanged(bool foreground);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update(Qt::ApplicationState state, bool windowShown);

    Qt::ApplicationState m_state;
    bool m_windowShown = false;
    bool m_windowCheckQueued = false;
};
