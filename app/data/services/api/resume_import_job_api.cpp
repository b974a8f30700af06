/*
 * Takes a resume from upload to import job: JSON calls go through the API client, while the file's
 * bytes go to a presigned address over the network manager. The usual order is an upload target,
 * the upload to it, then a job created with an upload reference and read back or followed as
 * events. The event stream is the client's raw SSE stream with decodeEvent applied to each event.
 * Arguments refused here come back as an error result, or as a stream holding one error, before
 * any request is made.
 */
#include "resume_import_job_api.h"

#include "presigned_upload.h"
#include "reply_limits.h"
#include "utils/ordered_json.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QIODevice>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <chrono>

Q_LOGGING_CATEGORY(lcResumeImportJobApi, "kestrova.resume.import.api")

namespace {

const QString kJobsPath = QStringLiteral("/api/resumes/import_jobs");

QString jobPath(qint64 jobId)
{
    return kJobsPath + QLatin1Char('/') + QString::number(jobId);
}

// A stream that ends with one error and sends nothing: what a call with a bad argument gives.
template <typename T>
StreamResponse<T> failedStream(const AppException &error)
{
    // The callback below outlives this call, while error refers to the caller's temporary, so the
    // callback keeps a shared handle of its own.
    const auto shared = error.share();
    const StreamController<T> controller(
        [shared](const StreamController<T> &sink) {
            sink.addError(shared);
            sink.close();
        },
        {});
    // No request stands behind this stream, so its cancel has nothing to do.
    return StreamResponse<T>{controller.stream(), []() -> QCoro::Task<> { co_return; }};
}

// Each event through `decode`, which drops it by giving none and refuses it by throwing;
// errors and the end pass through, and cancelling cancels the source.
template <typename R, typename Decode>
EventStream<R> decodeEach(const EventStream<SseEvent> &source, Decode decode)
{
    // The source is listened to inside the first callback, after both callbacks have been built.
    // The shared holder lets the cancel callback reach the subscription that is made there.
    auto subscription = std::make_shared<StreamSubscription>();
    const StreamController<R> controller(
        [source, decode, subscription](const StreamController<R> &sink) {
            *subscription = source.listen(
                [sink, decode](const SseEvent &event) {
                    // A refused event becomes an error in the stream and the subscription stays,
                    // so the next event is decoded as usual. Only AppException is turned into a
                    // stream error; a decoder must not throw anything else. The error is shared
                    // because e ends with the catch block.
                    try {
                        if (std::optional<R> value = decode(event))
                            sink.add(*value);
                    } catch (const AppException &e) {
                        sink.addError(e.share());
                    }
                },
                [sink](const StreamError &error) { sink.addError(error); }, [sink]() { sink.close(); });
        },
        [subscription]() { subscription->cancel(); });
    return controller.stream();
}

QJsonValue eventData(const SseEvent &event)
{
    // The byte size is a cheap first test, and the text length is counted only above it and
    // decides. With the cap at 524,288, data of 600,000 bytes passes when its text length is
    // 300,000.
    if (event.data.size() > ResumeImportJobApiImpl::kMaxEventDataChars
        && sseTextLength(event.data) > ResumeImportJobApiImpl::kMaxEventDataChars)
        throw FormatException(QStringLiteral("resume import event is too large"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(event.data, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("resume import event data is not JSON"));
    // Data that is not an object goes on as an array, which leaves it to the model's fromJson to
    // deal with.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

} // namespace

ResumeImportJobApiImpl::ResumeImportJobApiImpl(BaseApiClient *client, QNetworkAccessManager *network, Clock *clock,
                                               UploadTimeLimits uploadLimits)
    : m_client(client), m_network(network), m_clock(clock ? clock : Clock::system()), m_uploadLimits(uploadLimits)
{
    // Both are borrowed and must outlive the calls made here. The clock needs no check, as a null
    // one has been replaced by the system's.
    Q_ASSERT(m_client && m_network);
}

QCoro::Task<Result<ResumeImportUploadTargetApiModel>>
ResumeImportJobApiImpl::createUploadTarget(ResumeImportUploadFileApiModel file)
{
    ApiRequestOptions options;
    // Only the file's description is sent here, not its bytes. The size goes as a double, which is
    // exact for whole numbers up to 2^53, far more than a file held in memory can reach.
    options.jsonBody = ApiJsonBody::fromJsonText(OrderedJsonObject{{QStringLiteral("name"), file.name},
                                                                   {QStringLiteral("content_type"), file.contentType},
                                                                   {QStringLiteral("size"), double(file.bytes.size())}}
                                                     .toJson());
    co_return co_await m_client->sendRequest<ResumeImportUploadTargetApiModel>(
        &ResumeImportUploadTargetApiModel::fromJson, QStringLiteral("POST"),
        QStringLiteral("/api/resumes/import_uploads"), std::move(options));
}

QCoro::Task<Result<void>> ResumeImportJobApiImpl::uploadToTarget(ResumeImportUploadTargetApiModel target,
                                                                 ResumeImportUploadFileApiModel file,
                                                                 UploadProgress onProgress)
{
    const qint64 total = file.bytes.size();
    // A file of exactly maxBytes is still sent; one byte more fails before the upload starts.
    if (total > target.maxBytes)
        co_return Result<void>::error(FormatException(QStringLiteral("resume exceeds upload limit")));
    // onProgress may be empty, and calling an empty std::function throws, so the wrapper tests it
    // on each report. Capturing it by reference holds because the parameter lives in this
    // coroutine's frame until the upload has been awaited.
    const UploadProgress report = [&onProgress](qint64 sent, qint64 size) {
        if (onProgress)
            onProgress(sent, size);
    };
    PresignedUpload upload{target.uploadUrl, target.method, target.headers, file.contentType, file.bytes};
    // With the default limits, deadlineMs() gives a file of 2,000,000 bytes 90,000 + 100,000 =
    // 190,000 ms.
    auto sending = sendPresignedUpload(m_network, m_clock, m_uploadLimits, std::move(upload), report);
    const PresignedUploadOutcome sent = co_await sending;
    using Kind = PresignedUploadOutcome::Kind;
    // A refusal keeps its status in the code, so 403 becomes "http_403", and a timeout has its own
    // exception type carrying the limit. Without a default case, a compiler that warns about
    // unhandled enumerators points here when a kind is added; until it is handled, it would end as
    // "transport_failed".
    switch (sent.kind) {
    case Kind::accepted: co_return Result<void>::ok();
    case Kind::invalidTarget:
        co_return Result<void>::error(ResumeImportUploadException(QStringLiteral("invalid_target")));
    case Kind::refused:
        co_return Result<void>::error(
            ResumeImportUploadException(QStringLiteral("http_") + QString::number(sent.httpStatus)));
    case Kind::timedOut:
        co_return Result<void>::error(TimeoutException(QStringLiteral("resume upload timed out"), sent.timeLimitMs));
    case Kind::transportFailed:
    case Kind::stopped: break;
    }
    co_return Result<void>::error(ResumeImportUploadException(QStringLiteral("transport_failed")));
}

QCoro::Task<Result<ResumeImportJobCreateApiModel>>
ResumeImportJobApiImpl::createJob(QString requestId, QString uploadRef, ResumeImportPaymentPolicy paymentPolicy,
                                  std::optional<qint64> expectedPointPrice)
{
    OrderedJsonObject body{{QStringLiteral("request_id"), requestId}, {QStringLiteral("upload_ref"), uploadRef}};
    if (paymentPolicy == ResumeImportPaymentPolicy::quotaThenPoints) {
        // A missing price, 0 and -5 all end here with nothing sent. A price of 30 adds
        // payment_policy and expected_point_price 30 to the body; under another policy a price
        // passed in is ignored.
        if (!expectedPointPrice || *expectedPointPrice <= 0)
            co_return Result<ResumeImportJobCreateApiModel>::error(InvalidArgumentException(
                QStringLiteral("expectedPointPrice"), QStringLiteral("must be above 0 to pay with points")));
        body.insert(QStringLiteral("payment_policy"), QStringLiteral("quota_then_points"));
        body.insert(QStringLiteral("expected_point_price"), double(*expectedPointPrice));
    }
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(body.toJson());
    co_return co_await m_client->sendRequest<ResumeImportJobCreateApiModel>(
        &ResumeImportJobCreateApiModel::fromJson, QStringLiteral("POST"), kJobsPath, std::move(options));
}

QCoro::Task<Result<ResumeImportJobApiModel>> ResumeImportJobApiImpl::getJob(qint64 jobId)
{
    co_return co_await m_client->sendRequest<ResumeImportJobApiModel>(&ResumeImportJobApiModel::fromJson,
                                                                      QStringLiteral("GET"), jobPath(jobId));
}

QCoro::Task<Result<ResumeImportJobApiModel>> ResumeImportJobApiImpl::getJobByRequest(QString requestId)
{
    // An empty id would leave the path without its last segment. A slash is refused outright
    // instead of being left to the encoding.
    if (requestId.isEmpty() || requestId.contains(QLatin1Char('/')))
        co_return Result<ResumeImportJobApiModel>::error(
            FormatException(QStringLiteral("invalid resume import request id")));
    co_return co_await m_client->sendRequest<ResumeImportJobApiModel>(
        &ResumeImportJobApiModel::fromJson, QStringLiteral("GET"),
        kJobsPath + QStringLiteral("/by_request/") + encodePathSegment(requestId));
}

QCoro::Task<Result<ResumeImportJobListApiModel>> ResumeImportJobApiImpl::listRecoverableJobs(int limit)
{
    ApiRequestOptions options;
    // The path is the one createJob posts to; the GET and this query make it a listing. The limit
    // is sent as given, with no range check here.
    options.queryParams = QueryParams{{QStringLiteral("recoverable"), QStringLiteral("true")},
                                      {QStringLiteral("limit"), QString::number(limit)}};
    co_return co_await m_client->sendRequest<ResumeImportJobListApiModel>(
        &ResumeImportJobListApiModel::fromJson, QStringLiteral("GET"), kJobsPath, std::move(options));
}

QCoro::Task<Result<ResumeImportJobApiModel>> ResumeImportJobApiImpl::acknowledgeJob(qint64 jobId)
{
    co_return co_await m_client->sendRequest<ResumeImportJobApiModel>(
        &ResumeImportJobApiModel::fromJson, QStringLiteral("POST"), jobPath(jobId) + QStringLiteral("/acknowledge"));
}

std::optional<ResumeImportStreamEventApiModel> ResumeImportJobApiImpl::decodeEvent(qint64 jobId, const SseEvent &event)
{
    if (event.event == QLatin1String("job")) {
        ResumeImportJobApiModel job = ResumeImportJobApiModel::fromJson(eventData(event));
        // On a stream opened for job 12, an event that carries job 13 is refused, so another job's
        // state is not taken for this one's.
        if (job.jobId != jobId)
            throw FormatException(QStringLiteral("resume import stream returned wrong job"));
        return ResumeImportJobStreamEventApiModel{std::move(job)};
    }
    if (event.event == QLatin1String("preview")) {
        // The id is checked before the data is parsed. It passes the same test as lastEventId in
        // streamJobEvents, so an id delivered with a preview can be handed back there to resume.
        if (!event.id || !isResumeImportEventId(*event.id))
            throw FormatException(QStringLiteral("preview event must include a valid id"));
        return ResumeImportPreviewStreamEventApiModel{*event.id, ResumeImportPreviewApiModel::fromJson(eventData(event))};
    }
    // Other event names are dropped without their data being parsed here, so an unknown kind puts
    // no error in the stream.
    return std::nullopt;
}

StreamResponse<ResumeImportStreamEventApiModel>
ResumeImportJobApiImpl::streamJobEvents(qint64 jobId, std::optional<QString> lastEventId)
{
    if (jobId < 1)
        return failedStream<ResumeImportStreamEventApiModel>(
            InvalidArgumentException(QStringLiteral("jobId"), QStringLiteral("Value not in range")));
    // An absent id is fine and starts without a resume point; one that is given must pass the
    // check, even when empty.
    if (lastEventId && !isResumeImportEventId(*lastEventId))
        return failedStream<ResumeImportStreamEventApiModel>(
            FormatException(QStringLiteral("invalid resume import Last-Event-ID")));
    // The client gets the same cap that eventData applies, so decodeEvent keeps the limit when it
    // is called on its own as well.
    StreamResponse<SseEvent> raw =
        m_client->sendRawSseRequest(std::move(lastEventId), jobPath(jobId) + QStringLiteral("/events"),
                                    kMaxEventDataChars);
    // The decoder holds only the job id and decodeEvent is static, so the decoded stream does not
    // refer to this object. The cancel is the raw stream's own and reaches the request without
    // passing through decodeEach.
    return StreamResponse<ResumeImportStreamEventApiModel>{
        decodeEach<ResumeImportStreamEventApiModel>(raw.stream, [jobId](const SseEvent &event) {
            return decodeEvent(jobId, event);
        }),
        raw.cancel};
}
