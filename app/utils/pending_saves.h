#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcPendingSaves)

// Edits the user made that have not reached the service yet, from every queue that holds
// such edits. When the application quits, the main event loop has already ended and a save
// still on its way would be dropped with the process: the queues get a bounded time to
// send what waits first.
class PendingSaves : public QObject {
    Q_OBJECT
public:
    // Long enough for a save over a slow connection, short enough that a quit still feels
    // like one when the service does not answer.
    static constexpr int kQuitFlushLimitMs = 5000;

    struct Source {
        // Edits waiting or on their way.
        std::function<int()> unsaved;
        // Sends every waiting edit, a failed one included; ends once each has been answered.
        std::function<QCoro::Task<>()> flush;
    };

    // Flushes when the application is about to quit.
    explicit PendingSaves(QObject *parent = nullptr);

    // The source counts for as long as its lifetime object lives.
    void add(std::weak_ptr<const void> lifetime, Source source);
    int unsaved() const;

    // Sends what waits everywhere and waits for the answers for at most limitMs, running the
    // event loop meanwhile (the application's own loop may have ended). True when nothing is
    // left unsaved.
    bool flushWithin(int limitMs);

private:
    struct Entry {
        std::weak_ptr<const void> lifetime;
        Source source;
    };
    void prune();

    std::vector<Entry> m_entries;
};
