/*
 * Subscribes to one logind signal and splits it into two Qt signals by the flag it carries.
 */
#include "sleep_wake_monitor.h"

#include <QDBusConnection>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSleepWake, "kestrova.host.sleep")

SleepWakeMonitor::SleepWakeMonitor(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()
        || !bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool))))
        qCInfo(lcSleepWake) << "no system bus; sleep and wake go unnoticed";
}

// The flag is true just before the system suspends and false after it resumes, so one sleep gives
// willSleep() and later didWake().
void SleepWakeMonitor::prepareForSleep(bool sleeping)
{
    if (sleeping)
        emit willSleep();
    else
        emit didWake();
}
