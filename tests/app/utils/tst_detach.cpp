/*
 * Checks how a coroutine that nobody awaits ends once it is handed to detach with an owner, a
 * label and a continuation. Each test suspends a coroutine on a gate's signal, sets up the
 * condition, then opens the gate. The value must reach the continuation, a destroyed owner must
 * silence it, and an exception must end as a warning that starts with the label.
 */
#include "utils/app_exception.h"
#include "utils/detach.h"
#include "test_environment.h"

#include <QCoroSignal>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

struct Gate : QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

QCoro::Task<int> valueAfter(Gate *gate, int value, bool *finished = nullptr)
{
    co_await qCoro(gate, &Gate::opened);
    if (finished)
        *finished = true;
    co_return value;
}

QCoro::Task<> failAfter(Gate *gate, bool *threw)
{
    co_await qCoro(gate, &Gate::opened);
    *threw = true;
    throw FormatException(QStringLiteral("bad reply"));
}

} // namespace

class TestDetach : public QObject {
    Q_OBJECT
private slots:
    void continuationGetsTheValue();
    void continuationIsDroppedWhenTheOwnerIsGone();
    void failureIsLoggedNotLost();
};

void TestDetach::continuationGetsTheValue()
{
    Gate gate;
    QObject owner;
    int seen = 0;
    detach(valueAfter(&gate, 7), &owner, "value", [&seen](int value) { seen = value; });
    QCOMPARE(seen, 0);
    gate.open();
    QTRY_COMPARE(seen, 7);
}

void TestDetach::continuationIsDroppedWhenTheOwnerIsGone()
{
    Gate gate;
    auto owner = std::make_unique<QObject>();
    bool ran = false;
    bool finished = false;
    detach(valueAfter(&gate, 7, &finished), owner.get(), "value", [&ran](int) { ran = true; });
    owner.reset();
    gate.open();
    QTRY_VERIFY(finished);
    // Gives an already queued continuation the chance to run, so the check below cannot pass
    // merely by being early.
    QCoreApplication::processEvents();
    QVERIFY(!ran);
}

void TestDetach::failureIsLoggedNotLost()
{
    Gate gate;
    QObject owner;
    bool ran = false;
    bool threw = false;
    detach(failAfter(&gate, &threw), &owner, "sync", [&ran]() { ran = true; });
    // Registered before the gate opens; QTest fails the test if this exact warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "sync failed: FormatException: bad reply");
    gate.open();
    QTRY_VERIFY(threw);
    QVERIFY(!ran);
}

KESTROVA_TEST_MAIN(TestDetach)
#include "tst_detach.moc"
