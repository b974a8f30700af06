#include "user_api.h"

#include "data/services/api/api_client.h"

#include <QJsonObject>

namespace {

QCoro::Task<VoidResult> sendIgnoringData(BaseApiClient *client, QString method, QString path,
                                         std::optional<QJsonObject> body)
{
    ApiRequestOptions options;
    if (body)
        options.jsonBody = ApiJsonBody(*body);
    const Result<QJsonValue> result = co_await client->sendEnvelopeRequest(std::move(method), std::move(path),
                                                                          std::move(options));
    if (result.isError())
        co_return VoidResult::error(result.errorPtr());
    co_return VoidResult::ok();
}

template <typename T, typename FromJson>
QCoro::Task<Result<T>> sendForData(BaseApiClient *client, FromJson fromJson, QString method, QString path,
                                   ApiRequestOptions options)
{
    Result<T> result = co_await client->sendRequest<T>(fromJson, std::move(method), std::move(path), std::move(options));
    if (result.isOk() && !result.hasValue())
        co_return Result<T>::error(FormatException(QString::fromLatin1("the reply has no data")));
    co_return result;
}

QString redeemResultFromJson(const QJsonValue &json)
{
    if (!json.isString())
        throw FormatException(QStringLiteral("the redeem result is not a text"));
    return json.toString();
}

} // namespace

QCoro::Task<Result<UserProfileApiModel>> UserApiImpl::getProfile()
{
    return sendForData<UserProfileApiModel>(m_client, &UserProfileApiModel::fromJson, QStringLiteral("GET"),
                                            QStringLiteral("/api/user/profile"), {});
}

QCoro::Task<Result<QString>> UserApiImpl::redeemCode(QString code)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody(QJsonObject{{QStringLiteral("code"), code}});
    return sendForData<QString>(m_client, &redeemResultFromJson, QStringLiteral("POST"),
                                QStringLiteral("/api/user/promotion/redeem"), std::move(options));
}

QCoro::Task<VoidResult> UserApiImpl::sendFeedback(QString content)
{
    return sendIgnoringData(m_client, QStringLiteral("POST"), QStringLiteral("/api/user/feedback"),
                            QJsonObject{{QStringLiteral("content"), content}});
}

QCoro::Task<VoidResult> AccountApiImpl::deleteAccount()
{
    return sendIgnoringData(m_client, QStringLiteral("DELETE"), QStringLiteral("/api/user/account"), std::nullopt);
}
