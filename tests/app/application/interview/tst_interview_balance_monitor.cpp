#include "application/interview/interview_balance_monitor.h"
#include "session_harness.h"

#include <QSignalSpy>

using Level = InterviewLowBalanceLevel;

namespace {

constexpr qint64 kStart = 1'700'000'000'000;

// The balance as the service would bill it, read at the fake clock's time; reads can be held.
class BalanceRepository : public ScriptedRepository {
public:
    explicit BalanceRepository(FakeClock *clock) : ScriptedRepository(nullptr), m_clock(clock) {}

    std::function<Result<qint64>(qint64 elapsedMs)> answer;
    std::shared_ptr<Completion> gate;
    QList<qint64> readsAtMs; // elapsed fake time of each read

    QCoro::Task<Result<qint64>> getUserBalance() override
    {
        const qint64 at = m_clock->nowMs() - kStart;
        readsAtMs << at;
        if (const auto g = gate)
            co_await *g;
        co_return answer(at);
    }

private:
    FakeClock *m_clock;
};

// 25 points at 10 per minute, billed as time passes.
Result<qint64> billed25(qint64 elapsedMs)
{
    return Result<qint64>::ok(std::max<qint64>(0, 25 - elapsedMs * 10 / 60'000));
}

struct Monitor {
    FakeClock clock{kStart};
    BalanceRepository repository{&clock};
    bool live = true;
    InterviewBalanceMonitor monitor{&repository, [this] { return live; }, &clock};
    QList<QPair<qint64, InterviewLowBalanceWarning>> warnings; // elapsed ms, warning
    int stops = 0;

    Monitor()
    {
        repository.answer = billed25;
        QObject::connect(&monitor, &InterviewBalanceMonitor::lowBalanceWarningDue, &monitor,
                         [this](const InterviewLowBalanceWarning &w) { warnings.append({clock.nowMs() - kStart, w}); });
        QObject::connect(&monitor, &InterviewBalanceMonitor::stopped, &monitor, [this] { ++stops; });
    }
    // Advances in tick-sized steps, letting each read's answer arrive before the next tick.
    void advanceTo(qint64 elapsedMs)
    {
        while (clock.nowMs() - kStart < elapsedMs) {
            clock.advance(std::min<qint64>(1'000, elapsedMs - (clock.nowMs() - kStart)));
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

class TestInterviewBalanceMonitor : public QObject {
    Q_OBJECT
private slots:
    void warningsFallDueOnTheTicks()
    {
        Monitor m;
        m.monitor.start(false, false);
        QCOMPARE(m.monitor.pointsBalance(), std::optional<qint64>(25));
        QCOMPARE(m.monitor.runway()->runsOutAt(), std::optional(QDateTime::fromMSecsSinceEpoch(kStart + 150'000)));
        m.advanceTo(200'000);
        QCOMPARE(m.warnings.size(), 2);
        // The first tick with 120 s or less left is at 30 s; with 60 s or less, at 90 s.
        QCOMPARE(m.warnings[0].first, 30'000);
        QVERIFY(m.warnings[0].second == (InterviewLowBalanceWarning{Level::twoMinutes, true}));
        QCOMPARE(m.warnings[1].first, 90'000);
        QVERIFY(m.warnings[1].second.level == Level::oneMinute);
        // With an estimate, reads are 60 s apart.
        QCOMPARE(m.repository.readsAtMs, (QList<qint64>{0, 60'000, 120'000, 180'000}));
    }

    void emptyBalanceWarnsOnceWithOneMinute()
    {
        Monitor m;
        m.repository.answer = [](qint64) { return Result<qint64>::ok(0); };
        m.monitor.start(true, true);
        QCOMPARE(m.warnings.size(), 1);
        QVERIFY(m.warnings[0].second == (InterviewLowBalanceWarning{Level::oneMinute, false}));
        m.advanceTo(30'000);
        QCOMPARE(m.warnings.size(), 1);
    }

    void failedReadRetriesAfterThirtySeconds()
    {
        Monitor m;
        m.repository.answer = [](qint64 at) {
            return at == 0 ? Result<qint64>::error(NetworkException(QStringLiteral("offline"))) : billed25(at);
        };
        m.monitor.start(false, false);
        QCOMPARE(m.monitor.pointsBalance(), std::nullopt);
        m.advanceTo(95'000);
        // No estimate after the failure: the next read on the first tick 30 s later; then 60 s.
        QCOMPARE(m.repository.readsAtMs, (QList<qint64>{0, 30'000, 90'000}));
        QCOMPARE(m.monitor.pointsBalance(), std::optional<qint64>(10));
    }

    void noSecondReadWhileOneIsInFlight()
    {
        Monitor m;
        m.repository.gate = Completion::create();
        m.monitor.start(false, false);
        m.advanceTo(100'000);
        QCOMPARE(m.repository.readsAtMs, QList<qint64>{0});
        QCOMPARE(m.monitor.refreshesInFlight(), 1);
        m.repository.gate->complete();
        QCOMPARE(m.monitor.refreshesInFlight(), 0);
    }

    void lateReadDoesNotFeedTheNextSession()
    {
        Monitor m;
        m.repository.gate = Completion::create();
        const auto firstGate = m.repository.gate;
        m.repository.answer = [](qint64) { return Result<qint64>::ok(500); };
        m.monitor.start(false, false); // its read is held
        m.repository.gate = Completion::create();
        m.monitor.start(false, false); // a new session, a new runway; its read is held too
        firstGate->complete();
        QCOMPARE(m.monitor.pointsBalance(), std::optional<qint64>(500));
        QCOMPARE(m.monitor.runway()->lastBalance(), std::nullopt);
        m.repository.gate->complete();
        QCOMPARE(m.monitor.runway()->lastBalance(), std::optional<qint64>(500));
    }

    void stopsWhenTheSessionIsNoLongerLive()
    {
        Monitor m;
        m.monitor.start(false, false);
        const int stopsAfterStart = m.stops; // start() clears any earlier runway first
        m.live = false;
        m.advanceTo(5'000);
        QVERIFY(!m.monitor.isRunning());
        QCOMPARE(m.stops, stopsAfterStart + 1);
        m.advanceTo(200'000);
        QCOMPARE(m.repository.readsAtMs, QList<qint64>{0});
        QVERIFY(m.warnings.isEmpty());
        QCOMPARE(m.monitor.pointsBalance(), std::optional<qint64>(25)); // the balance stays
    }

    void topUpOnTheMainServerRearms()
    {
        Monitor m;
        m.monitor.start(false, false);
        m.advanceTo(30'000);
        QCOMPARE(m.warnings.size(), 1);
        m.repository.answer = [](qint64) { return Result<qint64>::ok(200); };
        awaitTask(m.monitor.refreshPointsBalance()); // after a purchase
        QCOMPARE(m.monitor.runway()->runsOutAt(), std::optional(QDateTime::fromMSecsSinceEpoch(kStart + 30'000 + 1'200'000)));
        QVERIFY(!m.monitor.runway()->hasWarned(Level::twoMinutes));
    }
};

QTEST_GUILESS_MAIN(TestInterviewBalanceMonitor)
#include "tst_interview_balance_monitor.moc"
