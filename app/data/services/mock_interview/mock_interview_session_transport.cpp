/*
 * Adapts an open QWebSocket to the mock-interview connection interface. The transport asks the API
 * client for a socket and wraps it; from then on socket signals are relayed as text, binary,
 * failed and closed. Two flags drive the life of a connection: m_closing is set by our own close()
 * and stops sends, while m_ended is set when the socket has disconnected and stops signals.
 */
#include "mock_interview_session_transport.h"

#include "mock_interview_protocol.h"

#include "data/services/api/web_socket_limits.h"

#include <QCoroSignal>
#include <QWebSocket>

namespace {

class WebSocketMockInterviewConnection : public MockInterviewSessionConnection {
    Q_OBJECT
public:
    explicit WebSocketMockInterviewConnection(WebSocketChannel channel) : m_channel(std::move(channel))
    {
        // Past a size limit or a backlog the socket closes; failed() comes first, as for any
        // socket error.
        m_limits = new WebSocketLimits(m_channel.get(), IoMockInterviewSessionTransport::kMaxIncomingMessageBytes, this);
        QObject::connect(m_limits, &WebSocketLimits::failed, this, [this]() {
            if (!m_ended)
                emit failed();
        });
        // Tests m_ended rather than m_closing, so messages that arrive while our close is still
        // under way are delivered.
        QObject::connect(m_channel.get(), &QWebSocket::textMessageReceived, this, [this](const QString &t) {
            if (!m_ended)
                emit text(t);
        });
        QObject::connect(m_channel.get(), &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &b) {
            if (!m_ended)
                emit binary(b);
        });
        QObject::connect(m_channel.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this](QAbstractSocket::SocketError) {
                             if (!m_ended)
                                 emit failed();
                         });
        QObject::connect(m_channel.get(), &QWebSocket::disconnected, this, &WebSocketMockInterviewConnection::onEnded);
        // Such a socket has no disconnected signal left to give. Queuing the end lets whoever
        // receives the new connection attach to closed() before it is emitted.
        if (m_channel->state() == QAbstractSocket::UnconnectedState)
            QMetaObject::invokeMethod(this, &WebSocketMockInterviewConnection::onEnded, Qt::QueuedConnection);
    }

    // Others may still hold the socket, so its signals are detached before this object goes away.
    ~WebSocketMockInterviewConnection() override { m_channel->disconnect(this); }

    bool sendText(const QByteArray &utf8) override
    {
        if (isClosed() || !m_limits->canSend())
            return false;
        return m_channel->sendTextMessage(QString::fromUtf8(utf8)) == utf8.size();
    }

    bool sendBinary(const QByteArray &bytes) override
    {
        if (isClosed() || !m_limits->canSend())
            return false;
        return m_channel->sendBinaryMessage(bytes) == bytes.size();
    }

    bool isClosed() const override
    {
        // True from the moment close() is called, before the socket itself has finished closing.
        return m_closing || m_ended || m_channel->state() != QAbstractSocket::ConnectedState;
    }

    QCoro::Task<> close(int code, QString reason) override
    {
        // A second call returns at once even while the first is still waiting, so its completion
        // does not mean the socket has closed.
        if (m_closing)
            co_return;
        m_closing = true;
        // Keeps the socket alive during the wait should this connection be destroyed; no member is
        // used after the suspension.
        const WebSocketChannel channel = m_channel;
        if (channel->state() == QAbstractSocket::UnconnectedState)
            co_return;
        channel->close(QWebSocketProtocol::CloseCode(code), mockInterviewCloseReason(reason));
        // Waits only if the socket is still open or closing, because a disconnected signal that
        // has already fired would never wake the coroutine.
        if (channel->state() != QAbstractSocket::UnconnectedState)
            co_await qCoro(channel.get(), &QWebSocket::disconnected);
    }

private:
    void onEnded()
    {
        if (m_ended)
            return;
        // Set before emitting so that closed() goes out once, and handlers triggered from within
        // its slots stay silent.
        m_ended = true;
        emit closed();
    }

    WebSocketChannel m_channel;
    WebSocketLimits *m_limits;
    bool m_closing = false;
    bool m_ended = false;
};

} // namespace

std::shared_ptr<MockInterviewSessionConnection> makeMockInterviewSessionConnection(WebSocketChannel channel)
{
    return std::make_shared<WebSocketMockInterviewConnection>(std::move(channel));
}

QCoro::Task<Result<std::shared_ptr<MockInterviewSessionConnection>>>
IoMockInterviewSessionTransport::connect(QString address)
{
    using R = Result<std::shared_ptr<MockInterviewSessionConnection>>;
    // A failed opening is passed on with its original error, and no connection object is created.
    const Result<WebSocketChannel> opened = co_await m_api->connectRawSameOriginWebSocket(address);
    if (opened.isError())
        co_return R::error(opened.errorPtr());
    co_return R::ok(makeMockInterviewSessionConnection(opened.value()));
}

#include "mock_interview_session_transport.moc"
