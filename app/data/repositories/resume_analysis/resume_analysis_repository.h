#pragma once

#include "data/repositories/resume_analysis/resume_analysis_changes.h"
#include "domain/models/resume_analysis/resume_analysis_models.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class ResumeAnalysisApi;

// The one door to resume analyses. Stateless: no cache, no retry, no polling. An Error
// carries the very failure the client reported, so callers can read a create's business code.
class ResumeAnalysisRepository {
public:
    virtual ~ResumeAnalysisRepository() = default;
    virtual QCoro::Task<Result<ResumeAnalysisConfig>> getConfig() = 0;
    // One page (from 1); without a resume id, every attempt of the user.
    virtual QCoro::Task<Result<ResumeAnalysisAttemptList>> listAttempts(qint64 page,
                                                                        std::optional<qint64> resumeId = std::nullopt) = 0;
    virtual QCoro::Task<Result<ResumeAnalysisAttemptDetail>> getAttempt(qint64 attemptId) = 0;
    virtual QCoro::Task<Result<ResumeAnalysisCreateResult>> createAnalysis(qint64 resumeId, QString requestId,
                                                                           std::optional<QString> tier) = 0;
};

class ResumeAnalysisRepositoryImpl : public ResumeAnalysisRepository {
public:
    // changes: told of every analysis created (none: nobody follows).
    explicit ResumeAnalysisRepositoryImpl(ResumeAnalysisApi *api, ResumeAnalysisChanges *changes = nullptr)
        : m_api(api), m_changes(changes)
    {
    }

    QCoro::Task<Result<ResumeAnalysisConfig>> getConfig() override;
    QCoro::Task<Result<ResumeAnalysisAttemptList>> listAttempts(qint64 page,
                                                                std::optional<qint64> resumeId = std::nullopt) override;
    QCoro::Task<Result<ResumeAnalysisAttemptDetail>> getAttempt(qint64 attemptId) override;
    QCoro::Task<Result<ResumeAnalysisCreateResult>> createAnalysis(qint64 resumeId, QString requestId,
                                                                   std::optional<QString> tier) override;

private:
    ResumeAnalysisApi *m_api;
    QPointer<ResumeAnalysisChanges> m_changes;
};
