#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class BinaryMessenger;

// The answer to one incoming message. Copyable; only the first send() counts. A reply
// that is never sent leaves the sender waiting, as on the real platform.
class BinaryReply {
public:
    BinaryReply() = default;
    void send(const QByteArray &reply) const;
    bool isSent() const;

private:
    friend class BinaryMessenger;
    struct State;
    explicit BinaryReply(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// One side of the link between the host program and the library. An Engine owns two
// connected endpoints: what one side sends is handled by the other side's handler for the
// same channel name. Deliveries and replies are queued on the receiver's thread (the main
// thread), never run inside send().
class BinaryMessenger : public QObject {
    Q_OBJECT
public:
    using ReplyCallback = std::function<void(const QByteArray &reply)>;
    using MessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    static void connectPair(BinaryMessenger *a, BinaryMessenger *b);

    // A message to a channel without a handler on the other side is answered with an
    // empty reply (not-implemented for method channels; dropped for events).
    void send(const QString &channel, const QByteArray &message, ReplyCallback onReply = {});
    // An empty handler removes the channel's handler. The owner tag lets a later
    // removal leave alone a handler that somebody else installed since.
    void setMessageHandler(const QString &channel, MessageHandler handler, const void *owner = nullptr);
    // Removes the handler only if it was installed with this owner tag.
    bool removeMessageHandler(const QString &channel, const void *owner);
    bool hasHandler(const QString &channel) const;

private:
    void deliver(const QString &channel, const QByteArray &message, ReplyCallback onReply,
                 QPointer<BinaryMessenger> sender);

    QPointer<BinaryMessenger> m_peer;
    struct Entry {
        std::shared_ptr<MessageHandler> handler;
        const void *owner = nullptr;
    };
    QHash<QString, Entry> m_handlers;
};
