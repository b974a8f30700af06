#pragma once

#include <QCoroTask>

enum class WindowsLegacyPreferencesMigrationResult { notWindows, alreadyMigrated, migrated, nothingToMigrate };

// Moves preferences of the old Windows build; on every other platform it returns at once.
class WindowsLegacyPreferencesMigrator {
public:
    explicit WindowsLegacyPreferencesMigrator(bool force = false) : m_force(force) {}
    QCoro::Task<WindowsLegacyPreferencesMigrationResult> migrate();

private:
    bool m_force;
};
