/*
 * Plays the far end of a method channel and an event channel on one messenger. Incoming calls are
 * recorded and then looked up in a table of scripts, while outgoing calls go through the same
 * MethodChannel. The EventChannel is created on first use by either serveEvents() or listen(): the
 * first keeps the sink that pushEvent() and pushError() write to, the second collects what a
 * subscription delivers.
 */
#include "channel_peer.h"

#include <QTest>

#include <memory>

ChannelPeer::ChannelPeer(BinaryMessenger *messenger, const QString &channel, QObject *parent)
    : QObject(parent), m_messenger(messenger), m_channel(channel),
      m_methods(new MethodChannel(channel, messenger, this))
{
    m_methods->setMethodCallHandler([this](const MethodCall &call, const MethodReply &reply) {
        // Recorded before the script is looked up, so calls that go unanswered or have no script
        // show up in calls() too.
        m_calls.append(call);
        const auto script = m_scripts.value(call.method);
        // A method without a script yields an empty function here, and the caller is told it is
        // not implemented.
        if (!script) {
            reply.notImplemented();
            return;
        }
        if (const auto result = script(call.arguments))
            reply.send(*result);
    });
}

void ChannelPeer::onMethod(const QString &method, Script script)
{
    m_scripts.insert(method, std::move(script));
}

void ChannelPeer::reply(const QString &method, const MethodResult &result)
{
    onMethod(method, [result](const QVariant &) { return std::optional<MethodResult>(result); });
}

void ChannelPeer::staySilent(const QString &method)
{
    // An empty optional makes the handler skip the reply. That differs from having no script,
    // which does answer.
    onMethod(method, [](const QVariant &) { return std::optional<MethodResult>(); });
}

QStringList ChannelPeer::methods() const
{
    QStringList names;
    for (const auto &call : m_calls)
        names.append(call.method);
    return names;
}

MethodResult ChannelPeer::invoke(const QString &method, const QVariant &arguments, int timeoutMs)
{
    // Each call answers into a slot of its own: an answer that comes after the wait gave up
    // lands there, never in a finished stack frame or in a later call's result.
    const auto result = std::make_shared<std::optional<MethodResult>>();
    m_methods->invokeMethod(method, arguments, [result](const MethodResult &r) { *result = r; });
    [[maybe_unused]] const bool answered =
        QTest::qWaitFor([&result]() { return result->has_value(); }, timeoutMs);
    // On a timeout the slot is still empty, so the caller gets a failure with code test_timeout
    // instead of a hang.
    return result->value_or(MethodResult::failure(QStringLiteral("test_timeout"),
                                                  QStringLiteral("no answer")));
}

void ChannelPeer::invokeAsync(const QString &method, const QVariant &arguments)
{
    // Cleared before the call goes out, so lastResult() stays empty until this call is answered
    // and can't show an earlier result.
    m_lastResult.reset();
    // Only the answer to the latest call counts; an older call's late answer is dropped.
    const quint64 call = ++m_asyncCalls;
    m_methods->invokeMethod(method, arguments, [this, call](const MethodResult &r) {
        if (call == m_asyncCalls)
            m_lastResult = r;
    });
}

void ChannelPeer::serveEvents()
{
    if (!m_events_)
        m_events_ = new EventChannel(m_channel, m_messenger, this);
    m_events_->setStreamHandler(
        [this](const QVariant &, EventSink sink) -> std::optional<ChannelError> {
            m_sink = sink;
            return std::nullopt;
        },
        [this](const QVariant &) -> std::optional<ChannelError> {
            // An inactive sink makes hasListener() false once the other side cancels.
            m_sink = EventSink();
            return std::nullopt;
        });
}

void ChannelPeer::pushEvent(const QVariant &event)
{
    m_sink.success(event);
}

void ChannelPeer::pushError(const QString &code, const QString &message)
{
    m_sink.error(code, message);
}

void ChannelPeer::listen(const QVariant &arguments)
{
    if (!m_events_)
        m_events_ = new EventChannel(m_channel, m_messenger, this);
    // The old subscription goes before a new one starts, so an event isn't collected twice. Events
    // and errors gathered so far are kept.
    delete m_subscription;
    m_subscription = m_events_->receiveBroadcastStream(arguments, this);
    connect(m_subscription, &EventSubscription::event, this, [this](const QVariant &e) { m_events.append(e); });
    connect(m_subscription, &EventSubscription::error, this,
            [this](const ChannelError &e) { m_errors.append(e); });
}

void ChannelPeer::cancel()
{
    delete m_subscription;
    // Without this a later listen() or cancel() would delete the same subscription again.
    m_subscription = nullptr;
}
