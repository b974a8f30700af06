#include "order_repository.h"

#include "data/repositories/order/order_mappers.h"
#include "data/services/api/order_api.h"

QCoro::Task<Result<PurchaseResponse>> OrderRepositoryImpl::purchase(PurchaseRequest request)
{
    co_return (co_await m_api->purchase(order_mappers::toWire(request))).map(order_mappers::domain);
}

QCoro::Task<Result<OrderStatusResponse>> OrderRepositoryImpl::getOrderStatus(QString orderId)
{
    co_return (co_await m_api->getOrderStatus(std::move(orderId))).map(order_mappers::domain);
}

QCoro::Task<Result<ApplePurchaseContext>> OrderRepositoryImpl::getApplePurchaseContext()
{
    co_return (co_await m_api->getApplePurchaseContext()).map(order_mappers::domain);
}
