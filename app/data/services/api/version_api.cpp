/*
 * Fetches the version notice with a plain GET and turns the outcome into a Result. The body is
 * gathered while it arrives so that an oversized one can be cut off early. After the reply ends,
 * the checks run in order: size, whether an HTTP status came at all, status 200, valid JSON, then
 * the model's own reading.
 */
#include "version_api.h"

#include "utils/app_exception.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

VersionApiImpl::VersionApiImpl(QNetworkAccessManager *network, QUrl host) : m_network(network), m_host(std::move(host))
{
}

QString VersionApiImpl::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    for (const QByteArray &part : contentType.split(';')) {
        // The name is matched in any case and quotes are dropped: text/html; Charset="UTF-8" gives
        // utf-8.
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            charset = trimmed.mid(8).trimmed().toLower().replace('"', "");
    }
    // The document carries Chinese: without a charset it is read as UTF-8, not Latin-1.
    if (charset.isEmpty() || charset == "utf-8" || charset == "utf8")
        return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

QCoro::Task<Result<VersionActivityInfoResponseApiModel>> VersionApiImpl::getVersionAndActivityInfo()
{
    QUrl url = m_host;
    // Works on a copy of the host address and replaces any path it had.
    url.setPath(QStringLiteral("/"));
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferLimitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Deletion goes through the event loop because this coroutine may be resumed from inside one
    // of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    QByteArray body;
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&body, &tooLarge, r = reply.get()]() {
        if (tooLarge)
            return;
        body += r->readAll();
        // Exactly 1048576 bytes still pass; one more ends the transfer. The flag is set before
        // abort() because abort() finishes the reply, which can resume the code below at once.
        if (body.size() > kMaxBodyBytes) {
            tooLarge = true;
            r->abort();
        }
    });
    QNetworkReply *pending = reply.get();
    co_await pending;
    if (!tooLarge)
        body += reply->readAll();
    if (tooLarge)
        co_return Result<VersionActivityInfoResponseApiModel>::error(
            FormatException(QStringLiteral("Version notice is larger than %1 bytes").arg(kMaxBodyBytes)));
    // Without an HTTP answer the attribute is unset and reads as 0, so that case is a network
    // failure. An answer such as 404 has a status and becomes an ApiError with the body text.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        co_return Result<VersionActivityInfoResponseApiModel>::error(
            NetworkException(reply->errorString(), int(reply->error())));
    const QString text = decodeBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    if (status != 200)
        co_return Result<VersionActivityInfoResponseApiModel>::error(ApiError(status, 0, text));
    QJsonParseError parseError;
    // fromJson expects UTF-8, so the decoded text is encoded again whatever charset it came in.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        co_return Result<VersionActivityInfoResponseApiModel>::error(
            FormatException(QStringLiteral("Version notice is not JSON: ") + parseError.errorString()));
    try {
        // Valid JSON that is not an object, such as an array, is passed on as a null value.
        co_return Result<VersionActivityInfoResponseApiModel>::ok(
            VersionActivityInfoResponseApiModel::fromJson(document.isObject() ? QJsonValue(document.object())
                                                                              : QJsonValue()));
    } catch (const AppException &e) {
        co_return Result<VersionActivityInfoResponseApiModel>::error(e.share());
    }
}
