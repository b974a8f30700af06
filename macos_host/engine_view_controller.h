#pragma once

#include <QObject>
#include <QPointer>

class Engine;
class QQuickItem;
class QQuickWindow;

// Shows an engine's root view in a window and tells the engine when frames are drawn.
class EngineViewController : public QObject {
    Q_OBJECT
public:
    EngineViewController(Engine *engine, QQuickWindow *view, QObject *parent = nullptr);

    Engine *engine() const;
    // Runs the library's entry point in this engine; false when it could not start.
    bool run(const QString &entryPoint);

private:
    void attach(QObject *root);
    void resizeRoot();

    QPointer<Engine> m_engine;
    QPointer<QQuickWindow> m_view;
    QPointer<QQuickItem> m_root;
};
