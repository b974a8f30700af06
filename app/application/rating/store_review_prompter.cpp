/*
 * Decides whether a store review may be asked for now, and asks. A request passes the enabled
 * flag, the gap since the last recorded request and the store's availability, in that order; then
 * the time is recorded, the prompt requested and an event tracked. The length of the session is
 * not checked on that path, so callers apply isEligibleSession() first.
 */
#include "store_review_prompter.h"

#include "clock.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "data/services/analytics/app_analytics_service.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStoreReview, "StoreReviewPrompter")

QCoro::Task<bool> UnavailableStoreReviewService::isAvailable()
{
    qCInfo(lcStoreReview) << "no store review prompt on this system";
    co_return false;
}

QCoro::Task<> UnavailableStoreReviewService::requestReview()
{
    co_return;
}

StoreReviewPrompter::StoreReviewPrompter(bool enabled, UserRatingRepository *ratings, AppAnalyticsService *analytics,
                                         std::shared_ptr<StoreReviewService> store, Clock *clock)
    : m_enabled(enabled), m_ratings(ratings), m_analytics(analytics), m_store(std::move(store)), m_clock(clock)
{
}

bool StoreReviewPrompter::isEligibleSession(std::chrono::microseconds duration, bool endedByUser)
{
    return endedByUser && duration >= kMinimumSession;
}

QCoro::Task<bool> StoreReviewPrompter::requestAfterInterview(std::chrono::microseconds duration)
{
    if (!m_enabled)
        co_return false;
    try {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock->nowMs());
        const std::optional<QDateTime> last = co_await m_ratings->getLastStoreReviewRequestAt();
        // A last request dated after now gives a negative gap, which also counts as too soon.
        if (last && std::chrono::milliseconds(last->msecsTo(now)) < kMinimumGap)
            co_return false;
        if (!co_await m_store->isAvailable())
            co_return false;
        // Recorded before the prompt: if requestReview() throws, the gap still holds and the user
        // is not asked again at the next interview.
        co_await m_ratings->recordStoreReviewRequestAt(now);
        co_await m_store->requestReview();
        // Has its own try because the outer handler would answer false for a review already
        // requested.
        try {
            // Whole minutes, rounded down: 12 min 59 s is sent as 12.
            const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
            AnalyticsProperties properties;
            properties.append(qMakePair(QString::fromLatin1("action"), QVariant(QString::fromLatin1("requested"))));
            properties.append(qMakePair(QString::fromLatin1("session_minutes"), QVariant(minutes)));
            (void)co_await m_analytics->track(QString::fromLatin1("app_review_prompt"), properties);
        } catch (...) {
            // A failed event does not undo the request.
        }
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcStoreReview).noquote() << QStringLiteral("store review request failed: ") + QString::fromUtf8(e.what());
        co_return false;
    }
}
