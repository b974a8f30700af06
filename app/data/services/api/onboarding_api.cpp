#include "onboarding_api.h"

#include "data/services/api/api_client.h"
#include "utils/app_exception.h"
#include "utils/ordered_json.h"

#include <QJsonObject>

bool OnboardingState::isSupported() const
{
    return flowVersion == QLatin1String(kOnboardingFlowVersion);
}

OnboardingState OnboardingState::fromJson(const QJsonValue &data)
{
    if (!data.isObject())
        throw FormatException(QStringLiteral("onboarding state must be a map."));
    const QJsonObject o = data.toObject();
    const QJsonValue flow = o.value(QLatin1String("flow_version"));
    const QJsonValue eligible = o.value(QLatin1String("eligible"));
    const QJsonValue show = o.value(QLatin1String("show_onboarding"));
    if (!flow.isString() || !eligible.isBool() || !show.isBool())
        throw FormatException(QStringLiteral("malformed onboarding state."));
    // "dismissed_at", "value_seen_at" and "mock_started_at" are the service's own business.
    return {flow.toString(), show.toBool()};
}

QCoro::Task<Result<OnboardingState>> OnboardingApiImpl::getState()
{
    return m_client->sendRequest<OnboardingState>(&OnboardingState::fromJson, QStringLiteral("GET"),
                                                  QStringLiteral("/api/onboarding/state"));
}

QCoro::Task<Result<OnboardingState>> OnboardingApiImpl::dismiss()
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(
        OrderedJsonObject{{QStringLiteral("flow_version"), QString::fromLatin1(kOnboardingFlowVersion)}}.toJson());
    return m_client->sendRequest<OnboardingState>(&OnboardingState::fromJson, QStringLiteral("POST"),
                                                  QStringLiteral("/api/onboarding/dismiss"), std::move(options));
}

QCoro::Task<Result<void>> OnboardingApiImpl::markValueSeen(QString insightKind, qint64 resumeAnalysisAttemptId)
{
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
