/*
 * Checks how the row model translates changes in the view model's list into row signals, and how
 * an answer is shortened to a one-line preview. Items sit in a fake repository, the view model
 * reads them ten at a time, and the row model on top is watched by signal spies and Qt's model
 * tester. Loading is asynchronous, so the tests wait with QTRY macros before they count signals.
 */
#include "coro_wait.h"
#include "knowledge_base_fakes.h"
#include "test_environment.h"
#include "ui/knowledge_base/view_models/knowledge_base_item_list_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// A view model over the fakes with its row model and the model tester, both attached before
// the first page arrives.
struct Fixture : KnowledgeBaseServices {
    std::unique_ptr<KnowledgeBaseViewModel> vm;
    std::unique_ptr<KnowledgeBaseItemListModel> rows;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit Fixture(int items)
    {
        // The items go in before the view model exists, because no test asks for page 1 itself:
        // the load begins once these objects are built.
        interviews.items = FakeKnowledgeBaseRepository::numbered(items);
        vm = std::make_unique<KnowledgeBaseViewModel>(
            KnowledgeBaseViewModel::Services{&analytics, &interviews, &orders, &users});
        rows = std::make_unique<KnowledgeBaseItemListModel>(vm.get());
        // In QtTest mode a broken model rule, such as a row count that disagrees with the signals,
        // fails the running test.
        tester = std::make_unique<QAbstractItemModelTester>(rows.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    ~Fixture()
    {
        // Each object was built on a raw pointer to the one before, so they go in reverse order.
        // The fake is drained last, once the view model is gone.
        tester.reset();
        rows.reset();
        vm.reset();
        interviews.drain();
    }
    QString question(int row) const
    {
        return rows->data(rows->index(row), KnowledgeBaseItemListModel::QuestionRole).toString();
    }
};

} // namespace

class TestKnowledgeBaseItemListModel : public QObject {
    Q_OBJECT

private slots:
    // Page 1 arrives as inserted rows, each further page is inserted after them; the list is
    // never reset.
    void pagesAreInsertedAfterTheShownRows()
    {
        Fixture f(25);
        // Attached before the event loop runs again, so the insertion of page 1 is still counted.
        QSignalSpy inserted(f.rows.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(f.rows.get(), &QAbstractItemModel::modelReset);
        QTRY_COMPARE(f.rows->rowCount(), 10);
        QCOMPARE(inserted.size(), 1);

        f.vm->loadMoreQaPairs();
        QTRY_COMPARE(f.rows->rowCount(), 20);
        QCOMPARE(inserted.size(), 2);
        // Arguments 1 and 2 of rowsInserted are the first and last new row, both inclusive: ten
        // rows shown before, so page 2 takes 10 to 19.
        QCOMPARE(inserted.last().at(1).toInt(), 10);
        QCOMPARE(inserted.last().at(2).toInt(), 19);
        QCOMPARE(f.question(0), QStringLiteral("Q1"));
        QCOMPARE(f.question(19), QStringLiteral("Q20"));
        QCOMPARE(resets.size(), 0);
    }

    // A reload from page 1 after one item changed: that row alone changes, the later pages'
    // rows go, and nothing else is touched.
    void aReloadChangesOnlyTheRowsThatDiffer()
    {
        Fixture f(25);
        QTRY_COMPARE(f.rows->rowCount(), 10);
        f.vm->loadMoreQaPairs();
        QTRY_COMPARE(f.rows->rowCount(), 20);
        // Index 3 lies on page 1, so the reload reads it again; the shown row keeps its old text
        // until then.
        f.interviews.items[3].question = QStringLiteral("Changed");

        // These spies start after both pages are in, so they count the reload alone.
        QSignalSpy changed(f.rows.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(f.rows.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(f.rows.get(), &QAbstractItemModel::modelReset);
        f.vm->resetQaPairs();
        QTRY_COMPARE(f.rows->rowCount(), 10);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 3);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 3);
        QCOMPARE(f.question(3), QStringLiteral("Changed"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 10);
        QCOMPARE(removed.first().at(2).toInt(), 19);
        QCOMPARE(resets.size(), 0);
    }

    // The view model notifies for its flags too (a refresh starting and ending); rows whose
    // items did not change stay quiet.
    void flagChangesLeaveTheRowsAlone()
    {
        Fixture f(5);
        QTRY_COMPARE(f.rows->rowCount(), 5);
        // Lets a refresh already under way end first, so its notifications do not reach the spies
        // below.
        QTRY_VERIFY(!f.vm->isRefreshingCapacity());
        QSignalSpy changed(f.rows.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(f.rows.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(f.rows.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy notified(f.vm.get(), &KnowledgeBaseViewModel::changed);
        QVERIFY(testsupport::awaitTask(f.vm->refreshCapacitySnapshot()).isOk());
        // Proves that the view model did notify; without this, the zero below could simply mean
        // that nothing happened.
        QVERIFY(notified.size() >= 2);
        QCOMPARE(changed.size() + inserted.size() + removed.size(), 0);
    }

    // A run of whitespace holding a line break becomes one space, so "a  \t\n   b" gives "a b",
    // while a run without a break keeps its width. Whitespace at the ends goes, which leaves an
    // empty preview when there is nothing else.
    void answerPreview_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("preview");
        QTest::newRow("one line") << "Plain answer" << "Plain answer";
        QTest::newRow("paragraphs") << "First.\n\nSecond." << "First. Second.";
        QTest::newRow("spaces around a break") << "a  \t\n   b" << "a b";
        QTest::newRow("only breaks and spaces") << " \n \n  " << "";
        QTest::newRow("spaces without a break stay") << "a    b" << "a    b";
        QTest::newRow("ends trimmed") << "\n  answer \n" << "answer";
    }
    void answerPreview()
    {
        QFETCH(QString, answer);
        QFETCH(QString, preview);
        QCOMPARE(knowledgeBaseAnswerPreview(answer), preview);
    }
};

KESTROVA_TEST_MAIN(TestKnowledgeBaseItemListModel)
#include "tst_knowledge_base_item_list_model.moc"
