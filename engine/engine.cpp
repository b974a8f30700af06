/*
 * Builds a UI engine with its pair of connected messengers and starts it through an entry point
 * looked up by name. Entry points must be registered before run() asks for them. The entry point
 * gets the engine and hands back its view through setRootObject(), and whoever renders that view
 * reports each frame so that waiting callbacks can run.
 */
#include "engine.h"

#include <QHash>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcEngine, "kestrova.engine")

namespace {
QHash<QString, EntryPoint> &registry()
{
    // A local static is built on first use, so registering from another file's static initialiser
    // works in any order.
    static QHash<QString, EntryPoint> entries;
    return entries;
}
}

void EntryPoints::registerEntryPoint(const QString &name, EntryPoint entryPoint)
{
    registry().insert(name, std::move(entryPoint));
}

EntryPoint EntryPoints::find(const QString &name)
{
    return registry().value(name);
}

Engine::Engine(const QString &name, QObject *parent)
    : QObject(parent),
      m_name(name),
      m_qmlEngine(new QQmlEngine(this)),
      m_hostMessenger(new BinaryMessenger(this)),
      m_appMessenger(new BinaryMessenger(this))
{
    // QML modules of the library are compiled into its resources.
    m_qmlEngine->addImportPath(QStringLiteral("qrc:/"));
    BinaryMessenger::connectPair(m_hostMessenger, m_appMessenger);
}

Engine::~Engine()
{
    // The root goes first, while the QML engine and the messengers it may use still exist; as
    // children they are deleted later, by QObject's destructor.
    delete m_root;
}

bool Engine::run(const QString &entryPoint)
{
    const EntryPoint entry = EntryPoints::find(entryPoint);
    if (!entry) {
        qCWarning(lcEngine) << "engine" << m_name << "has no entry point" << entryPoint;
        return false;
    }
    // Set before the entry point runs, so code inside it already sees isRunning() as true.
    m_running = true;
    entry(*this);
    return true;
}

void Engine::setRootObject(QObject *root)
{
    if (m_root == root)
        return;
    m_root = root;
    emit rootObjectChanged(root);
}

void Engine::addPostFrameCallback(std::function<void()> callback)
{
    m_postFrameCallbacks.push_back(std::move(callback));
}

void Engine::notifyFrameRendered()
{
    ++m_framesRendered;
    // Callbacks added while these run wait for the next frame.
    auto callbacks = std::exchange(m_postFrameCallbacks, {});
    for (auto &callback : callbacks)
        callback();
    emit frameRendered();
}
