#pragma once

#include "data/services/analytics/app_info.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

// What this installation should do about updates.
enum class AppUpdateAction { none, optionalUpdate, forceUpdate, unsupported, configError };

// The outcome of an update check, as far as the screens read it.
struct AppUpdateDecision {
    AppUpdateAction action = AppUpdateAction::none;
    QString targetVersion;
    QString primaryUrl; // empty when there is nothing to download

    bool offersUpdate() const
    {
        return (action == AppUpdateAction::optionalUpdate || action == AppUpdateAction::forceUpdate)
            && !primaryUrl.isEmpty();
    }
    bool operator==(const AppUpdateDecision &) const = default;
};

// The update check and the running app's version.
class AppUpdateRepository {
public:
    virtual ~AppUpdateRepository() = default;
    virtual QCoro::Task<Result<AppUpdateDecision>> checkForUpdate(bool forceRefresh = false) = 0;
    virtual QCoro::Task<Result<AppInfoSnapshot>> getCurrentAppInfo() = 0;
};

// Stands in until the service's update check is wired: the running version comes from the
// build, and the check always answers that nothing is to be done.
class NoUpdateAppUpdateRepository : public AppUpdateRepository {
public:
    explicit NoUpdateAppUpdateRepository(AppInfoProvider *appInfo) : m_appInfo(appInfo) {}
    QCoro::Task<Result<AppUpdateDecision>> checkForUpdate(bool forceRefresh = false) override;
    QCoro::Task<Result<AppInfoSnapshot>> getCurrentAppInfo() override;

private:
    AppInfoProvider *m_appInfo;
};
