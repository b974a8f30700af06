/*
 * Counts seconds down on a one-second timer that restart sets going and tick stops at zero.
 */
#include "resend_countdown.h"

#include "clock.h"

ResendCountdown::ResendCountdown(Clock *clock, QObject *parent)
    : QObject(parent), m_timer((clock ? clock : Clock::system())->createTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &ClockTimer::timeout, this, &ResendCountdown::tick);
}

void ResendCountdown::restart(int seconds)
{
    m_seconds = seconds;
    if (m_seconds > 0 && !m_timer->isActive())
        m_timer->start();
}

void ResendCountdown::clear()
{
    m_seconds = 0;
}

void ResendCountdown::tick()
{
    if (m_seconds > 0) {
        --m_seconds;
        emit ticked();
    }
    // Checked outside the branch above, so a cleared count also stops the timer, without ticked().
    if (m_seconds == 0)
        m_timer->stop();
}
