#pragma once

#include "data/services/analytics/app_info.h"
#include "domain/models/app_update/app_update_decision.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

class AnalyticsIdentityService;
class AppUpdateApi;
class Clock;
struct AppUpdateCheckResponseApiModel;

// The update check and the running app's version.
class AppUpdateRepository {
public:
    virtual ~AppUpdateRepository() = default;
    // The service's decision, or the one it gave within its time-to-live unless forced.
    virtual QCoro::Task<Result<AppUpdateDecision>> checkForUpdate(bool forceRefresh = false) = 0;
    virtual QCoro::Task<Result<AppInfoSnapshot>> getCurrentAppInfo() = 0;
};

namespace app_update_mappers {
// The reply as a decision; a time-to-live below 1 second becomes an hour.
AppUpdateDecision toDomain(const AppUpdateCheckResponseApiModel &wire);
} // namespace app_update_mappers

// The operating system's preferred locale as a language tag: language, script, region.
QString systemLocaleTag();

// Asks the service and keeps its last decision in memory for the decision's time-to-live.
// Failures never touch the kept decision.
class AppUpdateRepositoryImpl : public AppUpdateRepository {
public:
    static constexpr const char *kProduct = "interview";

    struct Options {
        QString appId = QStringLiteral("com.brevant.kestrova");
        // A store updates this build: the service is never asked.
        bool storeManaged = false;
        QString localeTag = systemLocaleTag();
    };

    AppUpdateRepositoryImpl(AppUpdateApi *api, AppInfoProvider *appInfo, AnalyticsIdentityService *identity,
                            Clock *clock, Options options);
    AppUpdateRepositoryImpl(AppUpdateApi *api, AppInfoProvider *appInfo, AnalyticsIdentityService *identity,
                            Clock *clock);

    QCoro::Task<Result<AppUpdateDecision>> checkForUpdate(bool forceRefresh = false) override;
    QCoro::Task<Result<AppInfoSnapshot>> getCurrentAppInfo() override;

private:
    struct Cached {
        AppUpdateDecision decision;
        qint64 arrivedMs = 0;
    };

    AppUpdateApi *m_api;
    AppInfoProvider *m_appInfo;
    AnalyticsIdentityService *m_identity;
    Clock *m_clock;
    Options m_options;
    std::optional<Cached> m_cache;
};
