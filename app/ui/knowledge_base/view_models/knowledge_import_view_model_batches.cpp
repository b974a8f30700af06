#include "knowledge_import_view_model.h"

#include "application/server_work/server_job.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "utils/detach.h"

#include <algorithm>

qint64 KnowledgeImportViewModel::backoffMs(int failures)
{
    return kPollIntervalMs << std::clamp(failures, 0, 4);
}

QList<KnowledgeImportBatch> KnowledgeImportViewModel::batches() const
{
    QList<KnowledgeImportBatch> out;
    for (const KnowledgeImportBatch &batch : m_batches) {
        if (!m_dismissedBatchIds.contains(batch.id))
            out.append(batch);
    }
    return out;
}

bool KnowledgeImportViewModel::hasActiveBatches() const
{
    return std::any_of(m_batches.cbegin(), m_batches.cend(),
                       [](const KnowledgeImportBatch &batch) { return isActive(batch.status); });
}

void KnowledgeImportViewModel::_mergeBatch(const KnowledgeImportBatch &batch)
{
    for (KnowledgeImportBatch &known : m_batches) {
        if (known.id == batch.id) {
            known = batch;
            return;
        }
    }
    m_batches.prepend(batch);
}

void KnowledgeImportViewModel::startMonitoring()
{
    if (m_isDisposed || m_isMonitoring)
        return;
    m_isMonitoring = true;
    detach(refreshBatches(), this, "knowledge import refresh");
}

void KnowledgeImportViewModel::stopMonitoring()
{
    m_isMonitoring = false;
    m_poll->disarm();
}

void KnowledgeImportViewModel::_schedulePollIfNeeded()
{
    m_poll->disarm();
    if (m_isMonitoring && !m_isDisposed && hasActiveBatches())
        m_poll->readLater();
}

void KnowledgeImportViewModel::retryBatches()
{
    detach(refreshBatches(), this, "knowledge import retry");
}

QCoro::Task<Result<void>> KnowledgeImportViewModel::refreshBatches()
{
    if (m_isDisposed || m_poll->isReading())
        co_return Result<void>::ok();
    QPointer<KnowledgeImportViewModel> self(this);
    m_lastRefresh = Result<void>::ok();
    co_await m_poll->readNow();
    if (!self)
        co_return Result<void>::ok();
    const Result<void> result = m_lastRefresh;
    co_return result;
}

QCoro::Task<ServerJobNext> KnowledgeImportViewModel::_listBatches()
{
    QPointer<KnowledgeImportViewModel> self(this);
    auto loaded = _loadDismissedIds();
    co_await *loaded;
    if (!self || m_isDisposed || m_isRefreshingBatches)
        co_return ServerJobNext::done;
    m_isRefreshingBatches = true;
    _notify();
    const QList<KnowledgeImportBatchStatus> statuses{KnowledgeImportBatchStatus::queued,
                                                     KnowledgeImportBatchStatus::running,
                                                     KnowledgeImportBatchStatus::succeeded,
                                                     KnowledgeImportBatchStatus::failed};
    auto listing = m_services.interviews->listKnowledgeImportBatches(kListLimit, statuses);
    const Result<QList<KnowledgeImportBatch>> listed = co_await listing;
    if (!self)
        co_return ServerJobNext::done;
    m_isRefreshingBatches = false;
    if (m_isDisposed)
        co_return ServerJobNext::done;
    if (listed.isOk()) {
        m_batches = listed.value();
        m_errorMessage.reset();
    } else {
        _setError(listed.error());
        m_lastRefresh = Result<void>::error(listed.errorPtr());
    }
    _notify();
    if (!m_isMonitoring || !hasActiveBatches())
        co_return ServerJobNext::done;
    co_return listed.isOk() ? ServerJobNext::again : ServerJobNext::retry;
}

QCoro::Task<Result<KnowledgeImportBatch>> KnowledgeImportViewModel::loadBatch(qint64 batchId)
{
    QPointer<KnowledgeImportViewModel> self(this);
    auto reading = m_services.interviews->getKnowledgeImportBatch(batchId);
    Result<KnowledgeImportBatch> batch = co_await reading;
    if (!self || m_isDisposed)
        co_return batch;
    if (batch.isOk()) {
        _mergeBatch(batch.value());
        m_errorMessage.reset();
        _schedulePollIfNeeded();
    } else {
        _setError(batch.error());
    }
    _notify();
    co_return batch;
}

std::shared_ptr<Completion> KnowledgeImportViewModel::_loadDismissedIds()
{
    if (!m_dismissedIdsLoad) {
        m_dismissedIdsLoad = Completion::create();
        detach(_readDismissedIds(m_dismissedIdsLoad), this, "dismissed knowledge imports");
    }
    return m_dismissedIdsLoad;
}

QCoro::Task<> KnowledgeImportViewModel::_readDismissedIds(std::shared_ptr<Completion> done)
{
    QPointer<KnowledgeImportViewModel> self(this);
    Result<QStringList> stored = Result<QStringList>::ok({});
    if (m_services.preferences) {
        auto fetching = m_services.preferences->fetchKnowledgeImportDismissedBatchIds();
        stored = co_await fetching;
    }
    if (self) {
        if (stored.isError()) {
            qCDebug(lcKnowledgeImportViewModel).noquote()
                << "Failed to load dismissed knowledge imports: " + stored.error().toString();
        } else {
            for (const QString &entry : stored.value()) {
                bool ok = false;
                const qint64 id = entry.toLongLong(&ok);
                if (ok && !m_dismissedBatchIds.contains(id))
                    m_dismissedBatchIds.append(id);
            }
            _notify();
        }
    }
    done->complete();
}

void KnowledgeImportViewModel::dismissBatch(qint64 batchId)
{
    if (m_dismissedBatchIds.contains(batchId))
        return;
    m_dismissedBatchIds.append(batchId);
    _notify();
    // Writes reach the store one at a time, in the order of the dismissals.
    const auto previous = m_dismissedWritesTail;
    m_dismissedWritesTail = Completion::create();
    detach(_writeDismissedIds(m_dismissedBatchIds, previous, m_dismissedWritesTail), this,
           "dismissed knowledge imports write");
}

QCoro::Task<> KnowledgeImportViewModel::_writeDismissedIds(QList<qint64> ids, std::shared_ptr<Completion> previous,
                                                           std::shared_ptr<Completion> done)
{
    // Read now: the view model may be gone by the time the earlier writes are done.
    SharedPreferencesService *const preferences = m_services.preferences;
    co_await *previous;
    // The largest ids are the newest batches; the store keeps a bounded list of them.
    std::sort(ids.begin(), ids.end(), std::greater<qint64>());
    QStringList texts;
    for (qsizetype i = 0; i < ids.size() && i < kMaxStoredDismissedIds; ++i)
        texts.append(QString::number(ids.at(i)));
    if (preferences) {
        auto saving = preferences->saveKnowledgeImportDismissedBatchIds(texts);
        const Result<bool> saved = co_await saving;
        if (saved.isError())
            qCDebug(lcKnowledgeImportViewModel).noquote()
                << "Failed to persist dismissed knowledge imports: " + saved.error().toString();
        else if (!saved.value())
            qCDebug(lcKnowledgeImportViewModel) << "Failed to persist dismissed knowledge imports";
    }
    done->complete();
}
