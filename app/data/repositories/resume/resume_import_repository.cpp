#include "resume_import_repository.h"

namespace resume_import_mappers {

ResumeImportUploadTarget toDomain(const ResumeImportUploadTargetApiModel &t)
{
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
    if (j.error)
        job.error = ResumeImportJobError{j.error->message};
    if (j.billingMethod == QLatin1String("quota"))
        job.billingMethod = ResumeImportBillingMethod::quota;
    else if (j.billingMethod == QLatin1String("points"))
        job.billingMethod = ResumeImportBillingMethod::points;
    job.billedPoints = j.billedPoints;
    return job;
}

ResumeImportJobList toDomain(const ResumeImportJobListApiModel &list)
{
    ResumeImportJobList out;
    out.jobs.reserve(list.jobs.size());
    for (const ResumeImportJobApiModel &job : list.jobs)
        out.jobs.append(toDomain(job));
    return out;
}

ResumeImportPreview toDomain(const ResumeImportPreviewApiModel &p)
{
    return ResumeImportPreview{p.kind == ResumeImportPreviewKindApiModel::reset ? ResumeImportPreviewKind::reset
                                                                                : ResumeImportPreviewKind::delta,
                               p.generation, p.sequence, p.delta};
}

ResumeImportStreamEvent toDomain(const ResumeImportStreamEventApiModel &event)
{
    if (const auto *job = std::get_if<ResumeImportJobStreamEventApiModel>(&event))
        return ResumeImportJobStreamEvent{toDomain(job->job)};
    const auto &preview = std::get<ResumeImportPreviewStreamEventApiModel>(event);
    return ResumeImportPreviewStreamEvent{preview.eventId, toDomain(preview.preview)};
}

} // namespace resume_import_mappers

namespace {

template <typename T, typename From, typename Map>
Result<T> mapped(const Result<From> &result, Map map)
{
    if (result.isError())
        return Result<T>::error(result.errorPtr());
    return Result<T>::ok(map(result.value()));
}

} // namespace

using namespace resume_import_mappers;

ResumeImportRepositoryImpl::ResumeImportRepositoryImpl(ResumeImportJobApi *api) : m_api(api) {}

QCoro::Task<Result<ResumeImportUploadTarget>> ResumeImportRepositoryImpl::createUploadTarget(ResumeImportUploadFile file)
{
    const auto result = co_await m_api->createUploadTarget(toApiModel(file));
    co_return mapped<ResumeImportUploadTarget>(result, [](const auto &t) { return toDomain(t); });
}

QCoro::Task<Result<void>> ResumeImportRepositoryImpl::uploadToTarget(ResumeImportUploadTarget target,
                                                                     ResumeImportUploadFile file,
                                                                     UploadProgress onProgress)
{
    co_return co_await m_api->uploadToTarget(toApiModel(target), toApiModel(file), std::move(onProgress));
}

QCoro::Task<Result<ResumeImportJobCreate>>
ResumeImportRepositoryImpl::createJob(QString requestId, QString uploadRef, ResumeImportPaymentPolicy paymentPolicy,
                                      std::optional<qint64> expectedPointPrice)
{
    const auto result = co_await m_api->createJob(std::move(requestId), std::move(uploadRef), paymentPolicy,
                                                  expectedPointPrice);
    co_return mapped<ResumeImportJobCreate>(result, [](const auto &c) { return ResumeImportJobCreate{toDomain(c.job)}; });
}

QCoro::Task<Result<ResumeImportJob>> ResumeImportRepositoryImpl::getJob(qint64 jobId)
{
    const auto result = co_await m_api->getJob(jobId);
    co_return mapped<ResumeImportJob>(result, [](const auto &j) { return toDomain(j); });
}

QCoro::Task<Result<ResumeImportJob>> ResumeImportRepositoryImpl::getJobByRequest(QString requestId)
{
    const auto result = co_await m_api->getJobByRequest(std::move(requestId));
    co_return mapped<ResumeImportJob>(result, [](const auto &j) { return toDomain(j); });
}

QCoro::Task<Result<ResumeImportJobList>> ResumeImportRepositoryImpl::listRecoverableJobs(int limit)
{
    const auto result = co_await m_api->listRecoverableJobs(limit);
    co_return mapped<ResumeImportJobList>(result, [](const auto &l) { return toDomain(l); });
}

QCoro::Task<Result<ResumeImportJob>> ResumeImportRepositoryImpl::acknowledgeJob(qint64 jobId)
{
    const auto result = co_await m_api->acknowledgeJob(jobId);
    co_return mapped<ResumeImportJob>(result, [](const auto &j) { return toDomain(j); });
}

StreamResponse<ResumeImportStreamEvent> ResumeImportRepositoryImpl::streamJobEvents(qint64 jobId,
                                                                                   std::optional<QString> lastEventId)
{
    return m_api->streamJobEvents(jobId, std::move(lastEventId))
        .map<ResumeImportStreamEvent>([](const ResumeImportStreamEventApiModel &e) { return toDomain(e); });
}
