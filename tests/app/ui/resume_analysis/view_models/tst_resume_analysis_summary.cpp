/*
 * Checks how a resume's analysis attempts are reduced to one status, and how a coordinator keeps
 * those summaries up to date. The table test calls the reducing function directly, while the other
 * tests drive a coordinator over a fake repository and a fake clock. Polls run when a test
 * advances that clock, and repository.calls records which list pages were asked for. Answers come
 * through coroutines, so a test awaits a load it started itself and uses a QTRY check for a read
 * started by a timer or a change signal. In each test the repository and the clock are declared
 * before the coordinator that points to them, so they outlive it.
 */
#include "coro_wait.h"
#include "fake_clock.h"
#include "resume_analysis_fakes.h"
#include "data/repositories/resume_analysis/resume_analysis_changes.h"
#include "ui/resume_analysis/view_models/resume_analysis_summary_coordinator.h"

#include <QtTest>

using testsupport::awaitTask;
using S = ResumeAnalysisAttemptStatus;
using RS = ResumeAnalysisResumeStatus;

// Declared at global scope because the macro specializes a Qt template; the types are used as
// columns of the test table.
Q_DECLARE_METATYPE(QList<ResumeAnalysisAttemptSummary>)
Q_DECLARE_METATYPE(ResumeAnalysisResumeStatus)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// In milliseconds: 5 * kMinute adds 300'000, which makes the 10:05 of the row names.
constexpr qint64 k1000 = 1'700'000'000'000; // 10:00
constexpr qint64 kMinute = 60'000;

// Turns an absent attempt into nullopt, so that one comparison covers both whether there is an
// attempt and which one it is.
std::optional<qint64> idOf(const std::optional<ResumeAnalysisAttemptSummary> &attempt)
{
    return attempt ? std::optional<qint64>(attempt->attemptId) : std::nullopt;
}

} // namespace

class TestResumeAnalysisSummary : public QObject {
    Q_OBJECT
private slots:
    void summarize_data()
    {
        QTest::addColumn<QList<ResumeAnalysisAttemptSummary>>("attempts");
        QTest::addColumn<ResumeAnalysisResumeStatus>("status");
        QTest::addColumn<std::optional<qint64>>("active");
        QTest::addColumn<std::optional<qint64>>("success");
        QTest::addColumn<std::optional<qint64>>("failure");
        const std::optional<qint64> none;
        const auto id = [](qint64 v) { return std::optional<qint64>(v); };
        QTest::newRow("no attempts") << QList<ResumeAnalysisAttemptSummary>{} << RS::none << none << none << none;
        // Queued counts as active just as running does; with no earlier success the status is
        // running, not updating.
        QTest::newRow("one queued") << QList{attemptOf(1, S::queued, 7, k1000)} << RS::running << id(1) << none << none;
        QTest::newRow("running over an older success")
            << QList{attemptOf(1, S::succeeded, 7, k1000), attemptOf(2, S::running, 7, k1000 + kMinute)} << RS::updating
            << id(2) << id(1) << none;
        // The status compares the newest success with the newest failure by time: 10:05 is after
        // 10:00, so the update failed although a report exists.
        QTest::newRow("failure at 10:05 after a success at 10:00")
            << QList{attemptOf(1, S::succeeded, 7, k1000), attemptOf(2, S::failed, 7, k1000 + 5 * kMinute)}
            << RS::readyUpdateFailed << none << id(1) << id(2);
        // The failed attempt is still reported beside the ready status, so its presence alone does
        // not mean that the last update failed.
        QTest::newRow("failure at 09:55 before the success")
            << QList{attemptOf(1, S::succeeded, 7, k1000), attemptOf(2, S::failed, 7, k1000 - 5 * kMinute)} << RS::ready
            << none << id(1) << id(2);
        QTest::newRow("same time: the larger id is newer (failure)")
            << QList{attemptOf(5, S::succeeded, 7, k1000), attemptOf(6, S::failed, 7, k1000)} << RS::readyUpdateFailed
            << none << id(5) << id(6);
        QTest::newRow("same time: the larger id is newer (success)")
            << QList{attemptOf(6, S::succeeded, 7, k1000), attemptOf(5, S::failed, 7, k1000)} << RS::ready << none
            << id(6) << id(5);
        // Abandoned attempts count as failures. Both have the same time, so id 2 wins the tie.
        QTest::newRow("only abandoned") << QList{attemptOf(1, S::abandoned, 7, k1000), attemptOf(2, S::abandoned, 7, k1000)}
                                        << RS::failed << none << none << id(2);
        // Time goes before id: attempt 1 is a minute newer and wins over the larger id 2.
        QTest::newRow("the newest of two successes")
            << QList{attemptOf(1, S::succeeded, 7, k1000 + kMinute), attemptOf(2, S::succeeded, 7, k1000)} << RS::ready
            << none << id(1) << none;
    }
    void summarize()
    {
        QFETCH(QList<ResumeAnalysisAttemptSummary>, attempts);
        QFETCH(ResumeAnalysisResumeStatus, status);
        QFETCH(std::optional<qint64>, active);
        QFETCH(std::optional<qint64>, success);
        QFETCH(std::optional<qint64>, failure);
        const QList<ResumeAnalysisAttemptSummary> before = attempts;
        const ResumeAnalysisResumeSummary s = summarizeResumeAnalysis(attempts);
        QCOMPARE(s.status, status);
        QCOMPARE(idOf(s.activeAttempt), active);
        QCOMPARE(idOf(s.latestSuccessfulAttempt), success);
        QCOMPARE(idOf(s.latestFailedAttempt), failure);
        QVERIFY(attempts == before); // the input keeps its order
    }

    // Every page without a resume filter, grouped by resume; re-polls only while active.
    void coordinatorGroupsAndPolls()
    {
        FakeResumeAnalysisRepository repository;
        // Four attempts at two a page make two pages, so a full read is exactly two calls.
        repository.pageSize = 2;
        repository.all = {attemptOf(1, S::running, 7, k1000), attemptOf(2, S::succeeded, 7, k1000 - kMinute),
                          attemptOf(3, S::failed, 8, k1000), attemptOf(4, S::succeeded, 9, k1000)};
        FakeClock clock;
        ResumeAnalysisSummaryCoordinator c(&repository, &clock);
        QCOMPARE(c.summaryFor(QStringLiteral("7")).status, RS::none); // before any load
        awaitTask(c.load());
        QCOMPARE(repository.calls, (QStringList{QStringLiteral("list 1"), QStringLiteral("list 2")}));
        QVERIFY(c.hasLoaded());
        // Attempt 1 is running over the older success of attempt 2. It is the one active attempt
        // here, and so the reason that a poll is armed below.
        QCOMPARE(c.summaryFor(QStringLiteral("7")).status, RS::updating);
        QCOMPARE(c.summaryFor(QStringLiteral("8")).status, RS::failed);
        QCOMPARE(c.summaryFor(QStringLiteral("9")).status, RS::ready);
        QCOMPARE(c.summaryFor(QStringLiteral("10")).status, RS::none);
        // Text that is not a positive number gives unavailable even after a good load, while 10, a
        // valid id without attempts, gives none.
        QCOMPARE(c.summaryFor(QStringLiteral("0")).status, RS::unavailable);
        QCOMPARE(c.summaryFor(QStringLiteral("seven")).status, RS::unavailable);
        QVERIFY(c.isPollArmed());

        repository.calls.clear();
        // Stops one millisecond short of the interval, so the next millisecond shows that the poll
        // comes exactly on time.
        clock.advance(ResumeAnalysisSummaryCoordinator::kPollIntervalMs - 1);
        QVERIFY(repository.calls.isEmpty());
        clock.advance(1);
        QTRY_COMPARE(repository.calls.size(), 2);

        // Once nothing is active, no timer stays armed.
        repository.all[0].status = S::succeeded;
        repository.calls.clear();
        // The timer armed by the last read is still pending; this poll is how the coordinator
        // learns that attempt 1 has ended.
        clock.advance(ResumeAnalysisSummaryCoordinator::kPollIntervalMs);
        QTRY_COMPARE(repository.calls.size(), 2);
        // A call is counted when its page is asked for, which can be before the answer is taken
        // in, so the timer state has to be awaited.
        QTRY_VERIFY(!c.isPollArmed());
        QCOMPARE(c.summaryFor(QStringLiteral("7")).status, RS::ready);
        clock.advance(10 * ResumeAnalysisSummaryCoordinator::kPollIntervalMs);
        QCOMPARE(repository.calls.size(), 2);
        c.resume(); // nothing active: no reload
        QCOMPARE(repository.calls.size(), 2);
    }

    // An analysis started on another screen (the resume's detail) reaches the list that read
    // before it: the list reads again, learns the running attempt and follows it to its report.
    // A change that comes during a read is read by one more read after it.
    void followsAnalysesCreatedElsewhere()
    {
        FakeResumeAnalysisRepository repository;
        FakeClock clock;
        ResumeAnalysisChanges changes;
        ResumeAnalysisSummaryCoordinator c(&repository, &clock);
        c.followChanges(&changes);
        awaitTask(c.load());
        QCOMPARE(c.summaryFor(QStringLiteral("7")).status, RS::none);
        // An empty list leaves nothing to poll for, so without the change signal the coordinator
        // would not read again by itself.
        QVERIFY(!c.isPollArmed());

        repository.all = {attemptOf(1, S::running, 7, k1000)};
        changes.markChanged();
        QTRY_COMPARE(c.summaryFor(QStringLiteral("7")).status, RS::running);
        QVERIFY(c.isPollArmed());
        repository.all[0].status = S::succeeded;
        clock.advance(ResumeAnalysisSummaryCoordinator::kPollIntervalMs);
        QTRY_COMPARE(c.summaryFor(QStringLiteral("7")).status, RS::ready);

        // The latch holds list answers back until it is opened, which lets the second change
        // arrive in the middle of a read.
        repository.holdLists = std::make_shared<Latch>();
        repository.calls.clear();
        changes.markChanged(); // a read starts and waits
        repository.all.append(attemptOf(2, S::running, 8, k1000));
        changes.markChanged(); // during it
        // The change during the read starts no second read beside it; it is remembered and served
        // once the first one ends.
        QCOMPARE(repository.calls.size(), 1);
        repository.holdLists->open();
        QTRY_COMPARE(repository.calls.size(), 2);
        QTRY_COMPARE(c.summaryFor(QStringLiteral("8")).status, RS::running);
    }

    void pauseAndResume()
    {
        FakeResumeAnalysisRepository repository;
        repository.all = {attemptOf(1, S::queued, 7, k1000)};
        FakeClock clock;
        ResumeAnalysisSummaryCoordinator c(&repository, &clock);
        awaitTask(c.load());
        QVERIFY(c.isPollArmed());
        // Pausing cancels the pending timer, so the minute that passes below brings no read.
        c.pause();
        QVERIFY(!c.isPollArmed());
        repository.calls.clear();
        clock.advance(60'000);
        QVERIFY(repository.calls.isEmpty());
        c.resume(); // something active: reload at once
        QTRY_COMPARE(repository.calls, QStringList{QStringLiteral("list 1")});
        QTRY_VERIFY(c.isPollArmed());
    }

    // A failed first refresh makes everything unavailable; a later failure keeps the last
    // good summaries and keeps retrying every 2 s while they show an active attempt.
    void failures()
    {
        FakeResumeAnalysisRepository repository;
        repository.all = {attemptOf(1, S::running, 7, k1000)};
        // A scripted answer for page 1 takes the place of the list that the repository would build
        // from its attempts.
        repository.pageAnswers.emplace(1, Result<ResumeAnalysisAttemptList>::error(NetworkException(QStringLiteral("down"))));
        FakeClock clock;
        ResumeAnalysisSummaryCoordinator c(&repository, &clock);
        awaitTask(c.load());
        QVERIFY(c.error());
        QCOMPARE(c.summaryFor(QStringLiteral("7")).status, RS::unavailable);
        QVERIFY(!c.isPollArmed()); // nothing known to be active

        repository.pageAnswers.clear();
        awaitTask(c.refresh());
        QCOMPARE(c.summaryFor(QStringLiteral("7")).status, RS::running);
        QVERIFY(!c.error());

        repository.pageAnswers.emplace(1, Result<ResumeAnalysisAttemptList>::error(NetworkException(QStringLiteral("down"))));
        repository.calls.clear();
        clock.advance(ResumeAnalysisSummaryCoordinator::kPollIntervalMs);
        QTRY_COMPARE(repository.calls.size(), 1);
        QTRY_VERIFY(c.error());
        // The failed read leaves the old summary in place. It still shows a running attempt, which
        // is why the poll stays armed here but was not after the failed first load.
        QCOMPARE(c.summaryFor(QStringLiteral("7")).status, RS::running);
        QVERIFY(c.isPollArmed());
    }

    // A page count that keeps growing ends as a failure instead of loading forever.
    void growingPageCountIsCapped()
    {
        FakeResumeAnalysisRepository repository;
        // Page 1 claims 2 pages, page 2 claims 3, and so on, so the end is always one page away.
        // The entry past the cap gives an overrun an answer too, and the call count would show it.
        for (qint64 page = 1; page <= ResumeAnalysisSummaryCoordinator::kMaxPages + 1; ++page)
            repository.pageAnswers.emplace(page, Result<ResumeAnalysisAttemptList>::ok({{}, page + 1}));
        FakeClock clock;
        ResumeAnalysisSummaryCoordinator c(&repository, &clock);
        awaitTask(c.load(), 20000);
        QCOMPARE(repository.calls.size(), int(ResumeAnalysisSummaryCoordinator::kMaxPages));
        QVERIFY(c.error());
        // Reaching the cap is a failed load: the pages read so far do not count as loaded.
        QVERIFY(!c.hasLoaded());
    }

    void oneRefreshAtATimeAndDispose()
    {
        FakeResumeAnalysisRepository repository;
        repository.holdLists = std::make_shared<Latch>();
        FakeClock clock;
        ResumeAnalysisSummaryCoordinator c(&repository, &clock);
        QSignalSpy changed(&c, &ResumeAnalysisSummaryCoordinator::changed);
        auto first = c.load();
        QVERIFY(c.isLoading());
        awaitTask(c.refresh()); // returns at once
        QCOMPARE(repository.calls.size(), 1);
        c.dispose();
        // Counted after dispose, so signals sent up to then do not matter; the check is about the
        // answer that arrives later.
        const int before = int(changed.size());
        repository.holdLists->open();
        // Lets the held load run to its end while the coordinator still exists; the task can be
        // moved but not copied.
        awaitTask(std::move(first));
        QCOMPARE(int(changed.size()), before);
        QVERIFY(!c.hasLoaded());
    }

    void setResumeIds()
    {
        FakeResumeAnalysisRepository repository;
        FakeClock clock;
        ResumeAnalysisSummaryCoordinator c(&repository, &clock);
        // Five texts become two ids: 0 and x are not positive numbers, and the second 7 is a
        // duplicate.
        c.setResumeIds({QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("9"), QStringLiteral("7")});
        QCOMPARE(c.resumeIds(), (QSet<qint64>{7, 9}));
        QVERIFY(repository.calls.isEmpty()); // starts no load
    }
};

// Runs without a GUI but with an event loop, which the QTRY checks need. The class is declared in
// this source file, so its moc output has to be included here as well.
QTEST_GUILESS_MAIN(TestResumeAnalysisSummary)
#include "tst_resume_analysis_summary.moc"
