/*
 * Computes interview prices and estimates when a session's points run out. recordBalance turns
 * each balance read into an end time, remaining measures the distance to it, and due turns that
 * distance into a warning. The warned bits link the two: due sets them, and a top-up in
 * recordBalance can clear them.
 */
#include "domain/models/interview/interview_billing.h"

#include <algorithm>

using namespace std::chrono;

int PointCosts::interviewPointsPerMinute(bool usesEdgeNode, bool includesTranslation)
{
    return (usesEdgeNode ? 20 : 10) + (includesTranslation ? 20 : 0);
}

int PointCosts::interviewRequiredStartPoints(bool usesEdgeNode, bool includesTranslation)
{
    const int rate = interviewPointsPerMinute(usesEdgeNode, includesTranslation);
    // Rates of 10, 20, 30 and 40 give 5, 10, 15 and 20 points; only the first is raised to 10.
    return std::max(rate * 30 / 60, 10);
}

QString toString(InterviewLowBalanceLevel level)
{
    return level == InterviewLowBalanceLevel::twoMinutes ? QStringLiteral("InterviewLowBalanceLevel.twoMinutes")
                                                         : QStringLiteral("InterviewLowBalanceLevel.oneMinute");
}

milliseconds thresholdOf(InterviewLowBalanceLevel level)
{
    return level == InterviewLowBalanceLevel::twoMinutes ? minutes(2) : minutes(1);
}

static constexpr InterviewLowBalanceLevel kLevels[] = {InterviewLowBalanceLevel::twoMinutes,
                                                       InterviewLowBalanceLevel::oneMinute};

// A rate below 1 becomes 1, which keeps the division in lastsFor valid.
InterviewBalanceRunway::InterviewBalanceRunway(bool extendable, int pointsPerMinute)
    : m_extendable(extendable), m_pointsPerMinute(std::max(pointsPerMinute, 1))
{
}

InterviewBalanceRunway InterviewBalanceRunway::forSession(bool usesEdgeNode, bool includesTranslation)
{
    return InterviewBalanceRunway(!usesEdgeNode, PointCosts::interviewPointsPerMinute(usesEdgeNode, includesTranslation));
}

milliseconds InterviewBalanceRunway::lastsFor(qint64 balance) const
{
    if (balance < 1)
        return milliseconds(0);
    // Multiplies first to keep milliseconds: 25 points at 10 per minute last 150000 ms.
    return milliseconds(balance * 60000 / m_pointsPerMinute);
}

void InterviewBalanceRunway::recordBalance(qint64 balance, const QDateTime &readAt)
{
    if (m_lastBalanceAt && readAt < *m_lastBalanceAt)
        return;
    // Saved before the members are overwritten, as the top-up test needs the old balance.
    const auto previousBalance = m_lastBalance;
    const auto previousRunsOutAt = m_runsOutAt;
    const milliseconds lasts = lastsFor(balance);
    const QDateTime candidate = readAt.addMSecs(lasts.count());
    m_lastBalanceAt = readAt;
    m_lastBalance = balance;
    // A session that cannot be extended takes its first estimate and afterwards only moves it
    // earlier, so a higher balance neither delays its end nor re-arms warnings.
    if (m_extendable || !previousRunsOutAt) {
        m_runsOutAt = candidate;
        // Points were added: levels now further away than their threshold can fall due again.
        if (previousBalance && balance > *previousBalance)
            for (const auto level : kLevels)
                if (thresholdOf(level) < lasts)
                    m_warned &= ~bit(level);
    } else if (candidate < *previousRunsOutAt) {
        m_runsOutAt = candidate;
    }
}

std::optional<milliseconds> InterviewBalanceRunway::remaining(const QDateTime &now) const
{
    if (!m_runsOutAt)
        return std::nullopt;
    return milliseconds(std::max<qint64>(now.msecsTo(*m_runsOutAt), 0));
}

std::optional<InterviewLowBalanceWarning> InterviewBalanceRunway::due(const QDateTime &now)
{
    const auto left = remaining(now);
    if (!left)
        return std::nullopt;
    std::optional<InterviewLowBalanceLevel> candidate;
    for (const auto level : kLevels) {
        // With 50 seconds left and nothing reported, both levels match: both bits are set and
        // oneMinute, the later one, is returned. The two-minute warning is then not given
        // afterwards.
        if (thresholdOf(level) >= *left && !(m_warned & bit(level))) {
            m_warned |= bit(level);
            candidate = level;
        }
    }
    if (!candidate)
        return std::nullopt;
    return InterviewLowBalanceWarning{*candidate, m_extendable};
}
