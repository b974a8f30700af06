#pragma once

#include "binary_messenger.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QQmlEngine;
class Engine;

// A named entry point of the library: it builds its view tree in the given engine.
using EntryPoint = std::function<void(Engine &engine)>;

class EntryPoints {
public:
    static void registerEntryPoint(const QString &name, EntryPoint entryPoint);
    static EntryPoint find(const QString &name);
};

// One UI engine: a QQmlEngine of its own plus the two connected messenger endpoints, one
// for the host program and one for the library. Engines share nothing with each other.
class Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(const QString &name, QObject *parent = nullptr);
    ~Engine() override;

    QString name() const { return m_name; }
    QQmlEngine *qmlEngine() const { return m_qmlEngine; }
    BinaryMessenger *hostMessenger() const { return m_hostMessenger; }
    BinaryMessenger *appMessenger() const { return m_appMessenger; }

    // Runs the named entry point; false when the library registered none by that name.
    bool run(const QString &entryPoint);
    bool isRunning() const { return m_running; }

    // The entry point hands its root view here; the host's window shows it.
    void setRootObject(QObject *root);
    QObject *rootObject() const { return m_root; }

    // Runs once after the next rendered frame, in the order added.
    void addPostFrameCallback(std::function<void()> callback);
    // Called by whoever renders this engine (the host's view, or a test) after each frame.
    void notifyFrameRendered();
    bool hasRenderedFrame() const { return m_framesRendered > 0; }

signals:
    void rootObjectChanged(QObject *root);
    void frameRendered();

private:
    QString m_name;
    QQmlEngine *m_qmlEngine = nullptr;
    BinaryMessenger *m_hostMessenger = nullptr;
    BinaryMessenger *m_appMessenger = nullptr;
    QPointer<QObject> m_root;
    bool m_running = false;
    int m_framesRendered = 0;
    std::vector<std::function<void()>> m_postFrameCallbacks;
};
