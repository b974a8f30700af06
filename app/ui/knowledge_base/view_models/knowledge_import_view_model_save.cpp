/*
 * Saves reviewed candidates through an attempt on the server and waits for its outcome.
 * saveCandidates picks or makes the SaveOperation, _followSave creates the attempt and reads it
 * until it is final or the time is up, and _endSave releases the saving flag. The operation
 * outlives the call: it holds the request id and the attempt, so calling again with the same scope
 * and texts picks up where the last call stopped. It is dropped when the attempt fails and
 * replaced when the key differs.
 */
#include "knowledge_import_view_model.h"

#include "clock.h"
#include "data/repositories/interview/interview_repository.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// The scope and every candidate's three texts: the same key means the same save.
QString snapshotKey(const QString &scope, const QList<KnowledgeImportCandidate> &candidates)
{
    // Nested JSON keeps the texts apart whatever characters they contain: scope "batch:7" with one
    // candidate gives ["batch:7",[["q","a","e"]]]. Order counts too, so the same candidates in
    // another order are a different save.
    QJsonArray items;
    for (const KnowledgeImportCandidate &candidate : candidates)
        items.append(QJsonArray{candidate.question, candidate.answer, candidate.evidence});
    return QString::fromUtf8(QJsonDocument(QJsonArray{scope, items}).toJson(QJsonDocument::Compact));
}

bool isFinal(KnowledgeImportSaveAttemptStatus status)
{
    return status == KnowledgeImportSaveAttemptStatus::succeeded || status == KnowledgeImportSaveAttemptStatus::failed;
}

} // namespace

QCoro::Task<Result<qint64>> KnowledgeImportViewModel::saveCandidates(QList<KnowledgeImportCandidate> candidates,
                                                                     QString scope)
{
    using R = Result<qint64>;
    if (m_isSavingCandidates)
        co_return R::error(KnowledgeImportStateException(QStringLiteral("Knowledge candidates are already saving")));
    if (candidates.isEmpty())
        co_return R::error(FormatException(QStringLiteral("No candidates selected")));
    const QString key = snapshotKey(scope, candidates);
    // With an equal key the known attempt is kept as well. If it has already succeeded,
    // _followSave returns its inserted count without a new request.
    if (!m_saveOperation || m_saveOperation->snapshotKey != key)
        m_saveOperation = std::make_shared<SaveOperation>(SaveOperation{key, _newUuid(), candidates, {}, {}});
    // Counted anew for every call: a retry after a time-out gets the whole time again.
    const qint64 deadlineMs = m_clock->elapsedMs() + kSaveTimeoutMs;
    // Set before the first await, so a second call made meanwhile is refused above.
    m_isSavingCandidates = true;
    m_errorMessage.reset();
    _notify();

    QPointer<KnowledgeImportViewModel> self(this);
    auto following = _followSave(m_saveOperation, deadlineMs);
    R result = co_await following;
    if (!self)
        co_return result;
    co_return _endSave(std::move(result));
}

Result<qint64> KnowledgeImportViewModel::_endSave(Result<qint64> result)
{
    m_isSavingCandidates = false;
    // Also publishes the error message that _followSave set or cleared, as that method does not
    // notify.
    _notify();
    return result;
}

QCoro::Task<Result<qint64>> KnowledgeImportViewModel::_followSave(std::shared_ptr<SaveOperation> operation,
                                                                  qint64 deadlineMs)
{
    using R = Result<qint64>;
    QPointer<KnowledgeImportViewModel> self(this);
    Clock *const clock = m_clock;
    // Reaches through self, so it may be called only where self has been checked since the last
    // await.
    const auto timedOut = [&]() {
        TimeoutException error(QStringLiteral("Knowledge import save timed out"), kSaveTimeoutMs);
        self->_setError(error);
        return R::error(error);
    };
    const auto gone = [] { return R::error(KnowledgeImportStateException(QStringLiteral("Knowledge import was cancelled"))); };

    if (!operation->attempt) {
        if (clock->elapsedMs() >= deadlineMs)
            co_return timedOut();
        auto creating = m_services.interviews->createKnowledgeImportSaveAttempt(operation->requestId, operation->candidates);
        const Result<KnowledgeImportSaveAttempt> created = co_await creating;
        if (!self)
            co_return gone();
        if (created.isError()) {
            // The operation stays: a retry of the same candidates sends the same request id.
            _setError(created.error());
            co_return R::error(created.errorPtr());
        }
        // From here on a later call with the same key follows this attempt instead of creating
        // one.
        operation->attemptId = created.value().id;
        operation->attempt = created.value();
    }
    int failedReads = 0;
    while (!isFinal(operation->attempt->status) && !m_isDisposed) {
        const qint64 left = deadlineMs - clock->elapsedMs();
        if (left <= 0)
            co_return timedOut();
        // Cut to the time left: after two failed reads the wait would be 12000 ms, but with 5000
        // ms left it is 5000.
        const qint64 wait = std::min(backoffMs(failedReads), left);
        auto sleeping = clock->sleep(wait);
        co_await sleeping;
        if (!self || m_isDisposed)
            co_return gone();
        // Checked again on waking, so a wait that used up the remaining time ends here and not
        // with one more read.
        if (clock->elapsedMs() >= deadlineMs)
            co_return timedOut();
        auto reading = m_services.interviews->getKnowledgeImportSaveAttempt(*operation->attemptId);
        const Result<KnowledgeImportSaveAttempt> read = co_await reading;
        if (!self)
            co_return gone();
        if (read.isError()) {
            // A failed read does not end the save; it only lengthens the next wait, and a later
            // good read clears the message and the count.
            _setError(read.error());
            ++failedReads;
        } else {
            operation->attempt = read.value();
            m_errorMessage.reset();
            failedReads = 0;
        }
    }

    // Only a dispose ends the wait before the attempt is over (also one that came while the
    // attempt was being created): cancelled, and the operation keeps its request id.
    if (!isFinal(operation->attempt->status))
        co_return gone();
    const KnowledgeImportSaveAttempt &attempt = *operation->attempt;
    if (attempt.status == KnowledgeImportSaveAttemptStatus::succeeded) {
        m_errorMessage.reset();
        // The operation is kept on success, unlike after a failed attempt below.
        co_return R::ok(attempt.insertedCount);
    }
    // The service's own message is used when there is one. The error code travels along so that
    // the caller can recognise exceeded capacity.
    KnowledgeImportSaveException error(attempt.errorCode,
                                       attempt.errorMessage.value_or(QStringLiteral("Knowledge candidates could not be saved")));
    // A failed attempt is over: the next save is a new request.
    if (m_saveOperation == operation)
        m_saveOperation.reset();
    m_errorMessage = error.message;
    co_return R::error(error);
}
