/*
 * Bounds network replies in time and size, shares out a memory budget, and tells a broken transfer
 * from an HTTP refusal. The deadline and the drained answer hook into the reply's signals and
 * abort it at their limit, so they are attached while it is still running. The last two functions
 * judge the reply once it has ended.
 */
#include "reply_limits.h"

#include "clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

// The timer holds only a weak reference, so the caller must keep the returned pointer: once it is
// dropped, the timeout finds no state and aborts nothing.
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
        // Set before the abort, because abort emits finished at once and its handlers may already
        // ask whether the deadline passed.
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
    const auto apply = [reply, bytes]() { reply->setReadBufferSize(bytes); };
    apply();
    // A request with a body starts on the next turn: set again then, before any answer can
    // arrive, and when the head arrives in case the start took longer.
    QMetaObject::invokeMethod(reply, apply, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, apply);
}

ReplyMemoryBudget::ReplyMemoryBudget(qint64 bytes, QNetworkAccessManager *network)
    : QObject(network), m_pool(std::make_shared<Pool>(Pool{bytes, 0}))
{
}

// The new budget becomes a child of the manager, so the next call finds it and all replies of one
// manager draw on the same pool.
ReplyMemoryBudget *ReplyMemoryBudget::of(QNetworkAccessManager *network)
{
    if (auto *budget = network->findChild<ReplyMemoryBudget *>(QString(), Qt::FindDirectChildrenOnly))
        return budget;
    return new ReplyMemoryBudget(kDefaultBytes, network);
}

ReplyMemoryBudget::Share &ReplyMemoryBudget::Share::operator=(Share &&other) noexcept
{
    if (this != &other) {
        // Gives back the old bytes while m_pool still points to their pool. Zeroing the other
        // share's count then keeps the moved bytes from being returned twice.
        release();
        m_pool = std::move(other.m_pool);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

// Grants what is left, which may be less than asked: with 100 bytes in the pool, 70 in use and 50
// wanted, it takes 30. The argument must not be negative, as std::clamp needs its lower bound to
// be no higher than the upper.
qint64 ReplyMemoryBudget::Share::takeUpTo(qint64 more)
{
    if (!m_pool)
        return 0;
    const qint64 taken = std::clamp<qint64>(m_pool->bytes - m_pool->inUse, 0, more);
    m_pool->inUse += taken;
    m_bytes += taken;
    return taken;
}

void ReplyMemoryBudget::Share::release()
{
    if (m_pool)
        m_pool->inUse -= m_bytes;
    // Makes a second release subtract nothing.
    m_bytes = 0;
}

std::shared_ptr<DrainedAnswer> DrainedAnswer::attach(QNetworkReply *reply)
{
    auto answer = std::make_shared<DrainedAnswer>();
    capReadBuffer(reply, kReadBufferBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [answer, reply]() {
        if (answer->capped)
            return;
        // The data is discarded and only counted. The lambda shares ownership of the answer, so
        // the count outlives the caller's pointer.
        answer->bytes += reply->skip(reply->bytesAvailable());
        if (answer->bytes <= kMaxBytes)
            return;
        // Set before the abort so that handlers it triggers can tell the cap from a timeout.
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

// The errors listed first, and the content and server ranges below, mean that an HTTP answer did
// arrive; Qt reports status 400 as ProtocolInvalidOperationError. The range checks rely on the
// numeric order of Qt's enum.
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

// Compares the count with the declared length: 60 bytes of a declared 100 are cut short, 100 are
// not. Without a declared length there is nothing to compare, so the result is false.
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
