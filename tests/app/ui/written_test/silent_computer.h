/*
 * Listens on the loopback address and hands out a connector that opens a real WebSocket to it,
 * whatever address it is given, and wraps the socket in a relay client; accepted peers are kept
 * but never written to.
 */
#pragma once

#include "event_wait.h"
#include "platform/relay/pc_relay_client.h"
#include "platform/relay/pc_relay_written_test_connector.h"

#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

// A computer that takes the phone's connection and says nothing: the session is connected.
struct SilentComputer {
    QWebSocketServer server{QStringLiteral("computer"), QWebSocketServer::NonSecureMode};
    QList<QWebSocket *> peers;
    SilentComputer()
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this]() {
            while (QWebSocket *peer = server.nextPendingConnection())
                peers << peer;
        });
    }
    PcRelayConnector connector()
    {
        // Copied now, so the returned connector does not refer back to this struct.
        const quint16 port = server.serverPort();
        return [port](QString) -> QCoro::Task<Result<std::shared_ptr<PcRelayClient>>> {
            const WebSocketChannel socket(new QWebSocket(), [](QWebSocket *s) { s->deleteLater(); });
            socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
            (void)QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, testsupport::kEventWaitMs);
            co_return Result<std::shared_ptr<PcRelayClient>>::ok(PcRelayClient::create(socket));
        };
    }
};
