#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class Clock;

// A timer made by a Clock. Mirrors the part of QTimer we use, so code reads the same
// whether the system clock or a test's fake clock drives it.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    void setInterval(qint64 ms) { m_interval = ms; }
    qint64 interval() const { return m_interval; }

    void start();
    void start(qint64 ms);
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

protected:
    explicit ClockTimer(Clock *clock, QObject *parent);

private:
    friend class Clock;
    friend class SystemClock;
    friend class FakeClock;
    void fire();

    QPointer<Clock> m_clock;
    class QTimer *m_backing = nullptr; // used by SystemClock only
    qint64 m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    quint64 m_armId = 0;
};

// The one source of time for everything that a rule times (time-outs, polling,
// countdowns, debounce). Production code uses Clock::system(); tests use FakeClock.
class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static Clock *system();

    // Wall-clock milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // Monotonic milliseconds, for measuring intervals.
    virtual qint64 elapsedMs() const = 0;

    ClockTimer *createTimer(QObject *parent = nullptr);
    // Runs once after ms unless the context is destroyed first.
    void singleShot(qint64 ms, QObject *context, std::function<void()> callback);
    // Awaitable pause.
    QCoro::Task<> sleep(qint64 ms);

protected:
    friend class ClockTimer;
    virtual void arm(ClockTimer *timer, qint64 ms) = 0;
    virtual void disarm(ClockTimer *timer) = 0;
};

class SystemClock : public Clock {
    Q_OBJECT
public:
    using Clock::Clock;
    qint64 nowMs() const override;
    qint64 elapsedMs() const override;

protected:
    void arm(ClockTimer *timer, qint64 ms) override;
    void disarm(ClockTimer *timer) override;
};
