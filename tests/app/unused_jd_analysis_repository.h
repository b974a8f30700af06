/*
 * Gives every JD analysis call the same error result, so a test fake can derive from it and
 * override just the calls it needs. A call that was not expected then comes back as a failed
 * result through the usual path.
 */
#pragma once

#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "utils/app_exception.h"

// A JD analysis repository whose every call fails; a fake overrides only what its test serves.
class UnusedJdAnalysisRepository : public JdAnalysisRepository {
public:
    QCoro::Task<Result<JdAnalysisConfig>> getConfig() override { co_return unused<JdAnalysisConfig>(); }
    QCoro::Task<Result<JdAnalysisAttemptList>> listAttempts(qint64) override
    {
        co_return unused<JdAnalysisAttemptList>();
    }
    QCoro::Task<Result<JdAnalysisAttemptDetail>> getAttempt(qint64) override
    {
        co_return unused<JdAnalysisAttemptDetail>();
    }
    QCoro::Task<Result<JdAnalysisCreateResult>> createAnalysis(QString, QString, std::optional<QString>,
                                                               QStringList) override
    {
        co_return unused<JdAnalysisCreateResult>();
    }
    QCoro::Task<Result<QString>> uploadImage(JdAnalysisImageUploadInput,
                                             std::shared_ptr<JdAnalysisUploadCancellation>) override
    {
        co_return unused<QString>();
    }

protected:
    // T appears only in the return type and cannot be deduced, so each caller names it. The error
    // is returned, not thrown, so awaiting code has to check the result.
    template <typename T>
    static Result<T> unused()
    {
        return Result<T>::error(NetworkException(QStringLiteral("unused")));
    }
};
