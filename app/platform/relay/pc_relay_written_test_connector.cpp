/*
 * Turns a pairing address into a connected relay client inside one coroutine. The address is
 * parsed and checked first; then a socket is opened, a client is built over it once it connects,
 * and a hello carrying the pairing's token is sent. Signals from the socket, the client and a
 * timer all feed one finish callback, whose first result wakes the waiting coroutine. A failed
 * attempt is logged and its socket aborted before the result is returned.
 */
#include "pc_relay_written_test_connector.h"

#include "clock.h"
#include "data/services/api/web_socket_limits.h"
#include "utils/completion.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcRelayConnector, "kestrova.relay.connector", QtInfoMsg)

namespace {

using ClientResult = Result<std::shared_ptr<PcRelayClient>>;

QCoro::Task<ClientResult> connectOnce(QString pairingAddress, QPointer<Clock> clock, PcRelayConnectLimits limits)
{
    PcRelayPairingInfo info;
    try {
        info = PcRelayPairingInfo::parse(pairingAddress);
    } catch (const AppException &) {
        co_return ClientResult::error(PcRelayPairingException(QStringLiteral("protocol_mismatch"),
                                                              QStringLiteral("the pairing address is not readable")));
    }
    if (info.version != 2 || info.purpose != PcRelayWirePurpose::writtenTest || !info.token)
        co_return ClientResult::error(PcRelayPairingException(QStringLiteral("protocol_mismatch"),
                                                              QStringLiteral("not a written-test pairing")));
    if (!clock)
        co_return ClientResult::error(NetworkException(QStringLiteral("connection_failed")));

    // Deletion waits for the event loop, because the last holder may let go while the socket is
    // still inside one of its own signals.
    const WebSocketChannel socket(new QWebSocket(), [](QWebSocket *s) { s->deleteLater(); });
    new WebSocketLimits(socket.get(), limits.maxIncomingMessageBytes, socket.get());
    std::shared_ptr<PcRelayClient> client;

    // One outcome, whichever comes first: ready, a refusal, the end, or the time limit.
    auto done = Completion::create();
    std::optional<ClientResult> outcome;
    const auto finish = [&outcome, done](ClientResult result) {
        // Later signals can still arrive, such as a disconnect caused by the abort below; the
        // first result stands.
        if (outcome)
            return;
        outcome = std::move(result);
        done->complete();
    };
    // Declared after outcome and client, so it is destroyed before them and takes its connections
    // along: the handlers capture those locals by reference and must not run once they are gone.
    QObject guard;
    // The client reads the socket once it is open: before that it would take the socket's
    // unconnected state for the end.
    QObject::connect(socket.get(), &QWebSocket::connected, &guard, [&]() {
        client = PcRelayClient::create(socket);
        client->setPairingInfo(info);
        QObject::connect(client.get(), &PcRelayClient::event, &guard, [&](const PcRelayEvent &event) {
            if (std::holds_alternative<PcRelayReadyEvent>(event)) {
                finish(ClientResult::ok(client));
            } else if (const auto *error = std::get_if<PcRelayErrorEvent>(&event)) {
                // An error that names a request leaves the pairing attempt waiting; only one
                // without a request id ends it.
                if (!error->requestId)
                    finish(ClientResult::error(PcRelayPairingException(error->code, error->message)));
            }
        });
        QObject::connect(client.get(), &PcRelayClient::eventsDone, &guard, [&]() {
            finish(ClientResult::error(PcRelayPairingException(std::nullopt, QStringLiteral("connection closed"))));
        });
        if (!client->sendFrame(PcRelayCodec::encodeHello(*info.token)))
            finish(ClientResult::error(NetworkException(QStringLiteral("connection_failed"))));
    });
    QObject::connect(socket.get(), &QWebSocket::disconnected, &guard, [&]() {
        // Once a client exists, its eventsDone reports the end instead.
        if (!client)
            finish(ClientResult::error(PcRelayPairingException(std::nullopt, QStringLiteral("connection failed"))));
    });
    ClockTimer *timer = clock->createTimer(&guard);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, &guard, [&]() {
        finish(ClientResult::error(TimeoutException(QStringLiteral("relay handshake"), limits.handshakeMs)));
    });
    // Started before open, so the time spent connecting counts towards the limit too.
    timer->start(limits.handshakeMs);
    socket->open(QUrl(info.webSocketUri()));
    co_await *done;
    if (outcome->isError()) {
        qCInfo(lcRelayConnector) << "Written-test pairing failed:" << outcome->errorPtr()->toString();
        socket->abort();
    }
    co_return *outcome;
}

} // namespace

PcRelayConnector writtenTestRelayConnector(Clock *clock, PcRelayConnectLimits limits)
{
    // The connector may outlive the clock; connectOnce then finds a null pointer and answers
    // connection_failed.
    QPointer<Clock> guarded(clock);
    return [guarded, limits](QString pairingAddress) { return connectOnce(std::move(pairingAddress), guarded, limits); };
}
