/*
 * Takes a chosen resume analysis, job analysis and tier through plan preparation on the server,
 * and keeps a stored record of the request so that it can be resumed. createPlan and retryCreate
 * lead to _startCreate, which runs one creation at a time; _createOrRecover then holds a record
 * and either sends ensure or polls. The fit attempt id in the record decides which step comes
 * next. The view model may be gone, the account changed or the record replaced after a co_await,
 * so the steps carry their own copies and compare them again before they change state. Endings
 * clear the stored record first and change the visible state after that.
 */
#include "ui/mock_interview/view_models/mock_interview_workbench_view_model.h"

#include "application/server_work/server_job.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "utils/app_exception.h"
#include "utils/completion.h"

#include <QPointer>

// Plan creation: the pending record, ensure, the fit and protocol polls and the three endings.

namespace {

using Self = QPointer<MockInterviewWorkbenchViewModel>;
using Record = MockInterviewPrepPendingRecord;

// A call that throws an AppException answers its Error; anything else propagates.
template <typename T>
QCoro::Task<Result<T>> caught(QCoro::Task<Result<T>> task)
{
    std::shared_ptr<const AppException> failure;
    try {
        co_return co_await std::move(task);
    } catch (const AppException &e) {
        failure = e.share();
    }
    co_return Result<T>::error(failure);
}

// True means the pending record stays and ensure may be sent again. An error that is not an
// ApiError counts as retryable. HTTP 503 with business code 0 is retryable, but HTTP 503 with code
// 411004 is not, because a nonzero code other than 502001 is taken as the server's decision.
bool isRetryableEnsureError(const AppException &error)
{
    const auto *api = dynamic_cast<const ApiError *>(&error);
    if (!api)
        return true;
    if (api->businessCode == 502001)
        return true;
    return api->businessCode == 0 && (api->httpStatusCode == 408 || api->httpStatusCode >= 500);
}

int businessCodeOf(const AppException &error)
{
    const auto *api = dynamic_cast<const ApiError *>(&error);
    return api ? api->businessCode : 0;
}

} // namespace

// The write callback captures the store pointer and not this, so it does not touch the view model
// while it waits for its turn. The first and third callbacks do read and change the view model,
// and the third locks the selection so that it stays in step with the held record.
PendingCreate<Record>::Slot MockInterviewWorkbenchViewModel::_createSlot()
{
    MockInterviewPrepPendingStore *store = m_services.pending;
    return {
        [this]() { return m_pendingRecord; },
        [store](Record record) {
            // Behind the other windows' turns at the same store.
            std::function<QCoro::Task<Result<void>>()> write = [store, record]() {
                return caught(store->write(record));
            };
            return store->inTurn(write);
        },
        [this](Record record) {
            m_pendingRecord = record;
            m_selectionLocked = true;
            _notify();
        },
        {}, // the endings clear it themselves, in turn and only if still exact
    };
}

// ---- state changes -----------------------------------------------------------------------

void MockInterviewWorkbenchViewModel::_setGenerationStage(Stage stage)
{
    // Polls often find the stage they already had, and the equality test keeps those from
    // notifying again.
    if (m_disposed || m_stage == stage)
        return;
    m_stage = stage;
    _notify();
}

void MockInterviewWorkbenchViewModel::_setStatusRefreshFailed(bool value)
{
    if (m_disposed || m_statusRefreshFailed == value)
        return;
    m_statusRefreshFailed = value;
    _notify();
}

// Leaves the pending record and the selection lock as they are, so a caller that gives up the
// record must reset both itself. None is turned into Service, so that a Failed stage set here has
// a failure kind.
void MockInterviewWorkbenchViewModel::_failCreation(const LocalText &text, Failure failure)
{
    if (m_disposed)
        return;
    m_stage = Stage::Failed;
    m_failure = failure == Failure::None ? Failure::Service : failure;
    m_errorMessage = text;
    _notify();
}

// Resets the creation fields without a notification and leaves stage, failure and the selected
// items alone. The endings set those right afterwards and then notify once.
void MockInterviewWorkbenchViewModel::_clearCreationState()
{
    m_pendingRecord.reset();
    m_selectionLocked = false;
    m_fitSucceeded = false;
    m_statusRefreshFailed = false;
}

// Overwrites the current selection with the one in the record, so the screen matches the request
// that will be resumed. The record does not carry fit success, so that flag restarts at false and
// the next poll asks for the fit status again. The caller has to notify.
void MockInterviewWorkbenchViewModel::_adoptRecord(const Record &record)
{
    m_pendingRecord = record;
    m_fitSucceeded = false;
    m_selectedResume = record.resumeAnalysisAttemptId;
    m_selectedJd = record.jdAttemptId;
    m_selectedTier = record.tier;
    m_selectionLocked = true;
    m_stage = record.fitAttemptId ? Stage::AnalyzingFit : Stage::Submitting;
}

// ---- guards --------------------------------------------------------------------------------

bool MockInterviewWorkbenchViewModel::_isPendingObservationCurrent(const Record &record, quint64 accountGeneration,
                                                                   std::optional<quint64> observation) const
{
    // An empty observation means the caller is not bound to a poll run, so the poll is not
    // consulted. With a value, the poll must not be held and must still be in that run: an
    // observation of 7 stops counting once run() gives 8.
    return m_scopeResolved && _isCurrent(accountGeneration, record.accountScope) && m_pendingRecord == record
        && (!observation || (!m_poll->isHeld() && *observation == m_poll->run()));
}

// The extra demand is m_pendingRestored. A restore sets it to false while it reads the store, so
// an ensure answer that arrives in that time is dropped.
bool MockInterviewWorkbenchViewModel::_canSubmitEnsure(const Record &record, quint64 accountGeneration,
                                                       std::optional<quint64> observation) const
{
    return m_scopeResolved && m_pendingRestored && _isPendingObservationCurrent(record, accountGeneration, observation);
}

// Used after the stored record has been dealt with. It leaves out the poll run and
// m_scopeResolved, because a new poll run must not keep memory from following a store that has
// already changed.
bool MockInterviewWorkbenchViewModel::_isTerminalReconciliationCurrent(const Record &record,
                                                                       quint64 accountGeneration) const
{
    return _isCurrent(accountGeneration, record.accountScope) && m_pendingRecord == record;
}

// ---- restore -------------------------------------------------------------------------------

QCoro::Task<bool> MockInterviewWorkbenchViewModel::_restorePendingSelection(RecoveryContext context)
{
    if (!_isCurrent(context.accountGeneration, context.scope) || !m_scopeResolved || !_isRecoveryContextCurrent(context)
        || context.scope.trimmed().isEmpty())
        co_return false;
    // Cleared before the read, so createPlan and ensure refuse to go on until the stored record is
    // known. It stays false when the read fails or the context goes stale.
    m_pendingRestored = false;
    Self self = this;
    MockInterviewPrepPendingStore *store = m_services.pending;
    const QString scope = context.scope;
    std::function<QCoro::Task<Result<std::optional<Record>>>()> read = [store, scope]() {
        return caught(store->read(scope));
    };
    const Result<std::optional<Record>> stored = co_await store->inTurn(read);
    // The self test has to come first, since the other conditions read members of an object that
    // may have been destroyed during the wait.
    if (!self || !_isCurrent(context.accountGeneration, context.scope) || !m_scopeResolved
        || !_isRecoveryContextCurrent(context))
        co_return false;
    if (stored.isError()) {
        _failCreation(unsafeCreateText(), Failure::PendingStateUnavailable);
        co_return false;
    }
    m_pendingRestored = true;
    // An empty store is a successful restore: there is nothing to resume, and a new plan may be
    // created.
    if (!stored.value()) {
        m_pendingRecord.reset();
        co_return true;
    }
    _adoptRecord(*stored.value());
    _notify();
    co_return true;
}

// ---- create ----------------------------------------------------------------------------------

QCoro::Task<> MockInterviewWorkbenchViewModel::createPlan()
{
    if (m_disposed)
        co_return;
    if (!(m_scopeResolved && m_pendingRestored)) {
        _failCreation(unsafeCreateText(), Failure::PendingStateUnavailable);
        co_return;
    }
    co_await _startCreate(std::nullopt);
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_startCreate(std::optional<quint64> observation)
{
    // A second caller waits for the running creation and returns without an attempt of its own;
    // its observation is not used. The local copy of the pointer keeps the Completion alive after
    // the member is reset.
    if (m_createOperation) {
        const std::shared_ptr<Completion> running = m_createOperation;
        co_await *running;
        co_return;
    }
    const std::shared_ptr<Completion> operation = Completion::create();
    m_createOperation = operation;
    Self self = this;
    // The member is reset before complete(), so a waiter that resumes does not find the finished
    // operation still registered. The comparison keeps this call from removing a different
    // operation.
    auto end = [self, operation]() {
        if (self && self->m_createOperation == operation)
            self->m_createOperation.reset();
        operation->complete();
    };
    // An exception must also pass through end(), otherwise waiters would hang and later calls
    // would join an operation that no longer runs.
    try {
        co_await _createOrRecover(observation);
    } catch (...) {
        end();
        throw;
    }
    end();
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_createOrRecover(std::optional<quint64> observation)
{
    // Account generation and scope are taken once, before the first wait. Later checks compare
    // against these copies to notice a change of account.
    const quint64 account = m_accountGeneration;
    if (m_disposed)
        co_return;
    const QString scope = m_accountScope.value_or(QString());
    if (scope.trimmed().isEmpty()) {
        _failCreation(LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("Can't create the plan right now. Try again.")));
        co_return;
    }
    if (!(m_scopeResolved && m_pendingRestored)) {
        _failCreation(unsafeCreateText(), Failure::PendingStateUnavailable);
        co_return;
    }
    if (m_errorMessage || m_failure != Failure::None) {
        m_errorMessage.reset();
        m_failure = Failure::None;
        _notify();
    }
    Self self = this;
    // The selection is needed just for a new request. With a pending record, the record's own ids
    // and tier are used, so an incomplete selection does not block a resume.
    if (!m_pendingRecord) {
        if (!m_selectedResume || !m_selectedJd || !m_selectedTier) {
            _failCreation(LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("Choose a resume analysis, a job analysis and a plan tier first.")));
            co_return;
        }
        _setGenerationStage(Stage::Submitting);
    }
    // The three dereferences rely on the check above, which ran if there was no pending record.
    // The last field is empty because the server has not yet named a fit attempt.
    const std::function<Record()> make = [this, scope]() {
        return Record{scope, *m_selectedResume, *m_selectedJd, *m_selectedTier, newRequestId(m_services.requestIds),
                      std::nullopt};
    };
    const std::function<bool()> current = [this, account, scope]() { return _isCurrent(account, scope); };
    auto holding = m_create.hold(make, current);
    const auto kept = co_await std::move(holding);
    if (!self || !kept)
        co_return;
    // If the record cannot be kept, ensure is not sent, since its request id could not be found
    // again after a restart. The selection is unlocked so that the user can choose again.
    if (kept->isError()) {
        m_pendingRecord.reset();
        m_selectionLocked = false;
        _failCreation(unsafeCreateText(), Failure::PersistenceUnavailable);
        co_return;
    }
    // A copy, because m_pendingRecord can be replaced or reset during the awaits below while the
    // steps still need the record they began with.
    const Record held = *m_pendingRecord;
    if (_isPendingObservationCurrent(held, account, observation)) {
        // Polling just with a fit id matters here: without one, _pollPending would call
        // _startCreate, which would wait for the very operation this code is part of.
        if (!held.fitAttemptId) {
            co_await _submitEnsure(held, account, observation);
        } else {
            _setGenerationStage(Stage::AnalyzingFit);
            co_await _pollPending(held, account, observation);
        }
        if (!self)
            co_return;
    }
    // Checks account and scope but not the record, because the step above may have added a fit id
    // or cleared the record.
    if (_isObservationCurrent(account, scope, observation))
        _schedulePollingIfNeeded();
}

// Sends ensure from the record's fields, not from the current selection, so a repeat asks for the
// same thing under the same request id. A rejection or a failed status goes to an ending;
// otherwise the fit attempt id is saved and polling takes over.
QCoro::Task<> MockInterviewWorkbenchViewModel::_submitEnsure(Record record, quint64 accountGeneration,
                                                             std::optional<quint64> observation)
{
    if (!_canSubmitEnsure(record, accountGeneration, observation))
        co_return;
    _setGenerationStage(Stage::Submitting);
    Self self = this;
    const Result<MockInterviewPrepEnsureResult> answer = co_await caught(m_services.plans->ensurePrep(
        record.jdAttemptId, record.requestId, record.resumeAnalysisAttemptId, record.tier));
    if (!self || !_canSubmitEnsure(record, accountGeneration, observation))
        co_return;
    if (answer.isError()) {
        if (isRetryableEnsureError(answer.error()))
            co_return; // the next poll sends ensure again with the same request id
        const int code = businessCodeOf(answer.error());
        if (code == 411004)
            co_await _finishBusinessRejection(record, accountGeneration, observation, Failure::InsufficientPoints,
                                              LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("Not enough Kestrova points. Top up, then generate the "
                                                                 "interview plan again.")));
        else if (code == 411005)
            co_await _finishBusinessRejection(record, accountGeneration, observation, Failure::FreeQuotaExhausted,
                                              LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("The free quota is used up. Switched to the general tier; "
                                                                 "confirm and try again.")));
        else
            co_await _finishTerminal(record, accountGeneration, observation);
        co_return;
    }
    const MockInterviewPrepStatus status = answer.value().status;
    if (status == MockInterviewPrepStatus::failed || status == MockInterviewPrepStatus::abandoned) {
        co_await _finishTerminal(record, accountGeneration, observation);
        co_return;
    }
    const Record updated = record.withFitAttemptId(answer.value().attemptId);
    MockInterviewPrepPendingStore *store = m_services.pending;
    std::function<QCoro::Task<Result<void>>()> write = [store, updated]() { return caught(store->write(updated)); };
    // The store is written before memory. If the write fails, the record in memory still has no
    // fit id, so a later poll goes back to ensure with the same request id and receives the
    // attempt again.
    const Result<void> written = co_await store->inTurn(write);
    // The guard still uses the old record, because m_pendingRecord changes two lines below. From
    // there on, updated must be passed, or the checks in _pollProtocol would fail.
    if (!self || !_canSubmitEnsure(record, accountGeneration, observation) || written.isError())
        co_return;
    m_pendingRecord = updated;
    _setStatusRefreshFailed(false);
    if (status == MockInterviewPrepStatus::succeeded) {
        m_fitSucceeded = true;
        _setGenerationStage(Stage::GeneratingProtocol);
        co_await _pollProtocol(updated, accountGeneration, observation);
    } else {
        m_fitSucceeded = false;
        _setGenerationStage(Stage::AnalyzingFit);
    }
}

// Picks the next step from what is known: no fit id leads back to creation, a fit known to have
// succeeded leads to the protocol, and otherwise the fit status is asked.
QCoro::Task<> MockInterviewWorkbenchViewModel::_pollPending(Record record, quint64 accountGeneration,
                                                            std::optional<quint64> observation)
{
    if (!_isPendingObservationCurrent(record, accountGeneration, observation))
        co_return;
    if (!record.fitAttemptId) {
        co_await _startCreate(observation);
        co_return;
    }
    if (m_fitSucceeded) {
        co_await _pollProtocol(record, accountGeneration, observation);
        co_return;
    }
    Self self = this;
    const Result<MockInterviewFitStatus> answer = co_await caught(m_services.plans->getFitStatus(*record.fitAttemptId));
    if (!self || !_isPendingObservationCurrent(record, accountGeneration, observation))
        co_return;
    // A failed status request says nothing about the plan itself. The record and stage stay, and
    // the flag tells the screen that the status may be old.
    if (answer.isError()) {
        _setStatusRefreshFailed(true);
        co_return;
    }
    _setStatusRefreshFailed(false);
    switch (answer.value().status) {
    case MockInterviewPrepStatus::queued:
    case MockInterviewPrepStatus::running:
        _setGenerationStage(Stage::AnalyzingFit);
        break;
    case MockInterviewPrepStatus::succeeded:
        m_fitSucceeded = true;
        _setGenerationStage(Stage::GeneratingProtocol);
        // Goes on to the protocol in the same pass instead of waiting for another poll.
        co_await _pollProtocol(record, accountGeneration, observation);
        break;
    case MockInterviewPrepStatus::failed:
    case MockInterviewPrepStatus::abandoned:
        co_await _finishTerminal(record, accountGeneration, observation);
        break;
    }
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_pollProtocol(Record record, quint64 accountGeneration,
                                                             std::optional<quint64> observation)
{
    if (!record.fitAttemptId || !_isPendingObservationCurrent(record, accountGeneration, observation))
        co_return;
    Self self = this;
    const Result<MockInterviewProtocolStatus> answer =
        co_await caught(m_services.plans->getProtocolStatusByFit(*record.fitAttemptId));
    if (!self || !_isPendingObservationCurrent(record, accountGeneration, observation))
        co_return;
    // The fit has succeeded by the time this runs, so the stage is GeneratingProtocol even though
    // the protocol status could not be read.
    if (answer.isError()) {
        _setStatusRefreshFailed(true);
        _setGenerationStage(Stage::GeneratingProtocol);
        co_return;
    }
    _setStatusRefreshFailed(false);
    switch (answer.value().status) {
    case MockInterviewPrepStatus::queued:
    case MockInterviewPrepStatus::running:
        _setGenerationStage(Stage::GeneratingProtocol);
        break;
    case MockInterviewPrepStatus::succeeded:
        // The attempt id in the protocol answer is what _finishReady stores as the plan id.
        co_await _finishReady(record, accountGeneration, observation, answer.value().attemptId);
        break;
    case MockInterviewPrepStatus::failed:
    case MockInterviewPrepStatus::abandoned:
        co_await _finishTerminal(record, accountGeneration, observation);
        break;
    }
}

// ---- endings -------------------------------------------------------------------------------

QCoro::Task<bool> MockInterviewWorkbenchViewModel::_commitTerminalTransition(Record record, quint64 accountGeneration,
                                                                             std::optional<quint64> observation,
                                                                             std::function<void()> apply)
{
    // Checked here to avoid queueing a stale ending, and again inside the turn because the wait
    // may be long enough for things to change. The result is true if apply ran and the view model
    // still exists.
    if (!_isPendingObservationCurrent(record, accountGeneration, observation))
        co_return false;
    Self self = this;
    // This lambda is not a coroutine. It passes its captures by value to commitInsideLock, whose
    // frame then owns them across its waits.
    std::function<QCoro::Task<bool>()> step = [self, record, accountGeneration, observation, apply]() {
        return commitInsideLock(self, record, accountGeneration, observation, apply);
    };
    const bool applied = co_await m_services.pending->inTurn(step);
    co_return self && applied;
}

// Must run inside the store's turn, so that no other turn changes the record between the
// comparison and the clear. If the outcome is anything but completed, apply does not run and the
// creation state is not ended.
QCoro::Task<bool> MockInterviewWorkbenchViewModel::commitInsideLock(QPointer<MockInterviewWorkbenchViewModel> self,
                                                                    Record record, quint64 accountGeneration,
                                                                    std::optional<quint64> observation,
                                                                    std::function<void()> apply)
{
    if (!self || !self->_isPendingObservationCurrent(record, accountGeneration, observation))
        co_return false;
    const CleanupOutcome outcome = co_await self->_clearPendingIfExactUnlocked(record);
    if (!self || !self->_isTerminalReconciliationCurrent(record, accountGeneration))
        co_return false;
    if (!self->_applyCleanupOutcome(outcome))
        co_return false;
    // apply dereferences self without a test. That holds because self was tested above and nothing
    // is awaited in between, so apply must stay synchronous.
    apply();
    co_return true;
}

// Takes no turn itself and relies on the caller holding one. A missing record counts as completed,
// since the goal is that this record is no longer stored.
QCoro::Task<MockInterviewWorkbenchViewModel::CleanupOutcome>
MockInterviewWorkbenchViewModel::_clearPendingIfExactUnlocked(Record record)
{
    MockInterviewPrepPendingStore *store = m_services.pending;
    const Result<std::optional<Record>> stored = co_await caught(store->read(record.accountScope));
    if (stored.isError())
        co_return CleanupOutcome{Cleanup::failed, std::nullopt};
    if (!stored.value())
        co_return CleanupOutcome{Cleanup::completed, std::nullopt};
    // A different record may belong to another window's request, so it is left in the store and
    // returned for adoption.
    if (!(*stored.value() == record))
        co_return CleanupOutcome{Cleanup::superseded, stored.value()};
    const Result<void> cleared = co_await caught(store->clear(record.accountScope));
    co_return CleanupOutcome{cleared.isOk() ? Cleanup::completed : Cleanup::failed, std::nullopt};
}

bool MockInterviewWorkbenchViewModel::_applyCleanupOutcome(const CleanupOutcome &outcome)
{
    switch (outcome.disposition) {
    case Cleanup::completed:
        return true;
    // The pending record stays in memory, so a later poll can reach the same ending and try the
    // clear again.
    case Cleanup::failed:
        _setStatusRefreshFailed(true);
        return false;
    case Cleanup::superseded:
        // found is filled just for superseded, which makes this dereference valid. The view model
        // now follows the other record, and the flag is set directly so that one notification
        // covers both changes.
        _adoptRecord(*outcome.found);
        m_statusRefreshFailed = false;
        _notify();
        return false;
    }
    return false;
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_finishReady(Record record, quint64 accountGeneration,
                                                            std::optional<quint64> observation, qint64 planId)
{
    Self self = this;
    std::function<void()> apply = [self, record, planId]() {
        self->_clearCreationState();
        self->m_stage = Stage::Ready;
        self->m_failure = Failure::None;
        self->m_errorMessage.reset();
        self->m_readyPlanId = planId;
        self->m_pinnedPlanId = planId;
        // After a free plan, the tier is marked as needing a default again.
        if (record.tier == QLatin1String("free"))
            self->m_tierNeedsDefault = true;
        self->m_deferredReadyScope = record.accountScope;
        // Raising the counter first gives this ending a token of its own: a counter at 2 yields
        // token 3. The refresh below receives the token, which ties it to this plan.
        self->m_deferredReadyToken = ++self->m_deferredReadyCounter;
        self->m_deferredReadyPlanId = planId;
        self->_notify();
    };
    const bool committed = co_await _commitTerminalTransition(record, accountGeneration, observation, apply);
    // The token is read from the member after the commit has returned, so it may have been reset
    // by then and is tested before use.
    if (!self || !committed || !m_deferredReadyToken)
        co_return;
    co_await _refreshDeferredReadyIfNeeded(accountGeneration, record.accountScope, *m_deferredReadyToken, observation);
}

// Used for failed and abandoned attempts and for ensure errors with no ending of their own. It
// sets the failure kind but no message. The next creation makes a new record, because this one has
// been cleared.
QCoro::Task<> MockInterviewWorkbenchViewModel::_finishTerminal(Record record, quint64 accountGeneration,
                                                               std::optional<quint64> observation)
{
    Self self = this;
    std::function<void()> apply = [self]() {
        self->_clearCreationState();
        self->m_stage = Stage::Failed;
        self->m_failure = Failure::Service;
        self->_notify();
    };
    co_await _commitTerminalTransition(record, accountGeneration, observation, apply);
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_finishBusinessRejection(Record record, quint64 accountGeneration,
                                                                        std::optional<quint64> observation,
                                                                        Failure failure, LocalText text)
{
    Self self = this;
    std::function<void()> apply = [self, failure, text]() {
        self->_clearCreationState();
        self->m_stage = Stage::Failed;
        self->m_failure = failure;
        self->m_errorMessage = text;
        // The selection moves to general if that tier is listed. If it is not, no tier is selected
        // and the next createPlan asks for one. Clearing m_tierNeedsDefault leaves this choice
        // standing. Other rejections keep the selected tier.
        if (failure == Failure::FreeQuotaExhausted) {
            const bool general = std::any_of(self->m_tiers.cbegin(), self->m_tiers.cend(),
                                             [](const auto &t) { return t.id == QLatin1String("general"); });
            self->m_selectedTier = general ? std::optional<QString>(QStringLiteral("general")) : std::nullopt;
            self->m_tierNeedsDefault = false;
        }
        self->_notify();
    };
    co_await _commitTerminalTransition(record, accountGeneration, observation, apply);
}

// ---- retry -------------------------------------------------------------------------------

QCoro::Task<> MockInterviewWorkbenchViewModel::retryCreate()
{
    if (m_disposed)
        co_return;
    // Refuses while a recovery has an owner, or while the manual owner is also the loading owner,
    // so that a retry does not start over their work.
    if (m_recoveryOwner || (m_manualOwner && m_loadingOwner == m_manualOwner)) {
        _failCreation(unsafeCreateText(), Failure::PendingStateUnavailable);
        co_return;
    }
    Self self = this;
    if (!m_scopeResolved) {
        const ForegroundOutcome outcome = co_await _recoverOnForeground();
        // Stops if another load has begun since the recovery, or if the outcome reports that the
        // pending record was already advanced; going on would create a second time.
        if (!self || !outcome.completed || m_disposed || m_loadGeneration != outcome.loadGeneration || m_recoveryOwner
            || !m_scopeResolved || outcome.pendingAdvanced)
            co_return;
    }
    if (!m_pendingRestored) {
        // A first load still under way drops what it had not yet taken in: read it all again.
        const bool loadTakenOver = _loadUnderWay();
        // The context carries the new load generation, so the check after the wait can tell
        // whether a later load has taken its place.
        const RecoveryContext context = _captureContext(++m_loadGeneration);
        const std::optional<quint64> token = _takeLoadingOwnershipIfActive();
        bool restored = false;
        if (loadTakenOver) {
            auto reload = _loadAll(context, true);
            restored = co_await std::move(reload);
        } else {
            auto restore = _restorePendingSelection(context);
            restored = co_await std::move(restore);
        }
        if (!self)
            co_return;
        // Ownership is released before the result is examined, so a failed or outdated restore
        // gives it back too.
        _releaseLoadingOwnership(token);
        if (!restored || !_isRecoveryContextCurrent(context))
            co_return;
    }
    // If the restore found a stored record, this resumes it with its request id; otherwise it
    // starts from the current selection.
    co_await createPlan();
}
