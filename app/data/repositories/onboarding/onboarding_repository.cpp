/*
 * Forwards the onboarding calls to the API and maps a state reply to its domain value inside the
 * Result. markValueSeen has no reply to map, so its result passes as it is.
 */
#include "onboarding_repository.h"

#include "data/repositories/onboarding/onboarding_mappers.h"
#include "data/services/api/onboarding_api.h"


QCoro::Task<Result<OnboardingState>> OnboardingRepositoryImpl::getState()
{
    co_return (co_await m_api->getState()).map(onboarding_mappers::domain);
}

QCoro::Task<Result<OnboardingState>> OnboardingRepositoryImpl::dismiss()
{
    co_return (co_await m_api->dismiss()).map(onboarding_mappers::domain);
}

QCoro::Task<Result<void>> OnboardingRepositoryImpl::markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId)
{
    co_return co_await m_api->markValueSeen(std::move(insightKind), resumeAnalysisAttemptId);
}
