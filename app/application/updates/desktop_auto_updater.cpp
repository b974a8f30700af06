#include "desktop_auto_updater.h"

Q_LOGGING_CATEGORY(lcDesktopAutoUpdater, "kestrova.updates")

DesktopAutoUpdater &DesktopAutoUpdater::instance()
{
    static DesktopAutoUpdater updater;
    return updater;
}

QCoro::Task<> DesktopAutoUpdater::init()
{
    if (m_initialized)
        co_return;
    m_initialized = true;
    qCInfo(lcDesktopAutoUpdater) << "no native updater on this platform; scheduled checks stay off";
}
