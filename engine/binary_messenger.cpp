/*
 * Carries byte messages between two paired endpoints and brings the answers back. send() queues a
 * delivery on the peer, which looks up its handler for the channel and passes it the message with
 * a reply object. Sending that reply queues the sender's callback in turn, so a round trip takes
 * two passes through the event loop. Endpoints are held by weak pointers throughout, so either
 * side may be destroyed while messages are under way.
 */
#include "binary_messenger.h"

#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcMessenger, "kestrova.engine.messenger")

struct BinaryReply::State {
    bool sent = false;
    std::function<void(const QByteArray &)> deliver;
};

void BinaryReply::send(const QByteArray &reply) const
{
    // All copies of a reply share one state, so a send through one copy silences the others. A
    // default-constructed reply has no state and ignores the call.
    if (!m_state || m_state->sent)
        return;
    // Marked before delivering, and the callback is moved out, so what it captured is released
    // after this one use.
    m_state->sent = true;
    auto deliver = std::move(m_state->deliver);
    if (deliver)
        deliver(reply);
}

bool BinaryReply::isSent() const
{
    return m_state && m_state->sent;
}

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::connectPair(BinaryMessenger *a, BinaryMessenger *b)
{
    a->m_peer = b;
    b->m_peer = a;
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message, ReplyCallback onReply)
{
    QPointer<BinaryMessenger> peer = m_peer;
    QPointer<BinaryMessenger> self = this;
    // Without a peer the message is dropped and onReply is never called.
    if (!peer) {
        qCWarning(lcMessenger) << "no peer for channel" << channel;
        return;
    }
    QMetaObject::invokeMethod(
        peer.data(),
        [peer, self, channel, message, onReply = std::move(onReply)]() mutable {
            if (peer)
                peer->deliver(channel, message, std::move(onReply), self);
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::setMessageHandler(const QString &channel, MessageHandler handler,
                                        const void *owner)
{
    // Replaces whatever handler the channel had, whoever owned it; only removeMessageHandler()
    // compares owners.
    if (handler)
        m_handlers.insert(channel, {std::make_shared<MessageHandler>(std::move(handler)), owner});
    else
        m_handlers.remove(channel);
}

bool BinaryMessenger::removeMessageHandler(const QString &channel, const void *owner)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend() || it->owner != owner)
        return false;
    m_handlers.erase(it);
    return true;
}

bool BinaryMessenger::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

void BinaryMessenger::deliver(const QString &channel, const QByteArray &message,
                              ReplyCallback onReply, QPointer<BinaryMessenger> sender)
{
    auto state = std::make_shared<BinaryReply::State>();
    if (onReply) {
        // If the caller gave no callback, deliver stays empty and sending the reply merely marks
        // it sent.
        state->deliver = [sender, onReply = std::move(onReply)](const QByteArray &reply) {
            if (!sender)
                return;
            QMetaObject::invokeMethod(
                sender.data(),
                [sender, onReply, reply]() {
                    if (sender)
                        onReply(reply);
                },
                Qt::QueuedConnection);
        };
    }
    BinaryReply reply(state);
    // Hold the handler by shared pointer: it may replace or remove itself while running.
    const auto handler = m_handlers.value(channel).handler;
    // The lookup happens on delivery, not in send(), so a handler installed after the send but
    // before the queued call runs still gets the message.
    if (!handler) {
        reply.send(QByteArray());
        return;
    }
    (*handler)(message, reply);
}
