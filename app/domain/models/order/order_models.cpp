/*
 * Converts the order enumerations to and from the service's integers, and gives the order types
 * their printed text and hashes. Enumeration values are printed through the tables in the header,
 * so a new value needs its entry there as well.
 */
#include "order_models.h"

#include "utils/text_form.h"

// Everything but alipay gives 2, so a further processor would need a case of its own here.
int processorWireValue(PurchaseRequestProcessor processor)
{
    return processor == PurchaseRequestProcessor::alipay ? 1 : 2;
}

int userAgentWireValue(PurchaseRequestUserAgent userAgent)
{
    return userAgent == PurchaseRequestUserAgent::mobile ? 1 : 2;
}

OrderStatus orderStatusFromWire(qint64 status)
{
    switch (status) {
    case 1:
        return OrderStatus::pending;
    case 2:
        return OrderStatus::success;
    case 3:
        return OrderStatus::refunded;
    case 4:
        return OrderStatus::expired;
    // Covers 0, negative numbers and statuses unknown to this build: 7 becomes invalid instead of
    // being cast to a value outside the enumeration.
    default:
        return OrderStatus::invalid;
    }
}

QString PurchaseRequest::toString() const
{
    return TextForm("PurchaseRequest")
        .field("processor", kPurchaseRequestProcessorTable.toString(processor))
        .field("userAgent", kPurchaseRequestUserAgentTable.toString(userAgent))
        .field("type", kPurchaseRequestTypeTable.toString(type))
        .field("discount", kPurchaseRequestDiscountTable.toString(discount))
        .field("quantity", quantity)
        .text();
}

QString PurchaseResponse::toString() const
{
    return TextForm("PurchaseResponse").field("payUrl", payUrl).field("orderId", orderId).text();
}

QString OrderStatusResponse::toString() const
{
    return TextForm("OrderStatusResponse").field("status", kOrderStatusTable.toString(status)).text();
}

QString ApplePurchaseContext::toString() const
{
    return TextForm("ApplePurchaseContext").field("appAccountToken", appAccountToken).text();
}

// Reads the same five fields as the defaulted operator==, so equal requests hash alike.
size_t qHash(const PurchaseRequest &value, size_t seed)
{
    return qHashMulti(seed, int(value.processor), int(value.userAgent), int(value.type), int(value.discount),
                      value.quantity);
}

size_t qHash(const PurchaseResponse &value, size_t seed)
{
    return qHashMulti(seed, value.payUrl, value.orderId);
}
