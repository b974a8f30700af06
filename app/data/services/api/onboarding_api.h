#pragma once

#include "data/services/api/model/onboarding_api_models.h"
#include "domain/models/onboarding/onboarding_state.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QString>

class BaseApiClient;

// The three /api/onboarding/ calls; all signed. The state comes back as the wire gave it.
class OnboardingApi {
public:
    virtual ~OnboardingApi() = default;
    virtual QCoro::Task<Result<OnboardingStateApiModel>> getState() = 0;
    // Closes the onboarding for the account; answers its new state.
    virtual QCoro::Task<Result<OnboardingStateApiModel>> dismiss() = 0;
    // Tells the service that the user saw the resume analysis ("probe_map" or "topic").
    // A non-positive attempt id sends nothing and fails.
    virtual QCoro::Task<Result<void>> markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId) = 0;
};

class OnboardingApiImpl : public OnboardingApi {
public:
    explicit OnboardingApiImpl(BaseApiClient *client) : m_client(client) {}
    QCoro::Task<Result<OnboardingStateApiModel>> getState() override;
    QCoro::Task<Result<OnboardingStateApiModel>> dismiss() override;
    QCoro::Task<Result<void>> markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId) override;

private:
    BaseApiClient *m_client;
};
