/*
 * Turns each account or user call into one request on the shared client: the method picks verb,
 * path and JSON body, and hands the client's task straight back without awaiting it.
 */
#include "user_api.h"

#include "data/services/api/api_client.h"
#include "utils/json_read.h"

#include <QJsonObject>

QCoro::Task<Result<UserProfileApiModel>> UserApiImpl::getProfile()
{
    return m_client->sendRequest<UserProfileApiModel>(&UserProfileApiModel::fromJson, QStringLiteral("GET"),
                                                      QStringLiteral("/api/user/profile"));
}

QCoro::Task<Result<QString>> UserApiImpl::redeemCode(QString code)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody(QJsonObject{{QStringLiteral("code"), code}});
    // The converter reads the reply's data value itself as text, not a field inside an object.
    return m_client->sendRequest<QString>(
        [](const QJsonValue &data) { return json_read::text(data, QStringLiteral("redeem result")); },
        QStringLiteral("POST"), QStringLiteral("/api/user/promotion/redeem"), std::move(options));
}

QCoro::Task<VoidResult> UserApiImpl::sendFeedback(QString content)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody(QJsonObject{{QStringLiteral("content"), content}});
    // With void as the type there is no converter, so success carries no value.
    return m_client->sendRequest<void>(QStringLiteral("POST"), QStringLiteral("/api/user/feedback"),
                                       std::move(options));
}

QCoro::Task<VoidResult> AccountApiImpl::deleteAccount()
{
    return m_client->sendRequest<void>(QStringLiteral("DELETE"), QStringLiteral("/api/user/account"));
}
