/*
 * Holds the desktop's screen saver inhibit lock through asynchronous D-Bus calls. enable() asks
 * for the lock and keeps the cookie the service answers with; disable() and the destructor hand
 * that cookie back. The stored cookie is the whole record of the lock, so having none means there
 * is nothing to release.
 */
#include "screen_awake.h"

#include <QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcScreenAwake, "kestrova.platform.screen_awake")

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// A bare method call: building a QDBusInterface would introspect the service first, a
// blocking round trip on the UI thread.
QDBusMessage screenSaverCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

ScreenAwake::~ScreenAwake()
{
    // Nobody is left to hear the answer: the release is sent and not waited for.
    if (m_cookie)
        QDBusConnection::sessionBus().send(screenSaverCall(QStringLiteral("UnInhibit"), {*m_cookie}));
}

QCoro::Task<> ScreenAwake::enable()
{
    if (m_cookie || m_busy)
        co_return;
    // Set before the wait: a second enable() meanwhile would take another lock, and its cookie
    // would overwrite the first.
    m_busy = true;
    QPointer<ScreenAwake> self = this;
    QDBusPendingReply<uint> reply = QDBusConnection::sessionBus().asyncCall(screenSaverCall(
        QStringLiteral("Inhibit"), {QStringLiteral("Kestrova"), QStringLiteral("Live interview in progress")}));
    co_await reply;
    // The object may be destroyed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    m_busy = false;
    if (reply.isError()) {
        qCInfo(lcScreenAwake) << "no screen saver service answered; screen lock not held:"
                              << reply.error().name();
        co_return;
    }
    m_cookie = reply.value();
}

QCoro::Task<> ScreenAwake::disable()
{
    if (!m_cookie)
        co_return;
    const uint cookie = *m_cookie;
    // Cleared before the wait, so neither a second disable() nor the destructor releases the same
    // cookie again.
    m_cookie.reset();
    QDBusPendingReply<> reply =
        QDBusConnection::sessionBus().asyncCall(screenSaverCall(QStringLiteral("UnInhibit"), {cookie}));
    co_await reply;
    if (reply.isError())
        qCInfo(lcScreenAwake) << "releasing the screen lock failed:" << reply.error().name();
}
