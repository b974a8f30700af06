/*
 * Converts the JD analysis data between JSON and structs: configuration, attempt lists and
 * details, new attempts and upload targets. Each fromJson wraps its object in a Reader that is
 * told which part of the payload it holds, then chooses for each member between a required read,
 * which throws, and an optional read, often with a default. Exceptions are not caught here, so one
 * bad list element fails the whole response; an attempt's report is decoded by separate functions.
 * Statuses pass through one shared table in both directions.
 */
#include "jd_analysis_api_models.h"

#include "utils/json_read.h"
#include "utils/text_form.h"

#include <QJsonArray>

using json_read::Reader;

namespace {

// A missing status fails in the Reader and an unknown one in the table lookup; neither falls back
// to the queued default of the structs.
JdAnalysisAttemptStatus readStatus(const Reader &r)
{
    return jdAnalysisAttemptStatusFromWire(r.string("status"));
}

// None becomes JSON null, which keeps the key in the output. An undefined value would make
// QJsonObject drop it.
QJsonValue optionalJson(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// Serves the toString methods only. It uses the table's toString, not its wire text, so the result
// is no substitute for jdAnalysisAttemptStatusToWire.
QString statusText(JdAnalysisAttemptStatus status)
{
    return kJdAnalysisAttemptStatusTable.toString(status);
}

} // namespace

JdAnalysisAttemptStatus jdAnalysisAttemptStatusFromWire(const QString &value)
{
    // The lookup answers an unknown text with an empty optional. Throwing here means that callers
    // only ever receive a status from the table.
    const auto status = kJdAnalysisAttemptStatusTable.fromWire(value);
    if (!status)
        throw FormatException(QStringLiteral("Invalid argument (value): Unsupported JD analysis attempt status: \"%1\"")
                                  .arg(value));
    return *status;
}

QString jdAnalysisAttemptStatusToWire(JdAnalysisAttemptStatus status)
{
    return kJdAnalysisAttemptStatusTable.wire(status);
}

JdAnalysisTierApiModel JdAnalysisTierApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("tiers[]"));
    // Values reach the fields by position, so exchanging id and label in the struct would still
    // compile and silently swap them. A missing free_quota counts as false.
    return {r.string("id"), r.string("label"), r.truncatedInteger("points"), r.optionalBool("free_quota").value_or(false)};
}

// The order of the pairs has no effect on the output, because QJsonObject keeps its keys sorted.
QJsonObject JdAnalysisTierApiModel::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("label"), label}, {QStringLiteral("points"), points},
            {QStringLiteral("free_quota"), freeQuota}};
}

QString JdAnalysisTierApiModel::toString() const
{
    return TextForm("JdAnalysisTierApiModel")
        .field("id", id).field("label", label).field("points", points).field("freeQuota", freeQuota).text();
}

JdAnalysisConfigApiModel JdAnalysisConfigApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("config"));
    JdAnalysisConfigApiModel m;
    m.tiers = r.modelList<JdAnalysisTierApiModel>("tiers", &JdAnalysisTierApiModel::fromJson);
    // An absent limit reads as 0, so afterwards a stated zero and a missing one look the same. The
    // flag below loses the same distinction with false.
    m.maxImages = r.optionalTruncatedInteger("max_images").value_or(0);
    m.maxImageBytes = r.optionalTruncatedInteger("max_image_bytes").value_or(0);
    m.freeQuotaUsed = r.optionalBool("free_quota_used").value_or(false);
    return m;
}

QJsonObject JdAnalysisConfigApiModel::toJson() const
{
    return {{QStringLiteral("tiers"), json_read::toJsonArray(tiers)},
            {QStringLiteral("max_images"), maxImages},
            {QStringLiteral("max_image_bytes"), maxImageBytes},
            {QStringLiteral("free_quota_used"), freeQuotaUsed}};
}

QString JdAnalysisConfigApiModel::toString() const
{
    return TextForm("JdAnalysisConfigApiModel")
        .field("tiers", tiers).field("maxImages", maxImages).field("maxImageBytes", maxImageBytes)
        .field("freeQuotaUsed", freeQuotaUsed).text();
}

JdAnalysisAttemptListItemApiModel JdAnalysisAttemptListItemApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("attempts[]"));
    JdAnalysisAttemptListItemApiModel m;
    m.attemptId = r.truncatedInteger("attempt_id");
    m.status = readStatus(r);
    // Title and times turn absence into "" and 0, while errorCode keeps it. Written back, an item
    // that had none of them carries an explicit empty title and zero times, but a null error_code.
    m.title = r.optionalString("title").value_or(QString());
    m.createdAt = r.optionalTruncatedInteger("created_at").value_or(0);
    m.updatedAt = r.optionalTruncatedInteger("updated_at").value_or(0);
    m.errorCode = r.optionalString("error_code");
    return m;
}

QJsonObject JdAnalysisAttemptListItemApiModel::toJson() const
{
    return {{QStringLiteral("attempt_id"), attemptId},
            {QStringLiteral("status"), jdAnalysisAttemptStatusToWire(status)},
            {QStringLiteral("title"), title},
            {QStringLiteral("created_at"), createdAt},
            {QStringLiteral("updated_at"), updatedAt},
            {QStringLiteral("error_code"), optionalJson(errorCode)}};
}

QString JdAnalysisAttemptListItemApiModel::toString() const
{
    return TextForm("JdAnalysisAttemptListItemApiModel")
        .field("attemptId", attemptId).field("status", statusText(status)).field("title", title)
        .field("createdAt", createdAt).field("updatedAt", updatedAt).field("errorCode", errorCode).text();
}

JdAnalysisAttemptListResponseApiModel JdAnalysisAttemptListResponseApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("attempt list"));
    JdAnalysisAttemptListResponseApiModel m;
    m.attempts = r.modelList<JdAnalysisAttemptListItemApiModel>("attempts",
                                                                       &JdAnalysisAttemptListItemApiModel::fromJson);
    // A response without a page count is taken as one page, like the field's own default, even if
    // it lists no attempts.
    m.totalPages = r.optionalTruncatedInteger("total_pages").value_or(1);
    return m;
}

QJsonObject JdAnalysisAttemptListResponseApiModel::toJson() const
{
    return {{QStringLiteral("attempts"), json_read::toJsonArray(attempts)}, {QStringLiteral("total_pages"), totalPages}};
}

QString JdAnalysisAttemptListResponseApiModel::toString() const
{
    return TextForm("JdAnalysisAttemptListResponseApiModel")
        .field("attempts", attempts).field("totalPages", totalPages).text();
}

JdAnalysisAttemptDetailApiModel JdAnalysisAttemptDetailApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("attempt"));
    JdAnalysisAttemptDetailApiModel m;
    m.attemptId = r.truncatedInteger("attempt_id");
    m.status = readStatus(r);
    m.tierId = r.optionalString("tier_id");
    // _reportFromJson gives none for an object that _isReportV2 recognises, which keeps the two
    // layouts apart. It also catches FormatException, so a malformed first-layout report does not
    // cost the caller the rest of the attempt.
    m.report = _reportFromJson(r.value("report"));
    // The argument differs from the line above: _readReport is handed the whole attempt object,
    // not the value of its report member.
    m.reportV2 = _reportV2FromJson(_readReport(json));
    m.rawJdText = r.optionalString("raw_jd_text");
    m.errorCode = r.optionalString("error_code");
    m.errorMessage = r.optionalString("error_message");
    return m;
}

// The first layout takes precedence: if both fields were set by hand, reportV2 would not be
// written. A report that could not be read goes out as null, since its original content is not
// kept.
QJsonObject JdAnalysisAttemptDetailApiModel::toJson() const
{
    return {{QStringLiteral("attempt_id"), attemptId},
            {QStringLiteral("status"), jdAnalysisAttemptStatusToWire(status)},
            {QStringLiteral("tier_id"), optionalJson(tierId)},
            {QStringLiteral("report"), report     ? QJsonValue(report->toJson())
                                       : reportV2 ? QJsonValue(reportV2->toJson())
                                                  : QJsonValue()},
            {QStringLiteral("raw_jd_text"), optionalJson(rawJdText)},
            {QStringLiteral("error_code"), optionalJson(errorCode)},
            {QStringLiteral("error_message"), optionalJson(errorMessage)}};
}

QString JdAnalysisAttemptDetailApiModel::toString() const
{
    return TextForm("JdAnalysisAttemptDetailApiModel")
        .field("attemptId", attemptId).field("status", statusText(status)).field("tierId", tierId)
        .field("report", report).field("hasReportV2", reportV2.has_value()).field("rawJdText", rawJdText)
        .field("errorCode", errorCode).field("errorMessage", errorMessage).text();
}

JdAnalysisCreateResponseApiModel JdAnalysisCreateResponseApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("analysis"));
    // Braced initialisers run from left to right, so a bad attempt_id is reported before a bad
    // status.
    return {r.truncatedInteger("attempt_id"), readStatus(r)};
}

QJsonObject JdAnalysisCreateResponseApiModel::toJson() const
{
    return {{QStringLiteral("attempt_id"), attemptId}, {QStringLiteral("status"), jdAnalysisAttemptStatusToWire(status)}};
}

QString JdAnalysisCreateResponseApiModel::toString() const
{
    return TextForm("JdAnalysisCreateResponseApiModel")
        .field("attemptId", attemptId).field("status", statusText(status)).text();
}

JdAnalysisImageUploadTargetApiModel JdAnalysisImageUploadTargetApiModel::fromJson(const QJsonObject &json)
{
    const Reader r(json, QStringLiteral("upload target"));
    JdAnalysisImageUploadTargetApiModel m;
    m.key = r.string("key");
    m.url = r.string("url");
    // PUT applies only when the method is absent; a text that is present is kept unchecked,
    // whatever its case.
    m.method = r.optionalString("method").value_or(QStringLiteral("PUT"));
    const QJsonValue headers = r.value("headers");
    // Absent or null headers leave the map empty, and the target is still accepted.
    if (json_read::isPresent(headers)) {
        if (!headers.isObject())
            r.fail("headers", QStringLiteral("must be an object"));
        const QJsonObject object = headers.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // Without this test toString would turn a number into an empty text, and the header
            // would be stored without its value. One such entry refuses the whole target.
            if (!it.value().isString())
                r.fail("headers", QStringLiteral("must hold texts only"));
            m.headers.insert(it.key(), it.value().toString());
        }
    }
    // Required, unlike method and headers: a target without an expiry time throws.
    m.expiresAt = r.truncatedInteger("expires_at");
    return m;
}

QJsonObject JdAnalysisImageUploadTargetApiModel::toJson() const
{
    // An empty map is written as {} and not as null; both read back as no headers.
    QJsonObject headerObject;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        headerObject.insert(it.key(), it.value());
    return {{QStringLiteral("key"), key},
            {QStringLiteral("url"), url},
            {QStringLiteral("method"), method},
            {QStringLiteral("headers"), headerObject},
            {QStringLiteral("expires_at"), expiresAt}};
}

// Lists the header names without their values, so nothing carried in a header value reaches the
// text.
QString JdAnalysisImageUploadTargetApiModel::toString() const
{
    return TextForm("JdAnalysisImageUploadTargetApiModel")
        .field("key", key).field("method", method).field("headerNames", headers.keys()).field("expiresAt", expiresAt)
        .text();
}
