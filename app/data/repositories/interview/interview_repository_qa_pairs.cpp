/*
 * Reads and writes the knowledge base's question and answer pairs through the API. Reads return
 * their result directly, while the store, update and delete methods pass their outcome to
 * knowledgeBaseWritten before returning it, so listeners hear of successful writes and callers
 * still get the error of a failed one.
 */
#include "interview_repository.h"

#include "data/repositories/interview/interview_mappers.h"
#include "data/services/api/interview_api.h"
#include "utils/map_list.h"


QCoro::Task<Result<GetQaPairsResponse>> InterviewRepositoryImpl::getQaPairs(int page)
{
    co_return (co_await m_api->getQaPairs(page)).map(interview_mappers::domain);
}

QCoro::Task<Result<qint64>> InterviewRepositoryImpl::getNumberOfQaPairsLimit()
{
    co_return co_await m_api->getNumberOfQaPairsLimit();
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::storeQaPairs(QList<QaPair> pairs)
{
    QList<QaPairApiModel> wire;
    wire.reserve(pairs.size());
    for (const QaPair &pair : pairs)
        wire.append(interview_mappers::toApi(pair));
    Result<void> stored = co_await m_api->storeQaPairs(std::move(wire));
    knowledgeBaseWritten(stored.isOk());
    co_return stored;
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::updateQaPair(QaPair pair)
{
    QaPairApiModel wire = interview_mappers::toApi(pair);
    Result<void> updated = co_await m_api->updateQaPair(std::move(wire));
    knowledgeBaseWritten(updated.isOk());
    co_return updated;
}

QCoro::Task<Result<void>> InterviewRepositoryImpl::deleteQaPair(QStringList ids)
{
    Result<void> deleted = co_await m_api->deleteQaPair(std::move(ids));
    knowledgeBaseWritten(deleted.isOk());
    co_return deleted;
}

// Shared by the import save attempts too. A false argument does nothing, and
// m_knowledgeBaseChanges may be null, in which case the write goes unannounced.
void InterviewRepositoryImpl::knowledgeBaseWritten(bool written)
{
    if (written && m_knowledgeBaseChanges)
        m_knowledgeBaseChanges->markChanged();
}
