/*
 * Translates typed screenshot requests into method channel calls and the untyped answers back into
 * values or exceptions. The two permission calls share one path: a failure is thrown as a
 * PlatformException and a success goes through parsePermissionStatus. A capture instead turns an
 * error from the host into a DesktopScreenshotException.
 */
#include "desktop_screenshot_client.h"

#include <QVariantMap>

namespace {

// Failures of the permission calls pass on as the channel reported them.
PlatformException channelFailure(const MethodResult &result, const QString &method)
{
    if (result.isError())
        return PlatformException(result.error().code, result.error().message, result.error().details.toString());
    // Callers come here only without a success, so what is left is a method that nobody handles on
    // this channel.
    return PlatformException(QStringLiteral("not_implemented"), QStringLiteral("No handler for ") + method + QStringLiteral(" on ")
                                 + MethodChannelDesktopScreenshotClient::kChannelName);
}

} // namespace

MethodChannelDesktopScreenshotClient::MethodChannelDesktopScreenshotClient(BinaryMessenger *messenger, QObject *parent)
    : DesktopScreenshotClient(parent), m_methods(kChannelName, messenger)
{
}

DesktopScreenshotPermissionStatus MethodChannelDesktopScreenshotClient::parsePermissionStatus(const QVariant &reply)
{
    if (reply.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant granted = reply.toMap().value(QStringLiteral("screen_capture_granted"));
    // The type is checked before the value because toBool() also converts: a number 1 or the text
    // "true" would otherwise count as granted.
    return {granted.typeId() == QMetaType::Bool && granted.toBool()};
}

QCoro::Task<DesktopScreenshotPermissionStatus> MethodChannelDesktopScreenshotClient::checkPermissions()
{
    const QString method = QStringLiteral("checkPermissions");
    const MethodResult result = co_await m_methods.call(method);
    if (!result.isSuccess())
        throw channelFailure(result, method);
    co_return parsePermissionStatus(result.value());
}

QCoro::Task<DesktopScreenshotPermissionStatus> MethodChannelDesktopScreenshotClient::requestPermissions()
{
    const QString method = QStringLiteral("requestPermissions");
    const MethodResult result = co_await m_methods.call(method);
    if (!result.isSuccess())
        throw channelFailure(result, method);
    co_return parsePermissionStatus(result.value());
}

QCoro::Task<std::optional<QString>> MethodChannelDesktopScreenshotClient::capturePrimaryDisplay()
{
    const QString method = QStringLiteral("capturePrimaryDisplay");
    const MethodResult result = co_await m_methods.call(method);
    if (result.isError()) {
        // An error without a message gets a translated text, so the exception's message is not
        // blank.
        const QString message = result.error().message.isEmpty() ? tr("Screen capture failed") : result.error().message;
        throw DesktopScreenshotException(result.error().code, message);
    }
    // A missing handler is a fault of the channel, not of the capture, and so keeps the
    // PlatformException type.
    if (result.isNotImplemented())
        throw channelFailure(result, method);
    // A success that carries something other than a string, null included, means no image.
    if (result.value().typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.value().toString();
}
