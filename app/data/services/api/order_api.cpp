/*
 * Maps each order operation to one HTTP request on the shared client and returns the client's task
 * directly, with the model's fromJson as the parser of the answer. Only the purchase carries a
 * body.
 */
#include "order_api.h"

#include "data/services/api/api_client.h"

QCoro::Task<Result<PurchaseResponseApiModel>> OrderApiImpl::purchase(PurchaseRequestApiModel request)
{
    ApiRequestOptions options;
    // The first toJson builds the JSON object, the second turns it into the text that is sent.
    options.jsonBody = ApiJsonBody::fromJsonText(request.toJson().toJson());
    return m_client->sendRequest<PurchaseResponseApiModel>(&PurchaseResponseApiModel::fromJson,
                                                           QStringLiteral("POST"),
                                                           QStringLiteral("/api/order/subscribe"), std::move(options));
}

// Without the encoding, an id such as a/b would add a path segment and address a different route.
QCoro::Task<Result<GetOrderStatusResponseApiModel>> OrderApiImpl::getOrderStatus(QString orderId)
{
    return m_client->sendRequest<GetOrderStatusResponseApiModel>(
        &GetOrderStatusResponseApiModel::fromJson, QStringLiteral("GET"),
        QStringLiteral("/api/order/status/") + encodePathSegment(orderId));
}

QCoro::Task<Result<ApplePurchaseContextApiModel>> OrderApiImpl::getApplePurchaseContext()
{
    return m_client->sendRequest<ApplePurchaseContextApiModel>(&ApplePurchaseContextApiModel::fromJson,
                                                               QStringLiteral("GET"),
                                                               QStringLiteral("/api/order/apple/purchase-context"));
}
