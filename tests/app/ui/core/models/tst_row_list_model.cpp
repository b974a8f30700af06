/*
 * Hands a row list model one whole list after another through setRows() and checks what it
 * signals. Rows are matched by their key, so a new list comes out as single row steps, and
 * dataChanged is kept for rows whose value differs. The tester and the spies are in place before
 * the first setRows(), so they watch the first fill as well.
 */
#include "ui/core/models/row_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Row {
    QString key;
    int value = 0;
    bool operator==(const Row &) const = default;
};

// One row per character, each with value 0: two lists made here can differ in keys and order but
// not in values.
QList<Row> rows(const QString &keys)
{
    QList<Row> list;
    for (const QChar key : keys)
        list.append({QString(key), 0});
    return list;
}

QString keysOf(const RowListModel &model)
{
    QString keys;
    for (int row = 0; row < model.count(); ++row)
        keys += model.value(row, "key").toString();
    return keys;
}

// The model stands first because the tester and the spies take its address; they are destroyed
// before it.
struct Rig {
    RowList<Row> model{{rowRole("key", &Row::key), rowRole("value", &Row::value)}};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changes{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy counts{&model, &RowListModel::countChanged};
};

} // namespace

class TstRowListModel : public QObject {
    Q_OBJECT
private slots:
    // Any new order of keys is reached by removes, moves and inserts; never a reset.
    void followsTheKeys_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("from empty") << "" << "abc";
        QTest::newRow("to empty") << "abc" << "";
        QTest::newRow("append a page") << "abc" << "abcde";
        QTest::newRow("insert in the middle") << "ac" << "abc";
        QTest::newRow("remove from the middle") << "abcd" << "ad";
        QTest::newRow("reverse") << "abcd" << "dcba";
        QTest::newRow("mixed") << "abcde" << "eXbYa";
    }
    void followsTheKeys()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        Rig rig;
        rig.model.setRows(rows(before));
        // The first fill may have changed the count, so its signal is dropped. The resets spy is
        // not cleared and covers both calls.
        rig.counts.clear();
        rig.model.setRows(rows(after));
        QCOMPARE(keysOf(rig.model), after);
        QCOMPARE(rig.resets.count(), 0);
        QCOMPARE(rig.changes.count(), 0); // same values: nothing redrawn
        // One signal per setRows(), however many rows come and go: "abc" to "abcde" expects one,
        // while "abcde" to "eXbYa" still has five rows and expects none.
        QCOMPARE(rig.counts.count(), int(before.size() != after.size()));
    }

    // A changed row is redrawn alone, also when it moved.
    void changedRowsAreRedrawnOneByOne()
    {
        Rig rig;
        rig.model.setRows({{"a", 1}, {"b", 2}, {"c", 3}});
        rig.changes.clear();
        rig.model.setRows({{"a", 1}, {"b", 20}, {"c", 3}});
        QCOMPARE(rig.changes.count(), 1);
        QCOMPARE(rig.changes.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(rig.changes.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(rig.model.value(1, "value").toInt(), 20);

        rig.changes.clear();
        // c goes from row 2 to row 0 and from 3 to 30, while a and b shift down unchanged. The
        // single dataChanged must name row 0, where c ends up.
        rig.model.setRows({{"c", 30}, {"a", 1}, {"b", 20}});
        QCOMPARE(keysOf(rig.model), QStringLiteral("cab"));
        QCOMPARE(rig.changes.count(), 1);
        QCOMPARE(rig.changes.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(rig.model.value(0, "value").toInt(), 30);
        QCOMPARE(rig.resets.count(), 0);
    }

    void rolesByName()
    {
        Rig rig;
        rig.model.setRows({{"a", 7}});
        QCOMPARE(rig.model.roleNames().value(rig.model.roleOf("value")), QByteArray("value"));
        QCOMPARE(rig.model.value(0, "value").toInt(), 7);
        // An unknown role name and a row past the end both give an invalid QVariant.
        QVERIFY(!rig.model.value(0, "missing").isValid());
        QVERIFY(!rig.model.value(1, "value").isValid());
    }
};

QTEST_GUILESS_MAIN(TstRowListModel)
#include "tst_row_list_model.moc"
