/*
 * Carries each mock interview call to the API client, waits for the reply and maps its value to
 * the domain type through the `domain` callable. The overload is chosen by the reply type, so all
 * the methods share one shape. There is no state besides the client pointer, and no retry or
 * caching.
 */
#include "mock_interview_repository.h"

#include "data/repositories/mock_interview/mock_interview_mappers.h"


QCoro::Task<Result<MockInterviewPrepConfig>> MockInterviewRepositoryImpl::getPrepConfig()
{
    co_return (co_await m_api->getPrepConfig()).map(mock_interview_mappers::domain);
}

QCoro::Task<Result<MockInterviewPlanPage>> MockInterviewRepositoryImpl::listPlans(qint64 page)
{
    co_return (co_await m_api->listPlans(page)).map(mock_interview_mappers::domain);
}

QCoro::Task<Result<MockInterviewPrepEnsureResult>>
MockInterviewRepositoryImpl::ensurePrep(qint64 jdAttemptId, QString requestId, qint64 resumeAnalysisAttemptId,
                                        QString tier)
{
    // Both ids are qint64, so swapping them would compile; keep the order the client expects.
    co_return (co_await m_api->ensurePrep(jdAttemptId, std::move(requestId), resumeAnalysisAttemptId, std::move(tier)))
        .map(mock_interview_mappers::domain);
}

QCoro::Task<Result<MockInterviewFitStatus>> MockInterviewRepositoryImpl::getFitStatus(qint64 fitAttemptId)
{
    co_return (co_await m_api->getFitStatus(fitAttemptId)).map(mock_interview_mappers::domain);
}

QCoro::Task<Result<MockInterviewProtocolStatus>> MockInterviewRepositoryImpl::getProtocolStatusByFit(qint64 fitAttemptId)
{
    // Looked up by the fit attempt id, whereas prepare takes a protocol attempt id.
    co_return (co_await m_api->getProtocolStatusByFit(fitAttemptId)).map(mock_interview_mappers::domain);
}

QCoro::Task<Result<MockInterviewPrepareResult>>
MockInterviewRepositoryImpl::prepare(qint64 protocolAttemptId, bool onboardingTrial, std::optional<QString> requestId)
{
    // A request id the caller left out is passed on empty; none is made up here.
    co_return (co_await m_api->prepare(protocolAttemptId, onboardingTrial, std::move(requestId))).map(mock_interview_mappers::domain);
}

QCoro::Task<Result<MockInterviewPrepareResult>> MockInterviewRepositoryImpl::continueFrom(qint64 sessionId)
{
    // Gives the same result type as prepare, so callers can handle a continued session like a new
    // one.
    co_return (co_await m_api->continueFrom(sessionId)).map(mock_interview_mappers::domain);
}

QCoro::Task<Result<MockInterviewSessionDetail>> MockInterviewRepositoryImpl::getSessionDetail(qint64 sessionId)
{
    co_return (co_await m_api->getSessionDetail(sessionId)).map(mock_interview_mappers::domain);
}
