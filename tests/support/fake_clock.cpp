/*
 * Keeps armed timers in a map with their absolute deadlines and fires them from advance(), with no
 * real time involved. Posted events are delivered between firings, so timers armed by those
 * deliveries can still fall due within the same advance.
 */
#include "fake_clock.h"

#include <QCoreApplication>

FakeClock::FakeClock(qint64 startMs, QObject *parent) : Clock(parent), m_start(startMs), m_now(startMs) {}

// Arming again replaces the timer's entry and puts it last among equal deadlines. A negative delay
// counts as 0.
void FakeClock::arm(ClockTimer *timer, qint64 ms)
{
    // A timer disarms itself when destroyed, so the raw key never dangles.
    m_armed[timer] = Armed{m_now + qMax<qint64>(0, ms), m_nextOrder++, timer};
}

void FakeClock::disarm(ClockTimer *timer)
{
    m_armed.erase(timer);
}

bool FakeClock::hasTimerDueIn(qint64 ms) const
{
    for (const auto &[timer, armed] : m_armed)
        if (armed.timer && armed.deadline == m_now + ms)
            return true;
    return false;
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        // Let queued deliveries that a timer caused run before the next one fires.
        QCoreApplication::sendPostedEvents();
        auto next = m_armed.end();
        for (auto it = m_armed.begin(); it != m_armed.end(); ++it) {
            if (it->second.deadline > target)
                continue;
            if (next == m_armed.end() || it->second.deadline < next->second.deadline
                || (it->second.deadline == next->second.deadline && it->second.order < next->second.order))
                next = it;
        }
        if (next == m_armed.end())
            break;
        // Time stands at the deadline while the timer fires, so a 30 ms timer that rearms itself
        // fires at 30, 60 and 90 in advance(100).
        m_now = next->second.deadline;
        QPointer<ClockTimer> timer = next->second.timer;
        // Removed before firing, so a timer that rearms itself in fire() keeps its new entry.
        m_armed.erase(next);
        if (timer)
            timer->fire();
    }
    m_now = target;
    QCoreApplication::sendPostedEvents();
}
