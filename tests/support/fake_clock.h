#pragma once

#include "clock.h"

#include <map>

// A clock that only moves when a test advances it. Timers fire in deadline order, each at
// its own instant, so a test sees exactly what the rule times.
class FakeClock : public Clock {
    Q_OBJECT
public:
    explicit FakeClock(qint64 startMs = 1'700'000'000'000, QObject *parent = nullptr);

    qint64 nowMs() const override { return m_now; }
    qint64 elapsedMs() const override { return m_now - m_start; }

    // Moves time forward, firing every timer that falls due on the way.
    void advance(qint64 ms);
    void setNow(qint64 ms) { m_now = ms; }
    int pendingTimers() const { return int(m_armed.size()); }
    // Whether a timer is armed to fire exactly ms from now. A test waits for it before moving
    // the clock when what arms the timer (an answer over a socket) comes in its own time.
    bool hasTimerDueIn(qint64 ms) const;

protected:
    void arm(ClockTimer *timer, qint64 ms) override;
    void disarm(ClockTimer *timer) override;

private:
    struct Armed {
        qint64 deadline;
        quint64 order;
        QPointer<ClockTimer> timer;
    };
    qint64 m_start;
    qint64 m_now;
    quint64 m_nextOrder = 0;
    std::map<ClockTimer *, Armed> m_armed;
};
