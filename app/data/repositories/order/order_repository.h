/*
 * Declares the order calls in domain types as an abstract class, together with the implementation
 * that forwards them to the API.
 */
#pragma once

#include "domain/models/order/order_models.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

class OrderApi;

// Orders as the domain sees them. Failures pass through unchanged; nothing is retried.
class OrderRepository {
public:
    // Lets an implementation be destroyed through a pointer to this class.
    virtual ~OrderRepository() = default;
    virtual QCoro::Task<Result<PurchaseResponse>> purchase(PurchaseRequest request) = 0;
    virtual QCoro::Task<Result<OrderStatusResponse>> getOrderStatus(QString orderId) = 0;
    virtual QCoro::Task<Result<ApplePurchaseContext>> getApplePurchaseContext() = 0;
};

class OrderRepositoryImpl : public OrderRepository {
public:
    // The API is borrowed, not owned: it has to outlive this object and the calls still running.
    explicit OrderRepositoryImpl(OrderApi *api) : m_api(api) {}
    QCoro::Task<Result<PurchaseResponse>> purchase(PurchaseRequest request) override;
    QCoro::Task<Result<OrderStatusResponse>> getOrderStatus(QString orderId) override;
    QCoro::Task<Result<ApplePurchaseContext>> getApplePurchaseContext() override;

private:
    OrderApi *m_api;
};
