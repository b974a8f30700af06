#pragma once

#include "data/services/api/mock_interview_api.h"

// The one way view models reach interview plans and mock sessions: every call goes to the
// client unchanged and its Result comes back unchanged.
class MockInterviewRepository {
public:
    virtual ~MockInterviewRepository() = default;
    virtual QCoro::Task<Result<MockInterviewPrepConfig>> getPrepConfig() = 0;
    virtual QCoro::Task<Result<MockInterviewPlanPage>> listPlans(qint64 page) = 0;
    virtual QCoro::Task<Result<MockInterviewPrepEnsureResult>> ensurePrep(qint64 jdAttemptId, QString requestId,
                                                                          qint64 resumeAnalysisAttemptId,
                                                                          QString tier) = 0;
    virtual QCoro::Task<Result<MockInterviewFitStatus>> getFitStatus(qint64 fitAttemptId) = 0;
    virtual QCoro::Task<Result<MockInterviewProtocolStatus>> getProtocolStatusByFit(qint64 fitAttemptId) = 0;
    virtual QCoro::Task<Result<MockInterviewPrepareResult>> prepare(qint64 protocolAttemptId,
                                                                    bool onboardingTrial = false,
                                                                    std::optional<QString> requestId = std::nullopt) = 0;
    virtual QCoro::Task<Result<MockInterviewPrepareResult>> continueFrom(qint64 sessionId) = 0;
    virtual QCoro::Task<Result<MockInterviewSessionDetail>> getSessionDetail(qint64 sessionId) = 0;
};

class MockInterviewRepositoryImpl : public MockInterviewRepository {
public:
    explicit MockInterviewRepositoryImpl(MockInterviewApi *api) : m_api(api) {}

    QCoro::Task<Result<MockInterviewPrepConfig>> getPrepConfig() override { return m_api->getPrepConfig(); }
    QCoro::Task<Result<MockInterviewPlanPage>> listPlans(qint64 page) override { return m_api->listPlans(page); }
    QCoro::Task<Result<MockInterviewPrepEnsureResult>> ensurePrep(qint64 jdAttemptId, QString requestId,
                                                                  qint64 resumeAnalysisAttemptId,
                                                                  QString tier) override
    {
        return m_api->ensurePrep(jdAttemptId, std::move(requestId), resumeAnalysisAttemptId, std::move(tier));
    }
    QCoro::Task<Result<MockInterviewFitStatus>> getFitStatus(qint64 fitAttemptId) override
    {
        return m_api->getFitStatus(fitAttemptId);
    }
    QCoro::Task<Result<MockInterviewProtocolStatus>> getProtocolStatusByFit(qint64 fitAttemptId) override
    {
        return m_api->getProtocolStatusByFit(fitAttemptId);
    }
    QCoro::Task<Result<MockInterviewPrepareResult>> prepare(qint64 protocolAttemptId, bool onboardingTrial = false,
                                                            std::optional<QString> requestId = std::nullopt) override
    {
        return m_api->prepare(protocolAttemptId, onboardingTrial, std::move(requestId));
    }
    QCoro::Task<Result<MockInterviewPrepareResult>> continueFrom(qint64 sessionId) override
    {
        return m_api->continueFrom(sessionId);
    }
    QCoro::Task<Result<MockInterviewSessionDetail>> getSessionDetail(qint64 sessionId) override
    {
        return m_api->getSessionDetail(sessionId);
    }

private:
    MockInterviewApi *m_api;
};
