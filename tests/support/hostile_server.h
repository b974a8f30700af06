#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// One accepted connection of a HostileServer, used by its script on the server's thread.
class HostileConnection : public QObject {
    Q_OBJECT
public:
    HostileConnection(QTcpSocket *socket, class HostileServer *server);

    // The request's head as it arrived (request line and headers).
    const QByteArray &requestHead() const { return m_head; }
    // The value of one request header, or empty.
    QByteArray header(const QByteArray &name) const;

    void send(const QByteArray &bytes);
    // bytes in pieces of `piece`, one every intervalMs; closes at the end when asked.
    void drip(QByteArray bytes, qsizetype piece, int intervalMs, bool closeAtEnd = false);
    // Writes next() again and again, keeping about a MiB queued, until `total` bytes are out;
    // then closes when asked. The server's floodEndedAtMs says when it stopped.
    void flood(std::function<QByteArray()> next, qint64 total, bool closeAtEnd = true);
    void close();
    // Reads no more of what the client sends for forMs: its writes back up in the socket
    // buffers. Reading then resumes, which also shows whether the client has closed.
    void stopReading(int forMs);

    // Answers a WebSocket handshake (101 with the accept key), after which frames follow.
    void acceptWebSocket();
    // One unmasked server frame with the given opcode (0 continuation, 1 text, 2 binary,
    // 9 ping); fin marks the last frame of a message.
    static QByteArray webSocketFrame(int opcode, const QByteArray &payload, bool fin = true);

private:
    friend class HostileServer;
    void onReadyRead();
    void pump();

    QTcpSocket *m_socket;
    HostileServer *m_server;
    QByteArray m_head;
    bool m_headDone = false;
    bool m_reading = true;
    std::function<QByteArray()> m_flood;
    qint64 m_floodLeft = 0;
    bool m_floodCloses = false;
};

// A loopback TCP server on a thread of its own that answers each connection with a script:
// the misbehaving service a client must survive (a drip, a flood, endless headers, a stall).
// Its own thread keeps a flood or a drip going while the test's thread is busy, as a remote
// service would. Counters are readable from the test's thread.
class HostileServer {
public:
    // Runs on the server's thread once a connection's request head is in; what the client
    // sends afterwards is read and dropped unless the script stops reading.
    using Script = std::function<void(HostileConnection &)>;

    // Loopback unless told otherwise (a relay peer must sit on a LAN address).
    explicit HostileServer(Script script, QHostAddress address = QHostAddress::LocalHost);
    ~HostileServer();
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;

    quint16 port() const { return m_port; }
    QUrl url(const QString &path, const QString &scheme = QStringLiteral("http")) const;

    int connections() const { return m_connections; }
    // Connections the client closed (or aborted) before the script closed them.
    int closedByClient() const { return m_closedByClient; }
    // Request bytes read after the heads (an upload's body).
    qint64 bodyBytesRead() const { return m_bodyBytesRead; }
    // Milliseconds since the server started; -1 until a flood has ended.
    qint64 floodEndedAtMs() const { return m_floodEndedAtMs; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    friend class HostileConnection;

    Script m_script;
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QElapsedTimer m_clock;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_closedByClient{0};
    std::atomic<qint64> m_bodyBytesRead{0};
    std::atomic<qint64> m_floodEndedAtMs{-1};
};
