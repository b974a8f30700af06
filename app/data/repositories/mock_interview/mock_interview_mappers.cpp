/*
 * Reduces mock interview replies to the domain values the screens use. Plan pages map each plan
 * through mapList, and a plan maps its continuation when it has one. The one text altered on the
 * way is the objective title, which is trimmed.
 */
#include "mock_interview_mappers.h"

#include "utils/map_list.h"
#include "utils/unicode_text.h"

namespace mock_interview_mappers {

MockInterviewPrepConfig toDomain(const MockInterviewPrepConfigApiModel &wire)
{
    // The empty place is the tier list, filled below; unlike the JD analysis tiers, these carry no
    // free quota of their own.
    MockInterviewPrepConfig config{{}, wire.freeQuotaUsed};
    config.tiers.reserve(wire.tiers.size());
    for (const auto &tier : wire.tiers)
        config.tiers.append({tier.id, tier.label, tier.points});
    return config;
}

MockInterviewPrepEnsureResult toDomain(const MockInterviewPrepEnsureResultApiModel &wire)
{
    return {wire.attemptId, wire.status};
}

MockInterviewFitStatus toDomain(const MockInterviewFitStatusApiModel &wire)
{
    return {wire.status};
}

MockInterviewProtocolStatus toDomain(const MockInterviewProtocolStatusApiModel &wire)
{
    MockInterviewProtocolStatus status{wire.attemptId, wire.status, {}};
    status.topics.reserve(wire.objectives.size());
    // Each objective gives one topic, even if its title trims to nothing, so the topic count
    // equals the objective count and the order is kept.
    for (const auto &objective : wire.objectives)
        status.topics.append({unicode_text::trimmed(objective.title)});
    return status;
}

MockInterviewPlanContinuation toDomain(const MockInterviewPlanContinuationApiModel &wire)
{
    return {wire.sessionId, wire.sessionStatus, wire.objectivesDone, wire.objectivesTotal, wire.continuable};
}

MockInterviewPlanSummary toDomain(const MockInterviewPlanSummaryApiModel &wire)
{
    MockInterviewPlanSummary summary{wire.attemptId, wire.status, wire.ctime, wire.resumeTitle, wire.jdTitle, {}};
    // Without a continuation the field stays empty, which differs from one present with
    // `continuable` false.
    if (wire.continuation)
        summary.continuation = toDomain(*wire.continuation);
    return summary;
}

MockInterviewPlanPage toDomain(const MockInterviewPlanPageApiModel &wire)
{
    return {mapList(wire.attempts, domain), wire.totalPages};
}

MockInterviewPrepareResult toDomain(const MockInterviewPrepareResultApiModel &wire)
{
    return {wire.sessionId, wire.wsUrl, wire.reused, wire.onboardingTrial};
}

MockInterviewSessionDetail toDomain(const MockInterviewSessionDetailApiModel &wire)
{
    return {wire.status, wire.endReason, wire.startedAtMs, wire.finishedAtMs, wire.chargedPoints};
}

} // namespace mock_interview_mappers
