#include "resume_import_job_api.h"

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

// An upload body that is handed over piece by piece while the request is under way.
// Sequential: the network reads what has been handed over and waits for more.
class UploadBody : public QIODevice {
public:
    UploadBody() { open(QIODevice::ReadOnly); }

    void handOver(const QByteArray &piece)
    {
        m_pending.append(piece);
        emit readyRead();
    }
    void finish()
    {
        m_finished = true;
        emit readyRead();
        emit readChannelFinished();
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_finished && m_pending.isEmpty() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_pending.isEmpty())
            return m_finished ? -1 : 0;
        const qint64 n = std::min<qint64>(maxSize, m_pending.size());
        memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_pending;
    bool m_finished = false;
};

// A stream that ends with one error and sends nothing: what a call with a bad argument gives.
template <typename T>
StreamResponse<T> failedStream(const AppException &error)
{
    const auto shared = error.share();
    const StreamController<T> controller(
        [shared](const StreamController<T> &sink) {
            sink.addError(shared);
            sink.close();
        },
        {});
    return StreamResponse<T>{controller.stream(), []() -> QCoro::Task<> { co_return; }};
}

// Each event through `decode`, which drops it by giving none and refuses it by throwing;
// errors and the end pass through, and cancelling cancels the source.
template <typename R, typename Decode>
EventStream<R> decodeEach(const EventStream<SseEvent> &source, Decode decode)
{
    auto subscription = std::make_shared<StreamSubscription>();
    const StreamController<R> controller(
        [source, decode, subscription](const StreamController<R> &sink) {
            *subscription = source.listen(
                [sink, decode](const SseEvent &event) {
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
    if (event.data.size() > ResumeImportJobApiImpl::kMaxEventDataChars)
        throw FormatException(QStringLiteral("resume import event is too large"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(event.data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("resume import event data is not JSON"));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

} // namespace

ResumeImportJobApiImpl::ResumeImportJobApiImpl(BaseApiClient *client, QNetworkAccessManager *network, Clock *clock,
                                               UploadTimeLimits uploadLimits)
    : m_client(client), m_network(network), m_clock(clock ? clock : Clock::system()), m_uploadLimits(uploadLimits)
{
    Q_ASSERT(m_client && m_network);
}

QCoro::Task<Result<ResumeImportUploadTargetApiModel>>
ResumeImportJobApiImpl::createUploadTarget(ResumeImportUploadFileApiModel file)
{
    ApiRequestOptions options;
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
    if (total > target.maxBytes)
        co_return Result<void>::error(FormatException(QStringLiteral("resume exceeds upload limit")));
    const QUrl url(target.uploadUrl, QUrl::StrictMode);
    // The file must not travel in clear to anyone but the local stand-in.
    if (!url.isValid() || url.scheme().isEmpty() || url.authority().isEmpty() || !isSecureOrLoopback(url, WireTransport::http)) {
        qCWarning(lcResumeImportJobApi) << "Upload target refused: not an https address";
        co_return Result<void>::error(ResumeImportUploadException(QStringLiteral("invalid_target")));
    }

    QNetworkRequest request(url);
    // Only where the service said: a redirect is an answer, not a new destination.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // A target that stops taking bytes or answering fails the upload, which is then aborted.
    request.setTransferTimeout(m_uploadLimits.inactivityMs);
    bool hasContentType = false;
    for (auto it = target.headers.cbegin(); it != target.headers.cend(); ++it) {
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
        hasContentType = hasContentType || it.key().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0;
    }
    if (!hasContentType)
        request.setRawHeader("content-type", file.contentType.toUtf8());
    request.setHeader(QNetworkRequest::ContentLengthHeader, total);

    const auto report = [&onProgress](qint64 sent, qint64 size) {
        if (!onProgress)
            return;
        try {
            onProgress(sent, size);
        } catch (...) {
            // A failing listener does not stop the upload.
        }
    };

    const QString method = target.method.trimmed().isEmpty() ? QStringLiteral("PUT") : target.method.trimmed();
    auto *body = new UploadBody();
    report(0, total);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_network->sendCustomRequest(request, method.toLatin1(), body), [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *const raw = reply.get();
    body->setParent(raw); // read by the reply until it is gone
    const qint64 deadlineMs = m_uploadLimits.deadlineMs(total);
    const auto deadline = ReplyDeadline::arm(raw, m_clock, deadlineMs);
    const auto answer = DrainedAnswer::attach(raw);
    // The network manager may go first (the app shutting down) and take the reply with it.
    const QPointer<QNetworkReply> alive(raw);
    for (qint64 sent = 0; sent < total && !raw->isFinished();) {
        const QByteArray piece = file.bytes.mid(sent, kUploadChunkBytes);
        body->handOver(piece);
        sent += piece.size();
        report(sent, total);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!alive) {
            reply.release();
            co_return Result<void>::error(ResumeImportUploadException(QStringLiteral("transport_failed")));
        }
    }
    body->finish();
    if (!raw->isFinished())
        co_await raw;

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer->takeRest(raw);
    const bool stopped = raw->error() == QNetworkReply::OperationCanceledError && !answer->capped;
    if (stopped) {
        qCWarning(lcResumeImportJobApi) << "Upload failed: the target took too long";
        co_return Result<void>::error(
            TimeoutException(QStringLiteral("resume upload timed out"),
                             deadline->passed() ? deadlineMs : qint64(m_uploadLimits.inactivityMs)));
    }
    // A success whose answer was cut short is a failed transfer; a refusal stands as it is.
    const bool success = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
    const bool cut = !answer->capped && (isTransportFailure(raw->error()) || replyBodyCutShort(raw, answer->bytes));
    if (!status.isValid() || (success && cut)) {
        qCWarning(lcResumeImportJobApi) << "Upload failed: transport" << int(raw->error());
        co_return Result<void>::error(ResumeImportUploadException(QStringLiteral("transport_failed")));
    }
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        qCWarning(lcResumeImportJobApi) << "Upload refused with HTTP" << code;
        co_return Result<void>::error(ResumeImportUploadException(QStringLiteral("http_") + QString::number(code)));
    }
    co_return Result<void>::ok();
}

QCoro::Task<Result<ResumeImportJobCreateApiModel>>
ResumeImportJobApiImpl::createJob(QString requestId, QString uploadRef, ResumeImportPaymentPolicy paymentPolicy,
                                  std::optional<qint64> expectedPointPrice)
{
    OrderedJsonObject body{{QStringLiteral("request_id"), requestId}, {QStringLiteral("upload_ref"), uploadRef}};
    if (paymentPolicy == ResumeImportPaymentPolicy::quotaThenPoints) {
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
        if (job.jobId != jobId)
            throw FormatException(QStringLiteral("resume import stream returned wrong job"));
        return ResumeImportJobStreamEventApiModel{std::move(job)};
    }
    if (event.event == QLatin1String("preview")) {
        if (!event.id || !isResumeImportEventId(*event.id))
            throw FormatException(QStringLiteral("preview event must include a valid id"));
        return ResumeImportPreviewStreamEventApiModel{*event.id, ResumeImportPreviewApiModel::fromJson(eventData(event))};
    }
    return std::nullopt;
}

StreamResponse<ResumeImportStreamEventApiModel>
ResumeImportJobApiImpl::streamJobEvents(qint64 jobId, std::optional<QString> lastEventId)
{
    if (jobId < 1)
        return failedStream<ResumeImportStreamEventApiModel>(
            InvalidArgumentException(QStringLiteral("jobId"), QStringLiteral("Value not in range")));
    if (lastEventId && !isResumeImportEventId(*lastEventId))
        return failedStream<ResumeImportStreamEventApiModel>(
            FormatException(QStringLiteral("invalid resume import Last-Event-ID")));
    StreamResponse<SseEvent> raw =
        m_client->sendRawSseRequest(std::move(lastEventId), jobPath(jobId) + QStringLiteral("/events"),
                                    kMaxEventDataChars);
    return StreamResponse<ResumeImportStreamEventApiModel>{
        decodeEach<ResumeImportStreamEventApiModel>(raw.stream, [jobId](const SseEvent &event) {
            return decodeEvent(jobId, event);
        }),
        raw.cancel};
}
