#include "mock_interview_api.h"

#include "data/services/api/api_client.h"
#include "utils/app_exception.h"
#include "utils/ordered_json.h"
#include "utils/unicode_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace mock_interview_wire {
namespace {

[[noreturn]] void fail(const QString &label, const char *problem)
{
    throw FormatException(label + QLatin1String(problem));
}

QJsonObject map(const QJsonValue &value, const QString &label)
{
    if (!value.isObject())
        fail(label, " must be a map.");
    return value.toObject();
}

bool isBlank(const QString &text)
{
    return unicode_text::trimmed(text).isEmpty();
}

QString requiredString(const QJsonValue &value, const QString &label)
{
    if (!value.isString() || isBlank(value.toString()))
        fail(label, " must be a non-empty string.");
    return value.toString();
}

std::optional<QString> optionalString(const QJsonValue &value, const QString &label)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isString() || isBlank(value.toString()))
        fail(label, " must be null or a non-empty string.");
    return value.toString();
}

// A JSON number without fraction that fits in 64 bits. Qt keeps no trace of "3.0" against
// "3", so an integral value counts as an integer.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) >= 9.2e18)
        return std::nullopt;
    return qint64(number);
}

qint64 positiveInt(const QJsonValue &value, const QString &label)
{
    const auto number = integer(value);
    if (!number || *number <= 0)
        fail(label, " must be a positive integer.");
    return *number;
}

qint64 nonNegativeInt(const QJsonValue &value, const QString &label)
{
    const auto number = integer(value);
    if (!number || *number < 0)
        fail(label, " must be a non-negative integer.");
    return *number;
}

bool requiredBool(const QJsonValue &value, const QString &label)
{
    if (!value.isBool())
        fail(label, " must be a boolean.");
    return value.toBool();
}

std::optional<qint64> optionalPositiveInt(const QJsonValue &value)
{
    const auto number = integer(value);
    return number && *number > 0 ? number : std::nullopt;
}

MockInterviewPrepStatus prepStatus(const QJsonValue &value)
{
    const QString text = requiredString(value, QStringLiteral("status"));
    const auto status = mockInterviewPrepStatusFromWire(text);
    if (!status)
        throw FormatException(QStringLiteral("unknown prep status: ") + text + QLatin1Char('.'));
    return *status;
}

QJsonValue member(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key));
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// The optional text members that are checked but not kept.
void checkOptionalStrings(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *name : keys)
        optionalString(member(object, name), key(name));
}

QList<MockInterviewPlanTopic> planTopics(const QJsonValue &plan)
{
    QList<MockInterviewPlanTopic> topics;
    if (!plan.isObject())
        return topics;
    const QJsonValue objectives = plan.toObject().value(QLatin1String("objectives"));
    if (!objectives.isArray())
        return topics;
    const QJsonArray elements = objectives.toArray();
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        const QJsonValue id = member(o, "objective_id");
        const QJsonValue title = member(o, "title");
        const QJsonValue opening = member(o, "opening_question");
        if (!id.isString() || !title.isString() || !opening.isString() || isBlank(title.toString())
            || isBlank(opening.toString()))
            continue;
        topics.append({unicode_text::trimmed(title.toString())});
    }
    return topics;
}

MockInterviewPlanSummary plan(const QJsonObject &o)
{
    MockInterviewPlanSummary summary;
    summary.attemptId = positiveInt(member(o, "attempt_id"), key("attempt_id"));
    summary.status = prepStatus(member(o, "status"));
    summary.ctime = nonNegativeInt(member(o, "ctime"), key("ctime"));
    summary.resumeTitle = optionalString(member(o, "resume_title"), key("resume_title"));
    summary.jdTitle = optionalString(member(o, "jd_title"), key("jd_title"));
    const QJsonValue continuation = member(o, "continuation");
    if (!continuation.isNull() && !continuation.isUndefined()) {
        const QJsonObject c = map(continuation, key("continuation"));
        MockInterviewPlanContinuation value;
        value.sessionId = positiveInt(member(c, "session_id"), key("session_id"));
        value.sessionStatus = requiredString(member(c, "session_status"), key("session_status"));
        value.objectivesDone = nonNegativeInt(member(c, "objectives_done"), key("objectives_done"));
        value.objectivesTotal = nonNegativeInt(member(c, "objectives_total"), key("objectives_total"));
        value.continuable = requiredBool(member(c, "continuable"), key("continuable"));
        summary.continuation = value;
    }
    return summary;
}

// Elements of an array member that must all be objects; any other member value means none.
QList<QJsonObject> objectsOf(const QJsonValue &value, const char *elementMessage)
{
    QList<QJsonObject> out;
    if (!value.isArray())
        return out;
    const QJsonArray elements = value.toArray();
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            throw FormatException(QString::fromLatin1(elementMessage));
        out.append(element.toObject());
    }
    return out;
}

// Validated and dropped: nothing shows the coverage. Its lenient members (titles, names,
// priorities, target statuses) never fail, so they are not read.
void checkCoverage(const QJsonValue &coverage)
{
    const auto objectives = objectsOf(coverage, "coverage objective must be a map.");
    for (const QJsonObject &objective : objectives) {
        requiredString(member(objective, "objective_id"), key("objective_id"));
        const auto slotList = objectsOf(member(objective, "slots"), "slot must be a map.");
        for (const QJsonObject &slot : slotList) {
            requiredString(member(slot, "slot_id"), key("slot_id"));
            const auto targets = objectsOf(member(slot, "targets"), "target must be a map.");
            for (const QJsonObject &target : targets)
                requiredString(member(target, "target_id"), key("target_id"));
        }
    }
}

// Artifacts named by key; members that are not objects are skipped.
void checkArtifacts(const QJsonValue &artifacts)
{
    if (!artifacts.isObject())
        return;
    const QJsonObject all = artifacts.toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.value().isObject())
            requiredString(it.value().toObject().value(QLatin1String("status")), key("artifact.status"));
    }
}

} // namespace

MockInterviewPrepConfig parsePrepConfig(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("prep config"));
    const QJsonValue tiers = member(o, "tiers");
    if (!tiers.isArray())
        throw FormatException(QStringLiteral("tiers must be a list."));
    MockInterviewPrepConfig config;
    const QJsonArray elements = tiers.toArray();
    for (const QJsonValue &element : elements) {
        const QJsonObject t = map(element, key("tier"));
        MockInterviewPrepTier tier;
        tier.id = requiredString(member(t, "id"), key("tier.id"));
        tier.label = requiredString(member(t, "label"), key("tier.label"));
        tier.points = nonNegativeInt(member(t, "points"), key("tier.points"));
        requiredBool(member(t, "free_quota"), key("tier.free_quota"));
        config.tiers.append(tier);
    }
    config.freeQuotaUsed = requiredBool(member(o, "free_quota_used"), key("free_quota_used"));
    return config;
}

MockInterviewPrepEnsureResult parseEnsureResult(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("ensure result"));
    MockInterviewPrepEnsureResult result;
    result.attemptId = positiveInt(member(o, "attempt_id"), key("attempt_id"));
    result.status = prepStatus(member(o, "status"));
    if (o.contains(QLatin1String("cache_hit")))
        requiredBool(member(o, "cache_hit"), key("cache_hit"));
    return result;
}

MockInterviewFitStatus parseFitStatus(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("fit status"));
    positiveInt(member(o, "attempt_id"), key("attempt_id"));
    MockInterviewFitStatus result{prepStatus(member(o, "status"))};
    checkOptionalStrings(o, {"tier_id", "error_code", "error_message"});
    return result;
}

MockInterviewProtocolStatus parseProtocolStatus(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("protocol status"));
    MockInterviewProtocolStatus result;
    result.attemptId = positiveInt(member(o, "attempt_id"), key("attempt_id"));
    positiveInt(member(o, "source_fit_attempt_id"), key("source_fit_attempt_id"));
    result.status = prepStatus(member(o, "status"));
    checkOptionalStrings(o, {"tier_id", "error_code", "error_message"});
    result.topics = planTopics(member(o, "plan"));
    return result;
}

MockInterviewPlanPage parsePlanPage(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("plan page"));
    const QJsonValue attempts = member(o, "attempts");
    if (!attempts.isArray())
        throw FormatException(QStringLiteral("attempts must be a list."));
    MockInterviewPlanPage page;
    const QJsonArray elements = attempts.toArray();
    for (const QJsonValue &element : elements)
        page.attempts.append(plan(map(element, key("plan"))));
    page.totalPages = nonNegativeInt(member(o, "total_pages"), key("total_pages"));
    return page;
}

MockInterviewPrepareResult parsePrepare(const QJsonValue &data, const QString &label)
{
    const QJsonObject o = map(data, label);
    MockInterviewPrepareResult result;
    result.wsUrl = requiredString(member(o, "ws_url"), key("ws_url"));
    if (!result.wsUrl.startsWith(QLatin1Char('/'))) {
        const QUrl url(result.wsUrl, QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (!url.isValid() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) || url.host().isEmpty())
            throw FormatException(QStringLiteral("ws_url must be relative or a websocket URL."));
    }
    result.sessionId = positiveInt(member(o, "session_id"), key("session_id"));
    result.reused = requiredBool(member(o, "reused"), key("reused"));
    const QJsonValue trial = member(o, "onboarding_trial");
    result.onboardingTrial = trial.isBool() && trial.toBool();
    return result;
}

MockInterviewSessionDetail parseSessionDetail(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("session detail"));
    positiveInt(member(o, "session_id"), key("session_id"));
    MockInterviewSessionDetail detail;
    detail.status = requiredString(member(o, "status"), key("status"));
    detail.endReason = optionalString(member(o, "end_reason"), key("end_reason"));
    detail.startedAtMs = optionalPositiveInt(member(o, "started_at_ms"));
    detail.finishedAtMs = optionalPositiveInt(member(o, "finished_at_ms"));
    detail.chargedPoints = nonNegativeInt(member(o, "charged_points"), key("charged_points"));
    checkCoverage(member(o, "coverage"));
    checkArtifacts(member(o, "artifacts"));
    return detail;
}

QByteArray ensureBody(qint64 jdAttemptId, const QString &requestId, qint64 resumeAnalysisAttemptId,
                      const QString &tier)
{
    return OrderedJsonObject{{QStringLiteral("resume_analysis_attempt_id"), resumeAnalysisAttemptId},
                             {QStringLiteral("jd_attempt_id"), jdAttemptId},
                             {QStringLiteral("request_id"), requestId},
                             {QStringLiteral("tier"), tier}}
        .toJson();
}

QByteArray prepareBody(qint64 protocolAttemptId, bool onboardingTrial, const std::optional<QString> &requestId)
{
    OrderedJsonObject body{{QStringLiteral("protocol_attempt_id"), protocolAttemptId}};
    if (requestId)
        body.insert(QStringLiteral("request_id"), *requestId);
    if (onboardingTrial)
        body.insert(QStringLiteral("onboarding_trial"), true);
    return body.toJson();
}

} // namespace mock_interview_wire

namespace {

template <typename T>
QCoro::Task<Result<T>> refused(const char *message)
{
    co_return Result<T>::error(FormatException(QString::fromLatin1(message)));
}

ApiRequestOptions withBody(QByteArray body)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(std::move(body));
    return options;
}

} // namespace

using namespace mock_interview_wire;

MockInterviewApiImpl::MockInterviewApiImpl(BaseApiClient *client) : m_client(client)
{
    Q_ASSERT(m_client);
}

QCoro::Task<Result<MockInterviewPrepConfig>> MockInterviewApiImpl::getPrepConfig()
{
    return m_client->sendRequest<MockInterviewPrepConfig>(parsePrepConfig, QStringLiteral("GET"),
                                                           QStringLiteral("/api/prep/config"));
}

QCoro::Task<Result<MockInterviewPrepEnsureResult>>
MockInterviewApiImpl::ensurePrep(qint64 jdAttemptId, QString requestId, qint64 resumeAnalysisAttemptId, QString tier)
{
    if (resumeAnalysisAttemptId <= 0)
        return refused<MockInterviewPrepEnsureResult>("resumeAnalysisAttemptId must be positive.");
    if (jdAttemptId <= 0)
        return refused<MockInterviewPrepEnsureResult>("jdAttemptId must be positive.");
    return m_client->sendRequest<MockInterviewPrepEnsureResult>(
        parseEnsureResult, QStringLiteral("POST"), QStringLiteral("/api/prep/ensure"),
        withBody(ensureBody(jdAttemptId, requestId, resumeAnalysisAttemptId, tier)));
}

QCoro::Task<Result<MockInterviewFitStatus>> MockInterviewApiImpl::getFitStatus(qint64 fitAttemptId)
{
    if (fitAttemptId <= 0)
        return refused<MockInterviewFitStatus>("fitAttemptId must be positive.");
    return m_client->sendRequest<MockInterviewFitStatus>(parseFitStatus, QStringLiteral("GET"),
                                                         QStringLiteral("/api/prep/fit/") + QString::number(fitAttemptId));
}

QCoro::Task<Result<MockInterviewProtocolStatus>> MockInterviewApiImpl::getProtocolStatusByFit(qint64 fitAttemptId)
{
    if (fitAttemptId <= 0)
        return refused<MockInterviewProtocolStatus>("fitAttemptId must be positive.");
    return m_client->sendRequest<MockInterviewProtocolStatus>(
        parseProtocolStatus, QStringLiteral("GET"),
        QStringLiteral("/api/prep/fit/") + QString::number(fitAttemptId) + QStringLiteral("/protocol"));
}

QCoro::Task<Result<MockInterviewPlanPage>> MockInterviewApiImpl::listPlans(qint64 page)
{
    ApiRequestOptions options;
    options.queryParams = QueryParams{{QStringLiteral("page"), QString::number(page)}};
    return m_client->sendRequest<MockInterviewPlanPage>(parsePlanPage, QStringLiteral("GET"),
                                                        QStringLiteral("/api/prep/protocol/attempts"), std::move(options));
}

QCoro::Task<Result<MockInterviewPrepareResult>>
MockInterviewApiImpl::prepare(qint64 protocolAttemptId, bool onboardingTrial, std::optional<QString> requestId)
{
    if (protocolAttemptId < 1)
        return refused<MockInterviewPrepareResult>("protocolAttemptId must be positive.");
    if (requestId && isBlank(*requestId))
        return refused<MockInterviewPrepareResult>("requestId must not be blank.");
    return m_client->sendRequest<MockInterviewPrepareResult>(
        [](const QJsonValue &data) { return parsePrepare(data, QStringLiteral("prepare result")); },
        QStringLiteral("POST"), QStringLiteral("/api/mock-interview/prepare"),
        withBody(prepareBody(protocolAttemptId, onboardingTrial, requestId)));
}

QCoro::Task<Result<MockInterviewPrepareResult>> MockInterviewApiImpl::continueFrom(qint64 sessionId)
{
    if (sessionId <= 0)
        return refused<MockInterviewPrepareResult>("sessionId must be positive.");
    return m_client->sendRequest<MockInterviewPrepareResult>(
        [](const QJsonValue &data) { return parsePrepare(data, QStringLiteral("continue result")); },
        QStringLiteral("POST"), QStringLiteral("/api/mock-interview/continue"),
        withBody(OrderedJsonObject{{QStringLiteral("from_session_id"), sessionId}}.toJson()));
}

QCoro::Task<Result<MockInterviewSessionDetail>> MockInterviewApiImpl::getSessionDetail(qint64 sessionId)
{
    if (sessionId <= 0)
        return refused<MockInterviewSessionDetail>("sessionId must be positive.");
    return m_client->sendRequest<MockInterviewSessionDetail>(
        parseSessionDetail, QStringLiteral("GET"), QStringLiteral("/api/mock-interview/session/") + QString::number(sessionId));
}
