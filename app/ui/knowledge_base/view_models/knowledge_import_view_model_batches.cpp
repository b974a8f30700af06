/*
 * Keeps the list of recent batches current and decides when it is read again. refreshBatches and
 * the poll both end up in _listBatches, which replaces the list and tells the job whether to go
 * on. loadBatch and a finished import change a single batch through _mergeBatch and then rearm the
 * poll. A change that comes during a read sets m_readAgain, so the read makes another round
 * instead of leaving an older answer in place.
 */
#include "knowledge_import_view_model.h"

#include "application/server_work/server_job.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/repositories/interview/knowledge_import_dismissals.h"
#include "utils/detach.h"

#include <algorithm>

qint64 KnowledgeImportViewModel::backoffMs(int failures)
{
    // Doubles per failure: 0 gives 3000 ms, 2 gives 12000, and 4 or more gives 48000. The clamp
    // also rules out a negative shift, which is undefined.
    return kPollIntervalMs << std::clamp(failures, 0, 4);
}

QList<KnowledgeImportBatch> KnowledgeImportViewModel::batches() const
{
    QList<KnowledgeImportBatch> out;
    for (const KnowledgeImportBatch &batch : m_batches) {
        // Filtered on reading; m_batches keeps the dismissed ones, so hasActiveBatches still sees
        // them and the poll goes on for them.
        if (!m_dismissals->contains(batch.id))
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
    // An unknown batch goes to the front as the newest, while a known one is replaced in its
    // place. An older batch fetched by loadBatch also lands in front until the next successful
    // list read.
    m_batches.prepend(batch);
}

void KnowledgeImportViewModel::startMonitoring()
{
    if (m_isDisposed || m_isMonitoring)
        return;
    // Set before the refresh, because _listBatches reads it at its end to decide whether polling
    // continues.
    m_isMonitoring = true;
    detach(refreshBatches(), this, "knowledge import refresh");
}

void KnowledgeImportViewModel::stopMonitoring()
{
    // A read that ends after this finds the flag off and asks for no further one.
    m_isMonitoring = false;
    m_poll->disarm();
}

void KnowledgeImportViewModel::_schedulePollIfNeeded()
{
    // A list read under way may have left before this batch changed: it reads once more,
    // else its answer would take the batch back.
    if (m_poll->isReading())
        m_readAgain = true;
    // Disarmed even when nothing is active any more, so no waiting read is left over from the
    // earlier state.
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
    if (m_isDisposed)
        co_return Result<void>::ok();
    // The read under way may have listed before what changed: it reads once more before it ends.
    if (m_poll->isReading()) {
        m_readAgain = true;
        co_return Result<void>::ok();
    }
    QPointer<KnowledgeImportViewModel> self(this);
    // Cleared first, since _listBatches can return early without setting it, and an old failure
    // would then be reported as this call's result.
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
    auto loaded = m_dismissals->load();
    // The dismissed ids are awaited before the list, else batches() could show a batch that was
    // dismissed earlier.
    co_await *loaded;
    if (!self || m_isDisposed || m_isRefreshingBatches)
        co_return ServerJobNext::done;
    m_isRefreshingBatches = true;
    _notify();
    const QList<KnowledgeImportBatchStatus> statuses{KnowledgeImportBatchStatus::queued,
                                                     KnowledgeImportBatchStatus::running,
                                                     KnowledgeImportBatchStatus::succeeded,
                                                     KnowledgeImportBatchStatus::failed};
    bool listedOk = false;
    do {
        // Cleared before the request goes out, so a change during the await sets it again and
        // causes another round.
        m_readAgain = false;
        auto listing = m_services.interviews->listKnowledgeImportBatches(kListLimit, statuses);
        const Result<QList<KnowledgeImportBatch>> listed = co_await listing;
        if (!self)
            co_return ServerJobNext::done;
        if (m_isDisposed) {
            m_isRefreshingBatches = false;
            co_return ServerJobNext::done;
        }
        listedOk = listed.isOk();
        if (listedOk) {
            // The answer replaces the whole list, including batches merged in earlier; after a
            // failure the old list stays.
            m_batches = listed.value();
            m_errorMessage.reset();
            m_lastRefresh = Result<void>::ok();
        } else {
            _setError(listed.error());
            m_lastRefresh = Result<void>::error(listed.errorPtr());
        }
    } while (m_readAgain);
    m_isRefreshingBatches = false;
    _notify();
    // After a failed read the old list decides: with no active batch in it polling ends, otherwise
    // the job is told to retry.
    if (!m_isMonitoring || !hasActiveBatches())
        co_return ServerJobNext::done;
    co_return listedOk ? ServerJobNext::again : ServerJobNext::retry;
}

QCoro::Task<Result<KnowledgeImportBatch>> KnowledgeImportViewModel::loadBatch(qint64 batchId)
{
    QPointer<KnowledgeImportViewModel> self(this);
    auto reading = m_services.interviews->getKnowledgeImportBatch(batchId);
    Result<KnowledgeImportBatch> batch = co_await reading;
    // The caller still gets the answer, but a view model that is gone or disposed takes nothing
    // over from it.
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

std::shared_ptr<Completion> KnowledgeImportViewModel::dismissedIdsWritten() const
{
    return m_dismissals->written();
}

void KnowledgeImportViewModel::dismissBatch(qint64 batchId)
{
    m_dismissals->dismiss(batchId);
}
