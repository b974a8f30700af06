#pragma once

#include "utils/ordered_json.h"

#include <QJsonValue>
#include <QString>

// The body of the order create call: the service's integers and texts, members in the
// order the service reads them.
struct PurchaseRequestApiModel {
    int processor = 0;
    int userAgent = 0;
    QString type;
    QString discount;
    qint64 quantity = 0;

    OrderedJsonObject toJson() const;
    bool operator==(const PurchaseRequestApiModel &) const = default;
    QString toString() const;
};

// The create call's reply. Throws FormatException unless pay_url and order are texts.
struct PurchaseResponseApiModel {
    QString payUrl;
    QString orderId;

    static PurchaseResponseApiModel fromJson(const QJsonValue &json);
    bool operator==(const PurchaseResponseApiModel &) const = default;
    QString toString() const;
};

// The status reply: any JSON number, truncated.
struct GetOrderStatusResponseApiModel {
    qint64 status = 0;

    static GetOrderStatusResponseApiModel fromJson(const QJsonValue &json);
    bool operator==(const GetOrderStatusResponseApiModel &) const = default;
    QString toString() const;
};

// Throws FormatException "app_account_token must be a string".
struct ApplePurchaseContextApiModel {
    QString appAccountToken;

    static ApplePurchaseContextApiModel fromJson(const QJsonValue &json);
    bool operator==(const ApplePurchaseContextApiModel &) const = default;
    QString toString() const;
};
