#pragma once

#include "data/services/api/model/order_api_models.h"
#include "domain/models/order/order_models.h"

// Domain to wire for the create call, wire to domain for the replies.
namespace order_mappers {

PurchaseRequestApiModel toWire(const PurchaseRequest &request);

PurchaseResponse toDomain(const PurchaseResponseApiModel &wire);
OrderStatusResponse toDomain(const GetOrderStatusResponseApiModel &wire);
// Throws FormatException "Invalid Apple purchase context" unless the token, trimmed and in
// lower case, is a UUID version 4.
ApplePurchaseContext toDomain(const ApplePurchaseContextApiModel &wire);

inline constexpr auto domain = [](const auto &wire) { return toDomain(wire); };

} // namespace order_mappers
