#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWebSocket;

// Bounds one open WebSocket: the largest message and frame it takes in (Qt closes the socket
// with 1009 past them), how much may wait unsent when the peer stops reading (our own frames
// and the pongs Qt answers every ping with; past the cap the socket is aborted), and how long a
// close may wait for the peer (Qt waits for ever; past the grace the socket is aborted). A
// failure is reported through failed() before the socket's disconnected().
class WebSocketLimits : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentBytes = 8 * 1024 * 1024;
    static constexpr int kBacklogCheckMs = 250;
    static constexpr int kCloseGraceMs = 2'000;

    // Lives as long as the socket or this object's parent, whichever goes first.
    WebSocketLimits(QWebSocket *socket, qint64 maxIncomingMessageBytes, QObject *parent = nullptr);

    // False once the backlog is at its cap: a frame queued now would only add to it.
    bool canSend() const;

signals:
    void failed(const QString &reason);

private:
    void checkBacklog();
    void onDisconnected();

    QPointer<QWebSocket> m_socket;
    qint64 m_maxIncomingMessageBytes;
    QTimer *m_check;
    QTimer *m_closeGrace;
    bool m_failed = false;
};
