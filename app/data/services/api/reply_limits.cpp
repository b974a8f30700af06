#include "reply_limits.h"

#include "clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

std::shared_ptr<ReplyDeadline> ReplyDeadline::arm(QNetworkReply *reply, Clock *clock, qint64 ms)
{
    auto deadline = std::make_shared<ReplyDeadline>();
    ClockTimer *timer = clock->createTimer(reply);
    timer->setSingleShot(true);
    const std::weak_ptr<ReplyDeadline> weak = deadline;
    QObject::connect(timer, &ClockTimer::timeout, reply, [weak, reply]() {
        const auto state = weak.lock();
        if (!state || reply->isFinished())
            return;
        state->m_passed = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &ClockTimer::stop);
    deadline->m_timer = timer;
    timer->start(ms);
    return deadline;
}

void ReplyDeadline::disarm()
{
    if (m_timer)
        m_timer->stop();
}

void capReadBuffer(QNetworkReply *reply, qint64 bytes)
{
    reply->setReadBufferSize(bytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, bytes]() { reply->setReadBufferSize(bytes); });
}

std::shared_ptr<DrainedAnswer> DrainedAnswer::attach(QNetworkReply *reply)
{
    auto answer = std::make_shared<DrainedAnswer>();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [answer, reply]() {
        if (answer->capped)
            return;
        answer->bytes += reply->skip(reply->bytesAvailable());
        if (answer->bytes <= kMaxBytes)
            return;
        answer->capped = true;
        reply->abort();
    });
    return answer;
}

void DrainedAnswer::takeRest(QNetworkReply *reply)
{
    if (!capped)
        bytes += reply->skip(reply->bytesAvailable());
}

bool isTransportFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return false;
    default:
        break;
    }
    const bool contentStatus = error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError;
    const bool serverStatus = error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return !contentStatus && !serverStatus;
}

bool replyBodyCutShort(const QNetworkReply *reply, qint64 bodyBytes)
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // These answers carry no body whatever their head says; Qt hands over no body of a
    // redirect it did not follow.
    if ((status >= 100 && status < 200) || status == 204 || (status >= 300 && status < 400))
        return false;
    if (reply->operation() == QNetworkAccessManager::HeadOperation
        || reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD")
        return false;
    return bodyBytes < length.toLongLong();
}
