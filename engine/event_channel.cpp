/*
 * Carries a stream of events over a messenger channel, with code for both ends. The receiving end
 * sends a listen call and gets a subscription; the producing end answers it by giving its stream
 * handler a sink. Events then travel back as messages on the same channel name, each wrapped as a
 * success or error, with an empty message for the end. A channel has one active sink at a time,
 * and cancelling or a newer listen switches the old one off.
 */
#include "event_channel.h"

#include "method_channel.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEventChannel, "kestrova.engine.event_channel")

namespace {
const QString kListen = QStringLiteral("listen");
const QString kCancel = QStringLiteral("cancel");
}

void EventSink::success(const QVariant &event) const
{
    if (isActive())
        m_state->messenger->send(m_state->channel, StandardMessageCodec::encodeSuccessEnvelope(event));
}

void EventSink::error(const QString &code, const QString &message, const QVariant &details) const
{
    if (isActive())
        m_state->messenger->send(m_state->channel,
                                 StandardMessageCodec::encodeErrorEnvelope({code, message, details}));
}

void EventSink::endOfStream() const
{
    // The sink stays active after this, so a later cancel from the listener still finds a stream
    // and runs the cancel handler.
    if (isActive())
        m_state->messenger->send(m_state->channel, QByteArray());
}

bool EventSink::isActive() const
{
    // Copies of a sink share the state, so clearing its active flag silences every copy the
    // producer kept.
    return m_state && m_state->active && m_state->messenger;
}

EventSubscription::EventSubscription(const QString &channel, BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), m_channel(channel), m_messenger(messenger)
{
}

EventSubscription::~EventSubscription()
{
    cancel();
}

void EventSubscription::cancel()
{
    if (m_cancelled)
        return;
    // Set first, so the destructor's call after an explicit cancel() does nothing.
    m_cancelled = true;
    if (!m_messenger)
        return;
    // A newer subscription on the same channel owns the stream now; leave it alone.
    if (!m_messenger->removeMessageHandler(m_channel, this))
        return;
    if (const auto message = StandardMessageCodec::encodeMethodCall({kCancel, QVariant()}))
        m_messenger->send(m_channel, *message, [](const QByteArray &) {});
}

EventChannel::EventChannel(const QString &name, BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), m_name(name), m_messenger(messenger)
{
}

EventChannel::~EventChannel()
{
    deactivateSink();
}

void EventChannel::setStreamHandler(OnListen onListen, OnCancel onCancel)
{
    m_onListen = std::move(onListen);
    m_onCancel = std::move(onCancel);
    if (!m_messenger)
        return;
    QPointer<EventChannel> self = this;
    // The messenger may keep this handler after the channel is destroyed; the weak pointer then
    // turns calls into empty replies, which a listener reports as not implemented.
    m_messenger->setMessageHandler(m_name, [self](const QByteArray &message, BinaryReply reply) {
        if (!self) {
            reply.send(QByteArray());
            return;
        }
        self->handleCall(message, reply);
    });
}

void EventChannel::clearStreamHandler()
{
    // Silences the producer without calling its cancel handler, which is dropped just below.
    deactivateSink();
    m_onListen = {};
    m_onCancel = {};
    if (m_messenger)
        m_messenger->setMessageHandler(m_name, {});
}

void EventChannel::deactivateSink()
{
    if (m_activeSink) {
        m_activeSink->active = false;
        m_activeSink.reset();
    }
}

void EventChannel::handleCall(const QByteArray &message, const BinaryReply &reply)
{
    const MethodReply methodReply(reply);
    const auto call = StandardMessageCodec::decodeMethodCall(message);
    if (!call) {
        methodReply.error(QStringLiteral("malformed_call"), QStringLiteral("Malformed stream call"));
        return;
    }
    if (call->method == kListen) {
        if (m_activeSink) {
            // A newer listener replaces the older one.
            deactivateSink();
            // The producer is told to stop before it is asked to start again; a failure it returns
            // here is ignored, since the new listen goes ahead anyway.
            if (m_onCancel)
                m_onCancel(QVariant());
        }
        auto state = std::make_shared<EventSink::State>();
        state->messenger = m_messenger;
        state->channel = m_name;
        // Active before the listen handler runs, so the handler may send events at once. They are
        // queued ahead of the reply and reach the listener before it.
        m_activeSink = state;
        // With no listen handler set, the listen counts as successful.
        const auto failure = m_onListen ? m_onListen(call->arguments, EventSink(state)) : std::nullopt;
        if (failure) {
            deactivateSink();
            methodReply.send(MethodResult::failure(*failure));
        } else {
            methodReply.success();
        }
        return;
    }
    if (call->method == kCancel) {
        if (!m_activeSink) {
            methodReply.error(QStringLiteral("error"), QStringLiteral("No active stream to cancel"));
            return;
        }
        // Switched off first, so nothing the cancel handler sends through the sink gets out. If
        // that handler fails, the failure is reported but the stream stays cancelled.
        deactivateSink();
        const auto failure = m_onCancel ? m_onCancel(call->arguments) : std::nullopt;
        if (failure)
            methodReply.send(MethodResult::failure(*failure));
        else
            methodReply.success();
        return;
    }
    methodReply.notImplemented();
}

EventSubscription *EventChannel::receiveBroadcastStream(const QVariant &arguments, QObject *parent)
{
    // The subscription belongs to the given parent; without one the caller must delete it, which
    // also cancels the stream.
    auto *subscription = new EventSubscription(m_name, m_messenger, parent);
    if (!m_messenger)
        return subscription;
    QPointer<EventSubscription> sub = subscription;
    QString why;
    const auto listen = StandardMessageCodec::encodeMethodCall({kListen, arguments}, &why);
    if (!listen) {
        // Nothing is sent and nothing will arrive: the listen fails for its caller.
        qCWarning(lcEventChannel) << "listen on" << m_name << "not sent:" << why;
        // Queued, so the caller has the subscription in hand and can connect to listenFailed
        // before it is emitted.
        QMetaObject::invokeMethod(
            subscription,
            [sub, error = StandardMessageCodec::unencodableArguments(kListen, why)]() {
                if (sub)
                    emit sub->listenFailed(error);
            },
            Qt::QueuedConnection);
        return subscription;
    }
    // Takes events without waiting for the listen's reply, since the first ones may arrive before
    // it.
    m_messenger->setMessageHandler(m_name, [sub](const QByteArray &message, BinaryReply reply) {
        reply.send(QByteArray());
        if (!sub || sub->isCancelled())
            return;
        // An encoded event is told apart from the end of the stream by its length alone: zero
        // bytes means done.
        if (message.isEmpty()) {
            emit sub->done();
            return;
        }
        const MethodResult envelope = StandardMessageCodec::decodeEnvelope(message);
        if (envelope.isSuccess())
            emit sub->event(envelope.value());
        else
            emit sub->error(envelope.error());
    }, subscription);
    const QString channelName = m_name;
    m_messenger->send(m_name, *listen,
                      [sub, channelName](const QByteArray &reply) {
                          const MethodResult result = StandardMessageCodec::decodeEnvelope(reply);
                          if (result.isSuccess() || !sub)
                              return;
                          // A reply that is neither success nor error, such as the empty one from
                          // a channel without a handler, is turned into a not_implemented error.
                          // The subscription is not cancelled by a failed listen; that is left to
                          // its owner.
                          const ChannelError err = result.isError()
                              ? result.error()
                              : ChannelError{QStringLiteral("not_implemented"),
                                             QStringLiteral("No stream handler on ") + channelName,
                                             {}};
                          emit sub->listenFailed(err);
                      });
    return subscription;
}
