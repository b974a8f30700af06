#pragma once

#include "domain/models/interview/interview_billing.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class InterviewRepository;

// The points balance during a live session: a tick every 5 s, a balance read every 30 s
// until the runway has an estimate and every 60 s after it, and each low-balance warning as
// it falls due. It never ends a session: the service does that when the points run out.
// Owned by the copilot view model; the balance and the last read time outlive sessions.
class InterviewBalanceMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTickMs = 5'000;
    static constexpr qint64 kRefreshWithoutEstimateMs = 30'000;
    static constexpr qint64 kRefreshWithEstimateMs = 60'000;

    // isLive: whether the session still has a socket that has not ended.
    InterviewBalanceMonitor(InterviewRepository *repository, std::function<bool()> isLive, Clock *clock,
                            QObject *parent = nullptr);
    ~InterviewBalanceMonitor() override;

    // A session started: a new runway at the session's rate, the tick, and a read at once.
    void start(bool usesEdgeNode, bool includesTranslation);
    // Drops the tick and the runway; emits stopped() so the warning is taken back.
    void stop();
    bool isRunning() const { return bool(m_runway); }

    // Reads the balance, feeds the runway that was current when the read began, and updates
    // the balance. A failed read changes nothing.
    QCoro::Task<> refreshPointsBalance();

    std::optional<qint64> pointsBalance() const { return m_pointsBalance; }
    std::shared_ptr<const InterviewBalanceRunway> runway() const { return m_runway; }
    int refreshesInFlight() const { return m_refreshesInFlight; }

signals:
    void pointsBalanceChanged();
    void lowBalanceWarningDue(const InterviewLowBalanceWarning &warning);
    void stopped();

private:
    void onTick();
    void checkLowBalance();
    QDateTime now() const;

    InterviewRepository *m_repository;
    std::function<bool()> m_isLive;
    QPointer<Clock> m_clock;
    ClockTimer *m_timer = nullptr;
    std::shared_ptr<InterviewBalanceRunway> m_runway;
    std::optional<qint64> m_pointsBalance;
    std::optional<QDateTime> m_lastRefreshAt;
    int m_refreshesInFlight = 0;
};
