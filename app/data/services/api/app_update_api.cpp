/*
 * Posts the update request's JSON text unsigned and decodes the reply's data into the response
 * model.
 */
#include "app_update_api.h"

#include "data/services/api/api_client.h"

QCoro::Task<Result<AppUpdateCheckResponseApiModel>> AppUpdateApiImpl::checkForUpdate(AppUpdateCheckRequestApiModel request)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(request.toJson().toJson());
    options.requireAuth = false;
    // Not a coroutine itself: the client's task is returned as it is, and the moved options live
    // on in that task.
    return m_client->sendRequest<AppUpdateCheckResponseApiModel>(&AppUpdateCheckResponseApiModel::fromJson,
                                                                 QStringLiteral("POST"),
                                                                 QStringLiteral("/api/app/update/check"),
                                                                 std::move(options));
}
