/*
 * Checks how long a points balance lasts in an interview and when a low-balance warning falls due.
 * The price test ties the per-minute rate and the points needed to start to the runway that
 * forSession builds. The later tests feed such a runway with recordBalance and then ask due,
 * runsOutAt or remaining about chosen moments. Time is passed in as an argument, so no test waits.
 * The runway remembers which levels it has reported, so the order of recordBalance and due calls
 * decides the result.
 */
#include "domain/models/interview/interview_billing.h"

#include <QTest>

using namespace std::chrono;
using Level = InterviewLowBalanceLevel;
// Lets QTest carry an optional level as a table column; an empty one stands for no warning.
Q_DECLARE_METATYPE(std::optional<InterviewLowBalanceLevel>)

namespace {
// A fixed start keeps the expected moments the same on each run; at() counts seconds from it.
const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
QDateTime at(int seconds) { return t0.addSecs(seconds); }
// Reduces a warning to its level so that it compares directly with an expected optional. No
// warning stays empty instead of being dereferenced.
std::optional<Level> levelOf(const std::optional<InterviewLowBalanceWarning> &w)
{
    return w ? std::optional<Level>(w->level) : std::nullopt;
}
} // namespace

class TestInterviewBilling : public QObject {
    Q_OBJECT
private slots:
    void startCost_data()
    {
        QTest::addColumn<bool>("edge");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("startPoints");
        // Starting takes a full minute's points at 10 per minute, but half a minute's at the
        // higher rates: 20 gives 10, 30 gives 15 and 40 gives 20.
        QTest::newRow("main server") << false << false << 10 << 10;
        QTest::newRow("edge node") << true << false << 20 << 10;
        QTest::newRow("main server, translation") << false << true << 30 << 15;
        QTest::newRow("edge node, translation") << true << true << 40 << 20;
    }
    void startCost()
    {
        QFETCH(bool, edge);
        QFETCH(bool, translation);
        QFETCH(int, rate);
        QFETCH(int, startPoints);
        QCOMPARE(PointCosts::interviewPointsPerMinute(edge, translation), rate);
        QCOMPARE(PointCosts::interviewRequiredStartPoints(edge, translation), startPoints);
        const auto runway = InterviewBalanceRunway::forSession(edge, translation);
        QCOMPARE(runway.pointsPerMinute(), rate);
        // Translation changes the price but not this: an edge session cannot be extended at either
        // rate.
        QCOMPARE(runway.extendable(), !edge);
    }

    void lastsFor_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("1 point at 10/min") << 10 << qint64(1) << qint64(6000);
        QTest::newRow("1 point at 40/min") << 40 << qint64(1) << qint64(1500);
        // One point buys 60000 / rate milliseconds, so 7 points at 40 per minute give 7 * 60000 /
        // 40 = 10500.
        QTest::newRow("7 points at 40/min truncates") << 40 << qint64(7) << qint64(10500);
        QTest::newRow("1 point at 30/min truncates") << 30 << qint64(1) << qint64(2000);
        QTest::newRow("zero") << 10 << qint64(0) << qint64(0);
        // A debt counts as no time left, not as a negative duration.
        QTest::newRow("negative") << 10 << qint64(-5) << qint64(0);
    }
    void lastsFor()
    {
        QFETCH(int, rate);
        QFETCH(qint64, balance);
        QFETCH(qint64, ms);
        QCOMPARE(InterviewBalanceRunway(true, rate).lastsFor(balance).count(), ms);
    }

    // 25 points on the main server run out at t+150 s; each level is reported once.
    void dueOnTheMainServer_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<std::optional<Level>>("expected");
        QTest::newRow("t+29 s") << 29 << std::optional<Level>();
        // The end is at 150 s, so two minutes are left at 150 - 120 = 30 s and one minute at 150 -
        // 60 = 90 s, with both moments included.
        QTest::newRow("t+30 s") << 30 << std::optional<Level>(Level::twoMinutes);
        QTest::newRow("t+31 s") << 31 << std::optional<Level>();
        QTest::newRow("t+89 s") << 89 << std::optional<Level>();
        QTest::newRow("t+90 s") << 90 << std::optional<Level>(Level::oneMinute);
        QTest::newRow("t+200 s") << 200 << std::optional<Level>();
    }
    void dueOnTheMainServer()
    {
        QFETCH(int, second);
        QFETCH(std::optional<Level>, expected);
        auto runway = InterviewBalanceRunway::forSession(false, false);
        QCOMPARE(runway.due(at(0)), std::nullopt); // nothing recorded yet
        runway.recordBalance(25, at(0));
        QCOMPARE(runway.runsOutAt(), std::optional(at(150)));
        // Replay every call up to this row, as the ticks would.
        static const int seconds[] = {29, 30, 31, 89, 90, 200};
        // A row's second must be in the array, which must rise: the loop stops at that second, and
        // a missing one would leave the result for t+200 s instead.
        std::optional<InterviewLowBalanceWarning> last;
        for (int s : seconds) {
            last = runway.due(at(s));
            if (s == second)
                break;
        }
        QCOMPARE(levelOf(last), expected);
        if (last)
            QVERIFY(last->extendable);
    }

    void zeroBalanceGivesOneMinuteOnly()
    {
        auto runway = InterviewBalanceRunway::forSession(false, false);
        runway.recordBalance(0, at(0));
        // Both limits are passed at once here. The more urgent one is reported, and the two-minute
        // level is marked as warned too, so the next call does not bring it up late.
        QCOMPARE(levelOf(runway.due(at(0))), std::optional(Level::oneMinute));
        QVERIFY(runway.hasWarned(Level::twoMinutes));
        QCOMPARE(runway.due(at(1)), std::nullopt);
        // Five seconds past the end the remaining time is held at zero rather than falling to -5
        // s.
        QCOMPARE(runway.remaining(at(5)), std::optional(milliseconds(0)));
    }

    void topUpExtendsAndRearmsOnTheMainServer()
    {
        auto runway = InterviewBalanceRunway::forSession(false, false);
        runway.recordBalance(25, at(0));
        QCOMPARE(levelOf(runway.due(at(30))), std::optional(Level::twoMinutes));
        // 200 points at 10 per minute last 1200 s from this reading. That is above two minutes, so
        // the level is armed again and falls due at 1240 - 120 = 1120 s.
        runway.recordBalance(200, at(40));
        QCOMPARE(runway.runsOutAt(), std::optional(at(40 + 1200)));
        QVERIFY(!runway.hasWarned(Level::twoMinutes));
        QCOMPARE(runway.due(at(41)), std::nullopt);
        QCOMPARE(levelOf(runway.due(at(40 + 1080))), std::optional(Level::twoMinutes));
    }

    void edgeNodeEstimateOnlyMovesCloser()
    {
        auto runway = InterviewBalanceRunway::forSession(true, false);
        runway.recordBalance(50, at(0));
        QCOMPARE(runway.runsOutAt(), std::optional(at(150)));
        QCOMPARE(levelOf(runway.due(at(30))), std::optional(Level::twoMinutes));
        // 100 points at 20 per minute would last 300 s and move the end to t+310 s. On an edge
        // node a later end is not taken over, so t+150 s stands.
        runway.recordBalance(100, at(10));
        QCOMPARE(runway.runsOutAt(), std::optional(at(150)));
        QVERIFY(runway.hasWarned(Level::twoMinutes)); // a purchase does not re-arm
        // 10 points last 30 s, which pulls the end in to t+50 s. The reading counts although due
        // was already asked about t+30 s, because it is newer than the last balance.
        runway.recordBalance(10, at(20));
        QCOMPARE(runway.runsOutAt(), std::optional(at(50)));
        const auto warning = runway.due(at(20));
        QCOMPARE(levelOf(warning), std::optional(Level::oneMinute));
        QVERIFY(!warning->extendable);
    }

    void olderReadChangesNothing()
    {
        auto runway = InterviewBalanceRunway::forSession(false, false);
        runway.recordBalance(25, at(10));
        // Accepting this earlier reading would put the end at 5 + 6000 = 6005 s instead of 10 +
        // 150 = 160 s.
        runway.recordBalance(1000, at(5));
        QCOMPARE(runway.lastBalance(), std::optional<qint64>(25));
        QCOMPARE(runway.lastBalanceAt(), std::optional(at(10)));
        QCOMPARE(runway.runsOutAt(), std::optional(at(160)));
    }
};

// No window is needed, so a core application is enough. The moc include below must stay, because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestInterviewBilling)
#include "tst_interview_billing.moc"
