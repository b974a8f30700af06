/*
 * Answers status questions for mock interview preparation and sessions. Preparation status is an
 * enum translated to and from wire text by one table, while session status stays a string that
 * both isActive methods check through the same helper.
 */
#include "mock_interview_plan.h"

#include "utils/wire_enum.h"

namespace {

constexpr WireEnumEntry<MockInterviewPrepStatus> kStatusEntries[] = {
    {MockInterviewPrepStatus::queued, "queued", "queued"},
    {MockInterviewPrepStatus::running, "running", "running"},
    {MockInterviewPrepStatus::succeeded, "succeeded", "succeeded"},
    {MockInterviewPrepStatus::failed, "failed", "failed"},
    {MockInterviewPrepStatus::abandoned, "abandoned", "abandoned"},
};
constexpr WireEnum<MockInterviewPrepStatus> kStatuses("MockInterviewPrepStatus", kStatusEntries);

bool isActiveSessionStatus(const QString &status)
{
    // An exact match: any other text, the empty one included, counts as not active.
    return status == QLatin1String("created") || status == QLatin1String("running");
}

} // namespace

bool isTerminal(MockInterviewPrepStatus status)
{
    // Names the two unfinished states, so an enumerator added later counts as terminal unless it
    // is excluded here.
    return status != MockInterviewPrepStatus::queued && status != MockInterviewPrepStatus::running;
}

QString wireName(MockInterviewPrepStatus status)
{
    return kStatuses.wire(status);
}

std::optional<MockInterviewPrepStatus> mockInterviewPrepStatusFromWire(const QString &wire)
{
    return kStatuses.fromWire(wire);
}

bool MockInterviewPlanContinuation::isActive() const
{
    return isActiveSessionStatus(sessionStatus);
}

bool MockInterviewSessionDetail::isActive() const
{
    return isActiveSessionStatus(status);
}

std::optional<std::chrono::milliseconds> MockInterviewSessionDetail::duration() const
{
    // Both times must be known and in order: start 5000 with finish 4000 gives no duration, while
    // equal times give zero.
    if (!startedAtMs || !finishedAtMs || *finishedAtMs < *startedAtMs)
        return std::nullopt;
    return std::chrono::milliseconds(*finishedAtMs - *startedAtMs);
}
