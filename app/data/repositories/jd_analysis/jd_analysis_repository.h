#pragma once

#include "domain/models/jd_analysis/jd_analysis_models.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

class JdAnalysisApi;
class JdAnalysisUploadCancellation;

// The one way to JD analyses: configuration, pages of attempts, one attempt with its
// report, the start of an analysis and the upload of a screenshot. No cache, no retry: every
// call reaches the service. Errors come back with the very failure the client reported.
class JdAnalysisRepository {
public:
    virtual ~JdAnalysisRepository() = default;
    virtual QCoro::Task<Result<JdAnalysisConfig>> getConfig() = 0;
    // Pages count from 1.
    virtual QCoro::Task<Result<JdAnalysisAttemptList>> listAttempts(qint64 page) = 0;
    virtual QCoro::Task<Result<JdAnalysisAttemptDetail>> getAttempt(qint64 attemptId) = 0;
    virtual QCoro::Task<Result<JdAnalysisCreateResult>>
    createAnalysis(QString jdText, QString requestId, std::optional<QString> tier, QStringList imageKeys) = 0;
    // Ok with the storage key to name in a later createAnalysis.
    virtual QCoro::Task<Result<QString>>
    uploadImage(JdAnalysisImageUploadInput input, std::shared_ptr<JdAnalysisUploadCancellation> cancellation = nullptr) = 0;
};

class JdAnalysisRepositoryImpl : public JdAnalysisRepository {
public:
    explicit JdAnalysisRepositoryImpl(JdAnalysisApi *api) : m_api(api) {}

    QCoro::Task<Result<JdAnalysisConfig>> getConfig() override;
    QCoro::Task<Result<JdAnalysisAttemptList>> listAttempts(qint64 page) override;
    QCoro::Task<Result<JdAnalysisAttemptDetail>> getAttempt(qint64 attemptId) override;
    QCoro::Task<Result<JdAnalysisCreateResult>> createAnalysis(QString jdText, QString requestId,
                                                               std::optional<QString> tier,
                                                               QStringList imageKeys) override;
    QCoro::Task<Result<QString>> uploadImage(JdAnalysisImageUploadInput input,
                                             std::shared_ptr<JdAnalysisUploadCancellation> cancellation = nullptr) override;

private:
    JdAnalysisApi *m_api;
};
