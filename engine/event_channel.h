#pragma once

#include "binary_messenger.h"
#include "standard_message_codec.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

// Host side of an event stream: valid from listen until cancel (or a newer listen).
// Events sent through an inactive sink are dropped.
class EventSink {
public:
    EventSink() = default;

    void success(const QVariant &event) const;
    void error(const QString &code, const QString &message = {}, const QVariant &details = {}) const;
    void endOfStream() const;
    bool isActive() const;

private:
    friend class EventChannel;
    struct State {
        bool active = true;
        QPointer<BinaryMessenger> messenger;
        QString channel;
    };
    explicit EventSink(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// Library side of an event stream. Emits on the main thread, in the order sent. Destroying
// it cancels the subscription on the host.
class EventSubscription : public QObject {
    Q_OBJECT
public:
    ~EventSubscription() override;
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void event(const QVariant &event);
    void error(const ChannelError &error);
    void done();
    // The host refused the listen call.
    void listenFailed(const ChannelError &error);

private:
    friend class EventChannel;
    EventSubscription(const QString &channel, BinaryMessenger *messenger, QObject *parent);

    QString m_channel;
    QPointer<BinaryMessenger> m_messenger;
    bool m_cancelled = false;
};

// A named event channel. The host sets a stream handler; the library listens through
// receiveBroadcastStream(). A newer listen replaces an older one: the latest listener wins.
class EventChannel : public QObject {
    Q_OBJECT
public:
    // Return an error to refuse the listen/cancel.
    using OnListen = std::function<std::optional<ChannelError>(const QVariant &arguments, EventSink sink)>;
    using OnCancel = std::function<std::optional<ChannelError>(const QVariant &arguments)>;

    EventChannel(const QString &name, BinaryMessenger *messenger, QObject *parent = nullptr);
    ~EventChannel() override;

    QString name() const { return m_name; }

    // Host side.
    void setStreamHandler(OnListen onListen, OnCancel onCancel = {});
    void clearStreamHandler();

    // Library side. The subscription belongs to the caller (or to parent).
    EventSubscription *receiveBroadcastStream(const QVariant &arguments = {}, QObject *parent = nullptr);

private:
    void handleCall(const QByteArray &message, const BinaryReply &reply);
    void deactivateSink();

    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
    OnListen m_onListen;
    OnCancel m_onCancel;
    std::shared_ptr<EventSink::State> m_activeSink;
};

Q_DECLARE_METATYPE(ChannelError)
