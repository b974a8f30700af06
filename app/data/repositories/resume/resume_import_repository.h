/*
 * Defines what an import needs in domain types, and an implementation that reaches the service
 * through one ResumeImportJobApi. An upload starts with createUploadTarget, whose target goes with
 * the same kind of file into uploadToTarget; createJob then takes an upload reference and answers
 * with the job. From there a job is read by id or by request id, followed as a stream, or
 * acknowledged. The mappers at the end translate between wire and domain types on both sides of
 * these calls.
 */
#pragma once

#include "data/services/api/model/resume_import_api_models.h"
#include "data/services/api/resume_import_job_api.h"
#include "domain/models/resume/resume_import_job.h"
#include "utils/result.h"

#include <QCoroTask>

#include <optional>

// The import job protocol in domain terms; every answer a Result, the stream's events
// converted one to one. Its only caller is the import coordinator.
class ResumeImportRepository {
public:
    using UploadProgress = ResumeImportJobApi::UploadProgress;

    virtual ~ResumeImportRepository() = default;

    virtual QCoro::Task<Result<ResumeImportUploadTarget>> createUploadTarget(ResumeImportUploadFile file) = 0;
    // Needs a target, so createUploadTarget has to succeed first; success carries no value, only
    // the absence of an error.
    virtual QCoro::Task<Result<void>> uploadToTarget(ResumeImportUploadTarget target, ResumeImportUploadFile file,
                                                     UploadProgress onProgress) = 0;
    // An empty expectedPointPrice states no price at all, which is different from stating a price
    // of 0.
    virtual QCoro::Task<Result<ResumeImportJobCreate>> createJob(QString requestId, QString uploadRef,
                                                                 ResumeImportPaymentPolicy paymentPolicy,
                                                                 std::optional<qint64> expectedPointPrice) = 0;
    virtual QCoro::Task<Result<ResumeImportJob>> getJob(qint64 jobId) = 0;
    // Needs only the request id handed to createJob, so a caller that never received a job id can
    // still ask.
    virtual QCoro::Task<Result<ResumeImportJob>> getJobByRequest(QString requestId) = 0;
    virtual QCoro::Task<Result<ResumeImportJobList>> listRecoverableJobs(int limit) = 0;
    virtual QCoro::Task<Result<ResumeImportJob>> acknowledgeJob(qint64 jobId) = 0;
    // Returns the stream itself rather than a Task, so there is no single Result to await; an
    // empty lastEventId names no earlier event.
    virtual StreamResponse<ResumeImportStreamEvent> streamJobEvents(qint64 jobId,
                                                                   std::optional<QString> lastEventId) = 0;
};

class ResumeImportRepositoryImpl : public ResumeImportRepository {
public:
    explicit ResumeImportRepositoryImpl(ResumeImportJobApi *api);

    QCoro::Task<Result<ResumeImportUploadTarget>> createUploadTarget(ResumeImportUploadFile file) override;
    QCoro::Task<Result<void>> uploadToTarget(ResumeImportUploadTarget target, ResumeImportUploadFile file,
                                             UploadProgress onProgress) override;
    QCoro::Task<Result<ResumeImportJobCreate>> createJob(QString requestId, QString uploadRef,
                                                         ResumeImportPaymentPolicy paymentPolicy,
                                                         std::optional<qint64> expectedPointPrice) override;
    QCoro::Task<Result<ResumeImportJob>> getJob(qint64 jobId) override;
    QCoro::Task<Result<ResumeImportJob>> getJobByRequest(QString requestId) override;
    QCoro::Task<Result<ResumeImportJobList>> listRecoverableJobs(int limit) override;
    QCoro::Task<Result<ResumeImportJob>> acknowledgeJob(qint64 jobId) override;
    StreamResponse<ResumeImportStreamEvent> streamJobEvents(qint64 jobId,
                                                           std::optional<QString> lastEventId) override;

private:
    // Held as a plain pointer and not deleted here, so the api must outlive this repository and
    // its running coroutines.
    ResumeImportJobApi *m_api;
};

// Wire to domain: statuses by name, billing methods to their value (anything else to
// none), the error by its message alone, stream events one to one.
namespace resume_import_mappers {
// The domain lambda below finds these overloads by ordinary name lookup from where it is written,
// so declare a new one above it, or the lambda will not see it.
ResumeImportUploadTarget toDomain(const ResumeImportUploadTargetApiModel &target);
// This and the next overload run the other way, from domain to wire, for the target and file that
// callers pass in.
ResumeImportUploadTargetApiModel toApiModel(const ResumeImportUploadTarget &target);
ResumeImportUploadFileApiModel toApiModel(const ResumeImportUploadFile &file);
ResumeImportJob toDomain(const ResumeImportJobApiModel &job);
ResumeImportJobCreate toDomain(const ResumeImportJobCreateApiModel &created);
ResumeImportJobList toDomain(const ResumeImportJobListApiModel &list);
ResumeImportPreview toDomain(const ResumeImportPreviewApiModel &preview);
ResumeImportStreamEvent toDomain(const ResumeImportStreamEventApiModel &event);

// The overloads above as one callable, for Result::map and mapList.
inline constexpr auto domain = [](const auto &wire) { return toDomain(wire); };
} // namespace resume_import_mappers
