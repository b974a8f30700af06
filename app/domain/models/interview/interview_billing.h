#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// What a live interview costs. Pure arithmetic on integers and times; never calls the service.
namespace PointCosts {
// The balance the home screen requires before it starts an interview: 30 seconds at the
// session's rate, never less than 10.
int interviewRequiredStartPoints(bool usesEdgeNode, bool includesTranslation);
// Points per minute: 10 on the main server, 20 on an edge node, plus 20 with translation.
int interviewPointsPerMinute(bool usesEdgeNode, bool includesTranslation);
} // namespace PointCosts

// Examined in declaration order: twoMinutes before oneMinute.
enum class InterviewLowBalanceLevel { twoMinutes, oneMinute };
QString toString(InterviewLowBalanceLevel level);
std::chrono::milliseconds thresholdOf(InterviewLowBalanceLevel level);

struct InterviewLowBalanceWarning {
    InterviewLowBalanceLevel level = InterviewLowBalanceLevel::twoMinutes;
    // Buying points lengthens this session (main server only).
    bool extendable = false;
    bool operator==(const InterviewLowBalanceWarning &) const = default;
};

// One session's estimate of when its points run out, and which warning falls due.
class InterviewBalanceRunway {
public:
    InterviewBalanceRunway(bool extendable, int pointsPerMinute);
    static InterviewBalanceRunway forSession(bool usesEdgeNode, bool includesTranslation);

    bool extendable() const { return m_extendable; }
    int pointsPerMinute() const { return m_pointsPerMinute; }
    std::optional<qint64> lastBalance() const { return m_lastBalance; }
    std::optional<QDateTime> lastBalanceAt() const { return m_lastBalanceAt; }
    std::optional<QDateTime> runsOutAt() const { return m_runsOutAt; }
    bool hasWarned(InterviewLowBalanceLevel level) const { return m_warned & bit(level); }

    std::chrono::milliseconds lastsFor(qint64 balance) const;
    // A read older than the last recorded one is ignored entirely.
    void recordBalance(qint64 balance, const QDateTime &readAt);
    std::optional<std::chrono::milliseconds> remaining(const QDateTime &now) const;
    // Each level at most once (until a top-up re-arms it), at most one warning per call.
    std::optional<InterviewLowBalanceWarning> due(const QDateTime &now);

private:
    bool m_extendable;
    int m_pointsPerMinute;
    std::optional<qint64> m_lastBalance;
    std::optional<QDateTime> m_lastBalanceAt;
    std::optional<QDateTime> m_runsOutAt;
    static unsigned bit(InterviewLowBalanceLevel level) { return 1u << unsigned(level); }
    unsigned m_warned = 0; // levels already reported, one bit each
};
