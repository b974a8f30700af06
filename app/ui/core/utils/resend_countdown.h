#pragma once

#include <QObject>

class Clock;
class ClockTimer;

// Seconds left before a verification code may be asked for again, counted down once a
// second on the given clock. A restart while counting takes the new value and keeps the beat.
class ResendCountdown : public QObject {
    Q_OBJECT
public:
    explicit ResendCountdown(Clock *clock, QObject *parent = nullptr);

    int seconds() const { return m_seconds; }
    void restart(int seconds);
    // Ends the count now; the beat stops at its next tick, so a restart before then keeps it.
    void clear();

signals:
    void ticked();

private:
    void tick();

    ClockTimer *m_timer;
    int m_seconds = 0;
};
