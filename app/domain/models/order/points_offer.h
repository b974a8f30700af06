#pragma once

#include "order_models.h"

#include <QList>
#include <QString>

#include <optional>

// One row of the fixed point-pack table; prices in whole yuan.
struct PointsPack {
    PurchaseRequestType type;
    qint64 points;
    const char *storeProduct;
    const char *storeFirstOrderProduct;
    double price;
    double firstOrderPrice;
};

// The three packs, in the order they are shown.
QList<PointsPack> pointsPacks();

// One pack as this account sees it. regularPrice is present only when price is a
// first-order price.
struct PointsPlan {
    PurchaseRequestType type = PurchaseRequestType::threeThousandPoints;
    qint64 points = 0;
    double price = 0;
    QString currency = QStringLiteral("\u00a5");
    std::optional<double> regularPrice;

    bool operator==(const PointsPlan &) const = default;
    QString toString() const;
};

struct PointsOffer {
    QList<PointsPlan> plans;

    // Every pack at its first-order price (with the regular one beside it) or at the regular one.
    static PointsOffer thirdParty(bool firstOrder);
    // Not empty, and every plan carries a regular price.
    bool firstOrder() const;
    bool operator==(const PointsOffer &) const = default;
    QString toString() const;
};

struct ThirdPartyPurchaseSelection {
    PurchaseRequestProcessor processor = PurchaseRequestProcessor::alipay;
    PurchaseRequestType type = PurchaseRequestType::threeThousandPoints;
    PurchaseRequestDiscount discount = PurchaseRequestDiscount::none;

    // The plan's type; the first-order discount when the plan shows a regular price.
    static ThirdPartyPurchaseSelection forPlan(const PointsPlan &plan, PurchaseRequestProcessor processor);
    bool operator==(const ThirdPartyPurchaseSelection &) const = default;
    QString toString() const;
};

// A whole amount without decimals (188), any other with two (188.50).
QString formatPriceAmount(double amount);
