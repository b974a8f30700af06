#include "coro_wait.h"
#include "fake_clock.h"
#include "platform/app_lifecycle.h"
#include "ui/resume/view_models/materials_jd_attempts_view_model.h"
#include "unused_jd_analysis_repository.h"

#include <QAbstractItemModelTester>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

// The materials hub's jobs: the three most recent, the total from the first and last pages,
// and a re-read every 8 s only while one of the three shown is active and the app is in front.
namespace {

JdAnalysisAttemptSummary summary(qint64 id, JdAnalysisAttemptStatus status = JdAnalysisAttemptStatus::succeeded)
{
    return {id, status, QStringLiteral("Job %1").arg(id), 0, 0, std::nullopt};
}

QList<JdAnalysisAttemptSummary> page(int count, qint64 firstId = 1)
{
    QList<JdAnalysisAttemptSummary> out;
    for (int i = 0; i < count; ++i)
        out.append(summary(firstId + i));
    return out;
}

// Pages the test sets; a page it did not set fails.
class PagedRepository : public UnusedJdAnalysisRepository {
public:
    std::map<qint64, JdAnalysisAttemptList> pages;
    bool failing = false;
    QList<qint64> reads;
    QCoro::Task<Result<JdAnalysisAttemptList>> listAttempts(qint64 pageNumber) override
    {
        reads.append(pageNumber);
        // The answer is what the pages held when the request came in, as a server's is.
        const bool fails = failing || !pages.count(pageNumber);
        const JdAnalysisAttemptList answer = fails ? JdAnalysisAttemptList{} : pages.at(pageNumber);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (fails)
            co_return Result<JdAnalysisAttemptList>::error(NetworkException(QStringLiteral("down")));
        co_return Result<JdAnalysisAttemptList>::ok(answer);
    }
};

} // namespace

class TestMaterialsJdAttemptsViewModel : public QObject {
    Q_OBJECT
private slots:
    void totals_data()
    {
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastCount");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("link");
        const QVariant none;
        QTest::newRow("five on one page") << 5 << 1 << 0 << 3 << QVariant(5) << "5 in all" << "All 5 jobs";
        QTest::newRow("three on one page") << 3 << 1 << 0 << 3 << QVariant(3) << "3 in all" << "";
        QTest::newRow("none") << 0 << 1 << 0 << 0 << QVariant(0) << "" << "";
        QTest::newRow("20 and 7") << 20 << 2 << 7 << 3 << QVariant(27) << "27 in all" << "All 27 jobs";
        QTest::newRow("last page empty") << 20 << 2 << 0 << 3 << none << "" << "See all jobs";
        QTest::newRow("last page larger") << 20 << 2 << 21 << 3 << none << "" << "See all jobs";
    }
    void totals()
    {
        QFETCH(int, firstCount);
        QFETCH(int, pages);
        QFETCH(int, lastCount);
        QFETCH(int, rows);
        QFETCH(QVariant, total);
        QFETCH(QString, count);
        QFETCH(QString, link);
        PagedRepository repository;
        FakeClock clock;
        MaterialsJdAttemptsViewModel vm(&repository, &clock);
        QAbstractItemModelTester tester(vm.recentRows());
        repository.pages[1] = {page(firstCount), pages};
        if (pages > 1)
            repository.pages[pages] = {page(lastCount, 100), pages};
        testsupport::awaitTask(vm.refresh());
        QCOMPARE(vm.recentRows()->rowCount(), rows);
        QCOMPARE(vm.total().has_value(), total.isValid());
        if (total.isValid())
            QCOMPARE(*vm.total(), total.toLongLong());
        QCOMPARE(vm.countText(), count);
        QCOMPARE(vm.hasMore(), !link.isEmpty());
        if (!link.isEmpty())
            QCOMPARE(vm.seeAllText(), link);
    }

    // The last page is read once per foreground refresh, not on background reads while the
    // counts stay the same.
    void lastPageReadOncePerRefresh()
    {
        PagedRepository repository;
        FakeClock clock;
        MaterialsJdAttemptsViewModel vm(&repository, &clock);
        auto first = page(20);
        first[0].status = JdAnalysisAttemptStatus::queued;
        repository.pages[1] = {first, 2};
        repository.pages[2] = {page(7, 100), 2};
        testsupport::awaitTask(vm.refresh());
        QCOMPARE(repository.reads, (QList<qint64>{1, 2}));
        clock.advance(8000);
        QTRY_COMPARE(repository.reads.size(), 3);
        QTRY_VERIFY(!vm.isRefreshing());
        QCOMPARE(repository.reads.last(), 1);
        QCOMPARE(*vm.total(), 27);
        testsupport::awaitTask(vm.refresh());
        QCOMPARE(repository.reads.mid(3), (QList<qint64>{1, 2}));
    }

    // Polling follows the three shown attempts only, every 8 s, and stops when they end.
    void pollsWhileAShownAttemptIsActive()
    {
        PagedRepository repository;
        FakeClock clock;
        MaterialsJdAttemptsViewModel vm(&repository, &clock);
        auto list = page(4);
        list[3].status = JdAnalysisAttemptStatus::running;
        repository.pages[1] = {list, 1};
        testsupport::awaitTask(vm.refresh());
        QCOMPARE(clock.pendingTimers(), 0);

        list[0].status = JdAnalysisAttemptStatus::queued;
        repository.pages[1] = {list, 1};
        testsupport::awaitTask(vm.refresh());
        const int before = int(repository.reads.size());
        clock.advance(7999);
        QCOMPARE(int(repository.reads.size()), before);
        clock.advance(1);
        QTRY_COMPARE(int(repository.reads.size()), before + 1);
        QTRY_VERIFY(!vm.isRefreshing());

        list[0].status = JdAnalysisAttemptStatus::succeeded;
        repository.pages[1] = {list, 1};
        clock.advance(8000);
        QTRY_COMPARE(int(repository.reads.size()), before + 2);
        QTRY_VERIFY(!vm.isRefreshing());
        QCOMPARE(clock.pendingTimers(), 0);
        QCOMPARE(vm.recentRows()->value(0, "rowCue").toString(), QString());
    }

    // In the background nothing is read; back in front it reads at once when a shown attempt
    // is active. A later failure keeps the rows and still polls.
    void pausesBehindTheWindow()
    {
        PagedRepository repository;
        FakeClock clock;
        AppLifecycle lifecycle;
        MaterialsJdAttemptsViewModel vm(&repository, &clock, &lifecycle);
        auto list = page(2);
        list[1].status = JdAnalysisAttemptStatus::running;
        repository.pages[1] = {list, 1};
        testsupport::awaitTask(vm.refresh());
        lifecycle.setState(Qt::ApplicationInactive);
        QCOMPARE(clock.pendingTimers(), 0);
        const int before = int(repository.reads.size());
        clock.advance(60'000);
        QCOMPARE(int(repository.reads.size()), before);
        repository.failing = true;
        lifecycle.setState(Qt::ApplicationActive);
        QTRY_COMPARE(int(repository.reads.size()), before + 1);
        QTRY_VERIFY(!vm.isRefreshing());
        QVERIFY(vm.hasLoaded());
        QCOMPARE(vm.recentRows()->rowCount(), 2);
        QCOMPARE(clock.pendingTimers(), 1);
    }

    // Another app holding the keyboard while the window stays on screen is not the background:
    // the poll goes on. Minimised it stops, and shown again it reads at once.
    void pollsBesideAnotherApp()
    {
        PagedRepository repository;
        FakeClock clock;
        AppLifecycle lifecycle;
        lifecycle.setWindowShown(true);
        MaterialsJdAttemptsViewModel vm(&repository, &clock, &lifecycle);
        auto list = page(2);
        list[0].status = JdAnalysisAttemptStatus::queued;
        repository.pages[1] = {list, 1};
        testsupport::awaitTask(vm.refresh());
        lifecycle.setState(Qt::ApplicationInactive);
        QCOMPARE(clock.pendingTimers(), 1);
        const int before = int(repository.reads.size());
        clock.advance(8000);
        QTRY_COMPARE(int(repository.reads.size()), before + 1);
        QTRY_VERIFY(!vm.isRefreshing());
        lifecycle.setWindowShown(false);
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(60'000);
        QCOMPARE(int(repository.reads.size()), before + 1);
        lifecycle.setWindowShown(true);
        QTRY_COMPARE(int(repository.reads.size()), before + 2);
        QTRY_VERIFY(!vm.isRefreshing());
    }

    // A failed first read shows its error; the retry clears it first and notifies.
    void failedFirstReadAndRetry()
    {
        PagedRepository repository;
        FakeClock clock;
        MaterialsJdAttemptsViewModel vm(&repository, &clock);
        repository.failing = true;
        testsupport::awaitTask(vm.refresh());
        QVERIFY(vm.hasError());
        QVERIFY(!vm.hasLoaded());
        repository.failing = false;
        repository.pages[1] = {page(1), 1};
        QSignalSpy changed(&vm, &MaterialsJdAttemptsViewModel::changed);
        bool errorClearedWhileLoading = false;
        connect(&vm, &MaterialsJdAttemptsViewModel::changed, this,
                [&]() { errorClearedWhileLoading = errorClearedWhileLoading || (!vm.hasError() && !vm.hasLoaded()); });
        testsupport::awaitTask(vm.refresh());
        QVERIFY(errorClearedWhileLoading);
        QCOMPARE(changed.count(), 2);
        QVERIFY(vm.hasLoaded());
    }

    // A refresh asked while a read is under way (back from the job page that made a new
    // analysis) is not lost in it: the list is read again once that read ends.
    void aRefreshDuringAReadReadsAgain()
    {
        PagedRepository repository;
        FakeClock clock;
        MaterialsJdAttemptsViewModel vm(&repository, &clock);
        repository.pages[1] = {page(2), 1};
        auto reading = vm.refresh();
        QVERIFY(vm.isRefreshing());
        repository.pages[1] = {page(3), 1};
        testsupport::awaitTask(vm.refresh());
        testsupport::awaitTask(std::move(reading));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isRefreshing(), testsupport::kEventWaitMs);
        QCOMPARE(vm.recentRows()->rowCount(), 3);
        QCOMPARE(*vm.total(), 3);
    }

    // After dispose a read that completes changes nothing and tells no one.
    void disposedIgnoresLateResults()
    {
        PagedRepository repository;
        FakeClock clock;
        MaterialsJdAttemptsViewModel vm(&repository, &clock);
        repository.pages[1] = {page(5), 1};
        QSignalSpy changed(&vm, &MaterialsJdAttemptsViewModel::changed);
        auto reading = vm.refresh();
        vm.dispose();
        testsupport::awaitTask(std::move(reading));
        QCOMPARE(changed.count(), 0);
        QVERIFY(!vm.hasLoaded());
        QCOMPARE(vm.recentRows()->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMaterialsJdAttemptsViewModel)
#include "tst_materials_jd_attempts_view_model.moc"
