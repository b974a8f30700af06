#pragma once

#include "data/services/api/model/resume_analysis/resume_analysis_api_models.h"
#include "utils/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

class BaseApiClient;

// The service's resume analysis endpoints: tier configuration, pages of attempts, one
// attempt with its report, and the start of an analysis. Signed, not cancellable, no time
// limit of their own.
class ResumeAnalysisApi {
public:
    virtual ~ResumeAnalysisApi() = default;
    virtual QCoro::Task<Result<ResumeAnalysisConfigApiModel>> getConfig() = 0;
    // page counts from 1; without a resume id, every attempt of the user.
    virtual QCoro::Task<Result<ResumeAnalysisAttemptListResponseApiModel>>
    listAttempts(qint64 page, std::optional<qint64> resumeId) = 0;
    virtual QCoro::Task<Result<ResumeAnalysisAttemptDetailApiModel>> getAttempt(qint64 attemptId) = 0;
    // requestId is the idempotency key of one planned create; a retry sends it again.
    virtual QCoro::Task<Result<ResumeAnalysisCreateResponseApiModel>>
    createAnalysis(qint64 resumeId, QString requestId, std::optional<QString> tier) = 0;
};

// "resume_id", "request_id", then "tier" (untrimmed) only when it is not blank.
QByteArray resumeAnalysisCreateBody(qint64 resumeId, const QString &requestId, const std::optional<QString> &tier);

class ResumeAnalysisApiImpl : public ResumeAnalysisApi {
public:
    explicit ResumeAnalysisApiImpl(BaseApiClient *client);

    QCoro::Task<Result<ResumeAnalysisConfigApiModel>> getConfig() override;
    QCoro::Task<Result<ResumeAnalysisAttemptListResponseApiModel>> listAttempts(qint64 page,
                                                                                std::optional<qint64> resumeId) override;
    QCoro::Task<Result<ResumeAnalysisAttemptDetailApiModel>> getAttempt(qint64 attemptId) override;
    QCoro::Task<Result<ResumeAnalysisCreateResponseApiModel>> createAnalysis(qint64 resumeId, QString requestId,
                                                                             std::optional<QString> tier) override;

private:
    BaseApiClient *m_client;
};
