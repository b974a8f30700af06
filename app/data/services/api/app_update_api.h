#pragma once

#include "data/services/api/model/app_update_api_models.h"
#include "utils/result.h"

#include <QCoroTask>

class BaseApiClient;

// The service's update check. Unsigned: it works signed out, and a 401 signs nobody out.
class AppUpdateApi {
public:
    virtual ~AppUpdateApi() = default;
    virtual QCoro::Task<Result<AppUpdateCheckResponseApiModel>> checkForUpdate(AppUpdateCheckRequestApiModel request) = 0;
};

class AppUpdateApiImpl : public AppUpdateApi {
public:
    explicit AppUpdateApiImpl(BaseApiClient *client) : m_client(client) {}
    QCoro::Task<Result<AppUpdateCheckResponseApiModel>> checkForUpdate(AppUpdateCheckRequestApiModel request) override;

private:
    BaseApiClient *m_client;
};
