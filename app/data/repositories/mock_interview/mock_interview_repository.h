/*
 * Defines the interface for mock interview plans and sessions and its implementation over the API
 * client. A plan is first ensured, then followed through its fit and protocol status; a session is
 * prepared from a protocol attempt or continued from an earlier session, and its detail can be
 * read by session id. Each method is asynchronous and reports failure in its Result.
 */
#pragma once

#include "data/services/api/mock_interview_api.h"
#include "domain/models/mock_interview/mock_interview_plan.h"

// The one way view models reach interview plans and mock sessions: every call goes to the
// client unchanged and its reply comes back as domain values, its failure unchanged.
class MockInterviewRepository {
public:
    // Virtual so that an implementation can be destroyed through a pointer to this interface.
    virtual ~MockInterviewRepository() = default;
    virtual QCoro::Task<Result<MockInterviewPrepConfig>> getPrepConfig() = 0;
    virtual QCoro::Task<Result<MockInterviewPlanPage>> listPlans(qint64 page) = 0;
    // The request id is the caller's to choose and keep: the pending record stores it so that a
    // lost answer is resumed with the same id instead of being paid twice.
    virtual QCoro::Task<Result<MockInterviewPrepEnsureResult>> ensurePrep(qint64 jdAttemptId, QString requestId,
                                                                          qint64 resumeAnalysisAttemptId,
                                                                          QString tier) = 0;
    virtual QCoro::Task<Result<MockInterviewFitStatus>> getFitStatus(qint64 fitAttemptId) = 0;
    virtual QCoro::Task<Result<MockInterviewProtocolStatus>> getProtocolStatusByFit(qint64 fitAttemptId) = 0;
    // Default arguments are taken from the static type of the call, not from the override that
    // runs, so these must stay equal to the ones in the implementation.
    virtual QCoro::Task<Result<MockInterviewPrepareResult>> prepare(qint64 protocolAttemptId,
                                                                    bool onboardingTrial = false,
                                                                    std::optional<QString> requestId = std::nullopt) = 0;
    // Takes a session id, not an attempt id; the plan's continuation carries one along with
    // whether it can be continued.
    virtual QCoro::Task<Result<MockInterviewPrepareResult>> continueFrom(qint64 sessionId) = 0;
    virtual QCoro::Task<Result<MockInterviewSessionDetail>> getSessionDetail(qint64 sessionId) = 0;
};

class MockInterviewRepositoryImpl : public MockInterviewRepository {
public:
    // Keeps the pointer without owning it: the client must outlive this object, and it must not be
    // null, since every method calls through it unchecked.
    explicit MockInterviewRepositoryImpl(MockInterviewApi *api) : m_api(api) {}

    QCoro::Task<Result<MockInterviewPrepConfig>> getPrepConfig() override;
    QCoro::Task<Result<MockInterviewPlanPage>> listPlans(qint64 page) override;
    QCoro::Task<Result<MockInterviewPrepEnsureResult>> ensurePrep(qint64 jdAttemptId, QString requestId,
                                                                  qint64 resumeAnalysisAttemptId,
                                                                  QString tier) override;
    QCoro::Task<Result<MockInterviewFitStatus>> getFitStatus(qint64 fitAttemptId) override;
    QCoro::Task<Result<MockInterviewProtocolStatus>> getProtocolStatusByFit(qint64 fitAttemptId) override;
    // Repeats the interface's defaults, so a call behaves the same through either type.
    QCoro::Task<Result<MockInterviewPrepareResult>> prepare(qint64 protocolAttemptId, bool onboardingTrial = false,
                                                            std::optional<QString> requestId = std::nullopt) override;
    QCoro::Task<Result<MockInterviewPrepareResult>> continueFrom(qint64 sessionId) override;
    QCoro::Task<Result<MockInterviewSessionDetail>> getSessionDetail(qint64 sessionId) override;

private:
    MockInterviewApi *m_api;
};
