#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class AppAnalyticsService;
class Clock;
class UserRatingRepository;

// The system's store review prompt.
class StoreReviewService {
public:
    virtual ~StoreReviewService() = default;
    virtual QCoro::Task<bool> isAvailable() = 0;
    virtual QCoro::Task<> requestReview() = 0;
};

// This desktop has no store review prompt: never available (logged once asked).
class UnavailableStoreReviewService : public StoreReviewService {
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<> requestReview() override;
};

// Asks for a store review after a long interview the user ended, at most every 90 days.
class StoreReviewPrompter {
public:
    static constexpr std::chrono::microseconds kMinimumSession{600'000'000};
    static constexpr std::chrono::microseconds kMinimumGap{7'776'000'000'000};

    StoreReviewPrompter(bool enabled, UserRatingRepository *ratings, AppAnalyticsService *analytics,
                        std::shared_ptr<StoreReviewService> store, Clock *clock);

    static bool isEligibleSession(std::chrono::microseconds duration, bool endedByUser);
    // True when a review was requested.
    QCoro::Task<bool> requestAfterInterview(std::chrono::microseconds duration);
    bool enabled() const { return m_enabled; }

private:
    bool m_enabled;
    UserRatingRepository *m_ratings;
    AppAnalyticsService *m_analytics;
    std::shared_ptr<StoreReviewService> m_store;
    Clock *m_clock;
};
