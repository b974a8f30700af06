/*
 * Answers the preparation and mock-interview endpoints from plans and sessions held in memory. A
 * client ensures a plan, polls its fit and protocol attempts until they succeed, prepares a
 * session by the protocol attempt id and can later continue from that session. Prepare and
 * continue both create sessions through prepared(), which ties each one to its plan. Successful
 * replies pass through answer(), where an entry in rawData can replace the data for one path.
 */
#include "mock_interview_plan_routes.h"

#include "account_routes.h"
#include "analysis_stand_in.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using State = MockInterviewPlanRoutesState;

State &stateOf(LocalService &service)
{
    return analysis_stand_in::stateOf<State>(service, QStringLiteral("mockInterviewPlanRoutesState"));
}

// The lookup uses the path as requested, such as "/api/prep/fit/3", not the route pattern, and
// ignores the query. With an entry present the computed data is discarded, but any state change
// the handler made before calling stays.
void answer(const State &state, const Request &request, const Responder &responder, const QJsonValue &data)
{
    const auto raw = state.rawData.constFind(request.path);
    if (raw == state.rawData.constEnd()) {
        LocalService::sendJson(responder, LocalService::envelope(data));
        return;
    }
    // The bytes are spliced in unparsed, so an entry can hold JSON that Qt would not produce, even
    // malformed text. An entry of [1] gives {"code":0,"msg":"ok","data":[1]}; an empty entry
    // leaves out the data member.
    const QByteArray member = raw->isEmpty() ? QByteArray() : ",\"data\":" + *raw;
    LocalService::sendRaw(responder, "{\"code\":0,\"msg\":\"ok\"" + member + "}", "application/json");
}

// Counts polls through the caller's counter. With activeReads 2 and reads 0, two calls answer
// "running" and the third "succeeded"; the counter then stays at 2. Raising activeReads afterwards
// makes the same attempt run again.
QString stepStatus(int &reads, int activeReads)
{
    if (reads < activeReads) {
        ++reads;
        return QStringLiteral("running");
    }
    return QStringLiteral("succeeded");
}

// The pointer leads into state.plans, so it must not be used after addPlan(), which inserts into
// that list.
State::Plan *planByFit(State &state, qint64 id)
{
    for (auto &plan : state.plans) {
        if (plan.fitAttemptId == id)
            return &plan;
    }
    return nullptr;
}

State::Plan *planByProtocol(State &state, qint64 id)
{
    for (auto &plan : state.plans) {
        if (plan.protocolAttemptId == id)
            return &plan;
    }
    return nullptr;
}

QJsonObject objective(const char *id, const char *title, const char *question)
{
    return {{QStringLiteral("objective_id"), QLatin1String(id)},
            {QStringLiteral("title"), QLatin1String(title)},
            {QStringLiteral("opening_question"), QLatin1String(question)},
            {QStringLiteral("priority"), QStringLiteral("high")}};
}

// A missing member, a string such as "7" and a fraction such as 2.5 all give 0. Ensure and prepare
// treat values below 1 as no usable id.
qint64 integerMember(const QJsonObject &body, const char *key)
{
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isDouble() ? value.toInteger() : 0;
}

void answerSession(const State &state, const Request &request, const Responder &responder,
                   const State::Session &session, bool reused)
{
    // The address is relative: the client has to put it on the service's host. The id in its query
    // is the one also sent as session_id.
    answer(state, request, responder,
           QJsonObject{{QStringLiteral("ws_url"),
                        QStringLiteral("/api/mock-interview/session?session_id=") + QString::number(session.id)},
                       {QStringLiteral("session_id"), session.id},
                       {QStringLiteral("reused"), reused},
                       {QStringLiteral("onboarding_trial"), session.onboardingTrial}});
}

// A new session of the plan, answered as prepare and continue answer.
void prepared(State &state, const Request &request, const Responder &responder, State::Plan &plan, bool trial,
              const QString &requestId = QString())
{
    State::Session session;
    session.id = state.nextSessionId++;
    // Continue uses this link to get from a session back to its plan.
    session.protocolAttemptId = plan.protocolAttemptId;
    session.onboardingTrial = trial;
    // Prepare searches for this id to recognise a repeat. Continue passes none, and the search
    // skips empty ids, so its sessions are not found that way.
    session.requestId = requestId;
    state.sessions.append(session);
    plan.latestSessionId = session.id;
    answerSession(state, request, responder, session, false);
}

// Unset topics give the two built-in objectives. Topics that are set but empty give an empty list,
// which lets a test produce a plan without objectives. Ids count from one, so the first topic is
// "o1".
QJsonArray planObjectives(const State &state)
{
    if (!state.topics)
        return QJsonArray{objective("o1", "System design", "Walk me through a design you own."),
                          objective("o2", "Incident handling", "Tell me about an outage.")};
    QJsonArray out;
    for (qsizetype i = 0; i < state.topics->size(); ++i)
        out.append(QJsonObject{{QStringLiteral("objective_id"), QStringLiteral("o%1").arg(i + 1)},
                               {QStringLiteral("title"), state.topics->at(i)},
                               {QStringLiteral("opening_question"), QStringLiteral("Tell me more.")},
                               {QStringLiteral("priority"), QStringLiteral("high")}});
    return out;
}

bool refusedPrepare(State &state, const Responder &responder)
{
    if (!state.refuseNextPrepare)
        return false;
    // Reading the code also clears it, so one setting refuses a single prepare or continue and the
    // next call goes through. After a true result the caller must return, as the responder has
    // been used.
    const int code = std::exchange(state.refuseNextPrepare, 0);
    LocalService::sendBusinessError(responder, code, QStringLiteral("refused"));
    return true;
}

} // namespace

qint64 MockInterviewPlanRoutesState::addPlan(const QString &tier)
{
    Plan plan;
    // Each plan takes two consecutive ids: if nextAttemptId is 5, the fit gets 5, the protocol 6,
    // and the next plan starts at 7. Both come from one counter, so a fit id is not mistaken for a
    // protocol id.
    plan.fitAttemptId = nextAttemptId++;
    plan.protocolAttemptId = nextAttemptId++;
    plan.tier = tier;
    plan.ctime = QDateTime::currentSecsSinceEpoch();
    // The counters start at their limit, so a plan added directly reports success on its first
    // read. Ensure sets them back to 0.
    plan.fitReads = plan.protocolReads = activeReads;
    // Newest first, which is the order the attempts list is sent in. Ensure also relies on it to
    // pick up the plan it has just added.
    plans.prepend(plan);
    return plan.protocolAttemptId;
}

MockInterviewPlanRoutesState &mockInterviewPlanRoutesState(LocalService &service)
{
    return stateOf(service);
}

void registerMockInterviewPlanRoutes(LocalService &service)
{
    State &state = stateOf(service);
    // Handlers get the account from signedRoute(), but those below ignore it: plans and sessions
    // are shared by all accounts of the service.
    const auto signed_ = [&service](SignedHandler handler) { return signedRoute(service, std::move(handler)); };
    using Account = AccountStandIn::Account;

    service.addRoute("GET", QStringLiteral("/api/prep/config"),
                     signed_([&state](const Request &request, const Responder &responder, Account &) {
        QJsonArray tiers;
        const auto tier = [&tiers](const char *id, const char *label, int points, bool free) {
            tiers.append(QJsonObject{{QStringLiteral("id"), QLatin1String(id)},
                                     {QStringLiteral("label"), QLatin1String(label)},
                                     {QStringLiteral("points"), points},
                                     {QStringLiteral("free_quota"), free}});
        };
        tier("free", "Free", 0, true);
        tier("general", "General", 20, false);
        tier("good", "Good", 60, false);
        answer(state, request, responder,
               QJsonObject{{QStringLiteral("tiers"), tiers}, {QStringLiteral("free_quota_used"), false}});
    }));

    service.addRoute("POST", QStringLiteral("/api/prep/ensure"),
                     signed_([&state](const Request &request, const Responder &responder, Account &) {
        const QJsonObject body = request.jsonBody();
        const QString requestId = body.value(QStringLiteral("request_id")).toString();
        // The two source ids need only be positive; they are not looked up. A body that is not a
        // JSON object fails here too, as its members read as 0 and empty.
        if (integerMember(body, "resume_analysis_attempt_id") < 1 || integerMember(body, "jd_attempt_id") < 1
            || requestId.isEmpty()) {
            LocalService::sendBusinessError(responder, State::kInvalidRequest, QStringLiteral("bad ensure"));
            return;
        }
        State::Plan *plan = nullptr;
        // A repeated request_id leads back to its first plan, so a retry gets the same attempt id
        // with cache_hit true. Empty ids were turned away above, so they cannot match plans that
        // have none.
        for (auto &candidate : state.plans) {
            if (candidate.requestId == requestId)
                plan = &candidate;
        }
        const bool cacheHit = plan != nullptr;
        if (!plan) {
            state.addPlan(body.value(QStringLiteral("tier")).toString());
            // Taken only after addPlan(), which prepends: the new plan is now first, and a pointer
            // from before the call would be stale.
            plan = &state.plans.first();
            plan->requestId = requestId;
            // Starts the polling from zero, so with activeReads 2 the fit and the protocol each
            // answer "running" twice.
            plan->fitReads = plan->protocolReads = 0;
        }
        // The status is "queued" even for a repeat whose attempts have already succeeded; the
        // client learns the real state from the reads.
        answer(state, request, responder,
               QJsonObject{{QStringLiteral("attempt_id"), plan->fitAttemptId},
                           {QStringLiteral("status"), QStringLiteral("queued")},
                           {QStringLiteral("cache_hit"), cacheHit}});
    }));

    service.addRoute("GET", QStringLiteral("/api/prep/fit/{id}"),
                     signed_([&state](const Request &request, const Responder &responder, Account &) {
        State::Plan *plan = planByFit(state, request.captures.value(0).toLongLong());
        if (!plan) {
            LocalService::sendBusinessError(responder, State::kNotFound, QStringLiteral("fit attempt not found"));
            return;
        }
        // This read is what moves the fit forward: no timer is involved, so an attempt nobody
        // polls stays where it is.
        answer(state, request, responder,
               QJsonObject{{QStringLiteral("attempt_id"), plan->fitAttemptId},
                           {QStringLiteral("status"), stepStatus(plan->fitReads, state.activeReads)},
                           {QStringLiteral("tier_id"), plan->tier}});
    }));

    service.addRoute("GET", QStringLiteral("/api/prep/fit/{id}/protocol"),
                     signed_([&state](const Request &request, const Responder &responder, Account &) {
        State::Plan *plan = planByFit(state, request.captures.value(0).toLongLong());
        if (!plan) {
            LocalService::sendBusinessError(responder, State::kNotFound, QStringLiteral("fit attempt not found"));
            return;
        }
        // The protocol has its own counter and does not wait for the fit. Reading one leaves the
        // other's progress alone.
        const QString status = stepStatus(plan->protocolReads, state.activeReads);
        QJsonObject data{{QStringLiteral("attempt_id"), plan->protocolAttemptId},
                         {QStringLiteral("source_fit_attempt_id"), plan->fitAttemptId},
                         {QStringLiteral("status"), status},
                         {QStringLiteral("tier_id"), plan->tier}};
        // The plan travels only with the finished status, so a client cannot pick up objectives
        // while the attempt still runs.
        if (status == QLatin1String("succeeded"))
            data.insert(QStringLiteral("plan"), QJsonObject{{QStringLiteral("objectives"), planObjectives(state)}});
        answer(state, request, responder, data);
    }));

    service.addRoute("GET", QStringLiteral("/api/prep/protocol/attempts"),
                     signed_([&state](const Request &request, const Responder &responder, Account &) {
        bool ok = false;
        const int page = request.query.queryItemValue(QStringLiteral("page")).toInt(&ok);
        // A missing page fails the conversion and is refused like 0 or a negative number; there is
        // no default page.
        if (!ok || page < 1) {
            LocalService::sendBusinessError(responder, State::kInvalidRequest, QStringLiteral("bad page"));
            return;
        }
        QJsonArray attempts;
        // All plans fit on page one. Later pages are answered with an empty list, not an error.
        if (page == 1) {
            for (const auto &plan : std::as_const(state.plans)) {
                // The status is fixed and the read counters are untouched, so listing neither
                // shows nor advances an attempt that is still running.
                QJsonObject o{{QStringLiteral("attempt_id"), plan.protocolAttemptId},
                              {QStringLiteral("status"), QStringLiteral("succeeded")},
                              {QStringLiteral("ctime"), plan.ctime},
                              {QStringLiteral("resume_title"), QStringLiteral("Resume")},
                              {QStringLiteral("jd_title"), QStringLiteral("Backend engineer")}};
                attempts.append(o);
            }
        }
        answer(state, request, responder,
               QJsonObject{{QStringLiteral("attempts"), attempts}, {QStringLiteral("total_pages"), 1}});
    }));

    service.addRoute("POST", QStringLiteral("/api/mock-interview/prepare"),
                     signed_([&state](const Request &request, const Responder &responder, Account &) {
        // Comes before the repeat check, so a refusal also hits a retried request_id, and it
        // leaves plans and sessions unchanged.
        if (refusedPrepare(state, responder))
            return;
        const QJsonObject body = request.jsonBody();
        const QString requestId = body.value(QStringLiteral("request_id")).toString();
        // Makes prepare idempotent: the same request_id gets the session it created before, marked
        // reused, whatever plan the new body names. A request without an id gets a new session
        // each time.
        for (const auto &session : std::as_const(state.sessions)) {
            if (!requestId.isEmpty() && session.requestId == requestId) {
                answerSession(state, request, responder, session, true);
                return;
            }
        }
        const qint64 protocolId = integerMember(body, "protocol_attempt_id");
        // An unknown positive id creates a plan on the spot, so a test need not set one up. That
        // plan takes its ids from the counter: asking for 900 may yield protocol attempt 6, and
        // the session is tied to 6.
        State::Plan *plan = planByProtocol(state, protocolId);
        if (!plan && protocolId >= 1)
            plan = planByProtocol(state, state.addPlan());
        if (!plan) {
            LocalService::sendBusinessError(responder, State::kNotFound, QStringLiteral("plan not found"));
            return;
        }
        // A trial needs both the switch in the state and a JSON true in the request; any other
        // value counts as false.
        prepared(state, request, responder, *plan,
                 state.grantsTrials && body.value(QStringLiteral("onboarding_trial")).toBool(), requestId);
    }));

    service.addRoute("POST", QStringLiteral("/api/mock-interview/continue"),
                     signed_([&state](const Request &request, const Responder &responder, Account &) {
        if (refusedPrepare(state, responder))
            return;
        const qint64 from = integerMember(request.jsonBody(), "from_session_id");
        for (const auto &session : std::as_const(state.sessions)) {
            if (session.id != from)
                continue;
            if (State::Plan *plan = planByProtocol(state, session.protocolAttemptId)) {
                // This appends to the list being iterated, which may move its elements, so the
                // handler has to return right after and not touch session again.
                prepared(state, request, responder, *plan, false);
                return;
            }
        }
        // Reached for an unknown session and also for one whose plan is no longer in the list.
        LocalService::sendBusinessError(responder, State::kNotFound, QStringLiteral("session not found"));
    }));

    service.addRoute("GET", QStringLiteral("/api/mock-interview/session/{id}"),
                     signed_([&state](const Request &request, const Responder &responder, Account &) {
        const qint64 id = request.captures.value(0).toLongLong();
        for (const auto &session : std::as_const(state.sessions)) {
            if (session.id != id)
                continue;
            // Only the id and status come from the session; the other members are constants, with
            // end_reason sent as an explicit null.
            answer(state, request, responder,
                   QJsonObject{{QStringLiteral("session_id"), session.id},
                               {QStringLiteral("status"), session.status},
                               {QStringLiteral("end_reason"), QJsonValue()},
                               {QStringLiteral("charged_points"), 0},
                               {QStringLiteral("coverage"), QJsonArray()},
                               {QStringLiteral("artifacts"), QJsonObject()}});
            return;
        }
        LocalService::sendBusinessError(responder, State::kNotFound, QStringLiteral("session not found"));
    }));
}
