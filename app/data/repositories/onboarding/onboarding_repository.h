#pragma once

#include "domain/models/onboarding/onboarding_state.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

class OnboardingApi;

// The service's onboarding calls as the flow and the entry use them: the state as a domain
// value, failures unchanged.
class OnboardingRepository {
public:
    virtual ~OnboardingRepository() = default;
    virtual QCoro::Task<Result<OnboardingState>> getState() = 0;
    // Closes the onboarding for the account; answers its new state.
    virtual QCoro::Task<Result<OnboardingState>> dismiss() = 0;
    // Tells the service that the user saw the resume analysis ("probe_map" or "topic").
    virtual QCoro::Task<Result<void>> markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId) = 0;
};

class OnboardingRepositoryImpl : public OnboardingRepository {
public:
    explicit OnboardingRepositoryImpl(OnboardingApi *api) : m_api(api) {}

    QCoro::Task<Result<OnboardingState>> getState() override;
    QCoro::Task<Result<OnboardingState>> dismiss() override;
    QCoro::Task<Result<void>> markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId) override;

private:
    OnboardingApi *m_api;
};
