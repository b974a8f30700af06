/*
 * Runs the knowledge base view model against fakes for the interview, order, user and analytics
 * services. A test first sets fields on the fakes, then builds the view model through the fixture,
 * calls its methods or commands, and waits on the event loop until the state it expects is there.
 * What the fakes recorded, such as page numbers asked, limit reads and purchases, shows which
 * requests went out. Where reads must overlap in a known order, a latch placed in a fake holds one
 * read back until the test opens it.
 */
#include "coro_wait.h"
#include "knowledge_base_fakes.h"
#include "test_environment.h"
#include "ui/knowledge_base/view_models/knowledge_base_purchase_page.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"

#include <QSignalSpy>

using testsupport::awaitTask;
using State = KnowledgeBaseViewModel::CapacityState;

// QTest keeps table values in QVariant, and purchaseOrdersPacksWithPoints_data() has a column of
// this type. The macro specialises a global template, so it stands outside the anonymous
// namespace.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The fakes are in the base class and the view model is a member here, so the fakes outlive it.
// That order matters because the view model is given plain pointers to them.
struct Fixture : KnowledgeBaseServices {
    std::unique_ptr<KnowledgeBaseViewModel> vm;

    // Only sets up the fakes. With 12 items and a page size of 10, for example, the list has two
    // pages. The view model is not built yet, so a test can still change points, limits or gates
    // before the first read.
    explicit Fixture(qint64 limit = 100, int items = 0, int pageSize = 10)
    {
        interviews.limit = limit;
        interviews.items = FakeKnowledgeBaseRepository::numbered(items);
        interviews.pageSize = pageSize;
    }
    KnowledgeBaseViewModel &make()
    {
        // Construction already starts the first refresh, so anything that refresh should meet has
        // to be set on the fakes before this call. The returned reference is valid until vm is
        // reset.
        vm = std::make_unique<KnowledgeBaseViewModel>(
            KnowledgeBaseViewModel::Services{&analytics, &interviews, &orders, &users});
        return *vm;
    }
    // Made, with its first refresh applied.
    KnowledgeBaseViewModel &loaded()
    {
        make();
        // QVERIFY expands to a plain return and cannot be used in a function that returns a
        // reference, so a timeout aborts the run. The wait is for the end of the refresh, not for
        // its success.
        if (!QTest::qWaitFor([this] { return !vm->isRefreshingCapacity(); }, testsupport::kEventWaitMs))
            qFatal("first refresh did not end");
        return *vm;
    }
    // Runs the event loop until done() is true and returns false on timeout. Tests wrap it in
    // QVERIFY, as the timeout alone fails nothing.
    bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, testsupport::kEventWaitMs); }

    ~Fixture()
    {
        // The view model goes first, so that work still suspended finds its owner gone. The waits
        // below then let outstanding reads finish while the fakes still exist, since a read
        // resumed after them would use freed memory.
        vm.reset();
        if (!interviews.drain())
            qWarning("knowledge-base reads still pending");
        if (!QTest::qWaitFor([this] { return orders.pending == 0 && users.pending == 0; }, testsupport::kEventWaitMs))
            qWarning("orders or profile reads still pending");
    }
};

// Returns the value of the first pair with this key, or an invalid QVariant when there is none.
// The purchase test relies on the invalid value to tell an absent property from an empty one.
QVariant eventValue(const AnalyticsProperties &properties, const QString &key)
{
    for (const auto &[k, v] : properties) {
        if (k == key)
            return v;
    }
    return {};
}

} // namespace

class TestKnowledgeBaseViewModel : public QObject {
    Q_OBJECT
private slots:
    void startsRefreshingAndLoadsTheSnapshot()
    {
        Fixture f(100, 12, 10);
        f.users.points = 640;
        auto &vm = f.make();
        // Control has not gone back to the event loop since make(), so these checks see the state
        // before any answer: loading, with 0 remaining and not some guess from a limit.
        QVERIFY(vm.isRefreshingCapacity());
        QVERIFY(vm.loadCommand()->running());
        QCOMPARE(vm.capacityState(), State::loading);
        QCOMPARE(vm.remainingCapacity(), qint64(0));
        // There is no further wait after this one, so the end of the refresh and the success of
        // the load command must be visible together with the snapshot. The 12 items give a first
        // page of 10 and two pages in total.
        QVERIFY(f.settle([&] { return vm.hasCapacitySnapshot(); }));
        QCOMPARE(vm.limit(), qint64(100));
        QCOMPARE(vm.points(), qint64(640));
        QCOMPARE(vm.total(), 12);
        QCOMPARE(vm.qaPairs().size(), 10);
        QCOMPARE(vm.currentPage(), 1);
        QCOMPARE(vm.totalPage(), 2);
        QVERIFY(vm.hasMorePages());
        QVERIFY(!vm.isRefreshingCapacity());
        QVERIFY(vm.loadCommand()->succeeded());
    }

    void capacity_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("items");
        QTest::addColumn<State>("state");
        QTest::addColumn<qint64>("remaining");
        // The near-limit state starts at 75 of 100, and 74 is still available. Remaining is the
        // limit less the total and stops at zero: 60 items against a limit of 50 would be -10 and
        // is reported as 0. A limit of 0 is full even with no items.
        QTest::newRow("75 of 100 is near the limit") << qint64(100) << 75 << State::nearLimit << qint64(25);
        QTest::newRow("74 of 100 is available") << qint64(100) << 74 << State::available << qint64(26);
        QTest::newRow("100 of 100 is full") << qint64(100) << 100 << State::full << qint64(0);
        QTest::newRow("limit 0 is full") << qint64(0) << 0 << State::full << qint64(0);
        QTest::newRow("limit 0 with items is full") << qint64(0) << 3 << State::full << qint64(0);
        QTest::newRow("60 of 50 is full, none left") << qint64(50) << 60 << State::full << qint64(0);
        QTest::newRow("20 of 50 leaves 30") << qint64(50) << 20 << State::available << qint64(30);
    }
    void capacity()
    {
        QFETCH(qint64, limit);
        QFETCH(int, items);
        QFETCH(State, state);
        QFETCH(qint64, remaining);
        // The page size stays at 10, so with 75 items only 10 are in the list. The expected 25
        // remaining shows that usage comes from the reported total and not from the loaded rows.
        Fixture f(limit, items);
        auto &vm = f.loaded();
        QCOMPARE(vm.capacityState(), state);
        QCOMPARE(vm.remainingCapacity(), remaining);
    }

    void importReviewRemainingCapacity_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("remaining");
        // One page is enough because its answer carries the total. With a limit of 0 the result is
        // 0 whatever the total is, so no page is read and the expected list is empty.
        QTest::addColumn<QList<int>>("pagesAsked");
        QTest::newRow("60 of 50") << qint64(50) << 60 << qint64(0) << QList<int>{1};
        QTest::newRow("20 of 50") << qint64(50) << 20 << qint64(30) << QList<int>{1};
        QTest::newRow("limit 0 reads no page") << qint64(0) << 5 << qint64(0) << QList<int>{};
    }
    void importReviewRemainingCapacity()
    {
        QFETCH(qint64, limit);
        QFETCH(int, items);
        QFETCH(qint64, remaining);
        QFETCH(QList<int>, pagesAsked);
        Fixture f(limit, items);
        auto &vm = f.loaded();
        // The first refresh has already asked for page 1; without this the record would hold that
        // request too.
        f.interviews.pagesAsked.clear();
        // The call is a plain query: it answers its caller and must not notify the screens bound
        // to the view model.
        QSignalSpy changed(&vm, &KnowledgeBaseViewModel::changed);
        const auto result = awaitTask(vm.getImportReviewRemainingCapacity());
        QCOMPARE(result.value(), remaining);
        QCOMPARE(f.interviews.pagesAsked, pagesAsked);
        QCOMPARE(changed.size(), 0);

        // A failed limit read has to come back as an error, so that the caller cannot mistake it
        // for zero remaining capacity.
        f.interviews.limitFails = true;
        QVERIFY(awaitTask(vm.getImportReviewRemainingCapacity()).errorAs<ApiError>());
    }

    // Only the newest refresh applies; a superseded one reports Ok even when it fails.
    void overlappingRefreshes_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("first succeeds late") << false;
        QTest::newRow("first fails late") << true;
    }
    void overlappingRefreshes()
    {
        QFETCH(bool, firstFails);
        Fixture f(100, 3);
        auto &vm = f.loaded();
        auto held = std::make_shared<Latch>();
        // The first refresh meets this gate at its limit read and stays there. The local pointer
        // keeps the latch reachable after the gate is taken out of the fake, so that later reads
        // pass freely.
        f.interviews.limitGate = held;
        std::optional<Result<void>> first;
        // The view model and the output are parameters because a coroutine lambda's captures live
        // in the closure object and not in the coroutine frame. The output is a reference, so the
        // optional must outlive the run.
        auto run = [](KnowledgeBaseViewModel *v, std::optional<Result<void>> &out) -> QCoro::Task<> {
            out.emplace(co_await v->refreshCapacitySnapshot());
        };
        // A QCoro task starts running when called, so the first refresh is already waiting at the
        // gate when the next line removes it.
        auto firstRun = run(&vm, first);
        f.interviews.limitGate.reset();
        f.interviews.limit = 300;
        const auto second = awaitTask(vm.refreshCapacitySnapshot());
        QVERIFY(second.isOk());
        QCOMPARE(vm.limit(), qint64(300));

        // The held read can bring 100 or 999, and both differ from the 300 applied by the second
        // refresh. The limit staying at 300 therefore proves that the late answer was dropped.
        f.interviews.limit = 999;
        f.interviews.limitFails = firstFails;
        // Created after the second refresh has ended, so a signal counted here could only come
        // from the superseded one.
        QSignalSpy changed(&vm, &KnowledgeBaseViewModel::changed);
        held->open();
        QVERIFY(f.settle([&] { return first.has_value(); }));
        QVERIFY2(first->isOk(), qPrintable(first->toString()));
        QCOMPARE(vm.limit(), qint64(300));
        QVERIFY(!vm.isRefreshingCapacity());
        QCOMPARE(changed.size(), 0);
    }

    void failedRefreshKeepsTheSnapshot()
    {
        Fixture f(100, 3);
        auto &vm = f.loaded();
        // The limit read succeeds with 500 while the profile read fails. The limit must stay at
        // 100, as a snapshot is applied whole or not at all.
        f.users.fail = true;
        f.interviews.limit = 500;
        const auto result = awaitTask(vm.refreshCapacitySnapshot());
        QVERIFY(result.errorAs<NetworkException>());
        QCOMPARE(vm.limit(), qint64(100));
        QVERIFY(vm.hasCapacitySnapshot());
        QVERIFY(!vm.isRefreshingCapacity());
    }

    void loadMoreIsGuarded()
    {
        // 25 items make pages of 10, 10 and 5, so page 3 is the last one and the list grows 10,
        // 20, 25.
        Fixture f(100, 25, 10);
        auto &vm = f.make();
        // While the first refresh runs.
        vm.loadMoreQaPairs();
        QVERIFY(f.settle([&] { return vm.hasCapacitySnapshot(); }));
        // The early call was dropped and not queued: page 1 from the refresh is the only request.
        QCOMPARE(f.interviews.pagesAsked, QList<int>{1});

        // While a page load runs: one request only.
        vm.loadMoreQaPairs();
        QVERIFY(vm.isLoadingMore());
        vm.loadMoreQaPairs();
        QVERIFY(f.settle([&] { return !vm.isLoadingMore(); }));
        QCOMPARE(f.interviews.pagesAsked, (QList<int>{1, 2}));
        QCOMPARE(vm.qaPairs().size(), 20);
        QCOMPARE(vm.currentPage(), 2);

        // After a failure, until retried; the retry asks the same page.
        f.interviews.failingPages = {3};
        vm.loadMoreQaPairs();
        QVERIFY(f.settle([&] { return vm.hasLoadMoreError(); }));
        QVERIFY(!vm.isLoadingMore());
        QCOMPARE(vm.qaPairs().size(), 20);
        vm.loadMoreQaPairs();
        // A request that should not happen cannot be waited for, so a short pause gives a wrong
        // one time to show up in pagesAsked.
        QTest::qWait(10);
        QCOMPARE(f.interviews.pagesAsked, (QList<int>{1, 2, 3}));
        f.interviews.failingPages.clear();
        vm.retryLoadMoreQaPairs();
        // The retry clears the error at once, before its answer arrives. The failure had not moved
        // the current page on, so page 3 is asked a second time.
        QVERIFY(!vm.hasLoadMoreError());
        QVERIFY(f.settle([&] { return !vm.isLoadingMore(); }));
        QCOMPARE(f.interviews.pagesAsked, (QList<int>{1, 2, 3, 3}));
        QCOMPARE(vm.qaPairs().size(), 25);
        QVERIFY(!vm.hasMorePages());

        // On the last page.
        vm.loadMoreQaPairs();
        vm.retryLoadMoreQaPairs();
        QTest::qWait(10);
        QCOMPARE(f.interviews.pagesAsked.size(), 4);
    }

    // A refresh supersedes a page load still running.
    void refreshDropsARunningPageLoad()
    {
        Fixture f(100, 25, 10);
        auto &vm = f.loaded();
        f.interviews.gate = std::make_shared<Latch>();
        vm.loadMoreQaPairs();
        QVERIFY(vm.isLoadingMore());
        // Page 2 is now held at the latch. Taking the gate out lets the refresh read its own page
        // 1 without being held as well.
        auto held = f.interviews.gate;
        f.interviews.gate.reset();
        QVERIFY(awaitTask(vm.refreshCapacitySnapshot()).isOk());
        held->open();
        // Lets the late page 2 arrive. Had it been appended, the list would hold 20 items and the
        // current page would be 2.
        QVERIFY(f.interviews.drain());
        QCOMPARE(vm.qaPairs().size(), 10);
        QCOMPARE(vm.currentPage(), 1);
        QVERIFY(!vm.isLoadingMore());
    }

    void resetReplacesTheList()
    {
        Fixture f(100, 25, 10);
        auto &vm = f.loaded();
        vm.loadMoreQaPairs();
        QVERIFY(f.settle([&] { return vm.qaPairs().size() == 20; }));
        f.interviews.items = FakeKnowledgeBaseRepository::numbered(4, QStringLiteral("R"));
        vm.resetQaPairs();
        // isLoadingMore() covers the read of a reset too, so the wait ends when the new list is
        // in. Four items fit one page, which is why the list can be compared with the whole fake
        // store.
        QVERIFY(f.settle([&] { return !vm.isLoadingMore(); }));
        QCOMPARE(vm.qaPairs(), f.interviews.items);
        QCOMPARE(vm.total(), 4);
        QCOMPARE(vm.totalPage(), 1);
        // A reset replaces the list and its paging but keeps the capacity snapshot already taken.
        QCOMPARE(vm.limit(), qint64(100));
        QVERIFY(vm.hasCapacitySnapshot());
    }

    // A reset over the first refresh replaces the list at once, and a new refresh then reads
    // the capacity so the usage does not wait for a manual refresh.
    void resetDuringTheFirstRefresh()
    {
        Fixture f(100, 5);
        auto held = std::make_shared<Latch>();
        f.interviews.limitGate = held;
        auto &vm = f.make();
        QVERIFY(vm.isRefreshingCapacity());
        // Only the first limit read stays held. The refresh that follows the reset has to get
        // through.
        f.interviews.limitGate.reset();
        f.interviews.gate = std::make_shared<Latch>(); // hold the page load
        QSignalSpy changed(&vm, &KnowledgeBaseViewModel::changed);
        vm.resetQaPairs();
        QVERIFY(!vm.isRefreshingCapacity());
        QCOMPARE(vm.capacityState(), State::loading);
        // The held refresh has not got past its limit read, so this single page request belongs to
        // the reset.
        QVERIFY(f.settle([&] { return f.interviews.pagesAsked.size() == 1; }));
        f.interviews.gate->open();
        QVERIFY(f.settle([&] { return vm.total() == 5; }));
        QCOMPARE(vm.qaPairs().size(), 5);

        QVERIFY(f.settle([&] { return vm.hasCapacitySnapshot(); }));
        // One read is the held one from the first refresh, the other comes from the new refresh
        // after the reset.
        QCOMPARE(f.interviews.limitReads, 2);
        QCOMPARE(vm.capacityState(), State::available);
        held->open(); // the superseded first refresh applies nothing
        // The load command still waits for the first refresh, so it can end only once the latch is
        // open. Being superseded counts as success.
        QVERIFY(f.settle([&] { return !vm.loadCommand()->running(); }));
        QVERIFY(vm.loadCommand()->succeeded());
        QCOMPARE(vm.limit(), qint64(100));
    }

    void tooFewPointsBeforeOrdering()
    {
        Fixture f;
        f.users.points = 600;
        auto &vm = f.loaded();
        f.analytics.events.clear();
        // A pack costs 250 points, so 3 packs need 750 and the 600 held are too few. The check
        // comes before the order and before the first analytics event, hence both records stay
        // empty.
        awaitTask(vm.purchaseCommand()->execute(3));
        const auto &result = *vm.purchaseCommand()->result();
        const auto *error = result.errorAs<KnowledgeBaseInsufficientPointsException>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->required, qint64(750));
        QCOMPARE(error->available, qint64(600));
        QVERIFY(f.orders.purchases.isEmpty());
        QVERIFY(f.analytics.events.isEmpty());
    }

    void purchaseOrdersPacksWithPoints_data()
    {
        // An empty optional lets the order through; a number is the business code the fake refuses
        // it with.
        QTest::addColumn<std::optional<int>>("refusal");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("paid") << std::optional<int>() << "success";
        QTest::newRow("refused for points re-reads them") << std::optional<int>(407002) << "failure";
        QTest::newRow("other refusal passes on") << std::optional<int>(500001) << "failure";
    }
    void purchaseOrdersPacksWithPoints()
    {
        QFETCH(std::optional<int>, refusal);
        QFETCH(QString, outcome);
        Fixture f;
        f.users.points = 1000;
        auto &vm = f.loaded();
        f.analytics.events.clear();
        f.orders.refuseWith = refusal;
        // The view model still holds 1000, so its own check passes for 2 packs at 500 and the
        // order goes out. The two values also show afterwards whether points were read again: 300
        // if so, 1000 if not.
        f.users.points = 300; // spent elsewhere meanwhile
        awaitTask(vm.purchaseCommand()->execute(2));
        const auto &result = *vm.purchaseCommand()->result();

        QCOMPARE(f.orders.purchases.size(), 1);
        const PurchaseRequest &request = f.orders.purchases.first();
        QCOMPARE(request.processor, PurchaseRequestProcessor::alipay);
        QCOMPARE(request.userAgent, PurchaseRequestUserAgent::mobile);
        QCOMPARE(request.type, PurchaseRequestType::fiftyPairLimit);
        QCOMPARE(request.discount, PurchaseRequestDiscount::none);
        QCOMPARE(request.quantity, qint64(2));

        QCOMPARE(f.analytics.events.size(), 2);
        const QStringList actions{"payment_started", "payment_start_result"};
        for (int i = 0; i < 2; ++i) {
            const auto &[name, properties] = f.analytics.events.at(i);
            QCOMPARE(name, QStringLiteral("purchase_action"));
            QCOMPARE(eventValue(properties, "action").toString(), actions.at(i));
            QCOMPARE(eventValue(properties, "payment_method").toString(), QStringLiteral("alipay"));
            QCOMPARE(eventValue(properties, "plan_id").toString(), QStringLiteral("50_qa_pair_limit"));
            QCOMPARE(eventValue(properties, "screen").toString(), QStringLiteral("knowledge_base_purchase"));
            QCOMPARE(eventValue(properties, "quantity").toInt(), 2);
        }
        // The start event goes out before the outcome is known and must not carry the property at
        // all.
        QVERIFY(!eventValue(f.analytics.events.first().second, "result").isValid());
        QCOMPARE(eventValue(f.analytics.events.last().second, "result").toString(), outcome);

        if (!refusal) {
            QCOMPARE(result.value().orderId, QStringLiteral("O1"));
            QCOMPARE(vm.points(), qint64(1000)); // the screens refresh after a purchase
        } else if (*refusal == 407002) {
            const auto *error = result.errorAs<KnowledgeBaseInsufficientPointsException>();
            QVERIFY2(error, qPrintable(result.toString()));
            // Required is 2 packs at 250. Available is the freshly read 300 and not the 1000 held
            // when the order was sent.
            QCOMPARE(error->required, qint64(500));
            QCOMPARE(error->available, qint64(300));
            QCOMPARE(vm.points(), qint64(300));
        } else {
            QCOMPARE(result.errorAs<ApiError>()->businessCode, *refusal);
            QCOMPARE(vm.points(), qint64(1000));
        }
    }

    void insufficientPointsText()
    {
        QCOMPARE(KnowledgeBaseInsufficientPointsException(750, 600).toString(),
                 QStringLiteral("Not enough points: the expansion needs 750 points, you have 600."));
        // Amounts of points are grouped wherever they are written.
        QCOMPARE(KnowledgeBaseInsufficientPointsException(1250, 1000).toString(),
                 QStringLiteral("Not enough points: the expansion needs 1,250 points, you have 1,000."));
        // The page words its text separately from the exception but has to group the amounts in
        // the same way.
        QCOMPARE(KnowledgeBasePurchasePage::pointsShortText(12500, 1000),
                 QStringLiteral("The expansion needs 12,500 points; you have 1,000."));
    }

    void purchaseQuantityStaysInRange()
    {
        Fixture f;
        auto &vm = f.loaded();
        QSignalSpy changed(&vm, &KnowledgeBaseViewModel::changed);
        vm.decreasePurchaseQuantity();
        QCOMPARE(vm.purchaseQuantity(), 1);
        QCOMPARE(changed.size(), 0);
        // The quantity runs from 1 to 100. Of the 120 steps the first 99 change it and notify; the
        // other 21 do nothing and stay silent.
        for (int i = 0; i < 120; ++i)
            vm.increasePurchaseQuantity();
        QCOMPARE(vm.purchaseQuantity(), 100);
        QCOMPARE(changed.size(), 99);
        vm.decreasePurchaseQuantity();
        QCOMPARE(vm.purchaseQuantity(), 99);
    }

    // Writes go to the service one item at a time and leave the list for the screens to reload.
    void writesPassThrough()
    {
        Fixture f(100, 3);
        auto &vm = f.loaded();
        const QaPair pair{"draft", "Q", "A"};
        awaitTask(vm.storeQaPairCommand()->execute(pair));
        awaitTask(vm.updateQaPairCommand()->execute(pair));
        awaitTask(vm.deleteQaPairCommand()->execute(QStringLiteral("id-1")));
        // One store call carrying one pair, therefore a list within a list.
        QCOMPARE(f.interviews.stored, QList<QList<QaPair>>{QList<QaPair>{pair}});
        QCOMPARE(f.interviews.updated, QList<QaPair>{pair});
        QCOMPARE(f.interviews.deleted, QList<QStringList>{QStringList{"id-1"}});
        // Even the delete leaves the three loaded items and the total as they were.
        QCOMPARE(vm.qaPairs().size(), 3);
        QCOMPARE(vm.total(), 3);

        // The refusal has to reach the command's result as the same ApiError. Unlike in a
        // purchase, code 407002 is not turned into an error about points here.
        f.interviews.writeResult = Result<void>::error(ApiError(200, 407002, QStringLiteral("refused")));
        awaitTask(vm.storeQaPairCommand()->execute(pair));
        QCOMPARE(vm.storeQaPairCommand()->result()->errorAs<ApiError>()->businessCode, 407002);

        // QML hands an item over as a map.
        vm.updateQaPairCommand()->trigger(QVariantMap{{"id", "id-2"}, {"question", "Q2"}, {"answer", "A2"}});
        // trigger() gives no task to await, so the test watches the fake. The update made earlier
        // is the first entry and this one the second.
        QVERIFY(f.settle([&] { return f.interviews.updated.size() == 2; }));
        QCOMPARE(f.interviews.updated.last(), (QaPair{"id-2", "Q2", "A2"}));
    }

    void disposedNeverNotifies()
    {
        Fixture f(100, 3);
        auto &vm = f.make();
        QSignalSpy changed(&vm, &KnowledgeBaseViewModel::changed);
        vm.dispose();
        // Disposal silences the object but does not stop it: the running refresh still applies its
        // snapshot, and no signal is sent for it or for the later quantity change.
        QVERIFY(f.settle([&] { return vm.hasCapacitySnapshot(); }));
        vm.increasePurchaseQuantity();
        QCOMPARE(changed.size(), 0);
    }

    void destroyedWhileRefreshing()
    {
        Fixture f(100, 3);
        f.interviews.limitGate = std::make_shared<Latch>();
        f.make();
        // The refresh is suspended at its limit read when its owner is destroyed. Once that read
        // ends, the coroutine must notice this and not go on to the profile read.
        f.vm.reset();
        QVERIFY(f.interviews.drain());
        QCOMPARE(f.interviews.limitReads, 1);
        QCOMPARE(f.users.reads, 0); // the refresh stopped with its owner
    }
};

KESTROVA_TEST_MAIN(TestKnowledgeBaseViewModel)
#include "tst_knowledge_base_view_model.moc"
