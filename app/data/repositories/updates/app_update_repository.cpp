/*
 * Answers update checks with a default decision, whatever the argument, and reads app info from
 * the provider.
 */
#include "app_update_repository.h"

QCoro::Task<Result<AppUpdateDecision>> NoUpdateAppUpdateRepository::checkForUpdate(bool)
{
    co_return Result<AppUpdateDecision>::ok(AppUpdateDecision{});
}

QCoro::Task<Result<AppInfoSnapshot>> NoUpdateAppUpdateRepository::getCurrentAppInfo()
{
    // Turns an AppException into an error Result; other exception types still leave through the
    // task.
    try {
        AppInfoSnapshot info = co_await m_appInfo->getAppInfo();
        co_return Result<AppInfoSnapshot>::ok(std::move(info));
    } catch (const AppException &e) {
        co_return Result<AppInfoSnapshot>::error(e.share());
    }
}
