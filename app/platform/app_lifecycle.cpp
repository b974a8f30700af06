#include "platform/app_lifecycle.h"

#include <QGuiApplication>

AppLifecycle::AppLifecycle(Qt::ApplicationState initial, QObject *parent) : QObject(parent), m_state(initial) {}

AppLifecycle *AppLifecycle::followingApplication(QObject *parent)
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!gui)
        return new AppLifecycle(Qt::ApplicationActive, parent);
    auto *lifecycle = new AppLifecycle(QGuiApplication::applicationState(), parent);
    connect(gui, &QGuiApplication::applicationStateChanged, lifecycle, &AppLifecycle::setState);
    return lifecycle;
}

void AppLifecycle::setState(Qt::ApplicationState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
