/*
 * Reads the resume analysis replies into models on top of small member readers, which fix how each
 * kind of field treats bad input: numbers throw, while texts and flags fall back. An attempt's
 * detail picks one of two report readers by schema version. The schema 5 reader trims texts and
 * drops entries whose main text is empty; the legacy one keeps texts as received and gives up the
 * whole report when a required section is absent.
 */
#include "resume_analysis_api_models.h"

#include "utils/app_exception.h"
#include "utils/json_number.h"
#include "utils/json_read.h"
#include "utils/unicode_text.h"

#include <QJsonArray>


namespace {

// An absent key gives an undefined value, which fails the type tests below, so the callers handle
// absence and a wrong type with one check.
QJsonValue member(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key));
}

// Being [[noreturn]], it lets callers use the number straight after their check without another
// branch.
[[noreturn]] void notANumber(const char *key)
{
    throw FormatException(QStringLiteral("Expected %1 to be a number").arg(QLatin1String(key)));
}

// Fractions are cut, so 7.9 reads as 7. The truncation can itself give none, and that is refused
// with the same message as an absent or non-numeric value. The check asks whether a number exists,
// not whether it is nonzero, so 0 is accepted.
qint64 _requiredInt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = member(o, key);
    const auto n = v.isDouble() ? json_number::truncate(v.toDouble()) : std::nullopt;
    if (!n)
        notANumber(key);
    return *n;
}

// Missing or null gives none; another kind of value is refused like a missing number.
std::optional<qint64> _optionalInt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = member(o, key);
    if (!json_read::isPresent(v))
        return std::nullopt;
    const auto n = v.isDouble() ? json_number::truncate(v.toDouble()) : std::nullopt;
    if (!n)
        notANumber(key);
    return n;
}

// The fallback stands in for an absent or null member only. With a fallback of 1, null gives 1 but
// the text "3" still throws.
qint64 _int(const QJsonObject &o, const char *key, qint64 fallback = 0)
{
    return _optionalInt(o, key).value_or(fallback);
}

// Absent, non-text and empty statuses are refused here with a message that names the member; an
// unknown but non-empty one is refused by the wire lookup, whose message quotes the text.
ResumeAnalysisAttemptStatus _status(const QJsonObject &o)
{
    const QJsonValue v = member(o, "status");
    if (!v.isString() || v.toString().isEmpty())
        throw FormatException(QStringLiteral("Expected status to be a non-empty string"));
    return resumeAnalysisAttemptStatusFromWire(v.toString());
}

// Nothing is converted: the number 42 reads as an empty text, the same as an absent member, so
// callers can't tell the two apart.
QString _string(const QJsonObject &o, const char *key)
{
    const QJsonValue v = member(o, key);
    return v.isString() ? v.toString() : QString();
}

// A text of blanks alone becomes empty here, which is what the schema 5 filters below test for.
QString _trimmed(const QJsonObject &o, const char *key)
{
    return unicode_text::trimmed(_string(o, key));
}

// Unlike _string, this keeps the difference between an absent text and an empty one: "" is a
// present value, null is none.
std::optional<QString> _optionalString(const QJsonObject &o, const char *key)
{
    const QJsonValue v = member(o, key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

// Only a JSON true counts; 1, "true" and null all read as false.
bool _bool(const QJsonObject &o, const char *key)
{
    const QJsonValue v = member(o, key);
    return v.isBool() && v.toBool();
}

// An empty object is accepted, and the texts read from it are then empty. Null or any other kind
// throws, which in the legacy reader costs the whole report.
QJsonObject _requiredMap(const QJsonObject &o, const char *key)
{
    const QJsonValue v = member(o, key);
    if (!v.isObject())
        throw FormatException(QStringLiteral("Expected %1 to be an object").arg(QLatin1String(key)));
    return v.toObject();
}

// ---- schema 5 --------------------------------------------------------------------------

ResumeAnalysisTopicQuestion questionV5(const QJsonObject &o)
{
    return {_trimmed(o, "text"), _trimmed(o, "type")};
}

ResumeAnalysisEvidenceQuote quoteV5(const QJsonObject &o)
{
    return {_trimmed(o, "source"), _trimmed(o, "quote")};
}

// Reads a topic without judging it: a topic with no title is still returned, and the report reader
// drops it afterwards.
ResumeAnalysisTopic topicV5(const QJsonObject &o)
{
    ResumeAnalysisTopic t;
    t.title = _trimmed(o, "title");
    t.why = _trimmed(o, "why");
    // The filter sees the question after trimming, so {"text": "  ", "type": "x"} is dropped while
    // a question with a text and no type stays.
    t.questions = json_read::modelList<ResumeAnalysisTopicQuestion>(member(o, "questions"), &questionV5,
                                  [](const ResumeAnalysisTopicQuestion &q) { return !q.text.isEmpty(); });
    t.answerPoints = json_read::cleanTextList(member(o, "answer_points"), &unicode_text::trimmed);
    t.avoid = _trimmed(o, "avoid");
    // A quote is kept for its own text alone; an empty source does not remove it.
    t.evidence = json_read::modelList<ResumeAnalysisEvidenceQuote>(member(o, "evidence"), &quoteV5,
                                  [](const ResumeAnalysisEvidenceQuote &q) { return !q.quote.isEmpty(); });
    return t;
}

// ---- legacy ---------------------------------------------------------------------------

ResumeAnalysisRealityCheckItem realityCheck(const QJsonObject &o)
{
    // Values are matched to the struct's fields by position, not by key. They are all texts, so
    // two swapped lines would still compile and only show up as wrong content.
    return {_string(o, "resume_quote"), _string(o, "source_section"), _string(o, "what_it_claims"),
            _string(o, "what_evidence_covers"), _string(o, "the_gap"), _string(o, "likely_reaction"),
            _string(o, "prep_answer")};
}

ResumeAnalysisProbeMapItem probeMap(const QJsonObject &o)
{
    // Unlike the schema 5 topics, texts are taken untrimmed and no item is filtered out for an
    // empty title.
    return {_string(o, "title"),          _string(o, "severity"), json_read::textElements(member(o, "uncertainty_tags")),
            _string(o, "why_probed"),     json_read::textElements(member(o, "likely_questions")),
            _string(o, "what_holds"),     _string(o, "prep"),     json_read::textElements(member(o, "evidence"))};
}

ResumeAnalysisStrongCard strongCard(const QJsonObject &o)
{
    return {_string(o, "title"),          json_read::textElements(member(o, "evidence")), _string(o, "why_defensible"),
            _string(o, "still_unproven"), _string(o, "comes_with"),           _string(o, "how_to_play")};
}

ResumeAnalysisConsistencyFlag consistencyFlag(const QJsonObject &o)
{
    return {_string(o, "gap_type"), _string(o, "title"), _string(o, "detail"), _string(o, "benign_reading"),
            _string(o, "align_action")};
}

ResumeAnalysisLimit limit(const QJsonObject &o)
{
    return {_string(o, "title"), _string(o, "description")};
}

} // namespace

// The table decides which statuses exist. A new service status must be added there first, or
// reading an attempt that carries it throws.
ResumeAnalysisAttemptStatus resumeAnalysisAttemptStatusFromWire(const QString &value)
{
    const auto status = kResumeAnalysisAttemptStatusTable.fromWire(value);
    if (!status)
        throw FormatException(QStringLiteral("Unsupported resume analysis attempt status: ") + value);
    return *status;
}

ResumeAnalysisTierApiModel ResumeAnalysisTierApiModel::fromJson(const QJsonObject &json)
{
    // A tier without points costs 0, but points sent as a text throw.
    return {_string(json, "id"), _string(json, "label"), _int(json, "points"), _bool(json, "free_quota")};
}


ResumeAnalysisConfigApiModel ResumeAnalysisConfigApiModel::fromJson(const QJsonObject &json)
{
    return {json_read::modelList<ResumeAnalysisTierApiModel>(member(json, "tiers"), &ResumeAnalysisTierApiModel::fromJson),
            _bool(json, "free_quota_used")};
}


// Absent times read as 0, so a reader of this model can't tell an unknown time from a zero one.
// The error code keeps that difference by being optional.
ResumeAnalysisAttemptListItemApiModel ResumeAnalysisAttemptListItemApiModel::fromJson(const QJsonObject &json)
{
    ResumeAnalysisAttemptListItemApiModel m;
    m.attemptId = _requiredInt(json, "attempt_id");
    m.status = _status(json);
    m.title = _string(json, "title");
    m.resumeId = _requiredInt(json, "resume_id");
    m.createdAt = _int(json, "created_at");
    m.updatedAt = _int(json, "updated_at");
    m.errorCode = _optionalString(json, "error_code");
    return m;
}


ResumeAnalysisAttemptListResponseApiModel ResumeAnalysisAttemptListResponseApiModel::fromJson(const QJsonObject &json)
{
    ResumeAnalysisAttemptListResponseApiModel m;
    m.attempts = json_read::modelList<ResumeAnalysisAttemptListItemApiModel>(
        member(json, "attempts"), &ResumeAnalysisAttemptListItemApiModel::fromJson);
    // An absent page count means one page, matching the field's default, so a reply without paging
    // still counts as having a page.
    m.totalPages = _int(json, "total_pages", 1);
    return m;
}


bool isResumeAnalysisReportV5(const QJsonValue &report)
{
    if (!report.isObject())
        return false;
    const QJsonValue version = report.toObject().value(QLatin1String("schema_version"));
    // JSON numbers are compared as doubles, so 5 and 5.0 both match, while 5.5 and the text "5" do
    // not.
    return version.isDouble() && version.toDouble() == 5.0;
}

// No section is demanded here, in contrast to the legacy reader: an object without an impression
// still gives a report, with that text empty.
std::optional<ResumeAnalysisReportV5ApiModel> ResumeAnalysisReportV5ApiModel::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    ResumeAnalysisReportV5 r;
    r.impression = _trimmed(o, "impression");
    // Filtering runs on the finished topic, so one with questions and evidence but a blank title
    // is lost with all its content.
    r.topics = json_read::modelList<ResumeAnalysisTopic>(member(o, "topics"), &topicV5,
                                  [](const ResumeAnalysisTopic &t) { return !t.title.isEmpty(); });
    r.knowledgeChecklist = json_read::cleanTextList(member(o, "knowledge_checklist"), &unicode_text::trimmed);
    return ResumeAnalysisReportV5ApiModel{std::move(r)};
}

std::optional<ResumeAnalysisReportApiModel> ResumeAnalysisReportApiModel::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    // The report is built in a local and returned only once complete, so a failure part way leaves
    // nothing half-filled. For example, a reply with a full probe_map but no next_step gives none,
    // although the earlier sections had been read.
    try {
        ResumeAnalysisReport r;
        const QJsonObject hero = _requiredMap(o, "hero");
        r.hero = {_string(hero, "title"), _string(hero, "subtitle"), _string(hero, "strongest_card"),
                  _string(hero, "bottom_line")};
        r.realityCheck = json_read::modelList<ResumeAnalysisRealityCheckItem>(member(o, "reality_check"), &realityCheck);
        r.probeMap = json_read::modelList<ResumeAnalysisProbeMapItem>(member(o, "probe_map"), &probeMap);
        r.strongCards = json_read::modelList<ResumeAnalysisStrongCard>(member(o, "strong_cards"), &strongCard);
        r.consistencyFlags =
            json_read::modelList<ResumeAnalysisConsistencyFlag>(member(o, "consistency_flags"), &consistencyFlag);
        r.limits = json_read::modelList<ResumeAnalysisLimit>(member(o, "limits"), &limit);
        const QJsonObject next = _requiredMap(o, "next_step");
        r.nextStep = {_string(next, "title"), _string(next, "description"), _string(next, "primary_action"),
                      _string(next, "secondary_action")};
        return ResumeAnalysisReportApiModel{std::move(r)};
    } catch (const AppException &) {
        return std::nullopt;
    }
}

// The id, status and resume id can fail the attempt. The resume id may be absent here, though
// attempts in a list must have one, but a non-numeric value still throws.
ResumeAnalysisAttemptDetailApiModel ResumeAnalysisAttemptDetailApiModel::fromJson(const QJsonObject &json)
{
    const QJsonValue report = member(json, "report");
    ResumeAnalysisAttemptDetailApiModel m;
    m.attemptId = _requiredInt(json, "attempt_id");
    m.status = _status(json);
    m.tierId = _optionalString(json, "tier_id");
    m.resumeId = _optionalInt(json, "resume_id");
    m.isStale = _bool(json, "is_stale");
    // At most one of the two reports is set, and there is no second try with the other reader. A
    // null or absent report takes the legacy branch, where it gives none, so an attempt without a
    // report still reads.
    if (isResumeAnalysisReportV5(report))
        m.reportV5 = ResumeAnalysisReportV5ApiModel::fromJson(report);
    else
        m.report = ResumeAnalysisReportApiModel::fromJson(report);
    m.errorCode = _optionalString(json, "error_code");
    m.errorMessage = _optionalString(json, "error_message");
    return m;
}


// Even this short reply needs a known status, because _status throws on an unknown one.
ResumeAnalysisCreateResponseApiModel ResumeAnalysisCreateResponseApiModel::fromJson(const QJsonObject &json)
{
    ResumeAnalysisCreateResponseApiModel m;
    m.attemptId = _requiredInt(json, "attempt_id");
    m.status = _status(json);
    return m;
}
