/*
 * Checks that the rating repository keeps its counters, its rated flag and its last review request
 * time in a preferences file. Each test works on its own temporary file and waits for every call
 * to finish before the next. Values are read back through the repository, and in places straight
 * from the file, which pins the key names and the stored unit.
 */
#include "data/repositories/rating/user_rating_repository.h"
#include "data/services/preferences/preferences_store.h"
#include "temp_preferences.h"
#include "test_environment.h"

class TestUserRatingRepository : public QObject {
    Q_OBJECT
private slots:
    void freshInstallation()
    {
        TemporaryPreferences file;
        UserRatingRepository ratings(nullptr, std::make_shared<PreferencesStore>(file.filePath()));
        QCOMPARE(QCoro::waitFor(ratings.getTotalInterviewDuration()), qint64(0));
        QCOMPARE(QCoro::waitFor(ratings.getCompletedWrittenTestCount()), qint64(0));
        QCOMPARE(QCoro::waitFor(ratings.hasUserRated()), false);
        // With nothing stored the answer is an empty optional, not a date at the epoch.
        QVERIFY(!QCoro::waitFor(ratings.getLastStoreReviewRequestAt()));
    }

    void countersAccumulate()
    {
        TemporaryPreferences file;
        UserRatingRepository ratings(nullptr, std::make_shared<PreferencesStore>(file.filePath()));
        QCoro::waitFor(ratings.recordInterviewDuration(0));
        QCOMPARE(file.open()->value(QStringLiteral("INTERVIEW_DURATION_MINUTES")).toInt(), 0); // key created
        QCoro::waitFor(ratings.recordInterviewDuration(12));
        QCoro::waitFor(ratings.recordInterviewDuration(30));
        QCoro::waitFor(ratings.recordCompletedWrittenTest());
        QCoro::waitFor(ratings.recordCompletedWrittenTest());
        QCoro::waitFor(ratings.markUserHasRated());

        // A new instance over the same store sees the same values.
        UserRatingRepository reread(nullptr, std::make_shared<PreferencesStore>(file.filePath()));
        // The recorded durations add up: 0 + 12 + 30 = 42. Reading through a second
        // PreferencesStore on the same path shows the sum does not live only in the first
        // instance.
        QCOMPARE(QCoro::waitFor(reread.getTotalInterviewDuration()), qint64(42));
        QCOMPARE(QCoro::waitFor(reread.getCompletedWrittenTestCount()), qint64(2));
        QCOMPARE(QCoro::waitFor(reread.hasUserRated()), true);
    }

    void reviewTimeKeepsItsMillisecond_data()
    {
        QTest::addColumn<qint64>("ms");
        // The trailing 123 would be lost if the time were stored in whole seconds.
        QTest::newRow("2023") << qint64(1'700'000'000'123);
        // A negative value is a real time, 1.5 seconds before the epoch, and must not be taken for
        // "never asked".
        QTest::newRow("before 1970") << qint64(-1'500);
    }
    void reviewTimeKeepsItsMillisecond()
    {
        QFETCH(qint64, ms);
        TemporaryPreferences file;
        UserRatingRepository ratings(nullptr, std::make_shared<PreferencesStore>(file.filePath()));
        QCoro::waitFor(ratings.recordStoreReviewRequestAt(QDateTime::fromMSecsSinceEpoch(ms)));
        // Read straight from the file, so a change of key or unit fails here even if the
        // repository still reads its own value back.
        QCOMPARE(file.open()->value(QStringLiteral("IOS_STORE_REVIEW_LAST_REQUESTED_AT_MS")).toLongLong(), ms);
        const std::optional<QDateTime> back = QCoro::waitFor(ratings.getLastStoreReviewRequestAt());
        QVERIFY(back);
        QCOMPARE(back->toMSecsSinceEpoch(), ms);
        // Checked separately because two QDateTime values for the same instant can differ in time
        // spec, and the millisecond compare above would not notice.
        QCOMPARE(back->timeSpec(), Qt::LocalTime);
    }
};

KESTROVA_TEST_MAIN(TestUserRatingRepository)
#include "tst_user_rating_repository.moc"
