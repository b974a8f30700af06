#pragma once

#include <QObject>

// The system going to sleep and waking, from logind's PrepareForSleep on the system bus.
// Without a system bus (a container, a test) it stays silent.
class SleepWakeMonitor : public QObject {
    Q_OBJECT
public:
    explicit SleepWakeMonitor(QObject *parent = nullptr);

signals:
    void willSleep();
    void didWake();

private slots:
    void prepareForSleep(bool sleeping);
};
