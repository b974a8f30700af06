/*
 * Checks which interview sessions may lead to a store review request and when the prompter really
 * makes one. The fakes count or record what reaches them, while the ratings repository still works
 * on a temporary preferences file. Each row of requests seeds the last request time against a fake
 * clock, calls requestAfterInterview once and compares its result with the store's requests, the
 * repository reads and the tracked event.
 */
#include "application/rating/store_review_prompter.h"
#include "data/repositories/rating/user_rating_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/preferences/preferences_store.h"
#include "fake_clock.h"
#include "temp_preferences.h"
#include "test_environment.h"

using namespace std::chrono_literals;

namespace {

class RecordingAnalytics : public AppAnalyticsService {
public:
    QList<QPair<QString, AnalyticsProperties>> events;
    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties) override
    {
        events.append({eventName, properties});
        co_return true;
    }
};

class CountingRatings : public UserRatingRepository {
public:
    using UserRatingRepository::UserRatingRepository;
    int reads = 0;
    // Counts the call and then runs the base method, so the prompter decides on the stored value
    // and not on a canned one.
    QCoro::Task<std::optional<QDateTime>> getLastStoreReviewRequestAt() override
    {
        ++reads;
        co_return co_await UserRatingRepository::getLastStoreReviewRequestAt();
    }
};

class FakeStore : public StoreReviewService {
public:
    bool available = true;
    int requests = 0;
    QCoro::Task<bool> isAvailable() override { co_return available; }
    QCoro::Task<> requestReview() override
    {
        ++requests;
        co_return;
    }
};

} // namespace

class TestStoreReviewPrompter : public QObject {
    Q_OBJECT
private slots:
    void eligibleSessions_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<bool>("endedByUser");
        QTest::addColumn<bool>("eligible");
        // The limit is inclusive: 600 seconds pass and 599 do not.
        QTest::newRow("exactly 10 minutes") << qint64(600) << true << true;
        QTest::newRow("9:59") << qint64(599) << true << false;
        QTest::newRow("an hour, not ended by the user") << qint64(3600) << false << false;
    }
    void eligibleSessions()
    {
        QFETCH(qint64, seconds);
        QFETCH(bool, endedByUser);
        QFETCH(bool, eligible);
        QCOMPARE(StoreReviewPrompter::isEligibleSession(std::chrono::seconds(seconds), endedByUser), eligible);
    }

    void requests_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("daysSinceLast"); // -1: never asked
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("requested");
        QTest::newRow("disabled, as in the container") << false << qint64(-1) << true << false;
        QTest::newRow("first time") << true << qint64(-1) << true << true;
        // These two rows bracket the waiting time between requests; the result at exactly 90 days
        // is left open.
        QTest::newRow("89 days ago") << true << qint64(89) << true << false;
        QTest::newRow("91 days ago") << true << qint64(91) << true << true;
        // The repository is still read here (reads is 1), but nothing is requested or tracked.
        QTest::newRow("store unavailable") << true << qint64(-1) << false << false;
    }
    void requests()
    {
        QFETCH(bool, enabled);
        QFETCH(qint64, daysSinceLast);
        QFETCH(bool, available);
        QFETCH(bool, requested);
        TemporaryPreferences file;
        CountingRatings ratings(nullptr, std::make_shared<PreferencesStore>(file.filePath()));
        FakeClock clock;
        // The stamp is counted back from the fake clock, 86,400,000 ms to a day; -1 writes
        // nothing, so the repository holds no earlier request.
        if (daysSinceLast >= 0)
            QCoro::waitFor(ratings.recordStoreReviewRequestAt(
                QDateTime::fromMSecsSinceEpoch(clock.nowMs() - daysSinceLast * 86'400'000)));
        RecordingAnalytics analytics;
        auto store = std::make_shared<FakeStore>();
        store->available = available;
        StoreReviewPrompter prompter(enabled, &ratings, &analytics, store, &clock);

        // 25 * 60 + 59 is 1559 seconds, and the event below must carry 25: the odd seconds are cut
        // off, not rounded up.
        QCOMPARE(QCoro::waitFor(prompter.requestAfterInterview(std::chrono::seconds(25 * 60 + 59))), requested);
        QCOMPARE(store->requests, requested ? 1 : 0);
        QCOMPARE(ratings.reads, enabled ? 1 : 0); // a disabled prompter touches no storage
        if (requested) {
            QCOMPARE(analytics.events.size(), 1);
            QCOMPARE(analytics.events[0].first, QStringLiteral("app_review_prompt"));
            // Read by position, so the order of the event's properties matters here.
            QCOMPARE(analytics.events[0].second.at(1).second.toLongLong(), qint64(25));
            // A request that was made is stamped with the clock's time. This read raises
            // ratings.reads too, so it has to come after that count is compared.
            QCOMPARE(QCoro::waitFor(ratings.getLastStoreReviewRequestAt())->toMSecsSinceEpoch(), clock.nowMs());
        } else {
            QVERIFY(analytics.events.isEmpty());
        }
    }
};

KESTROVA_TEST_MAIN(TestStoreReviewPrompter)
#include "tst_store_review_prompter.moc"
