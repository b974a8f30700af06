/*
 * Carries the window's close and quit guard over one method channel in both directions. Outgoing
 * calls all go through invoke, which turns a failed reply into a PlatformException. Incoming calls
 * become a DesktopWindowRequest for the single stored handler. The host hears true once that
 * handler has been run, and the handler ends the request later with an outgoing call of its own.
 */
#include "desktop_window_client.h"

#include "utils/app_exception.h"

MethodChannelDesktopWindowClient::MethodChannelDesktopWindowClient(BinaryMessenger *messenger,
                                                                   QObject *parent)
    : DesktopWindowClient(parent), m_channel(kChannelName, messenger)
{
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, const MethodReply &reply) { _handleNativeCall(call, reply); });
}

QCoro::Task<> MethodChannelDesktopWindowClient::setCloseGuard(bool enabled)
{
    return invoke(QStringLiteral("setCloseGuard"), QVariantMap{{QStringLiteral("enabled"), enabled}});
}

QCoro::Task<> MethodChannelDesktopWindowClient::hideWindow()
{
    return invoke(QStringLiteral("hideWindow"));
}

QCoro::Task<> MethodChannelDesktopWindowClient::quit()
{
    return invoke(QStringLiteral("quit"));
}

void MethodChannelDesktopWindowClient::setRequestHandler(RequestHandler handler)
{
    m_handler = std::move(handler);
}

void MethodChannelDesktopWindowClient::_handleNativeCall(const MethodCall &call, const MethodReply &reply)
{
    std::optional<DesktopWindowRequest> request;
    if (call.method == QLatin1String("closeRequested"))
        request = DesktopWindowRequest::close;
    else if (call.method == QLatin1String("quitRequested"))
        request = DesktopWindowRequest::quit;
    // False tells the host that nobody took the request, because the method is unknown or no
    // handler is set.
    if (!request || !m_handler) {
        reply.success(false);
        return;
    }
    // Taken over: answer at once, the handler finishes with hideWindow or quit later.
    const RequestHandler handler = m_handler;
    // The handler runs from a local copy, so it may replace or remove itself through
    // setRequestHandler while it is still running.
    handler(*request);
    reply.success(true);
}

QCoro::Task<> MethodChannelDesktopWindowClient::invoke(QString method, QVariant arguments)
{
    const MethodResult result = co_await m_channel.call(method, arguments);
    if (result.isError())
        throw PlatformException(result.error().code, result.error().message,
                                result.error().details.toString());
    // This reply is tested apart from an error, or a host that lacks the method would look like a
    // success.
    if (result.isNotImplemented())
        throw PlatformException(QStringLiteral("not_implemented"),
                                QStringLiteral("No handler for ") + method + QStringLiteral(" on ")
                                    + kChannelName);
}
