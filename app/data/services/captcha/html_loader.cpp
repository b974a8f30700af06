/*
 * Loads the text of the captcha page from one of two places: the bundled resource, or a page
 * fetched over HTTP when an address was given at construction. A failed read or request comes back
 * as an error Result.
 */
#include "html_loader.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

HtmlLoader::HtmlLoader(QNetworkAccessManager *network, std::optional<QUrl> standInPage)
    : m_network(network), m_standInPage(std::move(standInPage))
{
}

QCoro::Task<Result<QString>> HtmlLoader::loadCaptchaHtml()
{
    if (!m_standInPage) {
        QFile file(QString::fromLatin1(kCaptchaAsset));
        if (!file.open(QIODevice::ReadOnly))
            co_return Result<QString>::error(StorageException(QStringLiteral("cannot read the captcha page")));
        co_return Result<QString>::ok(QString::fromUtf8(file.read(kMaxPageBytes)));
    }

    QNetworkRequest request(*m_standInPage);
    // Redirects are not followed, so a 3xx answer fails the check for status 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The deleter runs on each way out of the coroutine; deleteLater() leaves the reply alive
    // while it may still be emitting finished.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        co_return Result<QString>::error(
            NetworkException(QStringLiteral("captcha page not loaded: %1").arg(reply->errorString()),
                             int(reply->error())));
    }
    co_return Result<QString>::ok(QString::fromUtf8(reply->read(kMaxPageBytes)));
}
