/*
 * Keeps the rating counters and marks in the preferences store and sends feedback through the API.
 * The store is called directly, so apart from sendFeedback the coroutines finish without
 * suspending. A refused write is thrown inside the coroutine and reaches the caller when it awaits
 * the task.
 */
#include "user_rating_repository.h"

#include "data/services/api/user/user_api.h"
#include "data/services/preferences/preferences_store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUserRating, "UserRatingService")

UserRatingRepository::UserRatingRepository(UserApi *api, std::shared_ptr<PreferencesStore> store)
    : m_api(api), m_store(std::move(store))
{
}

// A counter that was never written reads as 0, so the first record needs no setup.
qint64 UserRatingRepository::readInt(const char *key)
{
    return m_store->getInt(QLatin1String(key)).value_or(0);
}

void UserRatingRepository::writeInt(const char *key, qint64 value)
{
    if (!m_store->setInt(QLatin1String(key), value))
        throw StorageException(QStringLiteral("the preferences store refused %1").arg(QLatin1String(key)));
}

QCoro::Task<> UserRatingRepository::recordInterviewDuration(qint64 minutes)
{
    // Reads and writes back with no suspension between, so two calls on one thread cannot lose an
    // addition: 40 stored and 25 recorded gives 65.
    const qint64 total = readInt(kInterviewMinutesKey) + minutes;
    writeInt(kInterviewMinutesKey, total);
    qCDebug(lcUserRating).noquote() << QStringLiteral("recorded interview time: %1 minutes in total").arg(total);
    co_return;
}

QCoro::Task<qint64> UserRatingRepository::getTotalInterviewDuration()
{
    const qint64 total = readInt(kInterviewMinutesKey);
    qCDebug(lcUserRating).noquote() << QStringLiteral("total interview time: %1 minutes").arg(total);
    co_return total;
}

QCoro::Task<> UserRatingRepository::recordCompletedWrittenTest()
{
    const qint64 count = readInt(kWrittenTestCountKey) + 1;
    writeInt(kWrittenTestCountKey, count);
    qCDebug(lcUserRating).noquote() << QStringLiteral("recorded a completed written test: %1 in total").arg(count);
    co_return;
}

QCoro::Task<qint64> UserRatingRepository::getCompletedWrittenTestCount()
{
    const qint64 count = readInt(kWrittenTestCountKey);
    qCDebug(lcUserRating).noquote() << QStringLiteral("completed written tests: %1").arg(count);
    co_return count;
}

QCoro::Task<> UserRatingRepository::markUserHasRated()
{
    // Goes one way: nothing in this class sets the mark back to false.
    if (!m_store->setBool(QLatin1String(kRatedKey), true))
        throw StorageException(QStringLiteral("the preferences store refused %1").arg(QLatin1String(kRatedKey)));
    qCDebug(lcUserRating).noquote() << QStringLiteral("marked the app as rated by the user");
    co_return;
}

QCoro::Task<bool> UserRatingRepository::hasUserRated()
{
    const bool rated = m_store->getBool(QLatin1String(kRatedKey)).value_or(false);
    qCDebug(lcUserRating).noquote() << QStringLiteral("user has rated the app: %1").arg(rated ? "true" : "false");
    co_return rated;
}

QCoro::Task<> UserRatingRepository::recordStoreReviewRequestAt(QDateTime at)
{
    // Whole milliseconds, rounded towards earlier times.
    writeInt(kStoreReviewAtKey, at.toMSecsSinceEpoch());
    qCDebug(lcUserRating).noquote() << QStringLiteral("recorded a store review request at ") + at.toString(Qt::ISODateWithMs);
    co_return;
}

QCoro::Task<std::optional<QDateTime>> UserRatingRepository::getLastStoreReviewRequestAt()
{
    // Asks the store itself instead of readInt, whose 0 for a missing value would read as a
    // request made in 1970 rather than none.
    const std::optional<qint64> ms = m_store->getInt(QLatin1String(kStoreReviewAtKey));
    if (!ms)
        co_return std::nullopt;
    co_return QDateTime::fromMSecsSinceEpoch(*ms);
}

QCoro::Task<VoidResult> UserRatingRepository::sendFeedback(QString content)
{
    // A failure here comes back in the result, unlike the store failures, which are thrown.
    co_return co_await m_api->sendFeedback(std::move(content));
}
