#pragma once

#include "binary_messenger.h"
#include "standard_message_codec.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>

// Handed to a method-call handler; answer exactly once (later answers are ignored).
class MethodReply {
public:
    MethodReply() = default;
    explicit MethodReply(BinaryReply reply) : m_reply(std::move(reply)) {}

    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message = {}, const QVariant &details = {}) const;
    void notImplemented() const;
    void send(const MethodResult &result) const;
    bool isSent() const { return m_reply.isSent(); }

private:
    BinaryReply m_reply;
};

// A named method channel over a messenger with the standard codec. Calls in both
// directions: invokeMethod() asks the other side; the handler answers the other side's
// calls. Without a handler, every incoming call is answered not-implemented.
class MethodChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const MethodCall &call, const MethodReply &reply)>;
    using ResultCallback = std::function<void(const MethodResult &result)>;

    MethodChannel(const QString &name, BinaryMessenger *messenger, QObject *parent = nullptr);
    ~MethodChannel() override;

    QString name() const { return m_name; }
    BinaryMessenger *messenger() const { return m_messenger; }

    void setMethodCallHandler(Handler handler);

    // The callback is dropped when this channel no longer exists at reply time.
    void invokeMethod(const QString &method, const QVariant &arguments = {},
                      ResultCallback callback = {});

    // Awaitable form; resumes with an error "channel_disposed" if the channel is gone.
    QCoro::Task<MethodResult> call(const QString &method, const QVariant &arguments = {});

private:
    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
};
