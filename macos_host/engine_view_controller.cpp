/*
 * Places an engine's root item in a Quick window, keeps it at the window's size and reports
 * swapped frames to the engine. Only rootObjectChanged leads to attach, so the controller has to
 * exist before the engine gets its root.
 */
#include "engine_view_controller.h"

#include "engine.h"

#include <QQuickItem>
#include <QQuickWindow>

EngineViewController::EngineViewController(Engine *engine, QQuickWindow *view, QObject *parent)
    : QObject(parent), m_engine(engine), m_view(view)
{
    connect(engine, &Engine::rootObjectChanged, this, &EngineViewController::attach);
    connect(view, &QWindow::widthChanged, this, &EngineViewController::resizeRoot);
    connect(view, &QWindow::heightChanged, this, &EngineViewController::resizeRoot);
    // frameSwapped may come from the render thread; the engine hears of it on its own.
    connect(view, &QQuickWindow::frameSwapped, engine, &Engine::notifyFrameRendered,
            Qt::QueuedConnection);
}

Engine *EngineViewController::engine() const
{
    return m_engine;
}

bool EngineViewController::run(const QString &entryPoint)
{
    return m_engine && m_engine->run(entryPoint);
}

void EngineViewController::attach(QObject *root)
{
    // The old item only leaves the window's item tree here; it is not deleted.
    if (m_root)
        m_root->setParentItem(nullptr);
    m_root = qobject_cast<QQuickItem *>(root);
    // A root that is null or no QQuickItem leaves the window empty.
    if (!m_root || !m_view)
        return;
    m_root->setParentItem(m_view->contentItem());
    // The size signals fire only on a change, so a new root needs its first size now.
    resizeRoot();
}

void EngineViewController::resizeRoot()
{
    if (m_root && m_view)
        m_root->setSize(QSizeF(m_view->width(), m_view->height()));
}
