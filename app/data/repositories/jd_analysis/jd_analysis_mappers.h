#pragma once

#include "data/services/api/model/jd_analysis_api_models.h"
#include "domain/models/jd_analysis/jd_analysis_models.h"

// Wire to domain, field by field; nothing changed on the way.
namespace jd_analysis_mappers {

JdAnalysisConfig toDomain(const JdAnalysisConfigApiModel &wire);
JdAnalysisAttemptList toDomain(const JdAnalysisAttemptListResponseApiModel &wire);
// Carries both report forms as optional values, each mapped only when the reply has it.
JdAnalysisAttemptDetail toDomain(const JdAnalysisAttemptDetailApiModel &wire);
JdAnalysisCreateResult toDomain(const JdAnalysisCreateResponseApiModel &wire);

JdAnalysisHero toDomain(const JdAnalysisHeroApiModel &wire);
JdAnalysisValidationPoint toDomain(const JdAnalysisValidationPointApiModel &wire);
JdAnalysisCapabilityItem toDomain(const JdAnalysisCapabilityItemApiModel &wire);
JdAnalysisCapabilitySection toDomain(const JdAnalysisCapabilitySectionApiModel &wire);
JdAnalysisQuestionFamily toDomain(const JdAnalysisQuestionFamilyApiModel &wire);
JdAnalysisPreparationCase toDomain(const JdAnalysisPreparationCaseApiModel &wire);
JdAnalysisLimit toDomain(const JdAnalysisLimitApiModel &wire);
JdAnalysisNextStep toDomain(const JdAnalysisNextStepApiModel &wire);
// Declared ahead of use: the attempt detail mapping calls this before its definition appears in
// the source file.
JdAnalysisReport toDomain(const JdAnalysisReportApiModel &wire);

JdAnalysisTopic toDomain(const JdAnalysisTopicApiModel &wire);
JdAnalysisReportV2 toDomain(const JdAnalysisReportV2ApiModel &wire);

// The overloads above as one callable, for Result::map and mapList.
inline constexpr auto domain = [](const auto &wire) { return toDomain(wire); };

} // namespace jd_analysis_mappers
