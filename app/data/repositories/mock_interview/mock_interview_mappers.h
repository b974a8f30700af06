#pragma once

#include "data/services/api/model/mock_interview_api_models.h"
#include "domain/models/mock_interview/mock_interview_plan.h"

// Wire to domain: what the screens use of each reply; ids and flags only checked on the wire
// go no further, and a plan's objectives become its topics under their trimmed titles.
namespace mock_interview_mappers {

MockInterviewPrepConfig toDomain(const MockInterviewPrepConfigApiModel &wire);
MockInterviewPrepEnsureResult toDomain(const MockInterviewPrepEnsureResultApiModel &wire);
MockInterviewFitStatus toDomain(const MockInterviewFitStatusApiModel &wire);
MockInterviewProtocolStatus toDomain(const MockInterviewProtocolStatusApiModel &wire);
MockInterviewPlanContinuation toDomain(const MockInterviewPlanContinuationApiModel &wire);
MockInterviewPlanSummary toDomain(const MockInterviewPlanSummaryApiModel &wire);
MockInterviewPlanPage toDomain(const MockInterviewPlanPageApiModel &wire);
MockInterviewPrepareResult toDomain(const MockInterviewPrepareResultApiModel &wire);
MockInterviewSessionDetail toDomain(const MockInterviewSessionDetailApiModel &wire);

// The overloads above as one callable, for Result::map and mapList.
inline constexpr auto domain = [](const auto &wire) { return toDomain(wire); };

} // namespace mock_interview_mappers
