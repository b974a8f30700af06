/*
 * Copies wire values into domain types field by field, with no checks and no failures of its own.
 * The config and the attempt list convert their elements through mapList, which calls back into
 * the single-item overloads here.
 */
#include "resume_analysis_mappers.h"

#include "utils/map_list.h"

namespace resume_analysis_mappers {

ResumeAnalysisTier toDomain(const ResumeAnalysisTierApiModel &wire)
{
    // Filled by position, so the order must follow the members of ResumeAnalysisTier; swapping two
    // of the same type would still compile.
    return {wire.id, wire.label, wire.points, wire.freeQuota};
}

ResumeAnalysisConfig toDomain(const ResumeAnalysisConfigApiModel &wire)
{
    ResumeAnalysisConfig config;
    config.freeQuotaUsed = wire.freeQuotaUsed;
    config.tiers = mapList(wire.tiers, domain);
    return config;
}

ResumeAnalysisAttemptSummary toDomain(const ResumeAnalysisAttemptListItemApiModel &wire)
{
    return {wire.attemptId, wire.status, wire.title, wire.resumeId, wire.createdAt};
}

ResumeAnalysisAttemptList toDomain(const ResumeAnalysisAttemptListResponseApiModel &wire)
{
    ResumeAnalysisAttemptList list;
    list.totalPages = wire.totalPages;
    list.attempts = mapList(wire.attempts, domain);
    return list;
}

ResumeAnalysisAttemptDetail toDomain(const ResumeAnalysisAttemptDetailApiModel &wire)
{
    ResumeAnalysisAttemptDetail d;
    d.attemptId = wire.attemptId;
    d.status = wire.status;
    d.tierId = wire.tierId;
    d.resumeId = wire.resumeId;
    d.isStale = wire.isStale;
    // The two reports are unwrapped independently, so a detail may end up with either, both or
    // neither.
    if (wire.report)
        d.report = wire.report->value;
    if (wire.reportV5)
        d.reportV5 = wire.reportV5->value;
    d.errorCode = wire.errorCode;
    d.errorMessage = wire.errorMessage;
    return d;
}

ResumeAnalysisCreateResult toDomain(const ResumeAnalysisCreateResponseApiModel &wire)
{
    return {wire.attemptId, wire.status};
}

} // namespace resume_analysis_mappers
