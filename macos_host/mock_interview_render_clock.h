#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <optional>

// Counts the player's rendered frames on the ledger's timeline, never past what has been
// scheduled, so silence after the queue runs dry is not counted as played voice. The epoch
// refuses ticks of a render tap that has since been removed. Shared with the audio thread.
class MockInterviewRenderClock {
public:
    struct State {
        qint64 epoch = 0;
        qint64 frameCursor = 0;
        qint64 upperBound = 0;
    };

    std::optional<qint64> advance(qint64 epoch, qint64 frames)
    {
        QMutexLocker locker(&m_lock);
        if (epoch != m_state.epoch)
            return std::nullopt;
        m_state.frameCursor = std::min(m_state.upperBound, m_state.frameCursor + std::max<qint64>(frames, 0));
        return m_state.frameCursor;
    }

    // Runs fn with the lock held; fn may read and change the state.
    template <typename Fn>
    auto withLock(Fn &&fn)
    {
        QMutexLocker locker(&m_lock);
        return fn(m_state);
    }

private:
    QMutex m_lock;
    State m_state;
};
