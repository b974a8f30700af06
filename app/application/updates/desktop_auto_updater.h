#pragma once

#include <QCoroTask>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopAutoUpdater)

// The desktop updater. This build has no native update framework: init() only records
// that start-up asked for it, so scheduled checks stay off.
class DesktopAutoUpdater {
public:
    static DesktopAutoUpdater &instance();

    // First call subscribes and switches scheduled checks off; later calls do nothing.
    QCoro::Task<> init();
    bool isInitialized() const { return m_initialized; }

private:
    DesktopAutoUpdater() = default;
    bool m_initialized = false;
};
