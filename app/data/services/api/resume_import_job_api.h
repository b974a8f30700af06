#pragma once

#include "data/services/api/api_client.h"
#include "data/services/api/model/resume_import_api_models.h"
#include "data/services/api/presigned_upload.h"
#include "data/services/api/reply_limits.h"
#include "data/services/api/stream_response.h"
#include "domain/models/resume/resume_import_job.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QLoggingCategory>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcResumeImportJobApi)

class QNetworkAccessManager;

// A failed presigned upload: "invalid_target", "transport_failed" or "http_<status>".
class ResumeImportUploadException : public AppException {
public:
    explicit ResumeImportUploadException(QString code) : code(std::move(code)) {}
    QString toString() const override { return QStringLiteral("ResumeImportUploadException(") + code + QLatin1Char(')'); }
    KESTROVA_EXCEPTION_SHARE(ResumeImportUploadException)
    QString code;
};

// A call made with an argument it cannot take; nothing was sent.
class InvalidArgumentException : public AppException {
public:
    InvalidArgumentException(QString name, QString message) : name(std::move(name)), message(std::move(message)) {}
    QString toString() const override
    {
        return QStringLiteral("Invalid argument (") + name + QStringLiteral("): ") + message;
    }
    KESTROVA_EXCEPTION_SHARE(InvalidArgumentException)
    QString name;
    QString message;
};

// The resume import job protocol: a presigned upload target, the upload itself, the job
// created under a request id the client chooses, the job read back three ways,
// acknowledged, and its event stream.
class ResumeImportJobApi {
public:
    // Bytes handed over so far, and the file's size.
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

    virtual ~ResumeImportJobApi() = default;

    virtual QCoro::Task<Result<ResumeImportUploadTargetApiModel>>
    createUploadTarget(ResumeImportUploadFileApiModel file) = 0;
    virtual QCoro::Task<Result<void>> uploadToTarget(ResumeImportUploadTargetApiModel target,
                                                     ResumeImportUploadFileApiModel file,
                                                     UploadProgress onProgress) = 0;
    // quotaThenPoints needs an expected price above 0; quotaOnly sends no payment members.
    virtual QCoro::Task<Result<ResumeImportJobCreateApiModel>>
    createJob(QString requestId, QString uploadRef, ResumeImportPaymentPolicy paymentPolicy,
              std::optional<qint64> expectedPointPrice) = 0;
    virtual QCoro::Task<Result<ResumeImportJobApiModel>> getJob(qint64 jobId) = 0;
    virtual QCoro::Task<Result<ResumeImportJobApiModel>> getJobByRequest(QString requestId) = 0;
    virtual QCoro::Task<Result<ResumeImportJobListApiModel>> listRecoverableJobs(int limit) = 0;
    virtual QCoro::Task<Result<ResumeImportJobApiModel>> acknowledgeJob(qint64 jobId) = 0;
    // Only "job" and "preview" events come through; one that does not decode arrives as an
    // error and the stream goes on.
    virtual StreamResponse<ResumeImportStreamEventApiModel> streamJobEvents(qint64 jobId,
                                                                           std::optional<QString> lastEventId) = 0;
};

class ResumeImportJobApiImpl : public ResumeImportJobApi {
public:
    // The upload hands the body over in pieces of this size, reporting after each.
    static constexpr qsizetype kUploadChunkBytes = PresignedUpload::kChunkBytes;
    // Job and preview events carry small JSON objects; an event past this fails the stream.
    static constexpr qsizetype kMaxEventDataChars = 512 * 1024;

    // network: the process's one manager, which the upload uses too (without the client's
    // headers: a presigned address takes only what the service named). The upload's limits
    // run on the clock (the system's when none).
    ResumeImportJobApiImpl(BaseApiClient *client, QNetworkAccessManager *network, Clock *clock = nullptr,
                           UploadTimeLimits uploadLimits = {});

    QCoro::Task<Result<ResumeImportUploadTargetApiModel>>
    createUploadTarget(ResumeImportUploadFileApiModel file) override;
    QCoro::Task<Result<void>> uploadToTarget(ResumeImportUploadTargetApiModel target,
                                             ResumeImportUploadFileApiModel file,
                                             UploadProgress onProgress) override;
    QCoro::Task<Result<ResumeImportJobCreateApiModel>> createJob(QString requestId, QString uploadRef,
                                                                 ResumeImportPaymentPolicy paymentPolicy,
                                                                 std::optional<qint64> expectedPointPrice) override;
    QCoro::Task<Result<ResumeImportJobApiModel>> getJob(qint64 jobId) override;
    QCoro::Task<Result<ResumeImportJobApiModel>> getJobByRequest(QString requestId) override;
    QCoro::Task<Result<ResumeImportJobListApiModel>> listRecoverableJobs(int limit) override;
    QCoro::Task<Result<ResumeImportJobApiModel>> acknowledgeJob(qint64 jobId) override;
    StreamResponse<ResumeImportStreamEventApiModel> streamJobEvents(qint64 jobId,
                                                                   std::optional<QString> lastEventId) override;

    // One decoded event of the job's stream; none for an event that is neither "job" nor
    // "preview". Throws FormatException.
    static std::optional<ResumeImportStreamEventApiModel> decodeEvent(qint64 jobId, const SseEvent &event);

private:
    BaseApiClient *m_client;
    QNetworkAccessManager *m_network;
    Clock *m_clock;
    UploadTimeLimits m_uploadLimits;
};
