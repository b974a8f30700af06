#pragma once

#include "domain/models/mock_interview/mock_interview_plan.h"
#include "utils/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <optional>

class BaseApiClient;

// The service's interview-plan endpoints ("/api/prep/…") and mock-session endpoints
// ("/api/mock-interview/…"). Arguments are checked before anything is sent; a refused one,
// and a reply that breaks the format, is an Error with a FormatException naming the key.
class MockInterviewApi {
public:
    virtual ~MockInterviewApi() = default;
    virtual QCoro::Task<Result<MockInterviewPrepConfig>> getPrepConfig() = 0;
    virtual QCoro::Task<Result<MockInterviewPrepEnsureResult>> ensurePrep(qint64 jdAttemptId, QString requestId,
                                                                          qint64 resumeAnalysisAttemptId,
                                                                          QString tier) = 0;
    virtual QCoro::Task<Result<MockInterviewFitStatus>> getFitStatus(qint64 fitAttemptId) = 0;
    virtual QCoro::Task<Result<MockInterviewProtocolStatus>> getProtocolStatusByFit(qint64 fitAttemptId) = 0;
    // page counts from 1.
    virtual QCoro::Task<Result<MockInterviewPlanPage>> listPlans(qint64 page) = 0;
    virtual QCoro::Task<Result<MockInterviewPrepareResult>> prepare(qint64 protocolAttemptId,
                                                                    bool onboardingTrial = false,
                                                                    std::optional<QString> requestId = std::nullopt) = 0;
    virtual QCoro::Task<Result<MockInterviewPrepareResult>> continueFrom(qint64 sessionId) = 0;
    virtual QCoro::Task<Result<MockInterviewSessionDetail>> getSessionDetail(qint64 sessionId) = 0;
};

// The readers of the replies' data members; each throws FormatException.
namespace mock_interview_wire {
MockInterviewPrepConfig parsePrepConfig(const QJsonValue &data);
MockInterviewPrepEnsureResult parseEnsureResult(const QJsonValue &data);
MockInterviewFitStatus parseFitStatus(const QJsonValue &data);
MockInterviewProtocolStatus parseProtocolStatus(const QJsonValue &data);
MockInterviewPlanPage parsePlanPage(const QJsonValue &data);
// label: "prepare result" or "continue result".
MockInterviewPrepareResult parsePrepare(const QJsonValue &data, const QString &label);
MockInterviewSessionDetail parseSessionDetail(const QJsonValue &data);

// Request bodies, members in the wire order.
QByteArray ensureBody(qint64 jdAttemptId, const QString &requestId, qint64 resumeAnalysisAttemptId,
                      const QString &tier);
QByteArray prepareBody(qint64 protocolAttemptId, bool onboardingTrial, const std::optional<QString> &requestId);
} // namespace mock_interview_wire

class MockInterviewApiImpl : public MockInterviewApi {
public:
    explicit MockInterviewApiImpl(BaseApiClient *client);

    QCoro::Task<Result<MockInterviewPrepConfig>> getPrepConfig() override;
    QCoro::Task<Result<MockInterviewPrepEnsureResult>> ensurePrep(qint64 jdAttemptId, QString requestId,
                                                                  qint64 resumeAnalysisAttemptId,
                                                                  QString tier) override;
    QCoro::Task<Result<MockInterviewFitStatus>> getFitStatus(qint64 fitAttemptId) override;
    QCoro::Task<Result<MockInterviewProtocolStatus>> getProtocolStatusByFit(qint64 fitAttemptId) override;
    QCoro::Task<Result<MockInterviewPlanPage>> listPlans(qint64 page) override;
    QCoro::Task<Result<MockInterviewPrepareResult>> prepare(qint64 protocolAttemptId, bool onboardingTrial = false,
                                                            std::optional<QString> requestId = std::nullopt) override;
    QCoro::Task<Result<MockInterviewPrepareResult>> continueFrom(qint64 sessionId) override;
    QCoro::Task<Result<MockInterviewSessionDetail>> getSessionDetail(qint64 sessionId) override;

private:
    BaseApiClient *m_client;
};
