/*
 * Models the round trip to one node as a phase plus an optional figure. The two are read together:
 * a finished measurement without a figure counts as unreachable, while a missing figure in the
 * other phases says nothing about the node.
 */
#pragma once

#include <QString>

#include <optional>

enum class InterviewEdgeLatencyPhase { idle, measuring, measured };

inline QString toString(InterviewEdgeLatencyPhase phase)
{
    switch (phase) {
    case InterviewEdgeLatencyPhase::idle:
        return QStringLiteral("InterviewEdgeLatencyPhase.idle");
    case InterviewEdgeLatencyPhase::measuring:
        return QStringLiteral("InterviewEdgeLatencyPhase.measuring");
    case InterviewEdgeLatencyPhase::measured:
        // Leaves the switch so that the final return serves measured and no path ends without a
        // value.
        break;
    }
    return QStringLiteral("InterviewEdgeLatencyPhase.measured");
}

// The round trip to one node as the screens show it.
struct InterviewEdgeLatency {
    InterviewEdgeLatencyPhase phase = InterviewEdgeLatencyPhase::idle;
    std::optional<qint64> milliseconds;

    static InterviewEdgeLatency idle() { return {}; }
    bool isUnreachable() const { return phase == InterviewEdgeLatencyPhase::measured && !milliseconds; }
    bool operator==(const InterviewEdgeLatency &) const = default;
};
