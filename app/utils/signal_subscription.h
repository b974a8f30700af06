#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

// One listener on an object's signals. Cancelling (or destroying) it disconnects the
// listener and runs the stream's own clean-up once; a cancelled subscription is inert.
class SignalSubscription {
public:
    SignalSubscription() = default;
    explicit SignalSubscription(QList<QMetaObject::Connection> connections, std::function<void()> onCancel = {})
        : m_connections(std::move(connections)), m_onCancel(std::move(onCancel)), m_active(true)
    {
    }
    SignalSubscription(SignalSubscription &&other) noexcept { *this = std::move(other); }
    SignalSubscription &operator=(SignalSubscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_connections = std::move(other.m_connections);
            m_onCancel = std::move(other.m_onCancel);
            m_keepAlive = std::move(other.m_keepAlive);
            m_active = other.m_active;
            other.m_active = false;
        }
        return *this;
    }
    SignalSubscription(const SignalSubscription &) = delete;
    SignalSubscription &operator=(const SignalSubscription &) = delete;
    ~SignalSubscription() { cancel(); }

    bool isActive() const { return m_active; }

    void cancel()
    {
        if (!m_active)
            return;
        m_active = false;
        for (const auto &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        m_connections.clear();
        auto onCancel = std::move(m_onCancel);
        m_onCancel = {};
        if (onCancel)
            onCancel();
        m_keepAlive.reset();
    }

    // Keeps an object the listener needs (a stream made for this listener only) alive for
    // as long as the subscription is active.
    void keepAlive(std::shared_ptr<void> object) { m_keepAlive = std::move(object); }

private:
    QList<QMetaObject::Connection> m_connections;
    std::function<void()> m_onCancel;
    std::shared_ptr<void> m_keepAlive;
    bool m_active = false;
};
