/*
 * Turns order calls into JSON and their replies back into typed values. The request goes out as an
 * ordered object, while replies are checked member by member, so a caller gets a filled model or
 * an exception. No state is kept between calls.
 */
#include "order_api_models.h"

#include "utils/app_exception.h"
#include "utils/json_read.h"
#include "utils/text_form.h"

#include <QJsonObject>

using json_read::Reader;

OrderedJsonObject PurchaseRequestApiModel::toJson() const
{
    // Members go out in the order listed here, so a new one needs its place chosen.
    return {{QStringLiteral("processor"), processor},
            {QStringLiteral("user_agent"), userAgent},
            {QStringLiteral("type"), type},
            {QStringLiteral("discount"), discount},
            {QStringLiteral("quantity"), quantity}};
}

QString PurchaseRequestApiModel::toString() const
{
    return TextForm("PurchaseRequestApiModel")
        .field("processor", processor)
        .field("userAgent", userAgent)
        .field("type", type)
        .field("discount", discount)
        .field("quantity", quantity)
        .text();
}

PurchaseResponseApiModel PurchaseResponseApiModel::fromJson(const QJsonValue &json)
{
    const Reader r = Reader::of(json, QStringLiteral("order"));
    return {r.string("pay_url"), r.string("order")};
}

QString PurchaseResponseApiModel::toString() const
{
    return TextForm("PurchaseResponseApiModel").field("payUrl", payUrl).field("orderId", orderId).text();
}

GetOrderStatusResponseApiModel GetOrderStatusResponseApiModel::fromJson(const QJsonValue &json)
{
    const Reader r = Reader::of(json, QStringLiteral("order status"));
    // A status of 2.9 reads as 2.
    return {r.truncatedInteger("status")};
}

QString GetOrderStatusResponseApiModel::toString() const
{
    return TextForm("GetOrderStatusResponseApiModel").field("status", status).text();
}

ApplePurchaseContextApiModel ApplePurchaseContextApiModel::fromJson(const QJsonValue &json)
{
    // toObject() gives an empty object for null, an array or a text, so those replies end in the
    // same error as an absent or non-string token. An empty string passes.
    const QJsonValue token = json.toObject().value(QStringLiteral("app_account_token"));
    if (!token.isString())
        throw FormatException(QStringLiteral("app_account_token must be a string"));
    return {token.toString()};
}

QString ApplePurchaseContextApiModel::toString() const
{
    return TextForm("ApplePurchaseContextApiModel").field("appAccountToken", appAccountToken).text();
}
