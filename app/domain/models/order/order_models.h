/*
 * Defines the values that pass through a purchase: what is asked for, the payment address and
 * order id that come back, and the order's status. Each enumeration has a table that ties its
 * values to texts, while the integer forms go through separate functions. The structs are plain
 * values compared field by field.
 */
#pragma once

#include "utils/wire_enum.h"

#include <QHashFunctions>
#include <QString>

// How an order is paid.
enum class PurchaseRequestProcessor { alipay, wechat };
// The kind of client that pays.
enum class PurchaseRequestUserAgent { mobile, desktop };
// What is bought.
enum class PurchaseRequestType { oneThousandPoints, threeThousandPoints, tenThousandPoints, fiftyPairLimit };
// ThirdPartyPurchaseSelection::forPlan picks firstPayment for a plan that shows a regular price.
enum class PurchaseRequestDiscount { none, firstPayment };
// The enumerators count from 0, with invalid first, in the same order as the status numbers 1 to
// 4.
enum class OrderStatus { invalid, pending, success, refunded, expired };

// The wire texts of the two enumerations sent as strings, and the names of the other three.
inline constexpr WireEnumEntry<PurchaseRequestProcessor> kPurchaseRequestProcessorEntries[] = {
    {PurchaseRequestProcessor::alipay, "alipay", "alipay"},
    {PurchaseRequestProcessor::wechat, "wechat", "wechat"},
};
inline constexpr WireEnum<PurchaseRequestProcessor> kPurchaseRequestProcessorTable{
    "PurchaseRequestProcessor", kPurchaseRequestProcessorEntries};

// These texts are names only; the number for the service comes from userAgentWireValue.
inline constexpr WireEnumEntry<PurchaseRequestUserAgent> kPurchaseRequestUserAgentEntries[] = {
    {PurchaseRequestUserAgent::mobile, "mobile", "mobile"},
    {PurchaseRequestUserAgent::desktop, "desktop", "desktop"},
};
inline constexpr WireEnum<PurchaseRequestUserAgent> kPurchaseRequestUserAgentTable{
    "PurchaseRequestUserAgent", kPurchaseRequestUserAgentEntries};

// Wire text and name differ here: threeThousandPoints travels as "3000_points". A changed wire
// text changes what the service receives, a changed name does not.
inline constexpr WireEnumEntry<PurchaseRequestType> kPurchaseRequestTypeEntries[] = {
    {PurchaseRequestType::oneThousandPoints, "1000_points", "oneThousandPoints"},
    {PurchaseRequestType::threeThousandPoints, "3000_points", "threeThousandPoints"},
    {PurchaseRequestType::tenThousandPoints, "10000_points", "tenThousandPoints"},
    {PurchaseRequestType::fiftyPairLimit, "50_qa_pair_limit", "fiftyPairLimit"},
};
inline constexpr WireEnum<PurchaseRequestType> kPurchaseRequestTypeTable{"PurchaseRequestType",
                                                                         kPurchaseRequestTypeEntries};

inline constexpr WireEnumEntry<PurchaseRequestDiscount> kPurchaseRequestDiscountEntries[] = {
    {PurchaseRequestDiscount::none, "none", "none"},
    {PurchaseRequestDiscount::firstPayment, "first_payment", "firstPayment"},
};
inline constexpr WireEnum<PurchaseRequestDiscount> kPurchaseRequestDiscountTable{"PurchaseRequestDiscount",
                                                                                 kPurchaseRequestDiscountEntries};

// The digits repeat the cases of orderStatusFromWire, which does the conversion from the service's
// integer; the two must stay in step. The "0" has no case there and is reached through its
// default.
inline constexpr WireEnumEntry<OrderStatus> kOrderStatusEntries[] = {
    {OrderStatus::invalid, "0", "invalid"},   {OrderStatus::pending, "1", "pending"},
    {OrderStatus::success, "2", "success"},   {OrderStatus::refunded, "3", "refunded"},
    {OrderStatus::expired, "4", "expired"},
};
inline constexpr WireEnum<OrderStatus> kOrderStatusTable{"OrderStatus", kOrderStatusEntries};

// The integers the service sends for the processor and the user agent.
int processorWireValue(PurchaseRequestProcessor processor);
int userAgentWireValue(PurchaseRequestUserAgent userAgent);
// The status integer: 1 to 4 by the table, anything else invalid.
OrderStatus orderStatusFromWire(qint64 status);

// Left as it is, a request asks for one pack of 3000 points, paid by wechat on a desktop, without
// a discount. A field added here joins operator== by itself but must be added to qHash and
// toString by hand.
struct PurchaseRequest {
    PurchaseRequestProcessor processor = PurchaseRequestProcessor::wechat;
    PurchaseRequestUserAgent userAgent = PurchaseRequestUserAgent::desktop;
    PurchaseRequestType type = PurchaseRequestType::threeThousandPoints;
    PurchaseRequestDiscount discount = PurchaseRequestDiscount::none;
    qint64 quantity = 1;

    // Gives a changed copy and leaves this request as it was. The value is taken as given, so its
    // range is up to the caller.
    PurchaseRequest withQuantity(qint64 value) const
    {
        PurchaseRequest copy = *this;
        copy.quantity = value;
        return copy;
    }
    bool operator==(const PurchaseRequest &) const = default;
    QString toString() const;
};

// Equality and qHash take in both fields, so the same address with another order id is a different
// response.
struct PurchaseResponse {
    QString payUrl;
    QString orderId;
    bool operator==(const PurchaseResponse &) const = default;
    QString toString() const;
};

struct OrderStatusResponse {
    // Starts as invalid, so a response that was not filled in cannot be taken for a pending or
    // paid order.
    OrderStatus status = OrderStatus::invalid;
    bool operator==(const OrderStatusResponse &) const = default;
    QString toString() const;
};

struct ApplePurchaseContext {
    // The type does not enforce this form; whoever fills the field has to keep to it.
    QString appAccountToken; // lower-case UUID version 4
    bool operator==(const ApplePurchaseContext &) const = default;
    QString toString() const;
};

// Lets a request serve as a key in QHash and QSet, which find this overload through the argument's
// type.
size_t qHash(const PurchaseRequest &value, size_t seed = 0);
size_t qHash(const PurchaseResponse &value, size_t seed = 0);
