#pragma once

#include "method_channel.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

enum class DesktopWindowRequest { close, quit };

// The application's side of the host's close and quit guard.
class DesktopWindowClient : public QObject {
    Q_OBJECT
public:
    using RequestHandler = std::function<void(DesktopWindowRequest)>;
    using QObject::QObject;

    // The three calls ignore the host's reply value; a channel failure reaches the caller
    // as a PlatformException.
    virtual QCoro::Task<> setCloseGuard(bool enabled) = 0;
    virtual QCoro::Task<> hideWindow() = 0;
    virtual QCoro::Task<> quit() = 0;
    // Replaces the previous handler; an empty one removes it.
    virtual void setRequestHandler(RequestHandler handler) = 0;
};

class MethodChannelDesktopWindowClient : public DesktopWindowClient {
    Q_OBJECT
public:
    static inline const QString kChannelName = QStringLiteral("com.brevant.kestrova/desktop_window");

    explicit MethodChannelDesktopWindowClient(BinaryMessenger *messenger, QObject *parent = nullptr);

    QCoro::Task<> setCloseGuard(bool enabled) override;
    QCoro::Task<> hideWindow() override;
    QCoro::Task<> quit() override;
    void setRequestHandler(RequestHandler handler) override;

private:
    void _handleNativeCall(const MethodCall &call, const MethodReply &reply);
    // By value: callers pass temporaries, and the error text reads the method after the wait.
    QCoro::Task<> invoke(QString method, QVariant arguments = {});

    MethodChannel m_channel;
    RequestHandler m_handler;
};
