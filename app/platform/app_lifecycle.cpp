#include "platform/app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace {

// One of the app's own windows on screen: not minimised or hidden, and not a tray icon,
// tooltip or popup window.
bool anyWindowShown()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](const QWindow *window) {
        const Qt::WindowType type = window->type();
        if ((type != Qt::Window && type != Qt::Dialog) || window->flags().testFlag(Qt::BypassWindowManagerHint))
            return false;
        return window->isVisible() && !window->windowStates().testFlag(Qt::WindowMinimized);
    });
}

} // namespace

AppLifecycle::AppLifecycle(Qt::ApplicationState initial, QObject *parent) : QObject(parent), m_state(initial) {}

AppLifecycle *AppLifecycle::followingApplication(QObject *parent)
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!gui)
        return new AppLifecycle(Qt::ApplicationActive, parent);
    auto *lifecycle = new AppLifecycle(QGuiApplication::applicationState(), parent);
    // Before the first window exists the app is starting in front of the user.
    lifecycle->m_windowShown = QGuiApplication::topLevelWindows().isEmpty() || anyWindowShown();
    connect(gui, &QGuiApplication::applicationStateChanged, lifecycle, &AppLifecycle::setState);
    // A window shown, hidden or minimised changes no application state on every platform.
    gui->installEventFilter(lifecycle);
    return lifecycle;
}

bool AppLifecycle::inForeground(Qt::ApplicationState state, bool windowShown)
{
    return state == Qt::ApplicationActive || (state == Qt::ApplicationInactive && windowShown);
}

void AppLifecycle::setState(Qt::ApplicationState state)
{
    update(state, m_windowShown);
}

void AppLifecycle::setWindowShown(bool shown)
{
    update(m_state, shown);
}

void AppLifecycle::update(Qt::ApplicationState state, bool windowShown)
{
    const bool wasForeground = isForeground();
    const bool stateIsNew = state != m_state;
    m_state = state;
    m_windowShown = windowShown;
    if (stateIsNew)
        emit stateChanged(state);
    if (isForeground() != wasForeground)
        emit foregroundChanged(isForeground());
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        // Read once the event has been handled, when the window's own state is up to date.
        if (watched->isWindowType() && !m_windowCheckQueued) {
            m_windowCheckQueued = true;
            QMetaObject::invokeMethod(this, [this] {
                m_windowCheckQueued = false;
                setWindowShown(anyWindowShown());
            }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}
