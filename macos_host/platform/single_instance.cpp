/*
 * Uses a named local socket to tell whether the program already runs. A launch first tries to
 * connect to that name; if nobody answers, listen() takes the name for itself. That order matters,
 * because listen() removes a socket that stands in its way. The listener turns the one-line
 * message into reopenRequested().
 */
#include "single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTextStream>

namespace {
const QByteArray kReopen = QByteArrayLiteral("reopen\n");
}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

bool SingleInstance::notifyRunningInstance(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kReopen);
    // Waiting here and above lets this work without a running event loop. Each wait has its own
    // limit, so 1000 ms can add up to about two seconds.
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::handOverToRunningInstance(QTextStream &err, int timeoutMs)
{
    if (!notifyRunningInstance(timeoutMs))
        return false;
    err << "Kestrova is already running; its window was brought to the front." << Qt::endl;
    return true;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A stale socket of a crashed run: nobody answered notifyRunningInstance().
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this]() {
        // Several launches may be queued behind one signal, so connections are taken until none is
        // left.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket]() {
                if (socket->readAll().startsWith(kReopen.trimmed()))
                    emit reopenRequested();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}
