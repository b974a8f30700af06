#include "screen_awake.h"

#include <QCoroDBusPendingReply>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcScreenAwake, "kestrova.platform.screen_awake")

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

ScreenAwake::~ScreenAwake()
{
    if (m_cookie) {
        QDBusInterface iface(kService, kPath, kService, QDBusConnection::sessionBus());
        iface.asyncCall(QStringLiteral("UnInhibit"), *m_cookie);
    }
}

QCoro::Task<> ScreenAwake::enable()
{
    if (m_cookie || m_busy)
        co_return;
    m_busy = true;
    QPointer<ScreenAwake> self = this;
    QDBusInterface iface(kService, kPath, kService, QDBusConnection::sessionBus());
    QDBusPendingReply<uint> reply =
        iface.asyncCall(QStringLiteral("Inhibit"), QStringLiteral("Kestrova"),
                        QStringLiteral("Live interview in progress"));
    co_await reply;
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
    m_cookie.reset();
    QDBusInterface iface(kService, kPath, kService, QDBusConnection::sessionBus());
    QDBusPendingReply<> reply = iface.asyncCall(QStringLiteral("UnInhibit"), cookie);
    co_await reply;
    if (reply.isError())
        qCInfo(lcScreenAwake) << "releasing the screen lock failed:" << reply.error().name();
}
