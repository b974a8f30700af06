/*
 * Carries named method calls over a binary messenger in both directions, as standard-codec bytes.
 * An incoming message is decoded and handed to the installed handler with a MethodReply, which
 * encodes whatever result the handler gives. An outgoing call is encoded first and sent only if
 * that worked; the answer reaches a callback through invokeMethod() or the awaiting coroutine
 * through call(). When the arguments cannot be encoded, the callback hears of it on a later turn
 * of the event loop, while the coroutine goes on without suspending.
 */
#include "method_channel.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMethodChannel, "kestrova.engine.method_channel")

void MethodReply::success(const QVariant &value) const
{
    send(MethodResult::success(value));
}

void MethodReply::error(const QString &code, const QString &message, const QVariant &details) const
{
    send(MethodResult::failure(code, message, details));
}

void MethodReply::notImplemented() const
{
    send(MethodResult::notImplemented());
}

// success(), error() and notImplemented() all end here, so the mapping from result to bytes is in
// one place.
void MethodReply::send(const MethodResult &result) const
{
    switch (result.kind()) {
    case MethodResult::Kind::Success:
        m_reply.send(StandardMessageCodec::encodeSuccessEnvelope(result.value()));
        break;
    case MethodResult::Kind::Error:
        m_reply.send(StandardMessageCodec::encodeErrorEnvelope(result.error()));
        break;
    case MethodResult::Kind::NotImplemented:
        // Not implemented has no envelope of its own: the empty reply is the answer.
        m_reply.send(QByteArray());
        break;
    }
}

MethodChannel::MethodChannel(const QString &name, BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), m_name(name), m_messenger(messenger)
{
}

MethodChannel::~MethodChannel()
{
    // Only this channel's own handler is removed; a newer channel of the same name keeps its.
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!m_messenger)
        return;
    // An empty handler must not be wrapped below: the lambda around it would itself count as a
    // handler, and calling the empty std::function inside would throw.
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    // The messenger holds the lambda and may call it after this channel is destroyed. The guarded
    // pointer lets it answer such a call as not implemented instead of touching a dead object.
    QPointer<MethodChannel> self = this;
    m_messenger->setMessageHandler(
        m_name, [self, handler = std::move(handler)](const QByteArray &message, BinaryReply reply) {
            MethodReply methodReply(std::move(reply));
            if (!self) {
                methodReply.notImplemented();
                return;
            }
            const auto call = StandardMessageCodec::decodeMethodCall(message);
            if (!call) {
                qCWarning(lcMethodChannel) << "malformed method call on" << self->m_name;
                methodReply.error(QStringLiteral("malformed_call"),
                                  QStringLiteral("Malformed method call"));
                return;
            }
            handler(*call, methodReply);
        });
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments,
                                 ResultCallback callback)
{
    // With the messenger gone the callback is dropped unheard; call() returns channel_disposed in
    // that case.
    if (!m_messenger)
        return;
    QPointer<MethodChannel> self = this;
    QString why;
    const auto message = StandardMessageCodec::encodeMethodCall({method, arguments}, &why);
    if (!message) {
        // Nothing is sent: arguments the codec cannot carry fail the call, on a later turn
        // of the event loop like any answer.
        qCWarning(lcMethodChannel) << "call" << method << "on" << m_name << "not sent:" << why;
        if (callback) {
            QMetaObject::invokeMethod(
                this,
                [self, callback = std::move(callback),
                 error = StandardMessageCodec::unencodableArguments(method, why)]() {
                    if (self)
                        callback(MethodResult::failure(error));
                },
                Qt::QueuedConnection);
        }
        return;
    }
    BinaryMessenger::ReplyCallback onReply;
    // Without a callback, onReply stays empty and the answer is not decoded.
    if (callback) {
        onReply = [self, callback = std::move(callback)](const QByteArray &reply) {
            if (self)
                callback(StandardMessageCodec::decodeEnvelope(reply));
        };
    }
    m_messenger->send(m_name, *message, std::move(onReply));
}

namespace {

// Awaiter behind call(). await_ready() encodes and decides whether to suspend, await_suspend()
// sends, and await_resume() returns whatever result then holds.
struct CallAwaiter {
    QPointer<BinaryMessenger> messenger;
    QString channel;
    MethodCall call;
    // What the caller gets if the messenger is already gone in await_ready(); otherwise it is
    // overwritten before the coroutine goes on.
    MethodResult result = MethodResult::failure(QStringLiteral("channel_disposed"),
                                                QStringLiteral("Channel no longer exists"));
    QByteArray message;

    bool await_ready()
    {
        if (!messenger)
            return true;
        QString why;
        const auto encoded = StandardMessageCodec::encodeMethodCall(call, &why);
        if (!encoded) {
            // Nothing is sent; the caller learns why at once.
            qCWarning(lcMethodChannel) << "call" << call.method << "on" << channel << "not sent:" << why;
            result = MethodResult::failure(StandardMessageCodec::unencodableArguments(call.method, why));
            return true;
        }
        message = *encoded;
        return false;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The messenger guarantees the reply arrives on a later turn of the event loop,
        // so resuming from the callback is never re-entrant.
        messenger->send(channel, message, [this, handle](const QByteArray &reply) {
            // Stored before resuming, because resume() runs straight into await_resume(), which
            // reads it.
            result = StandardMessageCodec::decodeEnvelope(reply);
            handle.resume();
        });
    }
    MethodResult await_resume() const noexcept { return result; }
};

} // namespace

QCoro::Task<MethodResult> MethodChannel::call(const QString &method, const QVariant &arguments)
{
    // A named awaiter, not a temporary: g++ 12 may destroy a temporary aggregate awaited
    // across a suspension twice.
    CallAwaiter awaiter{m_messenger, m_name, {method, arguments}};
    co_return co_await awaiter;
}
