#pragma once

#include "data/services/api/model/interview_catalog_api_models.h"
#include "data/services/api/model/interview_languages_api_model.h"
#include "data/services/api/model/interview_session_api_models.h"
#include "data/services/api/model/qa_pair_api_models.h"
#include "domain/models/interview/get_qa_pairs_response.h"
#include "domain/models/interview/interview_copilot_session_settings.h"
#include "domain/models/interview/interview_edge_node.h"
#include "domain/models/interview/interview_language_catalog.h"
#include "domain/models/interview/interview_model_tier.h"

#include "utils/app_exception.h"

// The start checks make sure a tier is loaded before a session starts; reaching the mapping
// without one is a state failure. It travels as an Error so it can never end the process.
class InterviewModelTierNotLoadedException : public AppException {
public:
    QString toString() const override { return QStringLiteral("Bad state: Interview model tier has not been loaded"); }
    KESTROVA_EXCEPTION_SHARE(InterviewModelTierNotLoadedException)
};

namespace interview_mappers {

// Throws InterviewModelTierNotLoadedException without a model tier.
InterviewCopilotSessionInitialSettingsApiModel toApi(const InterviewCopilotSessionSettings &settings);
InterviewCopilotInSessionSettingsApiModel toApi(const InterviewCopilotInSessionSettings &settings);
// Enabled tiers with an id, ascending by order (stable).
InterviewModelTierCatalog toDomain(const InterviewModelTiersResponseApiModel &response);
InterviewEdgeNode toDomain(const InterviewEdgeNodeApiModel &node);
QList<InterviewEdgeNode> toDomain(const InterviewEdgeNodeListResponseApiModel &response);
InterviewHotword toDomain(const InterviewHotwordApiModel &hotword);
QList<InterviewHotword> toDomain(const InterviewHotwordListResponseApiModel &response);
InterviewHotwordGeneration toDomain(const InterviewHotwordGenerationApiModel &generation);
InterviewLanguageCatalog toDomain(const InterviewLanguagesApiModel &languages);
QaPair toDomain(const QaPairApiModel &pair);
GetQaPairsResponse toDomain(const GetQaPairsResponseApiModel &page);
QaPairApiModel toApi(const QaPair &pair);

// The overloads above as one callable, for Result::map and mapList.
inline constexpr auto domain = [](const auto &wire) { return toDomain(wire); };

} // namespace interview_mappers
