#pragma once

#include "data/services/api/model/resume_analysis/resume_analysis_api_models.h"
#include "domain/models/resume_analysis/resume_analysis_models.h"

// Wire to domain. The reports already hold domain values; a list item leaves its updatedAt and
// errorCode behind.
namespace resume_analysis_mappers {

ResumeAnalysisTier toDomain(const ResumeAnalysisTierApiModel &wire);
ResumeAnalysisConfig toDomain(const ResumeAnalysisConfigApiModel &wire);
ResumeAnalysisAttemptSummary toDomain(const ResumeAnalysisAttemptListItemApiModel &wire);
ResumeAnalysisAttemptList toDomain(const ResumeAnalysisAttemptListResponseApiModel &wire);
ResumeAnalysisAttemptDetail toDomain(const ResumeAnalysisAttemptDetailApiModel &wire);
ResumeAnalysisCreateResult toDomain(const ResumeAnalysisCreateResponseApiModel &wire);

// The overloads above as one callable, for Result::map and mapList.
inline constexpr auto domain = [](const auto &wire) { return toDomain(wire); };

} // namespace resume_analysis_mappers
