/*
 * Reports notWindows at once and leaves the force flag without effect.
 */
#include "windows_legacy_preferences_migrator.h"

QCoro::Task<WindowsLegacyPreferencesMigrationResult> WindowsLegacyPreferencesMigrator::migrate()
{
    Q_UNUSED(m_force);
    co_return WindowsLegacyPreferencesMigrationResult::notWindows;
}
