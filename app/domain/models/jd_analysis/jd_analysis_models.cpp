/*
 * Gives the JD analysis types their text forms and decides when an attempt has finished. Each
 * toString() chains its fields through TextForm in a fixed order, and the types that carry a
 * status pass it through statusText() first, so they all spell it alike.
 */
#include "jd_analysis_models.h"

#include "utils/text_form.h"

namespace {

// The names come from the status table, so a change there shows in the summary, detail and create
// result texts together.
QString statusText(JdAnalysisAttemptStatus status)
{
    return kJdAnalysisAttemptStatusTable.toString(status);
}

} // namespace

// Defined by exclusion: whatever is neither queued nor running counts as finished. A new status
// for work still under way must be excluded here too, or it would be taken as terminal.
bool isJdAnalysisAttemptStatusTerminal(JdAnalysisAttemptStatus status)
{
    return status != JdAnalysisAttemptStatus::queued && status != JdAnalysisAttemptStatus::running;
}

QString JdAnalysisTier::toString() const
{
    return TextForm("JdAnalysisTier")
        .field("id", id).field("label", label).field("points", points).field("freeQuota", freeQuota).text();
}

QString JdAnalysisConfig::toString() const
{
    return TextForm("JdAnalysisConfig")
        .field("tiers", tiers).field("maxImages", maxImages).field("maxImageBytes", maxImageBytes)
        .field("freeQuotaUsed", freeQuotaUsed).text();
}

QString JdAnalysisAttemptSummary::toString() const
{
    return TextForm("JdAnalysisAttemptSummary")
        .field("attemptId", attemptId).field("status", statusText(status)).field("title", title)
        .field("createdAt", createdAt).field("updatedAt", updatedAt).field("errorCode", errorCode).text();
}

QString JdAnalysisAttemptList::toString() const
{
    return TextForm("JdAnalysisAttemptList").field("attempts", attempts).field("totalPages", totalPages).text();
}

QString JdAnalysisAttemptDetail::toString() const
{
    return TextForm("JdAnalysisAttemptDetail")
        .field("attemptId", attemptId).field("status", statusText(status)).field("tierId", tierId)
        .field("report", report).field("reportV2", reportV2).field("rawJdText", rawJdText)
        .field("errorCode", errorCode).field("errorMessage", errorMessage).text();
}

QString JdAnalysisCreateResult::toString() const
{
    return TextForm("JdAnalysisCreateResult").field("attemptId", attemptId).field("status", statusText(status)).text();
}

// An image of 2048 bytes prints as "2048 bytes", next to its content type.
QString JdAnalysisImageUploadInput::toString() const
{
    // The bytes by their length: a text form is for logs and failures, never for content.
    return TextForm("JdAnalysisImageUploadInput")
        .field("bytes", QStringLiteral("%1 bytes").arg(bytes.size())).field("contentType", contentType).text();
}
