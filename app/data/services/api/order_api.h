#pragma once

#include "data/services/api/model/order_api_models.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

class BaseApiClient;

// Orders on the service: create one, read its status, read the store purchase context.
// Every call is signed.
class OrderApi {
public:
    virtual ~OrderApi() = default;
    virtual QCoro::Task<Result<PurchaseResponseApiModel>> purchase(PurchaseRequestApiModel request) = 0;
    virtual QCoro::Task<Result<GetOrderStatusResponseApiModel>> getOrderStatus(QString orderId) = 0;
    virtual QCoro::Task<Result<ApplePurchaseContextApiModel>> getApplePurchaseContext() = 0;
};

class OrderApiImpl : public OrderApi {
public:
    explicit OrderApiImpl(BaseApiClient *client) : m_client(client) {}
    QCoro::Task<Result<PurchaseResponseApiModel>> purchase(PurchaseRequestApiModel request) override;
    // The id is percent-encoded as one path segment.
    QCoro::Task<Result<GetOrderStatusResponseApiModel>> getOrderStatus(QString orderId) override;
    QCoro::Task<Result<ApplePurchaseContextApiModel>> getApplePurchaseContext() override;

private:
    BaseApiClient *m_client;
};
