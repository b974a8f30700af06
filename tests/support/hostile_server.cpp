/*
 * Runs a TCP server on a thread of its own and hands each connection to a test's script once the
 * request head has arrived. The script then picks how to misbehave: send raw bytes, drip them,
 * flood, stop reading or close. Sockets, connections and the script live on the server's thread,
 * so a blocked test thread doesn't stall them. Counters for body bytes, closes and the end of a
 * flood are kept on the server.
 */
#include "hostile_server.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

HostileConnection::HostileConnection(QTcpSocket *socket, HostileServer *server)
    : QObject(socket), m_socket(socket), m_server(server)
{
    connect(socket, &QTcpSocket::readyRead, this, &HostileConnection::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &HostileConnection::pump);
    connect(socket, &QTcpSocket::disconnected, this, [this]() {
        if (m_socket->property("closedByScript").toBool())
            return;
        ++m_server->m_closedByClient;
    });
    // The connection is a child of the socket and is destroyed with it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// The first matching line wins, compared without case. Only the first colon splits, so "Host:
// a:80" gives "a:80".
QByteArray HostileConnection::header(const QByteArray &name) const
{
    for (const QByteArray &line : m_head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.sliced(colon + 1).trimmed();
    }
    return {};
}

void HostileConnection::onReadyRead()
{
    // Bytes that arrive during a pause stay in the socket until stopReading()'s timer calls this
    // again.
    if (!m_reading)
        return;
    if (m_headDone) {
        m_server->m_bodyBytesRead += m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    m_head += m_socket->readAll();
    const qsizetype end = m_head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Whatever came along behind the head is body already: 120 bytes with the blank line found at
    // 96 leave 20.
    m_server->m_bodyBytesRead += m_head.size() - (end + 4);
    m_head.truncate(end + 4);
    // Set before the script runs, so it runs once per connection and later bytes are just counted
    // and dropped.
    m_headDone = true;
    m_server->m_script(*this);
}

void HostileConnection::send(const QByteArray &bytes)
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(bytes);
}

void HostileConnection::drip(QByteArray bytes, qsizetype piece, int intervalMs, bool closeAtEnd)
{
    // The first piece leaves after one interval, and the close comes a tick after the last: 10
    // bytes in pieces of 4 go out as 4, 4 and 2, then the fourth tick closes. The piece size must
    // be above 0 or the offset never moves.
    auto *timer = new QTimer(this);
    auto offset = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, bytes, piece, offset, closeAtEnd]() {
        if (*offset >= bytes.size() || m_socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            if (closeAtEnd)
                close();
            return;
        }
        send(bytes.mid(*offset, piece));
        *offset += piece;
    });
    timer->start(intervalMs);
}

// Pieces from next must not be empty, or the count never falls. They aren't cut to fit, so a total
// of 100 in pieces of 64 sends 128.
void HostileConnection::flood(std::function<QByteArray()> next, qint64 total, bool closeAtEnd)
{
    m_flood = std::move(next);
    m_floodLeft = total;
    m_floodCloses = closeAtEnd;
    pump();
}

void HostileConnection::pump()
{
    if (!m_flood)
        return;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_flood = {};
        m_server->m_floodEndedAtMs = m_server->m_clock.elapsed();
        return;
    }
    // Stops once 1 MiB is queued; bytesWritten calls pump() again as the client drains it. This
    // bounds the server's own memory however large the flood is.
    while (m_floodLeft > 0 && m_socket->bytesToWrite() < 1024 * 1024) {
        const QByteArray piece = m_flood();
        // A client that has gone makes writes fail: the flood ends with it.
        if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->write(piece) < 0) {
            m_floodLeft = 0;
            break;
        }
        m_floodLeft -= piece.size();
    }
    if (m_floodLeft > 0)
        return;
    // Dropping the generator makes later bytesWritten signals return at the top, so the end time
    // isn't overwritten.
    m_flood = {};
    m_server->m_floodEndedAtMs = m_server->m_clock.elapsed();
    if (m_floodCloses)
        close();
}

void HostileConnection::close()
{
    // Marked first because the disconnected signal can come from within the next call, and its
    // handler would count this as the client's close.
    m_socket->setProperty("closedByScript", true);
    m_socket->disconnectFromHost();
}

void HostileConnection::stopReading(int forMs)
{
    m_reading = false;
    // The socket then takes no more from the kernel once this little is buffered, and the
    // kernel holds little for it: the client's writes back up soon.
    m_socket->setReadBufferSize(1);
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    QTimer::singleShot(forMs, this, [this]() {
        m_reading = true;
        m_socket->setReadBufferSize(0);
        // Data that arrived during the pause may bring no new readyRead, so it is picked up here.
        onReadyRead();
    });
}

void HostileConnection::acceptWebSocket()
{
    const QByteArray accept = QCryptographicHash::hash(header("Sec-WebSocket-Key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1)
                                  .toBase64();
    send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
         + accept + "\r\n\r\n");
}

// Builds an unmasked frame, as servers send them. The length takes one of three forms: 125 fits in
// one byte, 300 becomes 126, 0x01, 0x2C, and 70000 becomes 127 and eight bytes, highest first.
QByteArray HostileConnection::webSocketFrame(int opcode, const QByteArray &payload, bool fin)
{
    QByteArray frame;
    frame.append(char((fin ? 0x80 : 0) | opcode));
    const quint64 size = quint64(payload.size());
    if (size < 126) {
        frame.append(char(size));
    } else if (size <= 0xFFFF) {
        frame.append(char(126));
        frame.append(char(size >> 8)).append(char(size & 0xFF));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((size >> shift) & 0xFF));
    }
    return frame + payload;
}

HostileServer::HostileServer(Script script, QHostAddress address) : m_script(std::move(script))
{
    m_clock.start();
    m_context = new QObject();
    m_context->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until the server listens, so the port is known when the constructor returns. The
    // server is created inside the call so that it belongs to the thread that serves it.
    QMetaObject::invokeMethod(
        m_context,
        [this, address]() {
            m_server = new QTcpServer();
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this]() {
                while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                    ++m_connections;
                    new HostileConnection(socket, this);
                }
            });
            m_server->listen(address, 0);
            m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

HostileServer::~HostileServer()
{
    // The server must be deleted on its own thread while that thread's event loop still runs,
    // hence before quit(). Destroying a HostileServer from its own script would deadlock here.
    QMetaObject::invokeMethod(
        m_context, [this]() { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

// The path is appended as given, so it needs its leading slash.
QUrl HostileServer::url(const QString &path, const QString &scheme) const
{
    return QUrl(scheme + QStringLiteral("://127.0.0.1:") + QString::number(m_port) + path);
}
