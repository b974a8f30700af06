/*
 * Provides timers, one-off callbacks and awaitable pauses that take their time from a Clock. A
 * ClockTimer keeps the interval and the active flag, and asks its clock to arm or disarm it; when
 * the time is up the clock calls fire(), which emits timeout(). The system clock does this with
 * one QTimer per ClockTimer, made on first use.
 */
#include "clock.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

ClockTimer::ClockTimer(Clock *clock, QObject *parent) : QObject(parent), m_clock(clock) {}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start()
{
    start(m_interval);
}

void ClockTimer::start(qint64 ms)
{
    m_interval = ms;
    // A restart drops the pending shot first, so the old deadline cannot fire as well.
    if (m_active && m_clock)
        m_clock->disarm(this);
    m_active = true;
    // Goes up on each start, stop and repeat, so a number noted when arming shows later whether
    // that arming is still current.
    ++m_armId;
    if (m_clock)
        m_clock->arm(this, ms);
}

void ClockTimer::stop()
{
    if (!m_active)
        return;
    m_active = false;
    ++m_armId;
    if (m_clock)
        m_clock->disarm(this);
}

void ClockTimer::fire()
{
    if (!m_active)
        return;
    // The state is settled before timeout() goes out: a slot sees a single-shot timer as inactive
    // and may start it again, or may stop a repeating one that is already armed for its next turn.
    if (m_singleShot) {
        stop();
    } else {
        ++m_armId;
        if (m_clock)
            m_clock->arm(this, m_interval);
    }
    emit timeout();
}

Clock *Clock::system()
{
    static SystemClock *clock = new SystemClock();
    return clock;
}

ClockTimer *Clock::createTimer(QObject *parent)
{
    return new ClockTimer(this, parent);
}

void Clock::singleShot(qint64 ms, QObject *context, std::function<void()> callback)
{
    auto *timer = createTimer(context);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, timer, [timer, callback = std::move(callback)]() {
        // Scheduled before the callback, which may destroy the context and the timer with it.
        timer->deleteLater();
        callback();
    });
    timer->start(ms);
}

QCoro::Task<> Clock::sleep(qint64 ms)
{
    auto *timer = createTimer();
    timer->setSingleShot(true);
    timer->start(ms);
    co_await qCoro(timer, &ClockTimer::timeout);
    timer->deleteLater();
}

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::elapsedMs() const
{
    // Counting starts at the first call, so only differences between two readings mean anything.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

void SystemClock::arm(ClockTimer *timer, qint64 ms)
{
    if (!timer->m_backing) {
        timer->m_backing = new QTimer(timer);
        // Single-shot even for repeating timers, because fire() arms the next turn itself.
        timer->m_backing->setSingleShot(true);
        timer->m_backing->setTimerType(Qt::PreciseTimer);
        connect(timer->m_backing, &QTimer::timeout, timer, [timer]() { timer->fire(); });
    }
    // QTimer takes an int: -5 becomes 0, and 3,000,000,000 is cut to 2,147,483,647 ms, about 24.8
    // days, instead of overflowing.
    timer->m_backing->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

void SystemClock::disarm(ClockTimer *timer)
{
    if (timer->m_backing)
        timer->m_backing->stop();
}
