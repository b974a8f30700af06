/*
 * Builds the offer of point packs from one fixed table and turns a chosen plan into a purchase
 * selection. The presence of regularPrice carries the first-order state: thirdParty sets it, and
 * firstOrder and forPlan read it.
 */
#include "points_offer.h"

#include "utils/text_form.h"

#include <cmath>

// The last two numbers of a row are the regular and the first-order price: 3000 points cost 268,
// or 188 on a first order. The order of the rows is the order of the plans in an offer.
QList<PointsPack> pointsPacks()
{
    return {
        {PurchaseRequestType::oneThousandPoints, 1000, "com.brevant.kestrova.1000points",
         "com.brevant.kestrova.1000points_first", 108, 78},
        {PurchaseRequestType::threeThousandPoints, 3000, "com.brevant.kestrova.3000points",
         "com.brevant.kestrova.3000points_first", 268, 188},
        {PurchaseRequestType::tenThousandPoints, 10000, "com.brevant.kestrova.10000points",
         "com.brevant.kestrova.10000points_first", 648, 458},
    };
}

QString PointsPlan::toString() const
{
    return TextForm("PointsPlan")
        .field("type", kPurchaseRequestTypeTable.toString(type))
        .field("points", points)
        .field("price", formatPriceAmount(price))
        .field("currency", currency)
        .field("regularPrice", regularPrice ? std::optional(formatPriceAmount(*regularPrice)) : std::nullopt)
        .text();
}

PointsOffer PointsOffer::thirdParty(bool firstOrder)
{
    PointsOffer offer;
    for (const PointsPack &pack : pointsPacks()) {
        PointsPlan plan;
        plan.type = pack.type;
        plan.points = pack.points;
        // For the 1000-point pack a first order gets price 78 with regularPrice 108; otherwise the
        // price is 108 and regularPrice stays empty.
        plan.price = firstOrder ? pack.firstOrderPrice : pack.price;
        if (firstOrder)
            plan.regularPrice = pack.price;
        offer.plans.append(plan);
    }
    return offer;
}

bool PointsOffer::firstOrder() const
{
    // Without this check an empty offer would run past the loop and count as a first-order one.
    if (plans.isEmpty())
        return false;
    for (const PointsPlan &plan : plans) {
        if (!plan.regularPrice)
            return false;
    }
    return true;
}

QString PointsOffer::toString() const
{
    return TextForm("PointsOffer").field("plans", plans).text();
}

ThirdPartyPurchaseSelection ThirdPartyPurchaseSelection::forPlan(const PointsPlan &plan,
                                                                 PurchaseRequestProcessor processor)
{
    return {processor, plan.type,
            plan.regularPrice ? PurchaseRequestDiscount::firstPayment : PurchaseRequestDiscount::none};
}

QString ThirdPartyPurchaseSelection::toString() const
{
    return TextForm("ThirdPartyPurchaseSelection")
        .field("processor", kPurchaseRequestProcessorTable.toString(processor))
        .field("type", kPurchaseRequestTypeTable.toString(type))
        .field("discount", kPurchaseRequestDiscountTable.toString(discount))
        .text();
}

QString formatPriceAmount(double amount)
{
    // Infinity equals its own floor, so the finite check keeps it from the integer cast. 188.0
    // gives "188" and 188.5 gives "188.50".
    if (std::isfinite(amount) && amount == std::floor(amount))
        return QString::number(qint64(amount));
    return QString::number(amount, 'f', 2);
}
