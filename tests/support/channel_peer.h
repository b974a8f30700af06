#pragma once

#include "binary_messenger.h"
#include "event_wait.h"
#include "event_channel.h"
#include "method_channel.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

// The other side of a channel in a test: a fake host for library code, or a fake
// application for host code. It records the calls it receives, answers them from a script
// (or stays silent), and can call and listen the other way.
class ChannelPeer : public QObject {
    Q_OBJECT
public:
    // Answer for a call; nullopt leaves the caller waiting.
    using Script = std::function<std::optional<MethodResult>(const QVariant &arguments)>;

    ChannelPeer(BinaryMessenger *messenger, const QString &channel, QObject *parent = nullptr);

    void onMethod(const QString &method, Script script);
    void reply(const QString &method, const MethodResult &result);
    void staySilent(const QString &method);

    QList<MethodCall> calls() const { return m_calls; }
    QStringList methods() const;

    // Calls towards the side under test; waits (spinning the event loop) for the answer.
    MethodResult invoke(const QString &method, const QVariant &arguments = {},
                        int timeoutMs = testsupport::kEventWaitMs);
    // Sends without waiting; the answer lands in lastResult() when it comes. A newer call
    // supersedes it: its answer is then dropped.
    void invokeAsync(const QString &method, const QVariant &arguments = {});
    std::optional<MethodResult> lastResult() const { return m_lastResult; }

    // Host side of an event channel: push events to a listening library.
    void pushEvent(const QVariant &event);
    void pushError(const QString &code, const QString &message = {});
    bool hasListener() const { return m_sink.isActive(); }
    void serveEvents(); // installs a stream handler that keeps the sink

    // Library side of an event channel: listen to a host and collect what arrives.
    void listen(const QVariant &arguments = {});
    void cancel();
    QVariantList events() const { return m_events; }
    QList<ChannelError> errors() const { return m_errors; }

private:
    QPointer<BinaryMessenger> m_messenger;
    QString m_channel;
    MethodChannel *m_methods = nullptr;
    EventChannel *m_events_ = nullptr;
    EventSubscription *m_subscription = nullptr;
    EventSink m_sink;
    QMap<QString, Script> m_scripts;
    QList<MethodCall> m_calls;
    std::optional<MethodResult> m_lastResult;
    quint64 m_asyncCalls = 0;
    QVariantList m_events;
    QList<ChannelError> m_errors;
};
