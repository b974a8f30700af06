#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class PreferencesStore;
class UserApi;

// Local counters and marks that decide when to ask for a rating, per installation, and
// the rating feedback sent to the service. Store failures come out as StorageException.
class UserRatingRepository {
public:
    static constexpr auto kInterviewMinutesKey = "INTERVIEW_DURATION_MINUTES";
    static constexpr auto kWrittenTestCountKey = "WRITTEN_TEST_COMPLETED_COUNT";
    static constexpr auto kRatedKey = "USER_HAS_RATED_APP";
    static constexpr auto kStoreReviewAtKey = "IOS_STORE_REVIEW_LAST_REQUESTED_AT_MS";

    UserRatingRepository(UserApi *api, std::shared_ptr<PreferencesStore> store);
    virtual ~UserRatingRepository() = default;

    QCoro::Task<> recordInterviewDuration(qint64 minutes);
    QCoro::Task<qint64> getTotalInterviewDuration();
    QCoro::Task<> recordCompletedWrittenTest();
    QCoro::Task<qint64> getCompletedWrittenTestCount();
    QCoro::Task<> markUserHasRated();
    QCoro::Task<bool> hasUserRated();
    virtual QCoro::Task<> recordStoreReviewRequestAt(QDateTime at);
    virtual QCoro::Task<std::optional<QDateTime>> getLastStoreReviewRequestAt();
    QCoro::Task<VoidResult> sendFeedback(QString content);

private:
    qint64 readInt(const char *key);
    void writeInt(const char *key, qint64 value);

    UserApi *m_api;
    std::shared_ptr<PreferencesStore> m_store;
};
