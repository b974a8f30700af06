/*
 * Keeps each account's questions and answers in memory and serves them over HTTP as numbered
 * pages, a capacity figure, and calls that add, change or delete items. A request passes the
 * signature check, then the refusal switch in route(), and only then its handler, which gets the
 * shared state and the key of the calling account. Handlers check the whole body before they touch
 * a list, so a refused call changes nothing. The import routes write to the same lists through
 * add() and measure room with knowledgeBaseLimit(), so both must go on using the same account key.
 */
#include "knowledge_base_routes.h"

#include "account_routes.h"
#include "analysis_stand_in.h"
#include "order_routes.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using State = KnowledgeBaseRoutesState;

const QString kPath = QStringLiteral("/api/interview/qa_pairs");

// The phone wins when an account has both. limitOf() compares this key with the one stored on
// orders, so another choice here would lose the paid packs.
QString accountKeyOf(const AccountStandIn::Account &account)
{
    return account.phone.isEmpty() ? account.email : account.phone;
}

// Only sends the answer; the caller must return straight after it, or a second answer would
// follow.
void invalid(const Responder &responder, const QString &why)
{
    LocalService::sendBusinessError(responder, State::kInvalidRequest, why);
}

void done(const Responder &responder)
{
    LocalService::sendJson(responder, LocalService::envelope(QJsonValue::Null));
}

// A missing key reads as undefined and fails here, while an empty text passes.
bool isText(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).isString();
}

// Counts the packs anew on each call, so an order shows up as soon as its status is success. With
// the base of 100, one paid order of quantity 2 gives 100 + 2 * 50 = 200; orders of another type,
// status or account add nothing.
qint64 limitOf(LocalService &service, const State &state, const QString &accountKey)
{
    qint64 packs = 0;
    const OrderRoutesState &orders = orderRoutesState(service);
    for (const auto &order : orders.orders) {
        if (order.accountKey == accountKey && order.type == QLatin1String("50_qa_pair_limit")
            && order.status == OrderRoutesState::success)
            packs += order.quantity;
    }
    return state.baseLimit + packs * State::kItemsPerCapacityPack;
}

// Pages count from 1. With 23 items and a page size of 10, page 3 covers indexes 20 to 22, and
// page 4 is an empty list rather than an error.
QJsonObject pageJson(const State &state, const QList<State::Pair> &pairs, int page)
{
    const int total = int(pairs.size());
    // Rounds up: 23 items give (23 + 9) / 10 = 3 pages, 20 give 2. An empty list still reports one
    // page.
    const int totalPage = total == 0 ? 1 : (total + state.pageSize - 1) / state.pageSize;
    QJsonArray items;
    for (int i = (page - 1) * state.pageSize; i < total && i < page * state.pageSize; ++i) {
        const State::Pair &pair = pairs.at(i);
        // The broken form sends the position in the whole list as a number, so page 2 starts at 11
        // with ten items a page.
        const QJsonValue id = state.malformed == State::Malformed::nonStringId ? QJsonValue(i + 1) : QJsonValue(pair.id);
        items.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("q"), pair.question},
                                 {QStringLiteral("a"), pair.answer}});
    }
    QJsonObject out{{QStringLiteral("pairs"), items}, {QStringLiteral("total_page"), totalPage}};
    // Only the total goes missing under this switch; total_page is still sent.
    if (state.malformed != State::Malformed::missingTotal)
        out.insert(QStringLiteral("total"), total);
    return out;
}

// The signed handler of one knowledge-base call, after the refusal switch.
LocalService::Handler route(LocalService &service,
                            std::function<void(const Request &, const Responder &, State &, const QString &)> handler)
{
    // The service is held by reference and must outlive the handler. The state is looked up on
    // each request, so switches set after registration take effect.
    return signedRoute(service, [&service, handler = std::move(handler)](const Request &request,
                                                                         const Responder &responder,
                                                                         AccountStandIn::Account &account) {
        State &state = knowledgeBaseRoutesState(service);
        // Answers before the handler runs, so a refused add, change or delete leaves the list as
        // it was.
        if (state.refuseWith) {
            LocalService::sendBusinessError(responder, *state.refuseWith, QStringLiteral("refused"));
            return;
        }
        handler(request, responder, state, accountKeyOf(account));
    });
}

} // namespace

KnowledgeBaseRoutesState &knowledgeBaseRoutesState(LocalService &service)
{
    return analysis_stand_in::stateOf<KnowledgeBaseRoutesState>(service, QStringLiteral("knowledgeBaseRoutesState"));
}

// Gives the import routes the same figure the limit call computes. The rawLimit switch alters only
// that call's reply, not this number.
qint64 knowledgeBaseLimit(LocalService &service, const QString &accountKey)
{
    return limitOf(service, knowledgeBaseRoutesState(service), accountKey);
}

// One counter serves all accounts and never goes back, so an id is not reused after a delete.
// Prepending keeps the list newest first.
QString KnowledgeBaseRoutesState::add(const QString &accountKey, const QString &question, const QString &answer)
{
    const QString id = QStringLiteral("qa-%1").arg(nextId++);
    pairs[accountKey].prepend({id, question, answer});
    return id;
}

void registerKnowledgeBaseRoutes(LocalService &service)
{
    service.addRoute("GET", kPath,
                     route(service, [](const Request &request, const Responder &responder, State &state,
                                       const QString &key) {
                         bool ok = false;
                         const int page = request.query.queryItemValue(QStringLiteral("page")).toInt(&ok);
                         // A missing page reads as empty text, which fails to convert, so the
                         // parameter is required.
                         if (!ok || page < 1) {
                             invalid(responder, QStringLiteral("invalid page"));
                             return;
                         }
                         // The HTTP status itself is 500 here, unlike the refusals above, and
                         // pages not in the set still answer normally.
                         if (state.failingPages.contains(page)) {
                             LocalService::sendJson(responder,
                                                    LocalService::envelope(QJsonValue(), 500, QStringLiteral("failed")),
                                                    QHttpServerResponder::StatusCode::InternalServerError);
                             return;
                         }
                         LocalService::sendJson(responder, LocalService::envelope(pageJson(state, state.pairs.value(key), page)));
                     }));

    service.addRoute("GET", kPath + QStringLiteral("/limit"),
                     route(service, [&service](const Request &, const Responder &responder, State &state,
                                               const QString &key) {
                         const QByteArray data = state.rawLimit.value_or(QByteArray::number(limitOf(service, state, key)));
                         // The reply is joined as text so that rawLimit can carry data of the
                         // wrong type, or no valid JSON at all. Without it the data is the plain
                         // number.
                         LocalService::sendRaw(responder, R"({"code":0,"msg":"ok","data":)" + data + "}",
                                               "application/json");
                     }));

    service.addRoute("POST", kPath,
                     route(service, [](const Request &request, const Responder &responder, State &state,
                                       const QString &key) {
                         const QJsonValue pairs = request.jsonBody().value(QStringLiteral("pairs"));
                         if (!pairs.isArray() || pairs.toArray().isEmpty()) {
                             invalid(responder, QStringLiteral("pairs must be a list"));
                             return;
                         }
                         const QJsonArray items = pairs.toArray();
                         // Checks every pair before the first is added, so one bad pair keeps the
                         // whole request out. An item that is no object reads as an empty one and
                         // fails too.
                         for (const QJsonValue &item : items) {
                             if (!isText(item.toObject(), "q") || !isText(item.toObject(), "a")) {
                                 invalid(responder, QStringLiteral("every pair needs q and a"));
                                 return;
                             }
                         }
                         // Each add goes to the front, so sending A then B lists B before A.
                         for (const QJsonValue &item : items)
                             state.add(key, item[QStringLiteral("q")].toString(), item[QStringLiteral("a")].toString());
                         done(responder);
                     }));

    service.addRoute("PUT", kPath,
                     route(service, [](const Request &request, const Responder &responder, State &state,
                                       const QString &key) {
                         const QJsonObject body = request.jsonBody();
                         if (!isText(body, "id") || !isText(body, "q") || !isText(body, "a")) {
                             invalid(responder, QStringLiteral("id, q and a are required"));
                             return;
                         }
                         // Taken by reference so the change lands in the stored list. Only the
                         // caller's own list is searched, so another account's id ends in "not
                         // found".
                         QList<State::Pair> &pairs = state.pairs[key];
                         for (State::Pair &pair : pairs) {
                             if (pair.id == body.value(QStringLiteral("id")).toString()) {
                                 pair.question = body.value(QStringLiteral("q")).toString();
                                 pair.answer = body.value(QStringLiteral("a")).toString();
                                 done(responder);
                                 return;
                             }
                         }
                         LocalService::sendBusinessError(responder, State::kPairNotFound, QStringLiteral("not found"));
                     }));

    service.addRoute("DELETE", kPath,
                     route(service, [](const Request &request, const Responder &responder, State &state,
                                       const QString &key) {
                         const QJsonValue ids = request.jsonBody().value(QStringLiteral("ids"));
                         QSet<QString> gone;
                         const QJsonArray list = ids.toArray();
                         for (const QJsonValue &id : list) {
                             if (!id.isString()) {
                                 invalid(responder, QStringLiteral("ids must be texts"));
                                 return;
                             }
                             gone.insert(id.toString());
                         }
                         // A value that is no list turns into an empty array above, so the loop
                         // passes it and this check has to catch it.
                         if (!ids.isArray()) {
                             invalid(responder, QStringLiteral("ids must be a list"));
                             return;
                         }
                         // Ids that match nothing are ignored, so repeating a delete succeeds
                         // again, and an empty list removes nothing.
                         state.pairs[key].removeIf([&gone](const State::Pair &pair) { return gone.contains(pair.id); });
                         done(responder);
                     }));
}
