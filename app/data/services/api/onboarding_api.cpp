/*
 * Sends the onboarding requests through the shared API client and hands back its Result. The state
 * calls parse the answer with OnboardingStateApiModel::fromJson, while the value-seen call expects
 * no content. Both POST bodies carry the flow version constant, so the service learns which flow
 * the client means.
 */
#include "onboarding_api.h"

#include "data/services/api/api_client.h"
#include "utils/app_exception.h"
#include "utils/ordered_json.h"

QCoro::Task<Result<OnboardingStateApiModel>> OnboardingApiImpl::getState()
{
    return m_client->sendRequest<OnboardingStateApiModel>(&OnboardingStateApiModel::fromJson, QStringLiteral("GET"),
                                                          QStringLiteral("/api/onboarding/state"));
}

// Not a coroutine: it passes on the client's task, and the options are moved into the call, so no
// local has to outlive this function.
QCoro::Task<Result<OnboardingStateApiModel>> OnboardingApiImpl::dismiss()
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(
        OrderedJsonObject{{QStringLiteral("flow_version"), QString::fromLatin1(kOnboardingFlowVersion)}}.toJson());
    return m_client->sendRequest<OnboardingStateApiModel>(&OnboardingStateApiModel::fromJson, QStringLiteral("POST"),
                                                          QStringLiteral("/api/onboarding/dismiss"), std::move(options));
}

QCoro::Task<Result<void>> OnboardingApiImpl::markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId)
{
    // Comes before the body is built. An id of 0 or -3 returns the exception inside the Result
    // instead of throwing it, so callers handle it like any failed request.
    if (resumeAnalysisAttemptId <= 0)
        co_return Result<void>::error(FormatException(QStringLiteral("resumeAnalysisAttemptId must be positive.")));
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(
        OrderedJsonObject{{QStringLiteral("flow_version"), QString::fromLatin1(kOnboardingFlowVersion)},
                          {QStringLiteral("resume_analysis_attempt_id"), resumeAnalysisAttemptId},
                          {QStringLiteral("insight_kind"), insightKind}}
            .toJson());
    co_return co_await m_client->sendRequest<void>(QStringLiteral("POST"), QStringLiteral("/api/onboarding/value-seen"),
                                                   std::move(options));
}
