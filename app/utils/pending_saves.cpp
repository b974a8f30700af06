/*
 * Gathers the unsaved edits of registered sources and gives them a limited time to be sent when
 * the application quits. Sources are held with a weak lifetime, so expired ones are passed over in
 * counting and erased by prune() on the next add or flush.
 */
#include "pending_saves.h"

#include "detach.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPendingSaves, "kestrova.saves")

PendingSaves::PendingSaves(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this]() {
            if (unsaved() == 0)
                return;
            QElapsedTimer took;
            took.start();
            if (flushWithin(kQuitFlushLimitMs))
                qCInfo(lcPendingSaves) << "Saved the pending edits before quitting in" << took.elapsed() << "ms";
            else
                qCWarning(lcPendingSaves) << unsaved() << "edits could not be saved before quitting";
        });
    }
}

void PendingSaves::add(std::weak_ptr<const void> lifetime, Source source)
{
    prune();
    m_entries.push_back(Entry{std::move(lifetime), std::move(source)});
}

void PendingSaves::prune()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry &e) { return e.lifetime.expired(); }),
                    m_entries.end());
}

int PendingSaves::unsaved() const
{
    int count = 0;
    for (const Entry &e : m_entries)
        if (!e.lifetime.expired())
            count += e.source.unsaved();
    return count;
}

bool PendingSaves::flushWithin(int limitMs)
{
    prune();
    // Copies: a flush may add or drop sources while it runs.
    std::vector<Entry> flushing;
    for (const Entry &e : m_entries)
        if (e.source.unsaved() > 0)
            flushing.push_back(e);
    if (flushing.empty())
        return true;

    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    // Shared with the callbacks, which may run after this function has returned.
    auto left = std::make_shared<std::size_t>(flushing.size());
    for (const Entry &e : flushing) {
        // Runs to its end even after this wait has given up; the source keeps the edits.
        detach(e.source.flush(), nullptr, "flush pending saves", [left, waiting]() {
            // The count drops first, even when the loop is gone; waiting is null by then, so a
            // late answer never touches the destroyed loop.
            if (--*left == 0 && waiting)
                waiting->quit();
        });
    }
    // If every flush has already ended, quit() came before exec() and had no effect; entering the
    // loop would then wait out the whole limit.
    if (*left > 0) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Asks the sources again, since a flush that ended may have failed and new edits may have
    // arrived meanwhile.
    return unsaved() == 0;
}
