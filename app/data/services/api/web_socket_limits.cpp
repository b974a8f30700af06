#include "web_socket_limits.h"

#include <QTimer>
#include <QWebSocket>

WebSocketLimits::WebSocketLimits(QWebSocket *socket, qint64 maxIncomingMessageBytes, QObject *parent)
    : QObject(parent),
      m_socket(socket),
      m_maxIncomingMessageBytes(maxIncomingMessageBytes),
      m_check(new QTimer(this)),
      m_closeGrace(new QTimer(this))
{
    socket->setMaxAllowedIncomingMessageSize(quint64(maxIncomingMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(maxIncomingMessageBytes));
    connect(socket, &QWebSocket::disconnected, this, &WebSocketLimits::onDisconnected);
    connect(socket, &QObject::destroyed, this, [this]() {
        m_check->stop();
        m_closeGrace->stop();
    });
    // Qt answers pings inside its own reading, with no signal to us: the backlog is looked at
    // on a timer, and before each send.
    connect(m_check, &QTimer::timeout, this, &WebSocketLimits::checkBacklog);
    m_check->start(kBacklogCheckMs);
    // A close, ours or Qt's own past a size limit, waits for the peer's answer; a peer that
    // never gives it must not keep the socket (and whoever awaits its end) forever.
    m_closeGrace->setSingleShot(true);
    connect(socket, &QWebSocket::aboutToClose, m_closeGrace, [this]() { m_closeGrace->start(kCloseGraceMs); });
    connect(m_closeGrace, &QTimer::timeout, this, [this]() {
        if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
    });
}

bool WebSocketLimits::canSend() const
{
    return m_socket && !m_failed && m_socket->bytesToWrite() < kMaxUnsentBytes;
}

void WebSocketLimits::checkBacklog()
{
    if (!m_socket || m_failed || m_socket->bytesToWrite() < kMaxUnsentBytes)
        return;
    m_failed = true;
    m_check->stop();
    emit failed(QStringLiteral("The service stopped reading; %1 bytes were waiting to be sent")
                    .arg(m_socket->bytesToWrite()));
    m_socket->abort();
}

void WebSocketLimits::onDisconnected()
{
    m_check->stop();
    m_closeGrace->stop();
    if (m_failed || !m_socket || m_socket->closeCode() != QWebSocketProtocol::CloseCodeTooMuchData)
        return;
    m_failed = true;
    emit failed(QStringLiteral("The connection closed: a message was larger than %1 bytes").arg(m_maxIncomingMessageBytes));
}
