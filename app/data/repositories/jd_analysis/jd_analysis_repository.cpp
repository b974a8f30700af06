/*
 * Forwards each JD analysis call to the API client and, when the reply arrives, converts its value
 * with the mappers inside Result::map, so a failure passes through without a mapper running.
 * Nothing is kept between calls.
 */
#include "jd_analysis_repository.h"

#include "data/repositories/jd_analysis/jd_analysis_mappers.h"
#include "data/services/api/jd_analysis_api.h"


QCoro::Task<Result<JdAnalysisConfig>> JdAnalysisRepositoryImpl::getConfig()
{
    co_return (co_await m_api->getConfig()).map(jd_analysis_mappers::domain);
}

QCoro::Task<Result<JdAnalysisAttemptList>> JdAnalysisRepositoryImpl::listAttempts(qint64 page)
{
    co_return (co_await m_api->listAttempts(page)).map(jd_analysis_mappers::domain);
}

QCoro::Task<Result<JdAnalysisAttemptDetail>> JdAnalysisRepositoryImpl::getAttempt(qint64 attemptId)
{
    co_return (co_await m_api->getAttempt(attemptId)).map(jd_analysis_mappers::domain);
}

QCoro::Task<Result<JdAnalysisCreateResult>> JdAnalysisRepositoryImpl::createAnalysis(QString jdText, QString requestId,
                                                                                     std::optional<QString> tier,
                                                                                     QStringList imageKeys)
{
    // The arguments are by-value parameters held in the coroutine's own frame, so moving them on
    // takes nothing from the caller.
    co_return (co_await m_api->createAnalysis(std::move(jdText), std::move(requestId), std::move(tier),
                                              std::move(imageKeys)))
        .map(jd_analysis_mappers::domain);
}

QCoro::Task<Result<QString>> JdAnalysisRepositoryImpl::uploadImage(JdAnalysisImageUploadInput input,
                                                                   std::shared_ptr<JdAnalysisUploadCancellation> cancellation)
{
    // Not a coroutine: the reply is already a plain string with nothing to map, so the client's
    // task is returned as it is.
    return m_api->uploadImage(std::move(input), std::move(cancellation));
}
