#include "resume_analysis_repository.h"

#include "data/services/api/resume_analysis_api.h"

namespace {

template <typename W>
auto toDomain(const Result<W> &result) -> Result<decltype(result.value().toDomain())>
{
    using D = decltype(result.value().toDomain());
    if (result.isError())
        return Result<D>::error(result.errorPtr());
    return Result<D>::ok(result.value().toDomain());
}

} // namespace

QCoro::Task<Result<ResumeAnalysisConfig>> ResumeAnalysisRepositoryImpl::getConfig()
{
    co_return toDomain(co_await m_api->getConfig());
}

QCoro::Task<Result<ResumeAnalysisAttemptList>> ResumeAnalysisRepositoryImpl::listAttempts(qint64 page,
                                                                                        std::optional<qint64> resumeId)
{
    co_return toDomain(co_await m_api->listAttempts(page, resumeId));
}

QCoro::Task<Result<ResumeAnalysisAttemptDetail>> ResumeAnalysisRepositoryImpl::getAttempt(qint64 attemptId)
{
    co_return toDomain(co_await m_api->getAttempt(attemptId));
}

QCoro::Task<Result<ResumeAnalysisCreateResult>>
ResumeAnalysisRepositoryImpl::createAnalysis(qint64 resumeId, QString requestId, std::optional<QString> tier)
{
    co_return toDomain(co_await m_api->createAnalysis(resumeId, std::move(requestId), std::move(tier)));
}
