/*
 * Takes orders, reports their status and credits the points they buy. A subscribe request is
 * checked as a whole, then either pays for capacity from the account's points at once or leaves a
 * pending order with a payment address. A pending order becomes paid through setStatus, which the
 * Alipay page calls and a test can call directly, and status polls read the result. The routes
 * share one state object, where orders are found by id and orderIds keeps their sequence.
 */
#include "order_routes.h"

#include "account_routes.h"
#include "analysis_stand_in.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;

const QHash<QString, qint64> &packPoints()
{
    // Serves twice: the keys are the point packs that subscribe accepts, and the values are what
    // setStatus credits for each.
    static const QHash<QString, qint64> points{{QStringLiteral("1000_points"), 1000},
                                               {QStringLiteral("3000_points"), 3000},
                                               {QStringLiteral("10000_points"), 10000}};
    return points;
}

// Not a key of packPoints, so setStatus credits no points for it.
const QString kCapacityType = QStringLiteral("50_qa_pair_limit");

// An integer member written as a JSON number without a fraction, or none.
std::optional<qint64> integerMember(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    // The round trip through qint64 drops a fraction: 3.0 passes, while 2.5 becomes 2 and is
    // refused. A string such as "3" fails isDouble.
    if (!value.isDouble() || value.toDouble() != double(qint64(value.toDouble())))
        return std::nullopt;
    return qint64(value.toDouble());
}

QString accountKeyOf(const AccountStandIn::Account &account)
{
    // Stored in the order and handed to the account lookup when setStatus pays it, possibly long
    // after the request. The email serves only when there is no phone.
    return account.phone.isEmpty() ? account.email : account.phone;
}

} // namespace

OrderRoutesState &orderRoutesState(LocalService &service)
{
    return analysis_stand_in::stateOf<OrderRoutesState>(service, QStringLiteral("orderRoutesState"));
}

const OrderRoutesState::Order *OrderRoutesState::lastOrder() const
{
    if (orderIds.isEmpty())
        return nullptr;
    // A hash has no order, so the newest id comes from orderIds. The returned pointer lasts only
    // until orders is next changed.
    const auto it = orders.constFind(orderIds.last());
    return it == orders.constEnd() ? nullptr : &*it;
}

bool OrderRoutesState::setStatus(LocalService &service, const QString &orderId, int status)
{
    const auto it = orders.find(orderId);
    if (it == orders.end())
        return false;
    // Worked out before the status is overwritten, since only the step into success pays. Two
    // packs of 3000 add 6000 points; setting success again adds nothing, but going back to pending
    // and then to success pays again.
    const bool paysNow = status == success && it->status != success;
    it->status = status;
    if (paysNow && packPoints().contains(it->type)) {
        // With no account under the key, nothing is credited, yet the status has changed and the
        // call still returns true.
        if (AccountStandIn::Account *account = accountStandIn(service)->account(it->accountKey)) {
            account->points += packPoints().value(it->type) * it->quantity;
            account->hasSuccessfulPayment = true;
        }
    }
    return true;
}

void registerOrderRoutes(LocalService &service)
{
    service.addRoute(
        "POST", QStringLiteral("/api/order/subscribe"),
        signedRoute(service, [&service](const Request &request, const Responder &responder,
                                        AccountStandIn::Account &account) {
            OrderRoutesState &state = orderRoutesState(service);
            if (state.refuseSubscribe) {
                LocalService::sendBusinessError(responder, *state.refuseSubscribe, QStringLiteral("order refused"));
                return;
            }
            const QJsonObject body = request.jsonBody();
            const std::optional<qint64> processor = integerMember(body, "processor");
            const std::optional<qint64> userAgent = integerMember(body, "user_agent");
            const std::optional<qint64> quantity = integerMember(body, "quantity");
            const QString type = body.value(QStringLiteral("type")).toString();
            const QString discount = body.value(QStringLiteral("discount")).toString();
            // An empty optional never equals 1 or 2, so passing this test means processor and
            // quantity hold values and may be dereferenced below. user_agent is checked but not
            // kept in the order.
            const bool known = (processor == 1 || processor == 2) && (userAgent == 1 || userAgent == 2)
                && (packPoints().contains(type) || type == kCapacityType)
                && (discount == QLatin1String("none") || discount == QLatin1String("first_payment"))
                && quantity && *quantity >= 1 && *quantity <= 100;
            if (!known) {
                LocalService::sendBusinessError(responder, OrderRoutesState::kInvalidRequest,
                                                QStringLiteral("invalid order"));
                return;
            }
            // Capacity is paid with points, at once.
            if (type == kCapacityType) {
                // The limit of 100 above bounds this product. A balance equal to the cost is
                // enough and ends at zero; a refusal leaves neither a charge nor an order.
                const qint64 cost = *quantity * OrderRoutesState::kCapacityPackPoints;
                if (account.points < cost) {
                    LocalService::sendBusinessError(responder, OrderRoutesState::kInsufficientPoints,
                                                    QStringLiteral("insufficient points"));
                    return;
                }
                account.points -= cost;
            }
            OrderRoutesState::Order order;
            // Padded to six digits: 7 gives ORD000007. Refused requests return earlier and use up
            // no number.
            order.id = QStringLiteral("ORD%1").arg(state.nextOrder++, 6, 10, QLatin1Char('0'));
            order.accountKey = accountKeyOf(account);
            order.processor = int(*processor);
            order.type = type;
            order.discount = discount;
            order.quantity = *quantity;
            // Capacity was charged above, so its order starts as success without going through
            // setStatus, and hasSuccessfulPayment is not touched.
            order.status = type == kCapacityType ? OrderRoutesState::success : OrderRoutesState::pending;
            state.orders.insert(order.id, order);
            state.orderIds.append(order.id);

            // Processor 2 gets a WeChat pay address; 1 gets this service's own page, registered
            // below, which settles the order when opened. Capacity orders receive an address too,
            // though nothing is left to pay.
            QString payUrl = *processor == 2 ? QStringLiteral("weixin://wxpay/bizpayurl?pr=") + order.id
                                             : service.baseUrl() + QStringLiteral("/pay/alipay/") + order.id;
            if (state.payUrlOverride)
                payUrl = *state.payUrlOverride;
            LocalService::sendJson(
                responder, LocalService::envelope(QJsonObject{
                               {QStringLiteral("pay_url"), payUrl},
                               {state.replyOrderIdKey ? QStringLiteral("order_id") : QStringLiteral("order"), order.id}}));
        }));

    service.addRoute("GET", QStringLiteral("/api/order/status/{id}"),
                     signedRoute(service, [&service](const Request &request, const Responder &responder,
                                                     AccountStandIn::Account &) {
                         OrderRoutesState &state = orderRoutesState(service);
                         const auto it = state.orders.find(request.captures.value(0));
                         if (it == state.orders.end()) {
                             LocalService::sendBusinessError(responder, OrderRoutesState::kOrderNotFound,
                                                             QStringLiteral("order not found"));
                             return;
                         }
                         ++it->statusReads;
                         // rawStatus replaces the text of the answer, not the order's own status.
                         // It goes in unquoted, so a test can send another JSON type or broken
                         // text.
                         const QByteArray status = state.rawStatus.value_or(QByteArray::number(it->status));
                         LocalService::sendRaw(responder, R"({"code":0,"msg":"ok","data":{"status":)" + status + "}}",
                                               "application/json");
                     }));

    service.addRoute("GET", QStringLiteral("/api/order/apple/purchase-context"),
                     signedRoute(service, [&service](const Request &, const Responder &responder,
                                                     AccountStandIn::Account &) {
                         LocalService::sendJson(responder,
                                                LocalService::envelope(QJsonObject{
                                                    {QStringLiteral("app_account_token"),
                                                     orderRoutesState(service).appAccountToken}}));
                     }));

    // The page an Alipay pay address opens in the browser: paying there marks the order paid.
    service.addRoute("GET", QStringLiteral("/pay/alipay/{id}"), [&service](const Request &request,
                                                                          const Responder &responder) {
        // The route is unsigned, as a browser opens it by plain address. Loading the page is the
        // payment; a reload finds the order already in success and credits nothing more.
        const bool paid = orderRoutesState(service).setStatus(service, request.captures.value(0),
                                                              OrderRoutesState::success);
        LocalService::sendRaw(responder,
                              paid ? QByteArray("<html><body>Paid. Return to Kestrova.</body></html>")
                                   : QByteArray("<html><body>Unknown order.</body></html>"),
                              "text/html; charset=utf-8");
    });
}
