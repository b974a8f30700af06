#include "app_settings_provider.h"

QCoro::Task<> AppSettingsProvider::initialize()
{
    // The stored settings are read once the preferences store lands; until then the
    // defaults stand.
    co_return;
}
