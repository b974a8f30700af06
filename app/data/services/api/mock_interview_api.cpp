/*
 * Turns mock-interview calls into HTTP requests on a shared BaseApiClient and decodes the replies
 * into wire models. A call first checks its ids; a bad one ends in refused(), so the client is
 * never reached. Otherwise the path or JSON body is built, and sendRequest gets the decoder, verb,
 * path and options. The object keeps no state between calls apart from the client pointer.
 */
#include "mock_interview_api.h"

#include "data/services/api/api_client.h"
#include "utils/app_exception.h"
#include "utils/ordered_json.h"
#include "utils/unicode_text.h"

namespace mock_interview_wire {

// The parameters start with the JD attempt, but the body starts with the resume analysis. Both ids
// are qint64, so a swapped pair compiles without complaint; match them by name when changing a
// caller.
QByteArray ensureBody(qint64 jdAttemptId, const QString &requestId, qint64 resumeAnalysisAttemptId,
                      const QString &tier)
{
    return OrderedJsonObject{{QStringLiteral("resume_analysis_attempt_id"), resumeAnalysisAttemptId},
                             {QStringLiteral("jd_attempt_id"), jdAttemptId},
                             {QStringLiteral("request_id"), requestId},
                             {QStringLiteral("tier"), tier}}
        .toJson();
}

// Optional members are left out, not sent as null or false. prepareBody(7, false, nullopt) gives
// {"protocol_attempt_id":7}; with true and "abc" it gives protocol_attempt_id 7, request_id "abc",
// onboarding_trial true, in that order.
QByteArray prepareBody(qint64 protocolAttemptId, bool onboardingTrial, const std::optional<QString> &requestId)
{
    OrderedJsonObject body{{QStringLiteral("protocol_attempt_id"), protocolAttemptId}};
    if (requestId)
        body.insert(QStringLiteral("request_id"), *requestId);
    if (onboardingTrial)
        body.insert(QStringLiteral("onboarding_trial"), true);
    return body.toJson();
}

} // namespace mock_interview_wire

namespace {

// Wraps a failed argument check in the same task type as a real request, so callers await both
// alike and find the failure in the Result instead of catching an exception. The message is read
// as Latin-1, so keep it to plain literals.
template <typename T>
QCoro::Task<Result<T>> refused(const char *message)
{
    co_return Result<T>::error(FormatException(QString::fromLatin1(message)));
}

bool isBlank(const QString &text)
{
    return unicode_text::trimmed(text).isEmpty();
}

// Takes the body by value and moves it on, so a freshly built byte array is handed over without a
// copy. The text is used as already serialised JSON, which keeps the member order chosen by the
// body builders.
ApiRequestOptions withBody(QByteArray body)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(std::move(body));
    return options;
}

} // namespace

using namespace mock_interview_wire;

MockInterviewApiImpl::MockInterviewApiImpl(BaseApiClient *client) : m_client(client)
{
    // Checked in debug builds only. The pointer is stored, not owned, so the client has to outlive
    // this object.
    Q_ASSERT(m_client);
}

QCoro::Task<Result<MockInterviewPrepConfigApiModel>> MockInterviewApiImpl::getPrepConfig()
{
    return m_client->sendRequest<MockInterviewPrepConfigApiModel>(
        &MockInterviewPrepConfigApiModel::fromJson, QStringLiteral("GET"), QStringLiteral("/api/prep/config"));
}

QCoro::Task<Result<MockInterviewPrepEnsureResultApiModel>>
MockInterviewApiImpl::ensurePrep(qint64 jdAttemptId, QString requestId, qint64 resumeAnalysisAttemptId, QString tier)
{
    // The resume id is tested first, so when both ids are bad the error names only that one. Zero
    // is refused as well as negatives.
    if (resumeAnalysisAttemptId <= 0)
        return refused<MockInterviewPrepEnsureResultApiModel>("resumeAnalysisAttemptId must be positive.");
    if (jdAttemptId <= 0)
        return refused<MockInterviewPrepEnsureResultApiModel>("jdAttemptId must be positive.");
    return m_client->sendRequest<MockInterviewPrepEnsureResultApiModel>(
        &MockInterviewPrepEnsureResultApiModel::fromJson, QStringLiteral("POST"), QStringLiteral("/api/prep/ensure"),
        withBody(ensureBody(jdAttemptId, requestId, resumeAnalysisAttemptId, tier)));
}

QCoro::Task<Result<MockInterviewFitStatusApiModel>> MockInterviewApiImpl::getFitStatus(qint64 fitAttemptId)
{
    if (fitAttemptId <= 0)
        return refused<MockInterviewFitStatusApiModel>("fitAttemptId must be positive.");
    return m_client->sendRequest<MockInterviewFitStatusApiModel>(
        &MockInterviewFitStatusApiModel::fromJson, QStringLiteral("GET"),
        QStringLiteral("/api/prep/fit/") + QString::number(fitAttemptId));
}

QCoro::Task<Result<MockInterviewProtocolStatusApiModel>> MockInterviewApiImpl::getProtocolStatusByFit(qint64 fitAttemptId)
{
    // Takes the id of the fit attempt, not of the protocol: id 12 requests
    // /api/prep/fit/12/protocol, while getFitStatus(12) requests /api/prep/fit/12.
    if (fitAttemptId <= 0)
        return refused<MockInterviewProtocolStatusApiModel>("fitAttemptId must be positive.");
    return m_client->sendRequest<MockInterviewProtocolStatusApiModel>(
        &MockInterviewProtocolStatusApiModel::fromJson, QStringLiteral("GET"),
        QStringLiteral("/api/prep/fit/") + QString::number(fitAttemptId) + QStringLiteral("/protocol"));
}

QCoro::Task<Result<MockInterviewPlanPageApiModel>> MockInterviewApiImpl::listPlans(qint64 page)
{
    ApiRequestOptions options;
    // The page goes into the query as decimal text, not into the path or a body.
    options.queryParams = QueryParams{{QStringLiteral("page"), QString::number(page)}};
    return m_client->sendRequest<MockInterviewPlanPageApiModel>(&MockInterviewPlanPageApiModel::fromJson,
                                                                QStringLiteral("GET"),
                                                                QStringLiteral("/api/prep/protocol/attempts"),
                                                                std::move(options));
}

QCoro::Task<Result<MockInterviewPrepareResultApiModel>>
MockInterviewApiImpl::prepare(qint64 protocolAttemptId, bool onboardingTrial, std::optional<QString> requestId)
{
    if (protocolAttemptId < 1)
        return refused<MockInterviewPrepareResultApiModel>("protocolAttemptId must be positive.");
    // An absent request id is accepted and omitted from the body, but one that is present must
    // hold visible text: nullopt passes, "  " is refused.
    if (requestId && isBlank(*requestId))
        return refused<MockInterviewPrepareResultApiModel>("requestId must not be blank.");
    // The lambda adapts fromJson, which needs a context label as its second argument, to a decoder
    // that receives only the JSON value.
    return m_client->sendRequest<MockInterviewPrepareResultApiModel>(
        [](const QJsonValue &data) {
            return MockInterviewPrepareResultApiModel::fromJson(data, QStringLiteral("prepare result"));
        },
        QStringLiteral("POST"), QStringLiteral("/api/mock-interview/prepare"),
        withBody(prepareBody(protocolAttemptId, onboardingTrial, requestId)));
}

QCoro::Task<Result<MockInterviewPrepareResultApiModel>> MockInterviewApiImpl::continueFrom(qint64 sessionId)
{
    if (sessionId <= 0)
        return refused<MockInterviewPrepareResultApiModel>("sessionId must be positive.");
    // Shares its result model with prepare(); the different label tells the two replies apart in
    // the parser.
    return m_client->sendRequest<MockInterviewPrepareResultApiModel>(
        [](const QJsonValue &data) {
            return MockInterviewPrepareResultApiModel::fromJson(data, QStringLiteral("continue result"));
        },
        QStringLiteral("POST"), QStringLiteral("/api/mock-interview/continue"),
        withBody(OrderedJsonObject{{QStringLiteral("from_session_id"), sessionId}}.toJson()));
}

QCoro::Task<Result<MockInterviewSessionDetailApiModel>> MockInterviewApiImpl::getSessionDetail(qint64 sessionId)
{
    if (sessionId <= 0)
        return refused<MockInterviewSessionDetailApiModel>("sessionId must be positive.");
    return m_client->sendRequest<MockInterviewSessionDetailApiModel>(
        &MockInterviewSessionDetailApiModel::fromJson, QStringLiteral("GET"),
        QStringLiteral("/api/mock-interview/session/") + QString::number(sessionId));
}
