/*
 * Runs the JD analysis requests: reading the configuration, paging through attempts, fetching one,
 * starting an analysis and uploading images. An upload takes two steps: uploadImage asks the
 * service for a target through m_client, then _putImage sends the bytes to that address through
 * m_network, and the target's key is handed back. JdAnalysisUploadCancellation spans both steps,
 * holding the first one's request cancellation and a pointer to the second one's running reply.
 * _putImage reports failure by throwing, and uploadImage turns an AppException into an error
 * Result.
 */
#include "jd_analysis_api.h"

#include "reply_limits.h"

#include "utils/json_read.h"
#include "utils/ordered_json.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

Q_LOGGING_CATEGORY(lcJdAnalysisApi, "kestrova.jd_analysis")

namespace {

// An exact, case-sensitive match: "image/PNG" or a type with parameters after it is refused.
bool isSupportedImageType(const QString &contentType)
{
    return contentType == QLatin1String("image/png") || contentType == QLatin1String("image/jpeg");
}

bool _headersContain(const QMap<QString, QString> &headers, const QString &name)
{
    // Header names ignore case, while the map's keys keep the spelling they came with, so a plain
    // lookup of "content-type" would miss "Content-Type".
    const QString wanted = name.toLower();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().toLower() == wanted)
            return true;
    }
    return false;
}

// Bytes leave the machine only over https; http is for the local stand-in on loopback.
QUrl uploadAddress(const QString &text)
{
    // Strict mode makes malformed text invalid, where Qt's tolerant mode would try to repair it
    // into some other address.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        throw JdAnalysisUploadTargetRefusedException(QStringLiteral("not an absolute address"));
    if (isSecureOrLoopback(url, WireTransport::http))
        return url;
    throw JdAnalysisUploadTargetRefusedException(QStringLiteral("the scheme must be https"));
}

} // namespace

void JdAnalysisUploadCancellation::cancel()
{
    // Repeated calls do nothing, so the request and the reply are stopped at most once.
    if (m_cancelled)
        return;
    // Set before the stops, since abort() can finish the reply at once and the waiting upload then
    // asks isCancelled() to tell a cancel from a timeout.
    m_cancelled = true;
    m_requestCancellation->cancel();
    if (m_uploadClient)
        m_uploadClient->abort();
}

void JdAnalysisUploadCancellation::setUploadClient(QNetworkReply *client)
{
    // A reply handed over after the cancel is aborted at once and not stored, as cancel() will not
    // act a second time.
    if (m_cancelled) {
        client->abort();
        return;
    }
    m_uploadClient = client;
}

void JdAnalysisUploadCancellation::clearUploadClient(QNetworkReply *client)
{
    // Compares first, so clearing one reply cannot drop another that was set since. The pointer is
    // only borrowed: the upload owns the reply.
    if (m_uploadClient == client)
        m_uploadClient = nullptr;
}

QByteArray jdAnalysisCreateBody(const QString &jdText, const QString &requestId, const std::optional<QString> &tier,
                                const QStringList &imageKeys)
{
    OrderedJsonObject body{{QStringLiteral("jd_text"), jdText}, {QStringLiteral("request_id"), requestId}};
    // Trimming only decides whether the tier is blank. The value itself is sent untouched: " a "
    // goes out with its spaces, while "  " leaves the key out.
    if (tier && !tier->trimmed().isEmpty())
        body.insert(QStringLiteral("tier"), *tier);
    if (!imageKeys.isEmpty())
        body.insert(QStringLiteral("image_keys"), QJsonArray::fromStringList(imageKeys));
    return body.toJson();
}

JdAnalysisApiImpl::JdAnalysisApiImpl(BaseApiClient *client, QNetworkAccessManager *network, Clock *clock,
                                     UploadTimeLimits uploadLimits)
    : m_client(client), m_network(network), m_clock(clock ? clock : Clock::system()), m_uploadLimits(uploadLimits)
{
    // Both pointers are used later without a check. Q_ASSERT tests them in debug builds only, so
    // callers must pass real objects.
    Q_ASSERT(m_client && m_network);
}

QCoro::Task<Result<JdAnalysisConfigApiModel>> JdAnalysisApiImpl::getConfig()
{
    // Not a coroutine itself: it returns the client's task directly, and the lambda turns the
    // reply's data into the model. The other plain request methods below work the same way.
    return m_client->sendRequest<JdAnalysisConfigApiModel>(
        [](const QJsonValue &data) {
            return JdAnalysisConfigApiModel::fromJson(json_read::Reader::of(data, QStringLiteral("config")).object());
        },
        QStringLiteral("GET"), QStringLiteral("/api/jd-analysis/config"));
}

QCoro::Task<Result<JdAnalysisAttemptListResponseApiModel>> JdAnalysisApiImpl::listAttempts(qint64 page)
{
    ApiRequestOptions options;
    options.queryParams = QueryParams{{QStringLiteral("page"), QString::number(page)}};
    return m_client->sendRequest<JdAnalysisAttemptListResponseApiModel>(
        [](const QJsonValue &data) {
            return JdAnalysisAttemptListResponseApiModel::fromJson(
                json_read::Reader::of(data, QStringLiteral("attempt list")).object());
        },
        QStringLiteral("GET"), QStringLiteral("/api/jd-analysis/attempts"), std::move(options));
}

QCoro::Task<Result<JdAnalysisAttemptDetailApiModel>> JdAnalysisApiImpl::getAttempt(qint64 attemptId)
{
    return m_client->sendRequest<JdAnalysisAttemptDetailApiModel>(
        [](const QJsonValue &data) {
            return JdAnalysisAttemptDetailApiModel::fromJson(
                json_read::Reader::of(data, QStringLiteral("attempt")).object());
        },
        QStringLiteral("GET"), QStringLiteral("/api/jd-analysis/attempts/") + QString::number(attemptId));
}

QCoro::Task<Result<JdAnalysisCreateResponseApiModel>>
JdAnalysisApiImpl::createAnalysis(QString jdText, QString requestId, std::optional<QString> tier, QStringList imageKeys)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody::fromJsonText(jdAnalysisCreateBody(jdText, requestId, tier, imageKeys));
    return m_client->sendRequest<JdAnalysisCreateResponseApiModel>(
        [](const QJsonValue &data) {
            return JdAnalysisCreateResponseApiModel::fromJson(
                json_read::Reader::of(data, QStringLiteral("analysis")).object());
        },
        QStringLiteral("POST"), QStringLiteral("/api/jd-analysis/analyze"), std::move(options));
}

QCoro::Task<Result<JdAnalysisImageUploadTargetApiModel>>
JdAnalysisApiImpl::createImageUpload(QString contentType, std::shared_ptr<ApiRequestCancellation> requestCancellation)
{
    ApiRequestOptions options;
    options.jsonBody = ApiJsonBody(QJsonObject{{QStringLiteral("content_type"), contentType}});
    // May be null, in which case this request cannot be cancelled from outside.
    options.cancellation = std::move(requestCancellation);
    return m_client->sendRequest<JdAnalysisImageUploadTargetApiModel>(
        [](const QJsonValue &data) {
            return JdAnalysisImageUploadTargetApiModel::fromJson(
                json_read::Reader::of(data, QStringLiteral("upload target")).object());
        },
        QStringLiteral("POST"), QStringLiteral("/api/jd-analysis/images"), std::move(options));
}

QCoro::Task<Result<QString>> JdAnalysisApiImpl::uploadImage(JdAnalysisImageUploadInput input,
                                                            std::shared_ptr<JdAnalysisUploadCancellation> cancellation)
{
    // Tested before asking for a target, so an unsupported type costs no request.
    if (!isSupportedImageType(input.contentType))
        co_return Result<QString>::error(JdAnalysisUnsupportedImageTypeException(input.contentType));
    if (cancellation && cancellation->isCancelled())
        co_return Result<QString>::error(JdAnalysisUploadCancelledException());

    // Computed before the await: GCC 12 mishandles temporaries of a conditional inside co_await.
    std::shared_ptr<ApiRequestCancellation> requestCancellation;
    if (cancellation)
        requestCancellation = cancellation->requestCancellation();
    const Result<JdAnalysisImageUploadTargetApiModel> target =
        co_await createImageUpload(input.contentType, std::move(requestCancellation));
    // The client's error is passed on as it is, even if a cancel was what ended the request.
    // JdAnalysisUploadCancelledException comes from the checks before and after this step.
    if (target.isError())
        co_return Result<QString>::error(target.errorPtr());

    const JdAnalysisImageUploadTargetApiModel &where = target.value();
    try {
        co_await _putImage(m_network, m_clock, m_uploadLimits, where, std::move(input.bytes), input.contentType,
                           cancellation);
    } catch (const AppException &e) {
        co_return Result<QString>::error(e.share());
    }
    co_return Result<QString>::ok(target.value().key);
}

QCoro::Task<> JdAnalysisApiImpl::_putImage(QNetworkAccessManager *network, Clock *clock, UploadTimeLimits limits,
                                           JdAnalysisImageUploadTargetApiModel target, QByteArray bytes,
                                           QString contentType,
                                           std::shared_ptr<JdAnalysisUploadCancellation> cancellation)
{
    // The first check catches a cancel that arrived while the target was being fetched; the same
    // test runs again once the reply has ended.
    const auto cancelled = [&cancellation]() { return cancellation && cancellation->isCancelled(); };
    if (cancelled())
        throw JdAnalysisUploadCancelledException();

    // A blank method falls back to PUT; any other is sent as the target gives it.
    const QString method = target.method.trimmed().isEmpty() ? QStringLiteral("PUT") : target.method;
    QNetworkRequest request(uploadAddress(target.url));
    // Only where the service said: a redirect is an answer, never a new destination.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A target that stops taking bytes or answering fails the upload, which is then aborted.
    request.setTransferTimeout(limits.inactivityMs);
    // The target's own headers only: none of the service's, never the authorization.
    for (auto it = target.headers.cbegin(); it != target.headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // The target's own type wins, because a presigned address may be signed for that exact value
    // and setRawHeader would overwrite it. The image's type only fills the gap.
    if (!_headersContain(target.headers, QStringLiteral("content-type")))
        request.setRawHeader("content-type", contentType.toUtf8());

    // Owning the reply here frees it on each way out, including the throws below. It uses
    // deleteLater because the coroutine may resume from inside the reply's own signal, where
    // deleting it directly is not allowed.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network->sendCustomRequest(request, method.toLatin1(), bytes), [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *const raw = reply.get();
    if (cancellation)
        cancellation->setUploadClient(raw);
    // Progress restarts the transfer timeout, so a slow trickle might never trip it. This second
    // limit is worked out from the number of bytes and bounds the upload as a whole.
    const qint64 deadlineMs = limits.deadlineMs(bytes.size());
    const auto deadline = ReplyDeadline::arm(raw, clock, deadlineMs);
    // The answer's body is not used: read and dropped as it comes, so nothing piles up.
    const auto answer = DrainedAnswer::attach(raw);

    co_await raw;

    // Done before anything below can throw, so the cancellation is not left pointing at a reply
    // that is about to be deleted.
    if (cancellation)
        cancellation->clearUploadClient(raw);
    // Must come before the timeout test: an abort by cancel() ends in the same
    // OperationCanceledError and would otherwise be reported as a timeout.
    if (cancelled())
        throw JdAnalysisUploadCancelledException();
    // Collects what is still unread before the checks below use the answer's byte count and its
    // capped flag.
    answer->takeRest(raw);
    // With a user's cancel ruled out, this error means one of the two time limits ended the
    // upload. The exception names the one that did: with 30000 ms of inactivity and a deadline of
    // 120000 ms, a stall reports 30000 and a passed deadline 120000.
    if (raw->error() == QNetworkReply::OperationCanceledError && !answer->capped)
        throw TimeoutException(QStringLiteral("JD image upload timed out"),
                               deadline->passed() ? deadlineMs : qint64(limits.inactivityMs));
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, so the network error is all there is to report.
    if (!status.isValid())
        throw NetworkException(raw->errorString(), int(raw->error()));
    const int code = status.toInt();
    // A success whose answer was cut short is a failed transfer; a refusal stands as it is.
    if (code >= 200 && code <= 299 && !answer->capped) {
        if (isTransportFailure(raw->error()))
            throw NetworkException(raw->errorString(), int(raw->error()));
        // Takes the number of bytes drained, because the body itself was not kept for measuring.
        if (replyBodyCutShort(raw, answer->bytes))
            throw NetworkException(QStringLiteral("The connection closed before the end of the answer"),
                                   int(QNetworkReply::RemoteHostClosedError));
    }
    // Redirects are not followed, so a 307 is thrown here just like a 403. A 2xx status whose
    // answer was capped passes both checks and counts as uploaded.
    if (code < 200 || code > 299) {
        qCInfo(lcJdAnalysisApi) << "A screenshot upload was refused with status" << code;
        throw JdAnalysisImageUploadFailedException(code);
    }
}
