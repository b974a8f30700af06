#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class AppLifecycle;
class Clock;
class ClockTimer;

// What one read of the work says about the next.
enum class ServerJobNext {
    again, // read again after the interval
    retry, // the read failed: read again after the interval stretched by the failures so far
    done,  // nothing to follow any more
};

// When a job reads. Every figure a feature's rule gives lives in its own schedule.
struct ServerJobSchedule {
    qint64 intervalMs = 2000;
    // The interval by the time since the job began (a paced watch), in place of intervalMs.
    std::function<qint64(qint64 elapsedMs)> pace;
    // Each failed read in a row doubles the wait, at most this many times.
    int maxBackoffSteps = 0;
    // The job ends with timedOut() when a read comes due this long after it began (0: never).
    qint64 timeoutMs = 0;
    // The job ends with failedTooOften() after this many failed reads in a row (0: never).
    int maxFailures = 0;
    // Back in front with a read that came due behind the window: read at once, or wait a whole
    // interval again.
    bool readAtOnceInFront = true;
};

// Server work that outlives the call that started it (an analysis, an import, an order),
// followed until it ends: its read runs on the injected clock's timer, waits while the app is
// behind the window or the owner holds it, stretches the interval after failures, and a
// superseded run's late answer is dropped before it reaches the owner. A view model keeps one
// per piece of work as its child; the read touches only services, the apply only its owner.
class ServerJob : public QObject {
    Q_OBJECT
public:
    using Next = ServerJobNext;
    enum class Start { now, later, idle };

    // lifecycle may be null: the job then never waits for the window.
    ServerJob(ServerJobSchedule schedule, Clock *clock, AppLifecycle *lifecycle = nullptr, QObject *parent = nullptr);
    ~ServerJob() override;

    // Follows new work, superseding the run before: read() is awaited, and its answer goes to
    // apply() only while this run is still the current one. apply() says what comes next.
    template <typename T>
    void follow(std::function<QCoro::Task<T>()> read, std::function<Next(const T &)> apply, Start start = Start::now)
    {
        _begin([read = std::move(read), apply = std::move(apply)]() { return _readThenApply<T>(read, apply); }, start);
    }

    // Reads the current work at once, in front of the user (even while waiting); returns at
    // once when a read is already under way or there is no work.
    QCoro::Task<> readNow();
    // Reads the current work after the interval unless a read is under way or armed.
    void readLater();
    // Reads the current work after ms (0: on the next turn of the clock), in place of a read
    // armed before.
    void readAfter(qint64 ms);
    // No read comes due any more; a read under way still reaches apply().
    void disarm();
    // Drops the answer of a read under way and any read to come; the work stays for readNow()
    // and the reads asked for later.
    void supersede();
    // supersede(), and drops the work.
    void stop();
    // The owner's own hold (a screen that is not shown), beside the window's.
    void setHeld(bool held);

    bool hasWork() const { return bool(m_step); }
    bool isReading() const { return m_readingRun == m_run; }
    bool isArmed() const;
    // A read is under way, armed, or came due while waiting.
    bool isFollowing() const { return isReading() || isArmed() || m_due; }
    bool isHeld() const { return m_held; }
    bool isWaiting() const;
    int failures() const { return m_failures; }
    // The current run, for work whose read takes several steps and checks between them that it
    // still counts: supersede(), stop() and follow() start another.
    quint64 run() const { return m_run; }
    // Since the current work began.
    qint64 elapsedMs() const;
    // The wait before the next read as things stand.
    qint64 nextDelayMs() const;

signals:
    // The work ended because its time ran out or its reads kept failing; it is dropped.
    void timedOut();
    void failedTooOften();
    // isFollowing() changed.
    void followingChanged();

private:
    using Apply = std::function<Next()>;
    using Step = std::function<QCoro::Task<Apply>()>;

    template <typename T>
    static QCoro::Task<Apply> _readThenApply(std::function<QCoro::Task<T>()> read, std::function<Next(const T &)> apply)
    {
        QCoro::Task<T> reading = read();
        T answer = co_await std::move(reading);
        co_return [apply = std::move(apply), answer = std::move(answer)]() { return apply(answer); };
    }

    void _begin(Step step, Start start);
    QCoro::Task<> _read(quint64 run, bool fromTimer);
    void _after(Next next);
    void _arm();
    void _onForegroundChanged();
    void _resumeIfDue();
    void _noteFollowing();

    ServerJobSchedule m_schedule;
    Clock *m_clock;
    QPointer<AppLifecycle> m_lifecycle;
    ClockTimer *m_timer;
    Step m_step;
    quint64 m_run = 0;
    std::optional<quint64> m_readingRun;
    std::optional<qint64> m_startedAtMs;
    int m_failures = 0;
    bool m_due = false; // a read came due while waiting
    bool m_held = false;
    bool m_wasFollowing = false;
};
