/*
 * Turns mock interview replies into models and refuses those that break the expected shape. Each
 * fromJson first makes sure that the payload is an object, then reads its members through helpers
 * that either return a checked value or throw FormatException, so a caller gets a complete model
 * or an exception, never a partial one. The helpers differ in strictness: required members throw,
 * while plan objectives, session times and the trial flag fall back quietly. Some parts are
 * checked only for their shape and then dropped.
 */
#include "mock_interview_api_models.h"

#include "utils/app_exception.h"
#include "utils/unicode_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace {

// The problem text brings its own leading space: "session_id" and " must be a positive integer."
// join into one sentence. Being noreturn, it lets callers use the checked value right after the
// test.
[[noreturn]] void fail(const QString &label, const char *problem)
{
    throw FormatException(label + QLatin1String(problem));
}

// Checks before converting because toObject() would turn a list or a null into an empty object,
// and the failure would then blame some missing member instead.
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

// Blankness is judged on a trimmed copy, but the text is returned as received: " a " keeps its
// spaces.
QString requiredString(const QJsonValue &value, const QString &label)
{
    if (!value.isString() || isBlank(value.toString()))
        fail(label, " must be a non-empty string.");
    return value.toString();
}

// Missing and null both mean none, yet "" or "  " throws: a sender without a text has to leave it
// out or send null.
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
    // When Qt holds the number as a 64-bit integer, it is taken from there without passing through
    // a double, which is exact only up to 2^53: 9007199254740993 would come back as
    // 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // Guards the cast below, which is undefined for a double outside the range of qint64. The
    // limit 9.2e18 lies just under 2^63, about 9.223e18. So 2.5 fails because its truncation is 2,
    // 1e19 fails on size, and 1e3 passes as 1000.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) >= 9.2e18)
        return std::nullopt;
    return qint64(number);
}

qint64 positiveInt(const QJsonValue &value, const QString &label)
{
    const auto number = integer(value);
    // The empty case is tested first, so the dereference is reached only with a number. Zero is
    // refused, which suits the ids read through here.
    if (!number || *number <= 0)
        fail(label, " must be a positive integer.");
    return *number;
}

qint64 nonNegativeInt(const QJsonValue &value, const QString &label)
{
    const auto number = integer(value);
    // Differs from positiveInt only in letting 0 through, as counts, points and ctime may be zero.
    if (!number || *number < 0)
        fail(label, " must be a non-negative integer.");
    return *number;
}

bool requiredBool(const QJsonValue &value, const QString &label)
{
    // No conversion from other types: 1 and "true" both throw.
    if (!value.isBool())
        fail(label, " must be a boolean.");
    return value.toBool();
}

// Takes no label because it never throws: 0, -5, 1.5, "12" and null all give none.
std::optional<qint64> optionalPositiveInt(const QJsonValue &value)
{
    const auto number = integer(value);
    return number && *number > 0 ? number : std::nullopt;
}

// Fails in two ways: a blank or non-text value throws as any required string does, and a text
// outside the status table throws with that text in the message. There is no default status, so a
// new wire status must enter the table before replies with it can be read.
MockInterviewPrepStatus prepStatus(const QJsonValue &value)
{
    const QString text = requiredString(value, QStringLiteral("status"));
    const auto status = mockInterviewPrepStatusFromWire(text);
    if (!status)
        throw FormatException(QStringLiteral("unknown prep status: ") + text + QLatin1Char('.'));
    return *status;
}

// A missing key gives an undefined value, not null; the required readers refuse both, and
// optionalString accepts both.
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
    // The result is discarded; the call is made for its exception when a member is present but is
    // not a non-empty string.
    for (const char *name : keys)
        optionalString(member(object, name), key(name));
}

// Lenient throughout: a missing plan, a missing list or an unusable element never throws. Given
// one full objective, the string "x" and an objective with the title " ", the result holds just
// the first, and the order of the kept ones is that of the wire.
QList<MockInterviewObjectiveApiModel> planObjectives(const QJsonValue &plan)
{
    QList<MockInterviewObjectiveApiModel> out;
    if (!plan.isObject())
        return out;
    const QJsonValue objectives = plan.toObject().value(QLatin1String("objectives"));
    if (!objectives.isArray())
        return out;
    const QJsonArray elements = objectives.toArray();
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        const QJsonValue id = member(o, "objective_id");
        const QJsonValue title = member(o, "title");
        const QJsonValue opening = member(o, "opening_question");
        // The id only has to be a string, while the title and the opening question must also have
        // visible text.
        if (!id.isString() || !title.isString() || !opening.isString() || isBlank(title.toString())
            || isBlank(opening.toString()))
            continue;
        out.append({id.toString(), title.toString(), opening.toString()});
    }
    return out;
}

MockInterviewPlanSummaryApiModel plan(const QJsonObject &o)
{
    MockInterviewPlanSummaryApiModel summary;
    summary.attemptId = positiveInt(member(o, "attempt_id"), key("attempt_id"));
    summary.status = prepStatus(member(o, "status"));
    summary.ctime = nonNegativeInt(member(o, "ctime"), key("ctime"));
    summary.resumeTitle = optionalString(member(o, "resume_title"), key("resume_title"));
    summary.jdTitle = optionalString(member(o, "jd_title"), key("jd_title"));
    const QJsonValue continuation = member(o, "continuation");
    // A missing or null continuation leaves the optional empty. Once present it has to be
    // complete: one bad member in it throws, and with it the reading of the whole page.
    if (!continuation.isNull() && !continuation.isUndefined()) {
        const QJsonObject c = map(continuation, key("continuation"));
        MockInterviewPlanContinuationApiModel value;
        value.sessionId = positiveInt(member(c, "session_id"), key("session_id"));
        value.sessionStatus = requiredString(member(c, "session_status"), key("session_status"));
        value.objectivesDone = nonNegativeInt(member(c, "objectives_done"), key("objectives_done"));
        value.objectivesTotal = nonNegativeInt(member(c, "objectives_total"), key("objectives_total"));
        value.continuable = requiredBool(member(c, "continuable"), key("continuable"));
        // Assigned only after all five members have passed.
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
        // Stricter than planObjectives: one wrong element ends the read instead of being skipped.
        // The message is passed in whole, since an element has no key to name.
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
    // Walks three levels, objectives, slots and targets, and asks for a non-blank id at each. A
    // level whose list is missing counts as empty and simply ends that branch.
    const auto objectives = objectsOf(coverage, "coverage objective must be a map.");
    for (const QJsonObject &objective : objectives) {
        requiredString(member(objective, "objective_id"), key("objective_id"));
        // Named slotList because Qt's headers define slots as a macro, which would vanish from the
        // code when used as a variable name.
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
        // Any key is accepted, but an object under it must carry a non-blank status. The label is
        // the same for all, so the message does not tell which artifact failed.
        if (it.value().isObject())
            requiredString(it.value().toObject().value(QLatin1String("status")), key("artifact.status"));
    }
}

} // namespace

// The tier list must be there but may be empty. Labels carry the prefix "tier.", which is not part
// of the wire key, so that a message such as "tier.id must be a non-empty string." points into the
// list. One bad tier fails the whole config.
MockInterviewPrepConfigApiModel MockInterviewPrepConfigApiModel::fromJson(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("prep config"));
    const QJsonValue tiers = member(o, "tiers");
    if (!tiers.isArray())
        throw FormatException(QStringLiteral("tiers must be a list."));
    MockInterviewPrepConfigApiModel config;
    const QJsonArray elements = tiers.toArray();
    for (const QJsonValue &element : elements) {
        const QJsonObject t = map(element, key("tier"));
        MockInterviewPrepTierApiModel tier;
        tier.id = requiredString(member(t, "id"), key("tier.id"));
        tier.label = requiredString(member(t, "label"), key("tier.label"));
        tier.points = nonNegativeInt(member(t, "points"), key("tier.points"));
        tier.freeQuota = requiredBool(member(t, "free_quota"), key("tier.free_quota"));
        config.tiers.append(tier);
    }
    config.freeQuotaUsed = requiredBool(member(o, "free_quota_used"), key("free_quota_used"));
    return config;
}

MockInterviewPrepEnsureResultApiModel MockInterviewPrepEnsureResultApiModel::fromJson(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("ensure result"));
    MockInterviewPrepEnsureResultApiModel result;
    result.attemptId = positiveInt(member(o, "attempt_id"), key("attempt_id"));
    result.status = prepStatus(member(o, "status"));
    // Only a missing key keeps the struct's initial value. An explicit null counts as contained
    // and throws, since it is no boolean.
    if (o.contains(QLatin1String("cache_hit")))
        result.cacheHit = requiredBool(member(o, "cache_hit"), key("cache_hit"));
    return result;
}

MockInterviewFitStatusApiModel MockInterviewFitStatusApiModel::fromJson(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("fit status"));
    MockInterviewFitStatusApiModel result;
    result.attemptId = positiveInt(member(o, "attempt_id"), key("attempt_id"));
    result.status = prepStatus(member(o, "status"));
    // None of the three is kept in the model, yet a blank one still makes the read fail.
    checkOptionalStrings(o, {"tier_id", "error_code", "error_message"});
    return result;
}

MockInterviewProtocolStatusApiModel MockInterviewProtocolStatusApiModel::fromJson(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("protocol status"));
    MockInterviewProtocolStatusApiModel result;
    result.attemptId = positiveInt(member(o, "attempt_id"), key("attempt_id"));
    result.sourceFitAttemptId = positiveInt(member(o, "source_fit_attempt_id"), key("source_fit_attempt_id"));
    result.status = prepStatus(member(o, "status"));
    checkOptionalStrings(o, {"tier_id", "error_code", "error_message"});
    // The plan cannot fail the reply: if it is null or malformed, the status still arrives, with
    // an empty objective list.
    result.objectives = planObjectives(member(o, "plan"));
    return result;
}

MockInterviewPlanPageApiModel MockInterviewPlanPageApiModel::fromJson(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("plan page"));
    const QJsonValue attempts = member(o, "attempts");
    if (!attempts.isArray())
        throw FormatException(QStringLiteral("attempts must be a list."));
    MockInterviewPlanPageApiModel page;
    const QJsonArray elements = attempts.toArray();
    for (const QJsonValue &element : elements)
        page.attempts.append(plan(map(element, key("plan"))));
    page.totalPages = nonNegativeInt(member(o, "total_pages"), key("total_pages"));
    return page;
}

MockInterviewPrepareResultApiModel MockInterviewPrepareResultApiModel::fromJson(const QJsonValue &data,
                                                                                const QString &label)
{
    // The caller's label shows up only when the payload itself is no object; member failures name
    // their own key.
    const QJsonObject o = map(data, label);
    MockInterviewPrepareResultApiModel result;
    result.wsUrl = requiredString(member(o, "ws_url"), key("ws_url"));
    // A leading slash marks a relative address and skips the URL checks. Otherwise the text must
    // parse strictly, use ws or wss and name a host, so an https URL is refused. QUrl gives the
    // scheme in lower case, so "WSS" passes as well.
    if (!result.wsUrl.startsWith(QLatin1Char('/'))) {
        const QUrl url(result.wsUrl, QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (!url.isValid() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) || url.host().isEmpty())
            throw FormatException(QStringLiteral("ws_url must be relative or a websocket URL."));
    }
    result.sessionId = positiveInt(member(o, "session_id"), key("session_id"));
    result.reused = requiredBool(member(o, "reused"), key("reused"));
    const QJsonValue trial = member(o, "onboarding_trial");
    // Only a JSON true switches it on; a missing member, null or the string "true" reads as false
    // without an exception, unlike "reused" above.
    result.onboardingTrial = trial.isBool() && trial.toBool();
    return result;
}

MockInterviewSessionDetailApiModel MockInterviewSessionDetailApiModel::fromJson(const QJsonValue &data)
{
    const QJsonObject o = map(data, QStringLiteral("session detail"));
    MockInterviewSessionDetailApiModel detail;
    detail.sessionId = positiveInt(member(o, "session_id"), key("session_id"));
    // Kept as text and not mapped through prepStatus, so any non-blank session status is accepted.
    detail.status = requiredString(member(o, "status"), key("status"));
    detail.endReason = optionalString(member(o, "end_reason"), key("end_reason"));
    // A malformed or zero time becomes none and does not cost the caller the rest of the detail.
    detail.startedAtMs = optionalPositiveInt(member(o, "started_at_ms"));
    detail.finishedAtMs = optionalPositiveInt(member(o, "finished_at_ms"));
    detail.chargedPoints = nonNegativeInt(member(o, "charged_points"), key("charged_points"));
    // Nothing is stored from these two calls, but a bad id or artifact status in them still
    // rejects the whole detail.
    checkCoverage(member(o, "coverage"));
    checkArtifacts(member(o, "artifacts"));
    return detail;
}
