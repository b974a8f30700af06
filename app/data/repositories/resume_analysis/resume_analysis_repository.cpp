/*
 * Forwards each call to the api and maps a successful answer to domain types, while an error
 * passes through. Only createAnalysis does more, announcing its success to whoever follows the
 * changes.
 */
#include "resume_analysis_repository.h"

#include "data/repositories/resume_analysis/resume_analysis_mappers.h"
#include "data/services/api/resume_analysis_api.h"


QCoro::Task<Result<ResumeAnalysisConfig>> ResumeAnalysisRepositoryImpl::getConfig()
{
    co_return (co_await m_api->getConfig()).map(resume_analysis_mappers::domain);
}

QCoro::Task<Result<ResumeAnalysisAttemptList>> ResumeAnalysisRepositoryImpl::listAttempts(qint64 page,
                                                                                        std::optional<qint64> resumeId)
{
    co_return (co_await m_api->listAttempts(page, resumeId)).map(resume_analysis_mappers::domain);
}

QCoro::Task<Result<ResumeAnalysisAttemptDetail>> ResumeAnalysisRepositoryImpl::getAttempt(qint64 attemptId)
{
    co_return (co_await m_api->getAttempt(attemptId)).map(resume_analysis_mappers::domain);
}

QCoro::Task<Result<ResumeAnalysisCreateResult>>
ResumeAnalysisRepositoryImpl::createAnalysis(qint64 resumeId, QString requestId, std::optional<QString> tier)
{
    Result<ResumeAnalysisCreateResult> created
        = (co_await m_api->createAnalysis(resumeId, std::move(requestId), std::move(tier))).map(resume_analysis_mappers::domain);
    // Checked after the await because the QPointer turns null if the changes object is destroyed
    // meanwhile. A failed create marks nothing.
    if (created.isOk() && m_changes)
        m_changes->markChanged();
    co_return created;
}
