/*
 * Carries the knowledge import operations of the interview repository to the API and back.
 * Arguments with a wire form are converted first, then the call is awaited and, except for the
 * file upload, its result is mapped to domain types. A target of the kind
 * createKnowledgeImportUpload yields is what uploadKnowledgeImportFile takes. The two save-attempt
 * methods also report to knowledgeBaseWritten when the attempt has succeeded.
 */
#include "interview_repository.h"

#include "data/repositories/interview/knowledge_import_mappers.h"
#include "data/services/api/interview_api.h"
#include "utils/map_list.h"

using knowledge_import_mappers::toApi;

QCoro::Task<Result<KnowledgeImportUploadTarget>> InterviewRepositoryImpl::createKnowledgeImportUpload(KnowledgeImportFile file)
{
    KnowledgeImportFileApiModel wire = toApi(file);
    // The parentheses make map act on the awaited Result; without them it would be looked up on
    // the task itself.
    co_return (co_await m_api->createKnowledgeImportUpload(std::move(wire))).map(knowledge_import_mappers::domain);
}

QCoro::Task<Result<void>>
InterviewRepositoryImpl::uploadKnowledgeImportFile(KnowledgeImportUploadTarget target, KnowledgeImportFile file,
                                                   KnowledgeImportProgress onProgress,
                                                   std::shared_ptr<KnowledgeImportUploadCancellation> cancellation)
{
    // The parameters are taken by value, so the coroutine frame owns them while the upload is
    // suspended and they can be moved on.
    KnowledgeImportUploadTargetApiModel wireTarget = toApi(target);
    KnowledgeImportFileApiModel wireFile = toApi(file);
    co_return co_await m_api->uploadKnowledgeImportFile(std::move(wireTarget), std::move(wireFile),
                                                        std::move(onProgress), std::move(cancellation));
}

QCoro::Task<Result<KnowledgeImportBatch>> InterviewRepositoryImpl::createKnowledgeImportBatch(QString requestId,
                                                                                             QStringList uploadRefs)
{
    co_return (co_await m_api->createKnowledgeImportBatch(std::move(requestId), std::move(uploadRefs))).map(knowledge_import_mappers::domain);
}

QCoro::Task<Result<QList<KnowledgeImportBatch>>>
InterviewRepositoryImpl::listKnowledgeImportBatches(int limit, QList<KnowledgeImportBatchStatus> statuses)
{
    // The API takes statuses as wire texts; an empty status list sends an empty list.
    QStringList wire;
    for (const KnowledgeImportBatchStatus status : statuses)
        wire.append(kKnowledgeImportBatchStatusTable.wire(status));
    co_return (co_await m_api->listKnowledgeImportBatches(limit, std::move(wire))).map(knowledge_import_mappers::domain);
}

QCoro::Task<Result<KnowledgeImportBatch>> InterviewRepositoryImpl::getKnowledgeImportBatch(qint64 batchId)
{
    co_return (co_await m_api->getKnowledgeImportBatch(batchId)).map(knowledge_import_mappers::domain);
}

QCoro::Task<Result<KnowledgeImportSaveAttempt>>
InterviewRepositoryImpl::createKnowledgeImportSaveAttempt(QString requestId, QList<KnowledgeImportCandidate> candidates)
{
    QList<KnowledgeImportCandidateApiModel> wire = mapList(candidates, [](const KnowledgeImportCandidate &c) {
        return toApi(c);
    });
    Result<KnowledgeImportSaveAttempt> attempt =
        (co_await m_api->createKnowledgeImportSaveAttempt(std::move(requestId), std::move(wire))).map(knowledge_import_mappers::domain);
    // A created attempt may not have succeeded yet, so isOk alone is not enough; it is tested
    // first because value() needs a successful result.
    knowledgeBaseWritten(attempt.isOk() && attempt.value().status == KnowledgeImportSaveAttemptStatus::succeeded);
    co_return attempt;
}

QCoro::Task<Result<KnowledgeImportSaveAttempt>> InterviewRepositoryImpl::getKnowledgeImportSaveAttempt(qint64 attemptId)
{
    Result<KnowledgeImportSaveAttempt> attempt = (co_await m_api->getKnowledgeImportSaveAttempt(attemptId)).map(knowledge_import_mappers::domain);
    // An attempt still unfinished at creation gets reported here, by the read that finds it
    // succeeded. Reading it again reports it again.
    knowledgeBaseWritten(attempt.isOk() && attempt.value().status == KnowledgeImportSaveAttemptStatus::succeeded);
    co_return attempt;
}
