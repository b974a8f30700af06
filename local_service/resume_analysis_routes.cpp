/*
 * Serves the resume analysis endpoints from an in-memory state that is fetched through the
 * service. Signed handlers read or change that state and mostly reply through one helper, which
 * can swap the data for a raw text by request path. A create charges a tier and puts a new attempt
 * at the front of the list; reads of its detail then move it towards its final status, so progress
 * depends on reads and not on time. Steered failures and refusals are checked before an attempt is
 * touched, while a dropped answer comes after the attempt is stored.
 */
#include "resume_analysis_routes.h"

#include "account_routes.h"
#include "analysis_stand_in.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTcpSocket>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using Status = QHttpServerResponder::StatusCode;
using State = ResumeAnalysisRoutesState;

// The name is the key for the shared lookup; the routes and resumeAnalysisRoutesState() both come
// through here, so they must keep using the same one.
State &stateOf(LocalService &service)
{
    return analysis_stand_in::stateOf<State>(service, QStringLiteral("resumeAnalysisRoutesState"));
}

// The list form of an attempt. It works out the status without counting a read, so polling the
// list does not bring an attempt any further.
QJsonObject summaryJson(const State::Attempt &attempt)
{
    // An attempt stores one time only, so updated_at repeats createdAt and does not move when the
    // status does.
    QJsonObject o{{QStringLiteral("attempt_id"), attempt.id},
                  {QStringLiteral("status"), attempt.status()},
                  {QStringLiteral("title"), QStringLiteral("Resume analysis")},
                  {QStringLiteral("resume_id"), attempt.resumeId},
                  {QStringLiteral("created_at"), attempt.createdAt},
                  {QStringLiteral("updated_at"), attempt.createdAt}};
    if (attempt.status() == QLatin1String("failed"))
        o.insert(QStringLiteral("error_code"), QStringLiteral("analysis_failed"));
    return o;
}

// The same fixed report for every succeeded attempt, whatever its resume or tier.
QJsonObject sampleReport()
{
    const QJsonArray topics{QJsonObject{
        {QStringLiteral("title"), QStringLiteral("Payment service migration")},
        {QStringLiteral("why"), QStringLiteral("The resume claims a zero-downtime migration.")},
        {QStringLiteral("questions"),
         QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("How did you verify nothing was lost?")},
                                {QStringLiteral("type"), QStringLiteral("experience")}}}},
        {QStringLiteral("answer_points"), QJsonArray{QStringLiteral("Dual writes"), QStringLiteral("Reconciliation")}},
        {QStringLiteral("avoid"), QStringLiteral("Claiming sole ownership.")},
        {QStringLiteral("evidence"),
         QJsonArray{QJsonObject{{QStringLiteral("source"), QStringLiteral("Experience")},
                                {QStringLiteral("quote"), QStringLiteral("Migrated payments with zero downtime")}}}}}};
    return {{QStringLiteral("schema_version"), 5},
            {QStringLiteral("impression"), QStringLiteral("A backend engineer with strong delivery claims.")},
            {QStringLiteral("topics"), topics},
            {QStringLiteral("knowledge_checklist"), QJsonArray{QStringLiteral("Idempotency keys")}}};
}

// The detail form. A report comes with "succeeded" and the error pair with "failed"; in any other
// status neither member is present. Counting the read is left to the caller.
QJsonObject detailJson(const State::Attempt &attempt)
{
    QJsonObject o{{QStringLiteral("attempt_id"), attempt.id},
                  {QStringLiteral("status"), attempt.status()},
                  {QStringLiteral("tier_id"), attempt.tier},
                  {QStringLiteral("resume_id"), attempt.resumeId},
                  {QStringLiteral("is_stale"), false}};
    if (attempt.status() == QLatin1String("succeeded"))
        o.insert(QStringLiteral("report"), sampleReport());
    else if (attempt.status() == QLatin1String("failed")) {
        o.insert(QStringLiteral("error_code"), QStringLiteral("analysis_failed"));
        o.insert(QStringLiteral("error_message"), QStringLiteral("The analysis could not read this resume."));
    }
    return o;
}

// The envelope around the data, or around the raw text a test asked for.
void answer(const State &state, const Request &request, const Responder &responder, const QJsonValue &data)
{
    // The key is the path of the request, so an override for one attempt's detail leaves the other
    // attempts alone.
    const auto raw = state.rawData.constFind(request.path);
    if (raw == state.rawData.constEnd()) {
        LocalService::sendJson(responder, LocalService::envelope(data));
        return;
    }
    // The text is pasted in unparsed, so it may be broken JSON: "[1" gives
    // {"code":0,"msg":"ok","data":[1}.
    const QByteArray member = raw->isEmpty() ? QByteArray() : ",\"data\":" + *raw;
    LocalService::sendRaw(responder, "{\"code\":0,\"msg\":\"ok\"" + member + "}", "application/json");
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A create's answer, new attempt or same request again; no answer at all while a test drops them.
void answerCreated(const State &state, const Responder &responder, const State::Attempt &attempt)
{
    // Both callers come here with the attempt already in the list, so a resend with the same
    // request_id finds it and is not charged again.
    if (state.dropCreateAnswers) {
        responder->socket()->abort();
        return;
    }
    LocalService::sendJson(responder, LocalService::envelope(QJsonObject{{QStringLiteral("attempt_id"), attempt.id},
                                                                         {QStringLiteral("status"), attempt.status()}}));
}

} // namespace

// Worked out from the counters on each call and not stored, so raising reads is all it takes to
// move an attempt on.
QString ResumeAnalysisRoutesState::Attempt::status() const
{
    return analysis_stand_in::attemptStatus(reads, activeReads, finalStatus);
}

// Charges nothing and leaves createdCount alone. The request id stays empty, and since a create
// must bring a non-empty one, no create can match this attempt. A createdAt of 0 means now.
qint64 ResumeAnalysisRoutesState::addAttempt(qint64 resumeId, const QString &status, int reads, qint64 createdAt)
{
    Attempt attempt;
    attempt.id = nextAttemptId++;
    attempt.resumeId = resumeId;
    attempt.tier = QStringLiteral("general");
    attempt.createdAt = createdAt ? createdAt : nowMs();
    attempt.finalStatus = status;
    attempt.activeReads = reads;
    // The order of the list is the order of insertion; a createdAt given by the caller does not
    // sort the attempt.
    attempts.prepend(attempt);
    return attempt.id;
}

ResumeAnalysisRoutesState &resumeAnalysisRoutesState(LocalService &service)
{
    return stateOf(service);
}

// The handlers keep a reference to the state, so it must live as long as the routes can be called.
void registerResumeAnalysisRoutes(LocalService &service)
{
    State &state = stateOf(service);

    // Adapts a handler that also takes the account to the form addRoute wants. The underscore is
    // there because "signed" is a keyword.
    const auto signed_ = [&service](SignedHandler handler) { return signedRoute(service, std::move(handler)); };

    service.addRoute("GET", QStringLiteral("/api/resume-analysis/config"),
                     signed_([&state](const Request &request, const Responder &responder, AccountStandIn::Account &) {
        const QJsonArray tiers = analysis_stand_in::tiersJson(state);
        answer(state, request, responder, QJsonObject{
                                              {QStringLiteral("tiers"), tiers},
                                              {QStringLiteral("free_quota_used"), state.freeQuotaUsed}});
    }));

    service.addRoute("GET", QStringLiteral("/api/resume-analysis/attempts"),
                     signed_([&state](const Request &request, const Responder &responder, AccountStandIn::Account &) {
        bool ok = false;
        // There is no default page: a missing or non-numeric page clears ok and is refused just
        // like page 0.
        const int page = request.query.queryItemValue(QStringLiteral("page")).toInt(&ok);
        if (!ok || page < 1) {
            LocalService::sendBusinessError(responder, State::kInvalidRequest, QStringLiteral("bad page"));
            return;
        }
        // Presence decides, not the value: a resume_id that is no number still filters, and reads
        // as 0.
        const bool filtered = request.query.hasQueryItem(QStringLiteral("resume_id"));
        if (filtered && state.failResumeListReads > 0) {
            --state.failResumeListReads;
            LocalService::sendJson(responder,
                                   LocalService::envelope(QJsonValue(QJsonValue::Undefined), 503,
                                                          QStringLiteral("service unavailable")),
                                   Status::ServiceUnavailable);
            return;
        }
        const qint64 resumeId = request.query.queryItemValue(QStringLiteral("resume_id")).toLongLong();
        QList<const State::Attempt *> matching;
        // The pointers lead into state.attempts, so the list must not change before the page is
        // built.
        for (const auto &attempt : std::as_const(state.attempts)) {
            if (!filtered || attempt.resumeId == resumeId)
                matching.append(&attempt);
        }
        QJsonArray attempts;
        // Widened before multiplying so that a large page number does not overflow int. With a
        // page size of 10, page 3 starts at index 20; a page past the end gives an empty array,
        // not an error.
        const qsizetype first = qsizetype(page - 1) * state.pageSize;
        for (qsizetype i = first; i < matching.size() && i < first + state.pageSize; ++i)
            attempts.append(summaryJson(*matching.at(i)));
        // Rounds up, so 21 attempts at 10 a page make (21 + 9) / 10 = 3 pages. An empty list still
        // counts as one page. The page size is a divisor and must not be 0.
        const qint64 pages = std::max<qint64>(1, (matching.size() + state.pageSize - 1) / state.pageSize);
        answer(state, request, responder,
               QJsonObject{{QStringLiteral("attempts"), attempts}, {QStringLiteral("total_pages"), pages}});
    }));

    service.addRoute("GET", QStringLiteral("/api/resume-analysis/attempts/{id}"),
                     signed_([&state](const Request &request, const Responder &responder, AccountStandIn::Account &) {
        // Comes before the lookup, so a failed read does not count towards the attempt's progress,
        // and an unknown id gets the 500 too.
        if (state.failAttemptReads > 0) {
            --state.failAttemptReads;
            LocalService::sendJson(responder,
                                   LocalService::envelope(QJsonValue(QJsonValue::Undefined), 500,
                                                          QStringLiteral("internal error")),
                                   Status::InternalServerError);
            return;
        }
        // Answered without a lookup, so an override also works for an id that has no attempt, and
        // it moves no attempt on. The null passed here is not sent.
        if (state.rawData.contains(request.path)) {
            answer(state, request, responder, QJsonValue());
            return;
        }
        const qint64 id = request.captures.value(0).toLongLong();
        for (auto &attempt : state.attempts) {
            if (attempt.id != id)
                continue;
            // Built before the counter moves, so this read shows the status as it was before its
            // own step.
            const QJsonObject detail = detailJson(attempt);
            // With activeReads 2 the counter goes 0, 1, 2 and stays there: two reads see the
            // attempt active, the third and later ones see its final status.
            if (attempt.reads < attempt.activeReads)
                ++attempt.reads;
            answer(state, request, responder, detail);
            return;
        }
        LocalService::sendBusinessError(responder, State::kAttemptNotFound, QStringLiteral("attempt not found"));
    }));

    service.addRoute("POST", QStringLiteral("/api/resume-analysis/analyze"),
                     signed_([&state](const Request &request, const Responder &responder,
                                      AccountStandIn::Account &account) {
        const QJsonObject body = request.jsonBody();
        const QJsonValue resumeId = body.value(QStringLiteral("resume_id"));
        const QJsonValue requestId = body.value(QStringLiteral("request_id"));
        // The types are strict: a resume_id of "12" is refused, and so is 1.5, for which
        // toInteger() gives 0.
        if (!resumeId.isDouble() || resumeId.toInteger() < 1 || !requestId.isString()
            || requestId.toString().isEmpty()) {
            LocalService::sendBusinessError(responder, State::kInvalidRequest, QStringLiteral("resume_id and request_id"));
            return;
        }
        if (state.refuseNextCreate) {
            // Read and cleared in one step, so just one create is refused. As this precedes the
            // search for a known request id, a resend can be refused as well.
            const int code = std::exchange(state.refuseNextCreate, 0);
            LocalService::sendBusinessError(responder, code, QStringLiteral("refused"));
            return;
        }
        // The same request again is the same attempt.
        for (const auto &attempt : std::as_const(state.attempts)) {
            // Returns before the charge. The request id alone decides: a resend naming another
            // resume or tier still gets the first attempt, with the status it has by now.
            if (attempt.requestId == requestId.toString()) {
                answerCreated(state, responder, attempt);
                return;
            }
        }
        const QString tierId = body.contains(QStringLiteral("tier")) ? body.value(QStringLiteral("tier")).toString()
                                                                    : QStringLiteral("general");
        // On null the handler ends without replying, so the refusal is left to chargeTier, which
        // holds the responder.
        const State::Tier *tier = analysis_stand_in::chargeTier(state, tierId, account, responder);
        if (!tier)
            return;

        // The outcome settings are copied into the attempt, so changing them in the state later
        // affects new attempts only.
        State::Attempt attempt;
        attempt.id = state.nextAttemptId++;
        attempt.resumeId = resumeId.toInteger();
        attempt.requestId = requestId.toString();
        attempt.tier = tier->id;
        attempt.createdAt = nowMs();
        attempt.finalStatus = state.finalStatus;
        attempt.activeReads = state.activeReads;
        state.attempts.prepend(attempt);
        ++state.createdCount;
        answerCreated(state, responder, attempt);
    }));
}
