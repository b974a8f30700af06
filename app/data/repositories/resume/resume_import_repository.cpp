#include "resume_import_repository.h"

#include "utils/map_list.h"

namespace resume_import_mappers {

ResumeImportUploadTarget toDomain(const ResumeImportUploadTargetApiModel &t)
{
    // The members are filled by position, here and in the reverse mapping below, so reordering
    // either struct could swap two texts without a compile error.
    return ResumeImportUploadTarget{t.uploadRef, t.uploadUrl, t.method, t.headers, t.expiresAt, t.maxBytes};
}

ResumeImportUploadTargetApiModel toApiModel(const ResumeImportUploadTarget &t)
{
    return ResumeImportUploadTargetApiModel{t.uploadRef, t.uploadUrl, t.method, t.headers, t.expiresAt, t.maxBytes};
}

ResumeImportUploadFileApiModel toApiModel(const ResumeImportUploadFile &file)
{
    return ResumeImportUploadFileApiModel{file.name, file.contentType, file.bytes};
}

ResumeImportJob toDomain(const ResumeImportJobApiModel &j)
{
    ResumeImportJob job;
    job.jobId = j.jobId;
    job.requestId = j.requestId;
    // There is no default case, so the compiler can warn when a status is added; an unmatched
    // value would leave job.status at its initial value.
    switch (j.status) {
    case ResumeImportJobStatusApiModel::queued:
        job.status = ResumeImportJobStatus::queued;
        break;
    case ResumeImportJobStatusApiModel::running:
        job.status = ResumeImportJobStatus::running;
        break;
    case ResumeImportJobStatusApiModel::succeeded:
        job.status = ResumeImportJobStatus::succeeded;
        break;
    case ResumeImportJobStatusApiModel::failed:
        job.status = ResumeImportJobStatus::failed;
        break;
    }
    job.resumeId = j.resumeId;
    job.version = j.version;
    job.pollAfterMs = j.pollAfterMs;
    job.updatedAt = j.updatedAt;
    // Only the message crosses over; anything else the API error holds stays behind.
    if (j.error)
        job.error = ResumeImportJobError{j.error->message};
    // The method arrives as text. Anything other than these two leaves billingMethod at its
    // initial value instead of failing the whole job.
    if (j.billingMethod == QLatin1String("quota"))
        job.billingMethod = ResumeImportBillingMethod::quota;
    else if (j.billingMethod == QLatin1String("points"))
        job.billingMethod = ResumeImportBillingMethod::points;
    job.billedPoints = j.billedPoints;
    return job;
}

ResumeImportJobCreate toDomain(const ResumeImportJobCreateApiModel &created)
{
    return ResumeImportJobCreate{toDomain(created.job)};
}

ResumeImportJobList toDomain(const ResumeImportJobListApiModel &list)
{
    return ResumeImportJobList{mapList(list.jobs, domain)};
}

ResumeImportPreview toDomain(const ResumeImportPreviewApiModel &p)
{
    // Whatever is not a reset counts as a delta, so a new preview kind would need its own case
    // here.
    return ResumeImportPreview{p.kind == ResumeImportPreviewKindApiModel::reset ? ResumeImportPreviewKind::reset
                                                                                : ResumeImportPreviewKind::delta,
                               p.generation, p.sequence, p.delta};
}

// Whatever is not a job event is taken as a preview; std::get would throw if the variant gained a
// third alternative. The preview keeps its event id, while the job event passes on the job alone.
ResumeImportStreamEvent toDomain(const ResumeImportStreamEventApiModel &event)
{
    if (const auto *job = std::get_if<ResumeImportJobStreamEventApiModel>(&event))
        return ResumeImportJobStreamEvent{toDomain(job->job)};
    const auto &preview = std::get<ResumeImportPreviewStreamEventApiModel>(event);
    return ResumeImportPreviewStreamEvent{preview.eventId, toDomain(preview.preview)};
}

} // namespace resume_import_mappers

using namespace resume_import_mappers;

// The pointer is used without a null check by the methods below, so the API must be given and must
// outlive the repository and its running calls.
ResumeImportRepositoryImpl::ResumeImportRepositoryImpl(ResumeImportJobApi *api) : m_api(api) {}

// The file is taken by value because a coroutine keeps its own copy of such parameters, while a
// reference could dangle once the call is suspended.
QCoro::Task<Result<ResumeImportUploadTarget>> ResumeImportRepositoryImpl::createUploadTarget(ResumeImportUploadFile file)
{
    co_return (co_await m_api->createUploadTarget(toApiModel(file))).map(domain);
}

// The target goes back to its API form with the same reference, address, method and headers it
// came with. The result has no value to map, so it is returned as it is.
QCoro::Task<Result<void>> ResumeImportRepositoryImpl::uploadToTarget(ResumeImportUploadTarget target,
                                                                     ResumeImportUploadFile file,
                                                                     UploadProgress onProgress)
{
    co_return co_await m_api->uploadToTarget(toApiModel(target), toApiModel(file), std::move(onProgress));
}

// The request id is passed on unchanged, which lets a repeated create carry the same id; the
// payment policy needs no API counterpart and goes through as the domain enum.
QCoro::Task<Result<ResumeImportJobCreate>>
ResumeImportRepositoryImpl::createJob(QString requestId, QString uploadRef, ResumeImportPaymentPolicy paymentPolicy,
                                      std::optional<qint64> expectedPointPrice)
{
    co_return (co_await m_api->createJob(std::move(requestId), std::move(uploadRef), paymentPolicy,
                                                  expectedPointPrice)).map(domain);
}

QCoro::Task<Result<ResumeImportJob>> ResumeImportRepositoryImpl::getJob(qint64 jobId)
{
    co_return (co_await m_api->getJob(jobId)).map(domain);
}

// Finds a job by the client's own id, for when the create's answer, and with it the job id, never
// arrived.
QCoro::Task<Result<ResumeImportJob>> ResumeImportRepositoryImpl::getJobByRequest(QString requestId)
{
    co_return (co_await m_api->getJobByRequest(std::move(requestId))).map(domain);
}

QCoro::Task<Result<ResumeImportJobList>> ResumeImportRepositoryImpl::listRecoverableJobs(int limit)
{
    co_return (co_await m_api->listRecoverableJobs(limit)).map(domain);
}

QCoro::Task<Result<ResumeImportJob>> ResumeImportRepositoryImpl::acknowledgeJob(qint64 jobId)
{
    co_return (co_await m_api->acknowledgeJob(jobId)).map(domain);
}

// Not a coroutine: it hands back the stream response at once, with the mapping attached to its
// events. lastEventId is forwarded as given.
StreamResponse<ResumeImportStreamEvent> ResumeImportRepositoryImpl::streamJobEvents(qint64 jobId,
                                                                                   std::optional<QString> lastEventId)
{
    return m_api->streamJobEvents(jobId, std::move(lastEventId))
        .map<ResumeImportStreamEvent>(domain);
}
