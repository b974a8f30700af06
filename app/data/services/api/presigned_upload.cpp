#include "presigned_upload.h"

#include "data/services/api/api_client.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QIODevice>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <chrono>
#include <cstring>

Q_LOGGING_CATEGORY(lcPresignedUpload, "kestrova.api.upload")

namespace {

using Kind = PresignedUploadOutcome::Kind;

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
        std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_pending;
    bool m_finished = false;
};

PresignedUploadOutcome outcome(Kind kind, int status = 0, qint64 limitMs = 0)
{
    return PresignedUploadOutcome{kind, status, limitMs};
}

} // namespace

QCoro::Task<PresignedUploadOutcome> sendPresignedUpload(QNetworkAccessManager *network, Clock *clock,
                                                        UploadTimeLimits limits, PresignedUpload upload,
                                                        std::function<void(qint64 sent, qint64 size)> onChunk,
                                                        std::shared_ptr<Completion> stop)
{
    const auto stopped = [&stop]() { return stop && stop->isCompleted(); };
    const QUrl url(upload.url, QUrl::StrictMode);
    // The file must not travel in clear to anyone but the local stand-in.
    if (!url.isValid() || url.scheme().isEmpty() || url.authority().isEmpty()
        || !isSecureOrLoopback(url, WireTransport::http)) {
        qCWarning(lcPresignedUpload) << "Upload target refused: not an https address";
        co_return outcome(Kind::invalidTarget);
    }
    if (stopped())
        co_return outcome(Kind::stopped);

    const qint64 total = upload.bytes.size();
    QNetworkRequest request(url);
    // Only where the service said: a redirect is an answer, not a new destination.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // A target that stops taking bytes or answering fails the upload, which is then aborted.
    request.setTransferTimeout(limits.inactivityMs);
    bool hasContentType = false;
    for (auto it = upload.headers.cbegin(); it != upload.headers.cend(); ++it) {
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
        hasContentType = hasContentType || it.key().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0;
    }
    if (!hasContentType && !upload.contentType.isEmpty())
        request.setRawHeader("content-type", upload.contentType.toUtf8());
    // Declared up front: the body is not chunk-encoded.
    request.setHeader(QNetworkRequest::ContentLengthHeader, total);

    const auto report = [&onChunk](qint64 sent, qint64 size) {
        if (!onChunk)
            return;
        try {
            onChunk(sent, size);
        } catch (...) {
            // A failing listener does not stop the upload.
        }
    };

    const QString method = upload.method.trimmed().isEmpty() ? QStringLiteral("PUT") : upload.method.trimmed();
    auto *body = new UploadBody();
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        network->sendCustomRequest(request, method.toLatin1(), body), [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *const raw = reply.get();
    body->setParent(raw); // read by the reply until it is gone
    const qint64 deadlineMs = limits.deadlineMs(total);
    const auto deadline = ReplyDeadline::arm(raw, clock, deadlineMs);
    const auto answer = DrainedAnswer::attach(raw);
    // The network manager may go first (the app shutting down) and take the reply with it.
    const QPointer<QNetworkReply> alive(raw);
    if (stop) {
        // A stop while the request waits closes it at once; after the end it finds nothing.
        stop->whenCompleted([alive]() {
            if (alive && !alive->isFinished())
                alive->abort();
        });
    }
    report(0, total);
    for (qint64 sent = 0; sent < total && !raw->isFinished();) {
        if (stopped())
            break;
        const QByteArray piece = upload.bytes.mid(sent, PresignedUpload::kChunkBytes);
        body->handOver(piece);
        sent += piece.size();
        report(sent, total);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!alive) {
            reply.release();
            co_return outcome(Kind::transportFailed);
        }
    }
    if (stopped()) {
        if (!raw->isFinished())
            raw->abort();
        co_return outcome(Kind::stopped);
    }
    body->finish();
    if (!raw->isFinished())
        co_await raw;
    if (stopped())
        co_return outcome(Kind::stopped);

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer->takeRest(raw);
    if (raw->error() == QNetworkReply::OperationCanceledError && !answer->capped) {
        qCWarning(lcPresignedUpload) << "Upload failed: the target took too long";
        co_return outcome(Kind::timedOut, 0, deadline->passed() ? deadlineMs : qint64(limits.inactivityMs));
    }
    // A success whose answer was cut short is a failed transfer; a refusal stands as it is.
    const bool success = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
    const bool cut = !answer->capped && (isTransportFailure(raw->error()) || replyBodyCutShort(raw, answer->bytes));
    if (!status.isValid() || (success && cut)) {
        qCWarning(lcPresignedUpload) << "Upload failed: transport" << int(raw->error());
        co_return outcome(Kind::transportFailed);
    }
    if (!success) {
        qCWarning(lcPresignedUpload) << "Upload refused with HTTP" << status.toInt();
        co_return outcome(Kind::refused, status.toInt());
    }
    co_return outcome(Kind::accepted, status.toInt());
}
