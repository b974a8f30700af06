#pragma once

#include <QObject>

// Whether the app is in the foreground, for everything that pauses while it is not. The
// container's one instance follows the application object; a plain instance changes only
// through setState(), which is how tests drive it without a window.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(Qt::ApplicationState initial = Qt::ApplicationActive, QObject *parent = nullptr);

    // Starts from the application's state and follows its changes (a plain instance when
    // there is no GUI application).
    static AppLifecycle *followingApplication(QObject *parent = nullptr);

    Qt::ApplicationState state() const { return m_state; }
    bool isForeground() const { return m_state == Qt::ApplicationActive; }

    // Emits stateChanged() when the state is new.
    void setState(Qt::ApplicationState state);

signals:
    void stateChanged(Qt::ApplicationState state);

private:
    Qt::ApplicationState m_state;
};
