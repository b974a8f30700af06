/*
 * Serves a JD analysis API from memory: clients read the config, request an upload target, PUT an
 * image, start an analysis, then poll the attempt until it reaches its final status. The handlers
 * share one state object per service, which tests reach through jdAnalysisRoutesState to seed
 * attempts, inject failures or change answers. An image key is usable in an analysis only after
 * its PUT has succeeded. No analysis runs: the number of detail reads moves an attempt forward,
 * and its report is a fixed sample.
 */
#include "jd_analysis_routes.h"

#include "account_routes.h"
#include "analysis_stand_in.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <limits>

namespace {

using Request = LocalService::Request;
using Responder = LocalService::Responder;
using Status = QHttpServerResponder::StatusCode;
using Layout = JdAnalysisRoutesState::ReportLayout;

// Route registration and the public accessor both come through here with the same key, so a test
// changes the very object the handlers read. The handlers keep the returned reference, so that
// object has to stay at one address while the routes can run.
JdAnalysisRoutesState &stateOf(LocalService &service)
{
    return analysis_stand_in::stateOf<JdAnalysisRoutesState>(service, QStringLiteral("jdAnalysisRoutesState"));
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The envelope around the real data, or around the raw text a test asked for.
void answer(JdAnalysisRoutesState &state, const Request &request, const Responder &responder, const QJsonValue &data)
{
    // The override is looked up when the answer is sent, after the handler has done its work.
    // Reads are still counted and attempts still created when the client receives the raw text
    // instead of the real data.
    const auto raw = state.rawData.constFind(request.path);
    if (raw != state.rawData.constEnd()) {
        // The text is spliced in without parsing, so a test can send data that QJsonValue could
        // not hold, or a body that is not valid JSON at all.
        LocalService::sendRaw(responder, R"({"code":0,"msg":"ok","data":)" + *raw + "}", "application/json");
        return;
    }
    LocalService::sendJson(responder, LocalService::envelope(data));
}

// What a proxy in the way answers while the service behind it is down.
void unavailable(const Responder &responder)
{
    // The failure shows twice, as code 503 in the envelope and as the HTTP status, unlike the
    // business errors, which go through sendBusinessError.
    LocalService::sendJson(responder,
                           LocalService::envelope(QJsonValue(QJsonValue::Undefined), 503,
                                                  QStringLiteral("service unavailable")),
                           Status::ServiceUnavailable);
}

QString titleOf(const QString &jdText)
{
    // Trimming the whole text first skips leading blank lines; the second trim removes what is
    // left at the end of the line, such as a carriage return. "\n Senior Engineer \r\nFive years"
    // gives "Senior Engineer".
    const QString firstLine = jdText.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    // The first line is empty only when the whole text is blank, which analyze accepts only
    // together with images. Other titles are cut to 40 UTF-16 units.
    return firstLine.isEmpty() ? QStringLiteral("Screenshot JD") : firstLine.left(40);
}

// Builds a list row. Building it does not count as a read, so listing attempts never moves one
// towards its final status.
QJsonObject summaryJson(const JdAnalysisRoutesState::Attempt &attempt)
{
    QJsonObject o{{QStringLiteral("attempt_id"), attempt.id},
                  {QStringLiteral("status"), attempt.status()},
                  {QStringLiteral("title"), attempt.title},
                  {QStringLiteral("created_at"), attempt.createdAt},
                  {QStringLiteral("updated_at"), attempt.updatedAt}};
    if (attempt.status() == QLatin1String("failed"))
        o.insert(QStringLiteral("error_code"), QStringLiteral("analysis_failed"));
    return o;
}

// Builds the full view of one attempt. A report appears only with "succeeded" and the error fields
// only with "failed"; with any other status the client gets neither and has to poll again.
QJsonObject detailJson(const JdAnalysisRoutesState::Attempt &attempt)
{
    QJsonObject o{{QStringLiteral("attempt_id"), attempt.id},
                  {QStringLiteral("status"), attempt.status()},
                  {QStringLiteral("tier_id"), attempt.tier},
                  {QStringLiteral("raw_jd_text"), attempt.jdText}};
    const QString status = attempt.status();
    if (status == QLatin1String("succeeded")) {
        switch (attempt.layout) {
        case Layout::V2:
            o.insert(QStringLiteral("report"), jdAnalysisSampleReportV2());
            break;
        case Layout::V1:
            o.insert(QStringLiteral("report"), jdAnalysisSampleReportV1());
            break;
        // Here hero is a string where the V1 sample has an object, and schema_version is absent,
        // so a client's handling of a report it cannot parse can be exercised.
        case Layout::Unreadable:
            o.insert(QStringLiteral("report"), QJsonObject{{QStringLiteral("hero"), QStringLiteral("not an object")}});
            break;
        }
    } else if (status == QLatin1String("failed")) {
        o.insert(QStringLiteral("error_code"), QStringLiteral("analysis_failed"));
        o.insert(QStringLiteral("error_message"), QStringLiteral("The analysis could not read this JD."));
    }
    return o;
}

} // namespace

// The status is worked out on each call from the read counters and finalStatus, not stored. Code
// that needs one consistent value across several decisions should call it once, as detailJson
// does.
QString JdAnalysisRoutesState::Attempt::status() const
{
    return analysis_stand_in::attemptStatus(reads, activeReads, finalStatus);
}

// Seeds a succeeded attempt without going through analyze: no tier is charged and createdCount
// stays as it was. The id comes from the same counter analyze uses, so the two kinds cannot
// collide.
qint64 JdAnalysisRoutesState::addFinishedAttempt(const QString &title, ReportLayout layout)
{
    Attempt attempt;
    attempt.id = nextAttemptId++;
    attempt.title = title;
    attempt.tier = QStringLiteral("general");
    attempt.jdText = title;
    attempt.createdAt = attempt.updatedAt = nowMs();
    attempt.layout = layout;
    attempt.finalStatus = QStringLiteral("succeeded");
    // The newest attempt goes first; the list route pages through this order without sorting.
    attempts.prepend(attempt);
    return attempt.id;
}

JdAnalysisRoutesState &jdAnalysisRoutesState(LocalService &service)
{
    return stateOf(service);
}

QJsonObject jdAnalysisSampleReportV2()
{
    const QJsonArray requirements{
        QJsonObject{{QStringLiteral("level"), QStringLiteral("必须")},
                    {QStringLiteral("text"), QStringLiteral("Five years of backend development in Go or Java")}},
        QJsonObject{{QStringLiteral("level"), QStringLiteral("加分")},
                    {QStringLiteral("text"), QStringLiteral("Experience with `Kubernetes` operators")}}};
    // The first topic carries prepare_points and evidence and the second leaves both out, so a
    // reader has to treat them as optional.
    const QJsonArray topics{
        QJsonObject{{QStringLiteral("title"), QStringLiteral("Distributed systems")},
                    {QStringLiteral("why"), QStringLiteral("The team runs a multi-region order service.")},
                    {QStringLiteral("questions"),
                     QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("How do you keep two regions consistent?")},
                                            {QStringLiteral("type"), QStringLiteral("专业知识")}}}},
                    {QStringLiteral("prepare_points"), QJsonArray{QStringLiteral("Consensus and leases")}},
                    {QStringLiteral("evidence"),
                     QJsonArray{QJsonObject{{QStringLiteral("quote"), QStringLiteral("multi-region, highly available")}}}}},
        QJsonObject{{QStringLiteral("title"), QStringLiteral("Incident handling")},
                    {QStringLiteral("why"), QStringLiteral("On-call duty is part of the role.")},
                    {QStringLiteral("questions"),
                     QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("Tell me about an outage you led.")},
                                            {QStringLiteral("type"), QStringLiteral("经历深挖")}}}}}};
    return {{QStringLiteral("schema_version"), 2},
            {QStringLiteral("jd_transcript"), QStringLiteral("Senior Backend Engineer. Five years of Go or Java.")},
            {QStringLiteral("conclusion"), QStringLiteral("A backend role centred on reliability at scale.")},
            {QStringLiteral("role_name"), QStringLiteral("Senior Backend Engineer")},
            {QStringLiteral("requirements"), requirements},
            {QStringLiteral("topics"), topics},
            {QStringLiteral("knowledge_checklist"), QJsonArray{QStringLiteral("Raft"), QStringLiteral("gRPC deadlines")}},
            {QStringLiteral("ask_employer"), QJsonArray{QStringLiteral("How large is the on-call rotation?")}}};
}

// Shares only schema_version with the V2 sample at the top level. Evidence also differs: plain
// strings here, objects with a quote there.
QJsonObject jdAnalysisSampleReportV1()
{
    return {{QStringLiteral("schema_version"), 1},
            {QStringLiteral("hero"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Senior Backend Engineer")},
                                                 {QStringLiteral("subtitle"), QStringLiteral("Reliability at scale")}}},
            {QStringLiteral("validation_points"),
             QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("On-call load")},
                                    {QStringLiteral("summary"), QStringLiteral("Ask how often pages fire.")},
                                    {QStringLiteral("evidence"), QJsonArray{QStringLiteral("24/7 availability")}}}}},
            {QStringLiteral("limits"),
             QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Short JD")},
                                    {QStringLiteral("description"), QStringLiteral("The posting names few tools.")}}}},
            {QStringLiteral("next_step"),
             QJsonObject{{QStringLiteral("title"), QStringLiteral("Practise system design")},
                         {QStringLiteral("description"), QStringLiteral("Run a mock interview on consistency.")},
                         {QStringLiteral("primary_action"), QStringLiteral("Start a mock interview")},
                         {QStringLiteral("secondary_action"), QStringLiteral("Read the report again")}}}};
}

void registerJdAnalysisRoutes(LocalService &service)
{
    // The handlers below capture this reference, and some capture the service too, so both have to
    // outlive the registered routes.
    JdAnalysisRoutesState &state = stateOf(service);

    // Wraps a handler so that it also receives the account of the request. The trailing underscore
    // is needed because "signed" is a C++ keyword.
    const auto signed_ = [&service](SignedHandler handler) { return signedRoute(service, std::move(handler)); };

    service.addRoute("GET", QStringLiteral("/api/jd-analysis/config"),
                     signed_([&state](const Request &request, const Responder &responder, AccountStandIn::Account &) {
        // A countdown: with 2 set, the next two reads answer 503 and the third succeeds.
        if (state.failingConfigReads > 0) {
            --state.failingConfigReads;
            unavailable(responder);
            return;
        }
        const QJsonArray tiers = analysis_stand_in::tiersJson(state);
        answer(state, request, responder,
               QJsonObject{{QStringLiteral("tiers"), tiers},
                           {QStringLiteral("max_images"), state.maxImages},
                           {QStringLiteral("max_image_bytes"), state.maxImageBytes},
                           {QStringLiteral("free_quota_used"), state.freeQuotaUsed}});
    }));

    service.addRoute("GET", QStringLiteral("/api/jd-analysis/attempts"),
                     signed_([&state](const Request &request, const Responder &responder, AccountStandIn::Account &) {
        bool ok = false;
        const int page = request.query.queryItemValue(QStringLiteral("page")).toInt(&ok);
        // A missing page fails the conversion and is refused like page 0. This check comes before
        // the failure countdown, so a bad request does not use up a planned failure.
        if (!ok || page < 1) {
            LocalService::sendBusinessError(responder, JdAnalysisRoutesState::kInvalidRequest, QStringLiteral("bad page"));
            return;
        }
        if (state.failingListReads > 0) {
            --state.failingListReads;
            unavailable(responder);
            return;
        }
        QJsonArray attempts;
        // Widening before the multiplication keeps a large page number from overflowing int where
        // qsizetype is 64 bits. A page past the end skips the loop and answers with an empty list,
        // not an error.
        const qsizetype first = qsizetype(page - 1) * JdAnalysisRoutesState::kPageSize;
        for (qsizetype i = first; i < state.attempts.size() && i < first + JdAnalysisRoutesState::kPageSize; ++i)
            attempts.append(summaryJson(state.attempts.at(i)));
        // Rounds up, with at least one page even for an empty list. With a page size of 10, 21
        // attempts would give (21 + 9) / 10 = 3 pages.
        const qint64 pages = std::max<qint64>(
            1, (state.attempts.size() + JdAnalysisRoutesState::kPageSize - 1) / JdAnalysisRoutesState::kPageSize);
        answer(state, request, responder,
               QJsonObject{{QStringLiteral("attempts"), attempts}, {QStringLiteral("total_pages"), pages}});
    }));

    service.addRoute("GET", QStringLiteral("/api/jd-analysis/attempts/{id}"),
                     signed_([&state](const Request &request, const Responder &responder, AccountStandIn::Account &) {
        // Text that is not a number becomes 0 and is then looked up like any other id.
        const qint64 id = request.captures.value(0).toLongLong();
        for (auto &attempt : state.attempts) {
            if (attempt.id != id)
                continue;
            // The answer is built before the read is counted, so a read reports the status as it
            // was on arrival. With activeReads at 2, the first two reads see counts 0 and 1, and
            // the third is the first to see 2.
            const QJsonObject detail = detailJson(attempt);
            // The count stops at activeReads, so later reads change neither it nor updatedAt.
            if (attempt.reads < attempt.activeReads) {
                ++attempt.reads;
                attempt.updatedAt = nowMs();
            }
            answer(state, request, responder, detail);
            return;
        }
        LocalService::sendBusinessError(responder, JdAnalysisRoutesState::kAttemptNotFound, QStringLiteral("attempt not found"));
    }));

    service.addRoute("POST", QStringLiteral("/api/jd-analysis/analyze"),
                     signed_([&state](const Request &request, const Responder &responder,
                                      AccountStandIn::Account &account) {
        const QJsonObject body = request.jsonBody();
        const QJsonValue jdText = body.value(QStringLiteral("jd_text"));
        const QJsonValue requestId = body.value(QStringLiteral("request_id"));
        // An empty jd_text passes here because images may stand in for it, but the field must be a
        // string. An empty request_id is refused since it is what identifies a repeat.
        if (!jdText.isString() || !requestId.isString() || requestId.toString().isEmpty()) {
            LocalService::sendBusinessError(responder, JdAnalysisRoutesState::kInvalidRequest, QStringLiteral("jd_text and request_id"));
            return;
        }
        // The same request again is the same attempt.
        for (const auto &attempt : std::as_const(state.attempts)) {
            // This comes before the image checks and the charge, so a retry costs nothing and does
            // not use up holdNext. Only the id is compared: a repeat with different text still
            // gets the first attempt, with its current status.
            if (attempt.requestId == requestId.toString()) {
                answer(state, request, responder,
                       QJsonObject{{QStringLiteral("attempt_id"), attempt.id},
                                   {QStringLiteral("status"), attempt.status()}});
                return;
            }
        }
        QStringList imageKeys;
        for (const QJsonValue &key : body.value(QStringLiteral("image_keys")).toArray()) {
            // Keys enter uploadedImages only in the PUT route, so a key that was handed out but
            // never uploaded is refused. One unknown key rejects the whole request.
            if (!state.uploadedImages.contains(key.toString())) {
                LocalService::sendBusinessError(responder, JdAnalysisRoutesState::kUnknownImage, QStringLiteral("unknown image key"));
                return;
            }
            imageKeys.append(key.toString());
        }
        if (jdText.toString().trimmed().isEmpty() && imageKeys.isEmpty()) {
            LocalService::sendBusinessError(responder, JdAnalysisRoutesState::kEmptyJd, QStringLiteral("no JD text and no images"));
            return;
        }
        // Without a tier field the second configured tier is used; with fewer than two tiers,
        // value(1) yields a default-constructed one instead of failing.
        const QString tierId = body.contains(QStringLiteral("tier")) ? body.value(QStringLiteral("tier")).toString()
                                                                    : state.tiers.value(1).id;
        // Charging comes after every other check, so a request refused above costs nothing. The
        // responder goes along because this handler sends no answer of its own when the result is
        // null.
        const JdAnalysisRoutesState::Tier *tier = analysis_stand_in::chargeTier(state, tierId, account, responder);
        if (!tier)
            return;

        JdAnalysisRoutesState::Attempt attempt;
        attempt.id = state.nextAttemptId++;
        attempt.requestId = requestId.toString();
        attempt.title = titleOf(jdText.toString());
        attempt.tier = tier->id;
        attempt.jdText = jdText.toString();
        attempt.imageKeys = imageKeys;
        attempt.createdAt = attempt.updatedAt = nowMs();
        // Layout, final status and read count are copied now, so a test that changes the state
        // later affects only attempts created after that.
        attempt.layout = state.reportLayout;
        attempt.finalStatus = state.finalStatus;
        // A held attempt would need 2147483647 detail reads to finish, so in practice it stays
        // active. The flag is cleared right after and covers one new attempt only.
        attempt.activeReads = state.holdNext ? std::numeric_limits<int>::max() : state.activeReads;
        state.holdNext = false;
        state.attempts.prepend(attempt);
        ++state.createdCount;
        answer(state, request, responder,
               QJsonObject{{QStringLiteral("attempt_id"), attempt.id}, {QStringLiteral("status"), attempt.status()}});
    }));

    // Registered without the signed wrapper, so it can be called with no account. Calling it twice
    // before an analysis still holds just one attempt, as the flag does not count.
    service.addRoute("POST", QStringLiteral("/api/test/jd-analysis/hold"), [&state](const Request &, const Responder &responder) {
        state.holdNext = true;
        LocalService::sendJson(responder, LocalService::envelope(QJsonObject{}));
    });

    service.addRoute("POST", QStringLiteral("/api/jd-analysis/images"),
                     signed_([&state, &service](const Request &request, const Responder &responder,
                                                AccountStandIn::Account &) {
        // The type is read from the JSON body, where the client declares what it is about to
        // upload, not from this request's own header.
        const QString contentType = request.jsonBody().value(QStringLiteral("content_type")).toString();
        if (contentType != QLatin1String("image/png") && contentType != QLatin1String("image/jpeg")) {
            LocalService::sendBusinessError(responder, JdAnalysisRoutesState::kUnsupportedImage, QStringLiteral("unsupported image"));
            return;
        }
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString key = QStringLiteral("jd-images/") + name
            + (contentType == QLatin1String("image/png") ? QStringLiteral(".png") : QStringLiteral(".jpg"));
        // The URL carries only the bare name while analyze expects the full key, so this map is
        // how the PUT route gets from one to the other.
        state.uploadKeys.insert(name, key);
        const QString url = state.uploadUrlOverride.isEmpty()
            ? service.baseUrl() + QStringLiteral("/uploads/jd-images/") + name
            : state.uploadUrlOverride;
        // expires_at is in seconds, ten minutes ahead, whereas the attempts' created_at and
        // updated_at are in milliseconds.
        QJsonObject target{{QStringLiteral("key"), key},
                           {QStringLiteral("url"), url},
                           {QStringLiteral("headers"), state.uploadHeaders},
                           {QStringLiteral("expires_at"), nowMs() / 1000 + 600}};
        // An empty uploadMethod leaves the field out altogether, so the client has to cope without
        // being told a method.
        if (!state.uploadMethod.isEmpty())
            target.insert(QStringLiteral("method"), state.uploadMethod);
        answer(state, request, responder, target);
    }));

    // The presigned target: no token here, the address itself is the permission.
    service.addRoute("PUT", QStringLiteral("/uploads/jd-images/{name}"),
                     [&state](const Request &request, const Responder &responder) {
        // A status outside 200 to 299 refuses the upload before anything is stored, so an analysis
        // naming that key then fails as an unknown image unless an earlier upload succeeded.
        if (state.uploadStatus < 200 || state.uploadStatus > 299) {
            LocalService::sendRaw(responder, "<Error>refused</Error>", "application/xml",
                                  Status(state.uploadStatus));
            return;
        }
        const auto key = state.uploadKeys.constFind(request.captures.value(0));
        if (key == state.uploadKeys.constEnd()) {
            LocalService::sendRaw(responder, "<Error>no such target</Error>", "application/xml", Status::NotFound);
            return;
        }
        // Storing the body under the full key is what makes it acceptable to analyze. A second PUT
        // to the same name replaces the first body.
        state.uploadedImages.insert(*key, request.body);
        // Success carries the configured status, such as 200 or 204, and no envelope, as a storage
        // service would answer.
        responder->write(Status(state.uploadStatus));
    });
}
