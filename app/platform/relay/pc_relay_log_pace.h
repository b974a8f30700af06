#pragma once

#include "clock.h"

#include <QString>

#include <optional>

// Paces the log line of an event a peer can repeat at will (a refusal, a dropped frame): the
// first one is written at once, then at most one per interval, each with the events since the
// line before and in all. Time, not the count, sets the pace, so an attack writes a few lines
// a minute whatever its rate.
class PcRelayLogPace {
public:
    static constexpr qint64 kIntervalMs = 10'000;

    struct Line {
        qint64 sinceLast = 0; // this event included
        qint64 total = 0;
        QString counts() const
        {
            return QStringLiteral("(%1 since the last line, %2 in all)").arg(sinceLast).arg(total);
        }
    };

    PcRelayLogPace(const Clock *clock, qint64 intervalMs = kIntervalMs) : m_clock(clock), m_intervalMs(intervalMs) {}

    // Counts one event; a line when one is due now.
    std::optional<Line> count()
    {
        ++m_total;
        ++m_sinceLast;
        const qint64 now = m_clock->elapsedMs();
        if (m_lastLineMs && now - *m_lastLineMs < m_intervalMs)
            return std::nullopt;
        m_lastLineMs = now;
        const Line line{m_sinceLast, m_total};
        m_sinceLast = 0;
        return line;
    }
    qint64 total() const { return m_total; }

private:
    const Clock *m_clock;
    qint64 m_intervalMs;
    std::optional<qint64> m_lastLineMs;
    qint64 m_sinceLast = 0;
    qint64 m_total = 0;
};
