/*
 * Remembers which import batches were dismissed, in memory for immediate use and in the
 * preferences for later runs. load starts a single read that merges the stored ids into m_ids, and
 * dismiss adds an id, emits changed and queues a write. Writes form a chain through m_writesTail,
 * each waiting for the one before it. Preference failures are only logged.
 */
#include "data/repositories/interview/knowledge_import_dismissals.h"

#include "data/services/preferences/shared_preferences_service.h"
#include "utils/detach.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

Q_LOGGING_CATEGORY(lcKnowledgeImportDismissals, "kestrova.knowledge_base.import")

KnowledgeImportDismissals::KnowledgeImportDismissals(SharedPreferencesService *preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_writesTail(Completion::create())
{
    // The chain starts out completed, so the first write has nothing to wait for.
    m_writesTail->complete();
}

std::shared_ptr<Completion> KnowledgeImportDismissals::load()
{
    // Later callers get the same completion, whether the read is still running or done.
    if (!m_load) {
        m_load = Completion::create();
        detach(_read(m_load), this, "dismissed knowledge imports");
    }
    return m_load;
}

QCoro::Task<> KnowledgeImportDismissals::_read(std::shared_ptr<Completion> done)
{
    QPointer<KnowledgeImportDismissals> self(this);
    Result<QStringList> stored = Result<QStringList>::ok({});
    if (m_preferences) {
        auto fetching = m_preferences->fetchKnowledgeImportDismissedBatchIds();
        stored = co_await fetching;
    }
    // The object may be destroyed during the await, so members are touched only while self is set;
    // done is completed either way, releasing whoever waits.
    if (self) {
        if (stored.isError()) {
            qCDebug(lcKnowledgeImportDismissals).noquote()
                << "Failed to load dismissed knowledge imports: " + stored.error().toString();
        } else {
            for (const QString &entry : stored.value()) {
                bool ok = false;
                const qint64 id = entry.toLongLong(&ok);
                // Ids dismissed while the read was running are already in the list and must not be
                // added twice.
                if (ok && !m_ids.contains(id))
                    m_ids.append(id);
            }
            emit changed();
        }
    }
    done->complete();
}

void KnowledgeImportDismissals::dismiss(qint64 batchId)
{
    if (m_ids.contains(batchId))
        return;
    m_ids.append(batchId);
    emit changed();
    // Each write gets a copy of the full list. Dismissing 5 and then 7 on an empty list queues {5}
    // and then {5, 7}; the order ensures the fuller list is saved last.
    const auto previous = m_writesTail;
    m_writesTail = Completion::create();
    detach(_write(m_ids, previous, m_writesTail), this, "dismissed knowledge imports write");
}

QCoro::Task<> KnowledgeImportDismissals::_write(QList<qint64> ids, std::shared_ptr<Completion> previous,
                                                std::shared_ptr<Completion> done)
{
    // Read now: this may be gone by the time the earlier writes are done.
    SharedPreferencesService *const preferences = m_preferences;
    co_await *previous;
    // The largest ids are the newest batches; the store keeps a bounded list of them.
    std::sort(ids.begin(), ids.end(), std::greater<qint64>());
    QStringList texts;
    for (qsizetype i = 0; i < ids.size() && i < kMaxStoredIds; ++i)
        texts.append(QString::number(ids.at(i)));
    if (preferences) {
        auto saving = preferences->saveKnowledgeImportDismissedBatchIds(texts);
        const Result<bool> saved = co_await saving;
        if (saved.isError())
            qCDebug(lcKnowledgeImportDismissals).noquote()
                << "Failed to persist dismissed knowledge imports: " + saved.error().toString();
        else if (!saved.value())
            qCDebug(lcKnowledgeImportDismissals) << "Failed to persist dismissed knowledge imports";
    }
    // Completed after a failed save as well, otherwise the writes queued behind it would wait
    // forever.
    done->complete();
}
