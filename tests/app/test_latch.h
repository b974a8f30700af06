#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <memory>

// Opens once; a held call waits for it.
class Latch : public QObject {
    Q_OBJECT
public:
    void open()
    {
        m_open = true;
        emit opened();
    }
    bool isOpen() const { return m_open; }
signals:
    void opened();

private:
    bool m_open = false;
};

// Shares the latch so it outlives the wait.
inline QCoro::Task<> waitForLatch(std::shared_ptr<Latch> latch)
{
    if (!latch->isOpen())
        co_await qCoro(latch.get(), &Latch::opened);
}
