#include "application/server_work/server_job.h"
#include "platform/app_lifecycle.h"

#include "fake_clock.h"
#include "test_latch.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// A read answers the next word of a script ("again", "retry", "done") at once; the rows say
// when reads start on the clock and how the job ends.
class TstServerJob : public QObject {
    Q_OBJECT

    static ServerJob::Next nextOf(const QString &word)
    {
        if (word == QLatin1String("retry"))
            return ServerJob::Next::retry;
        return word == QLatin1String("done") ? ServerJob::Next::done : ServerJob::Next::again;
    }

private slots:
    void timesItsReads_data()
    {
        QTest::addColumn<qint64>("intervalMs");
        QTest::addColumn<bool>("paced");
        QTest::addColumn<int>("maxBackoffSteps");
        QTest::addColumn<qint64>("timeoutMs");
        QTest::addColumn<int>("maxFailures");
        QTest::addColumn<bool>("readAtOnceInFront");
        QTest::addColumn<QStringList>("answers"); // the last one repeats
        QTest::addColumn<QStringList>("events");  // "behind@ms", "front@ms", "hold@ms", "release@ms"
        QTest::addColumn<QList<qint64>>("reads"); // when each read started
        QTest::addColumn<QString>("end");         // following, done, timedOut, failedTooOften

        const QStringList again{QStringLiteral("again")};
        QTest::newRow("every interval until done")
            << qint64(2000) << false << 0 << qint64(0) << 0 << true << QStringList{"again", "again", "done"}
            << QStringList{} << QList<qint64>{0, 2000, 4000} << "done";
        QTest::newRow("failures stretch the wait to a cap; a success resets it")
            << qint64(500) << false << 2 << qint64(0) << 0 << true
            << QStringList{"retry", "retry", "retry", "retry", "again", "done"} << QStringList{}
            << QList<qint64>{0, 1000, 3000, 5000, 7000, 7500} << "done";
        QTest::newRow("failures in a row end it")
            << qint64(1000) << false << 0 << qint64(0) << 3 << true << QStringList{"retry", "retry", "again", "retry"}
            << QStringList{} << QList<qint64>{0, 1000, 2000, 3000, 4000, 5000} << "failedTooOften";
        QTest::newRow("a read that comes due after the time limit ends it")
            << qint64(1000) << false << 0 << qint64(2500) << 0 << true << again << QStringList{}
            << QList<qint64>{0, 1000, 2000} << "timedOut";
        QTest::newRow("paced by the time since it began")
            << qint64(0) << true << 0 << qint64(0) << 0 << true << again << QStringList{}
            << QList<qint64>{0, 1000, 2000, 3000, 5000, 7000, 9000, 11000} << "following";
        QTest::newRow("behind the window nothing reads; in front a due read runs at once")
            << qint64(2000) << false << 0 << qint64(0) << 0 << true << again
            << QStringList{"behind@3000", "front@9000"} << QList<qint64>{0, 2000, 9000, 11000} << "following";
        QTest::newRow("or, when the feature says so, after a whole interval")
            << qint64(2000) << false << 0 << qint64(0) << 0 << false << again
            << QStringList{"behind@3000", "front@9000"} << QList<qint64>{0, 2000, 11000} << "following";
        QTest::newRow("the owner's hold waits like the window")
            << qint64(2000) << false << 0 << qint64(0) << 0 << true << again
            << QStringList{"hold@3000", "behind@5000", "release@7000", "front@9000"}
            << QList<qint64>{0, 2000, 9000, 11000} << "following";
        QTest::newRow("back in front with nothing due reads nothing")
            << qint64(2000) << false << 0 << qint64(0) << 0 << true << QStringList{"again", "done"}
            << QStringList{"behind@3000", "front@9000"} << QList<qint64>{0, 2000} << "done";
    }

    void timesItsReads()
    {
        QFETCH(qint64, intervalMs);
        QFETCH(bool, paced);
        QFETCH(int, maxBackoffSteps);
        QFETCH(qint64, timeoutMs);
        QFETCH(int, maxFailures);
        QFETCH(bool, readAtOnceInFront);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, events);
        QFETCH(QList<qint64>, reads);
        QFETCH(QString, end);

        FakeClock clock(0);
        AppLifecycle lifecycle;
        ServerJobSchedule schedule;
        schedule.intervalMs = intervalMs;
        if (paced)
            schedule.pace = [](qint64 elapsed) { return elapsed < 3000 ? qint64(1000) : qint64(2000); };
        schedule.maxBackoffSteps = maxBackoffSteps;
        schedule.timeoutMs = timeoutMs;
        schedule.maxFailures = maxFailures;
        schedule.readAtOnceInFront = readAtOnceInFront;
        ServerJob job(schedule, &clock, &lifecycle);
        QSignalSpy timedOut(&job, &ServerJob::timedOut);
        QSignalSpy failedTooOften(&job, &ServerJob::failedTooOften);

        QList<qint64> started;
        int applied = 0;
        job.follow<int>(
            [&]() -> QCoro::Task<int> {
                started.append(clock.elapsedMs());
                co_return int(started.size());
            },
            [&](const int &) { return nextOf(answers.at(std::min<qsizetype>(applied++, answers.size() - 1))); });

        for (qint64 at = 0; at <= 12'000; at += 500) {
            for (const QString &event : events) {
                const QStringList parts = event.split(QLatin1Char('@'));
                if (parts.at(1).toLongLong() != at)
                    continue;
                if (parts.at(0) == QLatin1String("behind"))
                    lifecycle.setState(Qt::ApplicationHidden);
                else if (parts.at(0) == QLatin1String("front"))
                    lifecycle.setState(Qt::ApplicationActive);
                else
                    job.setHeld(parts.at(0) == QLatin1String("hold"));
            }
            if (at < 12'000)
                clock.advance(500);
        }
        QCOMPARE(started, reads);
        QCOMPARE(job.isFollowing(), end == QLatin1String("following"));
        QCOMPARE(timedOut.size(), end == QLatin1String("timedOut") ? 1 : 0);
        QCOMPARE(failedTooOften.size(), end == QLatin1String("failedTooOften") ? 1 : 0);
        QCOMPARE(job.hasWork(), end == QLatin1String("following") || end == QLatin1String("done"));
    }

    // What happens to the answer of a read under way when the owner acts before it arrives.
    void answersOfAReadUnderWay_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("applied");
        QTest::addColumn<int>("reads");

        QTest::newRow("new work supersedes it") << "follow" << QStringList{"second"} << 2;
        QTest::newRow("stop drops it") << "stop" << QStringList{} << 1;
        QTest::newRow("disarm keeps it") << "disarm" << QStringList{"first"} << 1;
        QTest::newRow("a second read joins none") << "readNow" << QStringList{"first"} << 1;
        QTest::newRow("the timer does not read twice") << "timer" << QStringList{"first"} << 1;
    }

    void answersOfAReadUnderWay()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, applied);
        QFETCH(int, reads);

        FakeClock clock(0);
        ServerJob job({1000}, &clock);
        auto latch = std::make_shared<Latch>();
        int started = 0;
        QStringList seen;
        const auto read = [&started, latch](QString name) -> std::function<QCoro::Task<QString>()> {
            return [&started, latch, name]() -> QCoro::Task<QString> {
                ++started;
                co_await waitForLatch(latch);
                co_return name;
            };
        };
        const std::function<ServerJob::Next(const QString &)> apply = [&seen](const QString &answer) {
            seen.append(answer);
            return ServerJob::Next::done;
        };
        job.follow<QString>(read(QStringLiteral("first")), apply);
        QVERIFY(job.isReading());
        if (action == QLatin1String("follow")) {
            job.follow<QString>(read(QStringLiteral("second")), apply);
        } else if (action == QLatin1String("stop")) {
            job.stop();
        } else if (action == QLatin1String("disarm")) {
            job.disarm();
        } else if (action == QLatin1String("readNow")) {
            auto again = job.readNow();
            QVERIFY(again.isReady());
        } else {
            job.readAfter(0);
            clock.advance(10);
        }
        latch->open();
        QTest::qWait(20);
        QCOMPARE(seen, applied);
        QCOMPARE(started, reads);
        QVERIFY(!job.isReading());
        QCOMPARE(job.isFollowing(), false);
    }

    // An owner that holds the job in front of its read: readNow reads even while held and
    // waits for the answer.
    void readNowReadsWhileHeld()
    {
        FakeClock clock(0);
        ServerJob job({1000}, &clock);
        int applied = 0;
        job.follow<int>([]() -> QCoro::Task<int> { co_return 1; },
                        [&](const int &) {
                            ++applied;
                            return ServerJob::Next::again;
                        },
                        ServerJob::Start::idle);
        job.setHeld(true);
        QCOMPARE(applied, 0);
        auto reading = job.readNow();
        QVERIFY(reading.isReady());
        QCOMPARE(applied, 1);
        QVERIFY(!job.isArmed()); // held: the next read is due, not armed
        QVERIFY(job.isFollowing());
        job.setHeld(false);
        QCOMPARE(applied, 2);
        QVERIFY(job.isArmed());
    }
};

QTEST_GUILESS_MAIN(TstServerJob)
#include "tst_server_job.moc"
