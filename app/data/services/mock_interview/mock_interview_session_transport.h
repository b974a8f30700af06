#pragma once

#include "data/services/api/api_client.h"
#include "utils/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

// One open mock-interview socket. It knows nothing of the protocol: messages come out as
// signals in arrival order, and closed() is the last signal it emits. A connection is
// never reopened; the coordinator makes a new one for every attempt.
class MockInterviewSessionConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False, with nothing sent, once the connection is closed (by close() or by the peer)
    // or when the socket did not take the whole message.
    virtual bool sendText(const QByteArray &utf8) = 0;
    virtual bool sendBinary(const QByteArray &bytes) = 0;
    // Closes once with the code and reason (cut to what a close frame holds) and completes
    // when the socket has closed (a peer that does not answer the close is cut off after a
    // grace of seconds); later calls complete at once.
    virtual QCoro::Task<> close(int code, QString reason) = 0;
    virtual bool isClosed() const = 0;

signals:
    void text(const QString &message);
    void binary(const QByteArray &bytes);
    // The socket reported an error, or passed one of its limits (a message too large, a
    // backlog the service does not read); the error itself is not carried.
    void failed();
    // The socket's incoming side ended, closed by either side.
    void closed();
};

class MockInterviewSessionTransport {
public:
    virtual ~MockInterviewSessionTransport() = default;
    // Opens the socket; the shell's own handshake limit applies, nothing more.
    virtual QCoro::Task<Result<std::shared_ptr<MockInterviewSessionConnection>>> connect(QString address) = 0;
};

// Over the shared API client's same-origin socket: the address must be relative or of the
// configured service origin, and the sign-in token goes in the authorization header.
class IoMockInterviewSessionTransport : public MockInterviewSessionTransport {
public:
    // Interviewer audio arrives in chunks of well under a second; 4 MiB bounds a broken peer.
    static constexpr qint64 kMaxIncomingMessageBytes = 4 * 1024 * 1024;

    explicit IoMockInterviewSessionTransport(BaseApiClient *api) : m_api(api) {}
    QCoro::Task<Result<std::shared_ptr<MockInterviewSessionConnection>>> connect(QString address) override;

private:
    BaseApiClient *m_api;
};

// The connection over one open QWebSocket; exposed for the transport's own tests.
std::shared_ptr<MockInterviewSessionConnection> makeMockInterviewSessionConnection(WebSocketChannel channel);
