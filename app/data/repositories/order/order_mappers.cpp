/*
 * Translates purchase requests into wire values and the service's replies into domain types. The
 * Apple purchase context is also checked, and a malformed token ends the mapping with an
 * exception.
 */
#include "order_mappers.h"

#include "utils/app_exception.h"

#include <QRegularExpression>

namespace order_mappers {

PurchaseRequestApiModel toWire(const PurchaseRequest &request)
{
    return {processorWireValue(request.processor), userAgentWireValue(request.userAgent),
            kPurchaseRequestTypeTable.wire(request.type), kPurchaseRequestDiscountTable.wire(request.discount),
            request.quantity};
}

PurchaseResponse toDomain(const PurchaseResponseApiModel &wire)
{
    return {wire.payUrl, wire.orderId};
}

OrderStatusResponse toDomain(const GetOrderStatusResponseApiModel &wire)
{
    return {orderStatusFromWire(wire.status)};
}

ApplePurchaseContext toDomain(const ApplePurchaseContextApiModel &wire)
{
    // The version shows as the 4 opening the third group, the variant as 8, 9, a or b opening the
    // fourth.
    static const QRegularExpression uuidV4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString token = wire.appAccountToken.trimmed().toLower();
    if (!uuidV4.match(token).hasMatch())
        throw FormatException(QStringLiteral("Invalid Apple purchase context"));
    // Hands on the normalized token, not the wire's spelling.
    return {token};
}

} // namespace order_mappers
