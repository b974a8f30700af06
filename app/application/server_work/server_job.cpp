/*
 * Follows one piece of repeated server work as numbered runs. _begin(), stop() and supersede()
 * raise m_run, and _read() compares it after its await to tell whether the answer still counts.
 * _after() turns an applied answer into an end or another _arm(), while a read armed or asked for
 * during a wait is parked in m_due until _resumeIfDue() takes it.
 */
#include "application/server_work/server_job.h"

#include "clock.h"
#include "platform/app_lifecycle.h"
#include "utils/detach.h"

#include <algorithm>

ServerJob::ServerJob(ServerJobSchedule schedule, Clock *clock, AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent), m_schedule(std::move(schedule)), m_clock(clock ? clock : Clock::system()),
      m_lifecycle(lifecycle), m_timer(m_clock->createTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, [this]() { detach(_read(m_run, true), this, "server job read"); });
    if (m_lifecycle)
        connect(m_lifecycle, &AppLifecycle::foregroundChanged, this, &ServerJob::_onForegroundChanged);
}

ServerJob::~ServerJob() = default;

bool ServerJob::isArmed() const
{
    return m_timer->isActive();
}

bool ServerJob::isWaiting() const
{
    return m_held || (m_lifecycle && !m_lifecycle->isForeground());
}

qint64 ServerJob::elapsedMs() const
{
    return m_startedAtMs ? std::max<qint64>(0, m_clock->elapsedMs() - *m_startedAtMs) : 0;
}

qint64 ServerJob::nextDelayMs() const
{
    const qint64 base = m_schedule.pace ? m_schedule.pace(elapsedMs()) : m_schedule.intervalMs;
    // Doubles the base per failure up to the cap: with 2000 ms, a cap of 3 and 2 failures, 2000 <<
    // 2 gives 8000; 5 failures clamp to 3 and give 16000.
    return base << std::clamp(m_failures, 0, m_schedule.maxBackoffSteps);
}

void ServerJob::_begin(Step step, Start start)
{
    // Must come first: it clears the step and start time and raises m_run, so later it would wipe
    // the new work.
    stop();
    m_step = std::move(step);
    m_startedAtMs = m_clock->elapsedMs();
    if (start == Start::now)
        detach(_read(m_run, false), this, "server job read");
    else if (start == Start::later)
        _arm();
    _noteFollowing();
}

QCoro::Task<> ServerJob::readNow()
{
    m_timer->stop();
    co_await _read(m_run, false);
}

void ServerJob::readLater()
{
    if (m_step && !isReading() && !isArmed() && !m_due)
        _arm();
    _noteFollowing();
}

void ServerJob::readAfter(qint64 ms)
{
    m_timer->stop();
    if (!m_step)
        return;
    // ms is not kept while waiting: the resumed read goes out at once or after nextDelayMs(), as
    // the schedule says.
    if (isWaiting())
        m_due = true;
    else
        m_timer->start(ms);
    _noteFollowing();
}

void ServerJob::disarm()
{
    m_timer->stop();
    m_due = false;
    _noteFollowing();
}

void ServerJob::supersede()
{
    m_timer->stop();
    m_due = false;
    ++m_run; // a read under way now answers a run that is over
    _noteFollowing();
}

void ServerJob::stop()
{
    m_step = nullptr;
    m_startedAtMs.reset();
    m_failures = 0;
    supersede();
}

void ServerJob::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    if (held && isArmed()) {
        m_timer->stop();
        m_due = true;
    } else if (!held) {
        _resumeIfDue();
    }
    _noteFollowing();
}

void ServerJob::_onForegroundChanged()
{
    if (!isWaiting())
        _resumeIfDue();
    else if (isArmed()) {
        m_timer->stop();
        m_due = true;
    }
    _noteFollowing();
}

void ServerJob::_resumeIfDue()
{
    // isWaiting() is tested first, so m_due survives when one of hold and window ends but the
    // other still applies.
    if (isWaiting() || !std::exchange(m_due, false))
        return;
    if (m_schedule.readAtOnceInFront)
        detach(_read(m_run, false), this, "server job read");
    else
        _arm();
}

void ServerJob::_arm()
{
    m_timer->stop();
    if (!m_step)
        return;
    if (isWaiting()) {
        m_due = true;
        return;
    }
    m_timer->start(nextDelayMs());
}

QCoro::Task<> ServerJob::_read(quint64 run, bool fromTimer)
{
    if (!m_step || run != m_run || m_readingRun == run)
        co_return;
    if (fromTimer && m_schedule.timeoutMs > 0 && elapsedMs() >= m_schedule.timeoutMs) {
        stop();
        emit timedOut();
        co_return;
    }
    // The job may be destroyed during the await or inside apply(), so self is tested before
    // members are used again.
    const QPointer<ServerJob> self(this);
    m_readingRun = run;
    m_due = false;
    _noteFollowing();
    // A copy: the frame keeps the work alive even when a new run replaces it meanwhile.
    const Step step = m_step;
    Apply apply;
    try {
        auto reading = step();
        apply = co_await std::move(reading);
    } catch (...) {
        // A newer run may have claimed m_readingRun by now; only this run's own mark is removed.
        if (self && m_readingRun == run)
            m_readingRun.reset();
        throw;
    }
    if (!self)
        co_return;
    if (run != m_run) {
        if (m_readingRun == run)
            m_readingRun.reset();
        co_return; // superseded: the owner moved on
    }
    // Still reading while the owner applies the answer, so it shows the job as following.
    const Next next = apply();
    if (!self)
        co_return;
    if (m_readingRun == run)
        m_readingRun.reset();
    if (run == m_run) // else the owner started or stopped work while applying
        _after(next);
    _noteFollowing();
}

void ServerJob::_noteFollowing()
{
    if (isFollowing() == m_wasFollowing)
        return;
    // Flipped before the signal, so a nested call from a listener compares with the new value.
    m_wasFollowing = !m_wasFollowing;
    emit followingChanged();
}

void ServerJob::_after(Next next)
{
    if (next == Next::done) {
        m_failures = 0;
        disarm();
        return;
    }
    // A retry is counted before _arm() computes the delay, so the first one already waits double
    // if maxBackoffSteps allows. With maxFailures 3, the third retry in a row ends the job.
    if (next == Next::again) {
        m_failures = 0;
    } else if (++m_failures >= m_schedule.maxFailures && m_schedule.maxFailures > 0) {
        // Stopped before the signal, so work a listener starts with follow() is not wiped.
        stop();
        emit failedTooOften();
        return;
    }
    if (m_schedule.timeoutMs > 0 && elapsedMs() >= m_schedule.timeoutMs) {
        stop();
        emit timedOut();
        return;
    }
    _arm();
}
