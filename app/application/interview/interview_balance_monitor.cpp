/*
 * Turns a repeating timer and asynchronous balance reads into low-balance warnings. start() arms
 * the timer and reads at once. Each tick either stops the monitor when the session is no longer
 * live, or begins another read if the last is old enough and then asks the runway for a due
 * warning. A finished read feeds the same runway and asks again, so a warning can come from either
 * path. The runway pointer is both the running flag and the mark by which a late read recognises
 * its own session.
 */
#include "application/interview/interview_balance_monitor.h"

#include "data/repositories/interview/interview_repository.h"
#include "utils/detach.h"

#include "clock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBalanceMonitor, "kestrova.interview.balance")

InterviewBalanceMonitor::InterviewBalanceMonitor(InterviewRepository *repository, std::function<bool()> isLive,
                                                 Clock *clock, QObject *parent)
    : QObject(parent), m_repository(repository), m_isLive(std::move(isLive)), m_clock(clock ? clock : Clock::system())
{
}

InterviewBalanceMonitor::~InterviewBalanceMonitor() = default;

QDateTime InterviewBalanceMonitor::now() const { return QDateTime::fromMSecsSinceEpoch(m_clock->nowMs()); }

void InterviewBalanceMonitor::start(bool usesEdgeNode, bool includesTranslation)
{
    // A restart drops the earlier timer and runway first, so two timers never tick together.
    // stopped() is therefore emitted on each start as well.
    stop();
    m_runway = std::make_shared<InterviewBalanceRunway>(
        InterviewBalanceRunway::forSession(usesEdgeNode, includesTranslation));
    m_timer = m_clock->createTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &ClockTimer::timeout, this, &InterviewBalanceMonitor::onTick);
    m_timer->start(kTickMs);
    detach(refreshPointsBalance(), this, "balance read at session start");
}

void InterviewBalanceMonitor::stop()
{
    if (m_timer) {
        m_timer->stop();
        // onTick() can call stop() from inside this timer's own timeout, so the timer must not be
        // deleted on the spot.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_runway.reset();
    emit stopped();
}

void InterviewBalanceMonitor::onTick()
{
    if (!m_runway || !m_isLive()) {
        stop();
        return;
    }
    if (m_refreshesInFlight == 0) {
        // With an estimate, a read begun 55 s ago is left alone and one begun 60 s ago is followed
        // by another.
        const qint64 interval = m_runway->runsOutAt() ? kRefreshWithEstimateMs : kRefreshWithoutEstimateMs;
        if (!m_lastRefreshAt || m_lastRefreshAt->msecsTo(now()) >= interval)
            detach(refreshPointsBalance(), this, "balance read on tick");
    }
    checkLowBalance();
}

QCoro::Task<> InterviewBalanceMonitor::refreshPointsBalance()
{
    const QDateTime readAt = now();
    const std::shared_ptr<InterviewBalanceRunway> runway = m_runway;
    m_lastRefreshAt = readAt;
    ++m_refreshesInFlight;
    QPointer<InterviewBalanceMonitor> self = this;
    Result<qint64> balance = Result<qint64>::ok(0);
    try {
        balance = co_await m_repository->getUserBalance();
    } catch (...) {
        if (self)
            --m_refreshesInFlight;
        throw;
    }
    if (!self)
        co_return;
    --m_refreshesInFlight;
    if (balance.isError()) {
        qCInfo(lcBalanceMonitor) << "Balance read failed; the next tick retries";
        co_return;
    }
    // A read that began before this session's runway existed is not fed into it.
    if (runway && runway == m_runway) {
        m_runway->recordBalance(balance.value(), readAt);
        checkLowBalance();
    }
    // A read left over from an earlier session still updates the balance; only its runway is
    // passed over.
    if (m_pointsBalance != balance.value()) {
        m_pointsBalance = balance.value();
        emit pointsBalanceChanged();
    }
}

void InterviewBalanceMonitor::checkLowBalance()
{
    if (!m_runway || !m_isLive())
        return;
    if (const auto warning = m_runway->due(now()))
        emit lowBalanceWarningDue(*warning);
}
