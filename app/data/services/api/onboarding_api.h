#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

class BaseApiClient;

// The onboarding flow this build runs; the service names the flow it runs for an account.
inline constexpr const char *kOnboardingFlowVersion = "resume_first_v1";

// The service's onboarding state of the signed-in account, as this build uses it.
struct OnboardingState {
    QString flowVersion;
    bool showOnboarding = false;

    // The service runs the flow this build implements.
    bool isSupported() const;
    // The envelope's data; throws FormatException when it has another shape.
    static OnboardingState fromJson(const QJsonValue &data);

    bool operator==(const OnboardingState &) const = default;
};

// The three /api/onboarding/ calls; all signed.
class OnboardingApi {
public:
    virtual ~OnboardingApi() = default;
    virtual QCoro::Task<Result<OnboardingState>> getState() = 0;
    // Closes the onboarding for the account; answers its new state.
    virtual QCoro::Task<Result<OnboardingState>> dismiss() = 0;
    // Tells the service that the user saw the resume analysis ("probe_map" or "topic").
    // A non-positive attempt id sends nothing and fails.
    virtual QCoro::Task<Result<void>> markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId) = 0;
};

class OnboardingApiImpl : public OnboardingApi {
public:
    explicit OnboardingApiImpl(BaseApiClient *client) : m_client(client) {}
    QCoro::Task<Result<OnboardingState>> getState() override;
    QCoro::Task<Result<OnboardingState>> dismiss() override;
    QCoro::Task<Result<void>> markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId) override;

private:
    BaseApiClient *m_client;
};
