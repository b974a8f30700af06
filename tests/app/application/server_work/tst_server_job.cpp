/*
 * Tests two ways of working with a server: ServerJob, which repeats a read until its answer says
 * done or a limit ends it, and PendingCreate, which sends a create under a request id that is kept
 * until a final answer. A fake clock decides when reads fall due, so the schedules are exact and
 * take no real time. Latches hold an answer back where a test has to act between a request and its
 * answer. CreateRecordFixture plays the owner's record, and its two copies of the id show what a
 * later try would send.
 */
#include "application/server_work/pending_create.h"
#include "application/server_work/server_job.h"
#include "platform/app_lifecycle.h"

#include "fake_clock.h"
#include "utils/app_exception.h"
#include "test_latch.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

// A create's record (its request id) in memory and in a store, as an owner keeps it; the store
// can refuse writes.
struct CreateRecordFixture {
    // The two copies have to agree after every try: an id the store refused must not stay in
    // memory either.
    std::optional<QString> memory;
    std::optional<QString> stored;
    bool keepFails = false;
    int writes = 0;
    int nextId = 0;

    // Hands out four closures: read the id from memory, write it to the store, set it in memory,
    // and forget both copies. They capture this, so the fixture has to outlive the PendingCreate
    // and any send still under way.
    PendingCreate<QString>::Slot slot()
    {
        return {
            [this]() { return memory; },
            [this](QString id) -> QCoro::Task<Result<void>> {
                // Counted before the refusal, so writes means attempts: with keepFails two tries
                // give 2 although nothing is stored.
                ++writes;
                if (keepFails)
                    co_return Result<void>::error(FormatException(QStringLiteral("store refused")));
                stored = id;
                co_return Result<void>::ok();
            },
            [this](QString id) { memory = id; },
            [this](QString) -> QCoro::Task<> {
                memory.reset();
                stored.reset();
                co_return;
            },
        };
    }
    // Numbers the ids from 1, so an id seen in a request tells whether it was reused or newly
    // made.
    QString make() { return QStringLiteral("id-%1").arg(++nextId); }
};

// How the service answers a create: made, refused for good, or lost on the way back.
Result<int> answerOf(const QString &word)
{
    if (word == QLatin1String("ok"))
        return Result<int>::ok(7);
    // "refused" carries a nonzero code, which isFinal takes as the service's decision; any other
    // word, such as "lost", carries code 0, which leaves open whether the create was made.
    const int code = word == QLatin1String("refused") ? 402001 : 0;
    return Result<int>::error(ApiError(code == 0 ? 504 : 200, code, QStringLiteral("answer")));
}

// Tells whether the record may be dropped: on success or on an error with a business code. It
// counts on the error being an ApiError, as those from answerOf are.
bool isFinal(const Result<int> &answer)
{
    return answer.isOk() || answer.errorAs<ApiError>()->businessCode != 0;
}

// A read answers the next word of a script ("again", "retry", "done") at once; the rows say
// when reads start on the clock and how the job ends.
class TstServerJob : public QObject {
    Q_OBJECT

    static ServerJob::Next nextOf(const QString &word)
    {
        if (word == QLatin1String("retry"))
            return ServerJob::Next::retry;
        // Any word other than "retry" and "done" counts as again.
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
        // The wait doubles with each failure, at most maxBackoffSteps times: 500 becomes 1000,
        // then 2000, and stays there. The success at 7000 brings back 500, so the last read is at
        // 7500.
        QTest::newRow("failures stretch the wait to a cap; a success resets it")
            << qint64(500) << false << 2 << qint64(0) << 0 << true
            << QStringList{"retry", "retry", "retry", "retry", "again", "done"} << QStringList{}
            << QList<qint64>{0, 1000, 3000, 5000, 7000, 7500} << "done";
        // The success at 2000 clears the two failures before it. The last answer then repeats, so
        // 3000, 4000 and 5000 are the three in a row that end the job.
        QTest::newRow("failures in a row end it")
            << qint64(1000) << false << 0 << qint64(0) << 3 << true << QStringList{"retry", "retry", "again", "retry"}
            << QStringList{} << QList<qint64>{0, 1000, 2000, 3000, 4000, 5000} << "failedTooOften";
        // The fourth read would be due at 3000, past the limit of 2500, so it never starts and the
        // job times out instead.
        QTest::newRow("a read that comes due after the time limit ends it")
            << qint64(1000) << false << 0 << qint64(2500) << 0 << true << again << QStringList{}
            << QList<qint64>{0, 1000, 2000} << "timedOut";
        // The pace gives 1000 ms below 3000 elapsed and 2000 from there on. The wait chosen at
        // 2000 still leads to 3000, the next one to 5000; after 11000 the next read would fall at
        // 13000, past the end of the run.
        QTest::newRow("paced by the time since it began")
            << qint64(0) << true << 0 << qint64(0) << 0 << true << again << QStringList{}
            << QList<qint64>{0, 1000, 2000, 3000, 5000, 7000, 9000, 11000} << "following";
        // The read due at 4000 is missed while hidden. It runs on return at 9000, and the interval
        // counts on from there to 11000.
        QTest::newRow("behind the window nothing reads; in front a due read runs at once")
            << qint64(2000) << false << 0 << qint64(0) << 0 << true << again
            << QStringList{"behind@3000", "front@9000"} << QList<qint64>{0, 2000, 9000, 11000} << "following";
        // Same absence, but the return at 9000 only starts a new wait, so the read comes at 9000 +
        // 2000.
        QTest::newRow("or, when the feature says so, after a whole interval")
            << qint64(2000) << false << 0 << qint64(0) << 0 << false << again
            << QStringList{"behind@3000", "front@9000"} << QList<qint64>{0, 2000, 11000} << "following";
        // Hold and window overlap: the release at 7000 reads nothing because the window is still
        // hidden. Both must be lifted before a read runs.
        QTest::newRow("the owner's hold waits like the window")
            << qint64(2000) << false << 0 << qint64(0) << 0 << true << again
            << QStringList{"hold@3000", "behind@5000", "release@7000", "front@9000"}
            << QList<qint64>{0, 2000, 9000, 11000} << "following";
        // The job is done at 2000, before the window goes away, so coming back must not start it
        // again.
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
        // Only the paced row sets a function; its intervalMs is 0, so its read times can come from
        // the pace alone.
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
        // The read never suspends, so it starts and is applied within one clock step. Its value is
        // ignored: the script alone decides what happens next.
        job.follow<int>(
            [&]() -> QCoro::Task<int> {
                started.append(clock.elapsedMs());
                co_return int(started.size());
            },
            [&](const int &) { return nextOf(answers.at(std::min<qsizetype>(applied++, answers.size() - 1))); });

        // Events for a moment are applied once the clock has reached it and before it moves on.
        // The pass at 12,000 applies events but no longer advances, so reads due later do not show
        // up.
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
        // A job that is done still has its work although it no longer follows; one ended by the
        // time limit or by failures has none.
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

    // The latch keeps the first read open while the action runs, so each row acts between the
    // start of a read and its answer.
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
            // The captures of a coroutine lambda live in the closure and not in the coroutine
            // frame, so this function object has to stay alive until the suspended read has
            // returned name.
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
        // follow starts the read before it returns, without a turn of the event loop.
        QVERIFY(job.isReading());
        if (action == QLatin1String("follow")) {
            // Both reads wait on the same latch, so both answers can arrive; only the second may
            // be applied.
            job.follow<QString>(read(QStringLiteral("second")), apply);
        } else if (action == QLatin1String("stop")) {
            job.stop();
        } else if (action == QLatin1String("disarm")) {
            job.disarm();
        } else if (action == QLatin1String("readNow")) {
            auto again = job.readNow();
            // readNow during a read is finished at once: it neither starts another read nor waits
            // for the open one.
            QVERIFY(again.isReady());
        } else {
            // Makes the timer fall due while the first read is still open; the count of started
            // reads must stay 1.
            job.readAfter(0);
            clock.advance(10);
        }
        latch->open();
        // Gives every answer, including one that should be dropped, time to arrive before the
        // lists are compared.
        QTest::qWait(20);
        QCOMPARE(seen, applied);
        QCOMPARE(started, reads);
        QVERIFY(!job.isReading());
        QCOMPARE(job.isFollowing(), false);
    }

    // One try per answer; the rows say which request id each try sent and what is left kept.
    void createUnderAPendingRecord_data()
    {
        QTest::addColumn<QString>("storedBefore"); // read back at start; empty: none
        QTest::addColumn<bool>("keepFails");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<int>("writes");

        // Only the first try writes: the two that follow find the id in memory and send it again.
        // The success then clears both copies.
        QTest::newRow("a lost answer sends the same id again")
            << QString() << false << QStringList{"lost", "lost", "ok"} << QStringList{"id-1", "id-1", "id-1"}
            << QString() << 1;
        // The id read back is not written again; the one write belongs to id-1, made after
        // stored-1 had its final answer.
        QTest::newRow("a record read back goes out before any new one")
            << "stored-1" << false << QStringList{"lost", "ok", "ok"} << QStringList{"stored-1", "stored-1", "id-1"}
            << QString() << 1;
        // The refusal drops id-1, and the lost answer leaves id-2 kept for a further try.
        QTest::newRow("a refusal ends it: the next try is a new request")
            << QString() << false << QStringList{"refused", "lost"} << QStringList{"id-1", "id-2"} << "id-2" << 2;
        // Storing comes before sending, so a failed write stops the try; the next one makes a new
        // id and tries to write again.
        QTest::newRow("a record that cannot be kept is never sent")
            << QString() << true << QStringList{"ok", "ok"} << QStringList{} << QString() << 2;
    }

    void createUnderAPendingRecord()
    {
        QFETCH(QString, storedBefore);
        QFETCH(bool, keepFails);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, sent);
        QFETCH(QString, storedAfter);
        QFETCH(int, writes);

        QObject owner;
        CreateRecordFixture records;
        records.keepFails = keepFails;
        // Sets both copies, as an owner would hold them after reading its record back at start.
        if (!storedBefore.isEmpty())
            records.memory = records.stored = storedBefore;
        PendingCreate<QString> create(&owner, records.slot());
        QStringList seen;
        for (const QString &word : answers) {
            auto sending = create.send<int>(
                {.make = [&records]() { return records.make(); },
                 .call = [&seen, word](QString id) -> QCoro::Task<Result<int>> {
                     seen.append(id);
                     co_return answerOf(word);
                 },
                 .isTerminal = &isFinal,
                 .current = {}});
            // Neither the store nor the call suspends here, so the send is complete as soon as it
            // returns.
            QVERIFY(sending.isReady());
            const auto outcome = QCoro::waitFor(std::move(sending));
            QVERIFY(outcome);
            // An outcome arrives even when the record could not be kept, but it then names no
            // record and is not terminal.
            QCOMPARE(outcome->record.has_value(), !keepFails);
            QCOMPARE(outcome->terminal, !keepFails && isFinal(answerOf(word)));
        }
        QCOMPARE(seen, sent);
        QCOMPARE(records.stored.value_or(QString()), storedAfter);
        QCOMPARE(records.memory, records.stored);
        QCOMPARE(records.writes, writes);
    }

    // An owner that is gone, or no longer wants the answer, when it arrives hears nothing and
    // keeps its record: the service may have made it.
    void createAnswerAfterTheOwnerMovedOn_data()
    {
        QTest::addColumn<bool>("ownerDeleted");
        QTest::newRow("owner gone") << true;
        QTest::newRow("owner no longer wants it") << false;
    }

    // Lets the owner go, or lose interest, while the call is suspended; the send must still end,
    // with an empty outcome.
    void createAnswerAfterTheOwnerMovedOn()
    {
        QFETCH(bool, ownerDeleted);
        auto owner = std::make_unique<QObject>();
        CreateRecordFixture records;
        bool wanted = true;
        auto latch = std::make_shared<Latch>();
        // Held in an optional so that it can be destroyed in the middle of its send. It is
        // declared after records, which its slot points into.
        std::optional<PendingCreate<QString>> create(std::in_place, owner.get(), records.slot());
        auto sending = create->send<int>({.make = [&records]() { return records.make(); },
                                          .call = [latch](QString) -> QCoro::Task<Result<int>> {
                                              co_await waitForLatch(latch);
                                              co_return answerOf(QStringLiteral("ok"));
                                          },
                                          .isTerminal = &isFinal,
                                          .current = [&wanted]() { return wanted; }});
        QVERIFY(!sending.isReady());
        if (ownerDeleted) {
            create.reset(); // it dies with its owner
            owner.reset();
        } else {
            wanted = false;
        }
        latch->open();
        const auto outcome = QCoro::waitFor(std::move(sending));
        QVERIFY(!outcome);
        // The service may have acted on id-1, so the id stays stored and a later try can repeat it
        // instead of making a second create.
        QCOMPARE(records.stored, std::optional<QString>(QStringLiteral("id-1")));
    }

    // An owner that holds the job in front of its read: readNow reads even while held and
    // waits for the answer.
    void readNowReadsWhileHeld()
    {
        FakeClock clock(0);
        ServerJob job({1000}, &clock);
        int applied = 0;
        // Start::idle hands over the work without reading, so the first answer below can only come
        // from readNow.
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
        // Lifting the hold runs the due read at once, although the clock has not moved, and then
        // arms the timer for the next one.
        job.setHeld(false);
        QCOMPARE(applied, 2);
        QVERIFY(job.isArmed());
    }
};

QTEST_GUILESS_MAIN(TstServerJob)
#include "tst_server_job.moc"
