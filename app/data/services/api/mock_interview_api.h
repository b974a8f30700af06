/*
 * Separates the mock-interview calls, as an abstract interface, from the implementation that sends
 * them through a BaseApiClient. Callers can depend on MockInterviewApi alone and await a Result
 * from each method. The body builders sit in their own namespace, so the exact JSON can be
 * produced without a client or a network.
 */
#pragma once

#include "data/services/api/model/mock_interview_api_models.h"
#include "utils/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// A forward declaration is enough because only a pointer is held here; the source file includes
// the full type.
class BaseApiClient;

// The service's interview-plan endpoints ("/api/prep/…") and mock-session endpoints
// ("/api/mock-interview/…"), answering wire models. Arguments are checked before anything is
// sent; a refused one, and a reply that breaks the format, is an Error with a FormatException
// naming the key.
class MockInterviewApi {
public:
    // Virtual so that deleting an implementation through an interface pointer runs its destructor.
    virtual ~MockInterviewApi() = default;
    virtual QCoro::Task<Result<MockInterviewPrepConfigApiModel>> getPrepConfig() = 0;
    // The two ids have the same type and are easy to swap; the JD attempt comes first.
    virtual QCoro::Task<Result<MockInterviewPrepEnsureResultApiModel>>
    ensurePrep(qint64 jdAttemptId, QString requestId, qint64 resumeAnalysisAttemptId, QString tier) = 0;
    virtual QCoro::Task<Result<MockInterviewFitStatusApiModel>> getFitStatus(qint64 fitAttemptId) = 0;
    // Looks the protocol up by the fit attempt's id, the same id getFitStatus takes.
    virtual QCoro::Task<Result<MockInterviewProtocolStatusApiModel>> getProtocolStatusByFit(qint64 fitAttemptId) = 0;
    // page counts from 1.
    virtual QCoro::Task<Result<MockInterviewPlanPageApiModel>> listPlans(qint64 page) = 0;
    // Default arguments are chosen by the static type of the object, not by the override that
    // runs. Keep these equal to those in MockInterviewApiImpl, or the same call would mean
    // different things through each type.
    virtual QCoro::Task<Result<MockInterviewPrepareResultApiModel>>
    prepare(qint64 protocolAttemptId, bool onboardingTrial = false, std::optional<QString> requestId = std::nullopt) = 0;
    // Needs the id of an earlier session and answers with the same model as prepare().
    virtual QCoro::Task<Result<MockInterviewPrepareResultApiModel>> continueFrom(qint64 sessionId) = 0;
    virtual QCoro::Task<Result<MockInterviewSessionDetailApiModel>> getSessionDetail(qint64 sessionId) = 0;
};

namespace mock_interview_wire {

// Request bodies, members in the wire order.
QByteArray ensureBody(qint64 jdAttemptId, const QString &requestId, qint64 resumeAnalysisAttemptId,
                      const QString &tier);
// A missing requestId and a false onboardingTrial leave their members out of the body.
QByteArray prepareBody(qint64 protocolAttemptId, bool onboardingTrial, const std::optional<QString> &requestId);

} // namespace mock_interview_wire

class MockInterviewApiImpl : public MockInterviewApi {
public:
    explicit MockInterviewApiImpl(BaseApiClient *client);

    QCoro::Task<Result<MockInterviewPrepConfigApiModel>> getPrepConfig() override;
    QCoro::Task<Result<MockInterviewPrepEnsureResultApiModel>>
    ensurePrep(qint64 jdAttemptId, QString requestId, qint64 resumeAnalysisAttemptId, QString tier) override;
    QCoro::Task<Result<MockInterviewFitStatusApiModel>> getFitStatus(qint64 fitAttemptId) override;
    QCoro::Task<Result<MockInterviewProtocolStatusApiModel>> getProtocolStatusByFit(qint64 fitAttemptId) override;
    QCoro::Task<Result<MockInterviewPlanPageApiModel>> listPlans(qint64 page) override;
    QCoro::Task<Result<MockInterviewPrepareResultApiModel>>
    prepare(qint64 protocolAttemptId, bool onboardingTrial = false, std::optional<QString> requestId = std::nullopt) override;
    QCoro::Task<Result<MockInterviewPrepareResultApiModel>> continueFrom(qint64 sessionId) override;
    QCoro::Task<Result<MockInterviewSessionDetailApiModel>> getSessionDetail(qint64 sessionId) override;

private:
    // Not owned; must stay alive as long as this object is used.
    BaseApiClient *m_client;
};
