#pragma once

#include "data/services/api/model/knowledge_import_api_models.h"
#include "domain/models/interview/knowledge_import.h"

#include <QList>

namespace knowledge_import_mappers {

// Batches and save attempts throw FormatException for a status outside the table.
KnowledgeImportUploadTarget toDomain(const KnowledgeImportUploadTargetApiModel &target);
KnowledgeImportCandidate toDomain(const KnowledgeImportCandidateApiModel &candidate);
KnowledgeImportBatch toDomain(const KnowledgeImportBatchApiModel &batch);
QList<KnowledgeImportBatch> toDomain(const KnowledgeImportBatchListResponseApiModel &list);
KnowledgeImportSaveAttempt toDomain(const KnowledgeImportSaveAttemptApiModel &attempt);

KnowledgeImportFileApiModel toApi(const KnowledgeImportFile &file);
KnowledgeImportUploadTargetApiModel toApi(const KnowledgeImportUploadTarget &target);
KnowledgeImportCandidateApiModel toApi(const KnowledgeImportCandidate &candidate);

inline constexpr auto domain = [](const auto &wire) { return toDomain(wire); };

} // namespace knowledge_import_mappers
