/*
 * Carries a resume import from a chosen file to a loaded resume and picks it up again after a
 * restart. An import reads the file, uploads it, stores a pending record and creates a job. Job
 * states from create, lookup, poll, stream, acknowledgement and recovery meet in _mergeJob, which
 * decides what to follow next. m_generation rises when the account changes or the coordinator is
 * disposed, and coroutines compare it after waiting before they go on with the import. An upload
 * first awaits activation, which finds the account and recovers its earlier imports.
 */
#include "resume_import_coordinator.h"

#include "clock.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/api/reply_limits.h"
#include "data/services/api/sse_client.h"
#include "utils/detach.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>

Q_LOGGING_CATEGORY(lcResumeImportCoordinator, "kestrova.resume.import")

namespace {

// The coordinator's texts for the user, translated when the failure happens.
const char *const kContext = "ResumeImportCoordinator";
// QT_TRANSLATE_NOOP just marks the string for extraction. text() looks it up later under kContext,
// so the context in each macro has to equal kContext or the translation is not found.
const char *const kNoAccount = QT_TRANSLATE_NOOP("ResumeImportCoordinator", "Unable to confirm the signed-in account");
const char *const kAlreadyImporting = QT_TRANSLATE_NOOP("ResumeImportCoordinator", "A resume is already being imported");
const char *const kUploadFailed = QT_TRANSLATE_NOOP("ResumeImportCoordinator", "Resume upload failed, please try again");
const char *const kUnsafe =
    QT_TRANSLATE_NOOP("ResumeImportCoordinator", "Unable to save the import state safely, please try again");
const char *const kMismatch = QT_TRANSLATE_NOOP("ResumeImportCoordinator", "The service returned a mismatched import job");
const char *const kExpired =
    QT_TRANSLATE_NOOP("ResumeImportCoordinator", "The upload has expired, please choose the resume again");
const char *const kQuotaUsedUp = QT_TRANSLATE_NOOP("ResumeImportCoordinator", "No imports left");
const char *const kTooFewPoints =
    QT_TRANSLATE_NOOP("ResumeImportCoordinator", "Not enough Kestrova points, please top up and try again");
const char *const kPriceChanged =
    QT_TRANSLATE_NOOP("ResumeImportCoordinator", "The import price has changed, please confirm again");
const char *const kCreateFailed = QT_TRANSLATE_NOOP("ResumeImportCoordinator", "The resume import request failed");

QString text(const char *source)
{
    return QCoreApplication::translate(kContext, source);
}

// Codes without a text of their own share the general one. The caller stores the code in the
// session beside the message, so the two can still be told apart.
QString createFailureText(int businessCode)
{
    switch (businessCode) {
    case 413003: return text(kQuotaUsedUp);
    case 413004: return text(kTooFewPoints);
    case 413005: return text(kPriceChanged);
    default: return text(kCreateFailed);
    }
}

// Bounds the service's hint: 0 becomes 500 ms, which prevents a busy loop, and 60000 becomes
// 30000, so that an import is not left unwatched for long.
qint64 clampedPollDelay(const ResumeImportJob &job)
{
    return std::clamp<qint64>(job.pollAfterMs, 500, 30'000);
}

// Doubles from 750 ms up to 6000 and then stays at 8000. A count of 0, left by a run that lasted
// or showed a preview, waits as long as the first short run.
qint64 reconnectDelay(int shortRuns)
{
    switch (shortRuns) {
    case 0:
    case 1: return 750;
    case 2: return 1500;
    case 3: return 3000;
    case 4: return 6000;
    default: return 8000;
    }
}

// Nullopt means the error carries no HTTP status, as with a timeout; allowsReconnect takes that as
// a reason to try again.
std::optional<int> httpStatusOf(const AppException &error)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&error))
        return api->httpStatusCode;
    if (const auto *sse = dynamic_cast<const SseResponseException *>(&error))
        return sse->statusCode;
    return std::nullopt;
}

bool allowsReconnect(const AppException &error)
{
    const auto status = httpStatusOf(error);
    if (!status)
        return true;
    // 501 has to be caught here, because the last test would let it through with the other 5xx
    // codes.
    if (*status == 400 || *status == 401 || *status == 501)
        return false;
    // These three are temporary by meaning. The remaining 4xx codes, such as 404, fall through to
    // the last line and give false.
    if (*status == 408 || *status == 425 || *status == 429)
        return true;
    return *status >= 500;
}

ResumeImportClientPhase phaseFor(ResumeImportJobStatus status, bool hasThread)
{
    switch (status) {
    case ResumeImportJobStatus::queued: return ResumeImportClientPhase::queued;
    case ResumeImportJobStatus::running: return ResumeImportClientPhase::processing;
    case ResumeImportJobStatus::succeeded:
        // A succeeded job is not complete for the user until its resume has been loaded, so
        // without a thread it shows as loading.
        return hasThread ? ResumeImportClientPhase::completed : ResumeImportClientPhase::loadingResult;
    case ResumeImportJobStatus::failed: return ResumeImportClientPhase::failed;
    }
    // Reached only by a value outside the enum.
    return ResumeImportClientPhase::queued;
}

// Shared by the forwarding coroutine and the time limit in _limited. Once done is complete, an
// empty result means that the time ran out first.
template <typename T>
struct LimitState {
    std::optional<Result<T>> result;
    std::shared_ptr<Completion> done = Completion::create();
};

template <typename T>
QCoro::Task<> forwardResult(QCoro::Task<Result<T>> task, std::shared_ptr<LimitState<T>> state)
{
    Result<T> result = co_await task;
    // The limit has already answered the waiter, so this result is dropped.
    if (state->done->isCompleted())
        co_return; // too late
    // Stored before done completes, since completing may resume the waiter, which reads the result
    // at once.
    state->result.emplace(std::move(result));
    state->done->complete();
}

// The whole file, read off the UI thread; a file larger than maxBytes is refused unread.
QCoro::Task<Result<QByteArray>> readWholeFile(QString path, qint64 maxBytes)
{
    // Shared between this coroutine and the worker's lambdas, so it lives until the last of them
    // has finished with it.
    struct Read {
        std::optional<Result<QByteArray>> result;
        std::shared_ptr<Completion> done = Completion::create();
    };
    auto read = std::make_shared<Read>();
    const QFileInfo info(path);
    if (!info.isFile())
        co_return Result<QByteArray>::error(StorageException(QStringLiteral("resume file is not readable")));
    if (info.size() > maxBytes)
        co_return Result<QByteArray>::error(FormatException(QStringLiteral("resume exceeds upload limit")));
    QThreadPool::globalInstance()->start([path, maxBytes, read]() {
        QFile file(path);
        Result<QByteArray> result = Result<QByteArray>::error(StorageException(QStringLiteral("resume file is not readable")));
        if (file.open(QIODevice::ReadOnly)) {
            // Asks for one byte beyond the limit to notice a file that grew after the size check:
            // with a limit of 10, getting 11 bytes means too large. It also bounds what is held in
            // memory.
            QByteArray bytes = file.read(maxBytes + 1);
            if (bytes.size() > maxBytes)
                result = Result<QByteArray>::error(FormatException(QStringLiteral("resume exceeds upload limit")));
            else if (file.error() == QFileDevice::NoError)
                result = Result<QByteArray>::ok(std::move(bytes));
        }
        // Back on the UI thread: the coroutine resumes there.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [read, result]() {
            read->result.emplace(result);
            read->done->complete();
        });
    });
    co_await *read->done;
    co_return std::move(*read->result);
}

} // namespace

// The job's id comes first. Without it the thread's id is parsed, and ok decides rather than the
// number, since a failed conversion returns 0: "12" gives 12, "draft" gives nullopt.
std::optional<qint64> ResumeImportSession::resumeId() const
{
    if (job && job->resumeId)
        return job->resumeId;
    if (thread) {
        bool ok = false;
        const qint64 id = thread->id.toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

// One run of a job's event stream. m_streams owns it and the callbacks compare pointers, so events
// of an earlier run for the same job are told apart from those of the present one.
struct ResumeImportCoordinator::Stream {
    QString requestId;
    qint64 jobId = 0;
    // A reading of elapsedMs, to be compared with elapsedMs alone and not with nowMs.
    qint64 startedAt = 0;
    // One preview event is enough to make the run count as useful, however briefly it lasted.
    bool previewSeen = false;
    std::function<QCoro::Task<>()> cancel;
    StreamSubscription subscription;
};

ResumeImportCoordinator::ResumeImportCoordinator(ResumeImportAccountScopeProvider *scopes, ResumeLoader loadResume,
                                                 ResumeImportPendingStore *pendingStore,
                                                 ResumeImportRepository *repository, Clock *clock, UuidSource uuid,
                                                 QObject *parent)
    : QObject(parent), m_scopes(scopes), m_loadResume(std::move(loadResume)), m_pendingStore(pendingStore),
      m_repository(repository), m_clock(clock ? clock : Clock::system()), m_uuid(std::move(uuid))
{
    // Without a source of its own the coordinator uses random UUIDs without braces as request ids.
    if (!m_uuid)
        m_uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

// Sets nothing but the clock. activate and onAuthenticationChanged test for a missing scope
// provider or pending store before using it.
ResumeImportCoordinator::ResumeImportCoordinator(QObject *parent) : QObject(parent), m_clock(Clock::system()) {}

ResumeImportCoordinator::~ResumeImportCoordinator()
{
    dispose();
}

void ResumeImportCoordinator::adoptRepository(std::unique_ptr<ResumeImportRepository> repository)
{
    // This destroys a repository adopted earlier, so no call may still be using that one.
    m_ownedRepository = std::move(repository);
    m_repository = m_ownedRepository.get();
}

// Gives a category for the log made of fixed words and codes, without the error's own message: an
// ApiError with HTTP 404 and code 413001 becomes "api_http_404_business_413001". The first match
// wins, so the order matters wherever one exception type derives from another.
QString ResumeImportCoordinator::safeFailureCategory(const AppException &error)
{
    if (const auto *sse = dynamic_cast<const SseResponseException *>(&error))
        return QStringLiteral("sse_http_%1").arg(sse->statusCode);
    if (dynamic_cast<const ApiRequestCancelledException *>(&error))
        return QStringLiteral("cancelled");
    if (const auto *api = dynamic_cast<const ApiError *>(&error))
        return QStringLiteral("api_http_%1_business_%2").arg(api->httpStatusCode).arg(api->businessCode);
    if (dynamic_cast<const TimeoutException *>(&error))
        return QStringLiteral("timeout");
    if (dynamic_cast<const StorageException *>(&error))
        return QStringLiteral("file_io");
    if (dynamic_cast<const NetworkException *>(&error) || dynamic_cast<const ResumeImportUploadException *>(&error))
        return QStringLiteral("network");
    if (dynamic_cast<const FormatException *>(&error))
        return QStringLiteral("malformed_data");
    return QStringLiteral("unexpected");
}

namespace {
QString withCategory(const char *message, const AppException &error)
{
    return QLatin1String(message) + QStringLiteral("; failure=") + ResumeImportCoordinator::safeFailureCategory(error);
}
} // namespace

// The scope alone is not enough: the same account may have signed out and in again during a wait,
// and the generation tells those two times apart.
bool ResumeImportCoordinator::isCurrent(const QString &scope, quint64 generation) const
{
    return !m_disposed && m_accountScope == scope && m_generation == generation;
}

void ResumeImportCoordinator::notify()
{
    if (!m_disposed)
        emit changed();
}

// The pointer leads into m_sessions, so adding or removing a session can invalidate it. Look it up
// again after a co_await instead of keeping it.
ResumeImportSession *ResumeImportCoordinator::session(const QString &requestId)
{
    for (ResumeImportSession &s : m_sessions) {
        if (s.requestId == requestId)
            return &s;
    }
    return nullptr;
}

QList<ResumeImportSession> ResumeImportCoordinator::sessions() const
{
    QList<ResumeImportSession> sorted = m_sessions;
    // Sessions with a job come first, the latest update leading; those without keep the order they
    // were added in. With A without a job, B updated at 5 and C at 9, the result is C, B, A.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ResumeImportSession &a, const ResumeImportSession &b) {
        const qint64 ua = a.job ? a.job->updatedAt : 0;
        const qint64 ub = b.job ? b.job->updatedAt : 0;
        if (a.job.has_value() != b.job.has_value())
            return a.job.has_value();
        return ua > ub;
    });
    return sorted;
}

// Returns a copy of the first unfinished session in the order they were added. beginImport relies
// on it to keep a second import from starting.
std::optional<ResumeImportSession> ResumeImportCoordinator::activeSession() const
{
    for (const ResumeImportSession &s : m_sessions) {
        if (!s.isTerminal())
            return s;
    }
    return std::nullopt;
}

std::optional<ResumeImportSession> ResumeImportCoordinator::sessionForRequest(const QString &requestId) const
{
    for (const ResumeImportSession &s : m_sessions) {
        if (s.requestId == requestId)
            return s;
    }
    return std::nullopt;
}

void ResumeImportCoordinator::dispose()
{
    if (m_disposed)
        return;
    // Set before the work is cancelled, so that nothing the cancelling sets off emits a change.
    // The raised generation makes coroutines that are still waiting end when they resume.
    m_disposed = true;
    ++m_generation;
    cancelAllWork();
}

// ---- activation -------------------------------------------------------------------------

QCoro::Task<> ResumeImportCoordinator::onAuthenticationChanged(bool signedIn)
{
    if (signedIn) {
        // Has to be set before activate, which returns at once while it is false.
        m_authenticated = true;
        auto activation = activate();
        co_await activation;
        co_return;
    }
    m_authenticated = false;
    // A copy, since the scope is reset before the account's pending record can be cleared below.
    const std::optional<QString> previous = m_accountScope;
    // Raised before anything is emptied: a coroutine resuming later must not put sessions back for
    // the account that left.
    ++m_generation;
    m_accountScope.reset();
    m_recovery.reset();
    m_recovered = false;
    cancelAllWork();
    m_sessions.clear();
    clearInFlight();
    // Listeners see the empty list now, without waiting for the store to clear the record.
    notify();
    if (previous && m_pendingStore) {
        auto clearing = _clearPending(*previous);
        co_await clearing;
    }
}

QCoro::Task<> ResumeImportCoordinator::onForeground()
{
    // Forces recovery although this account's imports were already read, because jobs may have
    // moved on while the application was in the background.
    auto activation = activate(true);
    co_await activation;
}

QCoro::Task<> ResumeImportCoordinator::activate(bool forceRecovery)
{
    if (m_disposed || !m_authenticated || !m_scopes)
        co_return;
    // The coordinator can be destroyed while this waits. The pointer then turns null, so it has to
    // be tested before any member is read.
    QPointer<ResumeImportCoordinator> self = this;
    const quint64 generation = m_generation;
    auto asking = m_scopes->currentAccountScope();
    const Result<QString> scope = co_await asking;
    if (!self || m_disposed || !m_authenticated)
        co_return;
    if (m_generation != generation) {
        // Another activation took the account up meanwhile: end only once its recovery ran,
        // so the caller does not read the imports before they are back.
        auto again = activate(forceRecovery);
        co_await again;
        co_return;
    }
    if (scope.isError()) {
        qCWarning(lcResumeImportCoordinator).noquote()
            << withCategory("Unable to resolve resume import account", scope.error());
        co_return;
    }
    const QString current = scope.value().trimmed();
    if (current.isEmpty())
        co_return;
    // For the same account the sessions, timers and streams stay as they are; a switch would
    // cancel them.
    if (m_accountScope != current)
        switchAccount(current);
    // Recovery runs once per account, unless it is forced or the last one could not read the
    // service's list.
    if (!m_recovered || forceRecovery) {
        auto recovery = recover();
        co_await recovery;
        // A list that failed to read is read again by the next activation.
        if (self && m_accountScope == current)
            m_recovered = m_listedRecoverable;
    }
}

void ResumeImportCoordinator::switchAccount(const QString &scope)
{
    ++m_generation;
    cancelAllWork();
    // With no account before, the sessions stay: beginImport may have added one whose upload is
    // still waiting for this activation.
    if (m_accountScope)
        m_sessions.clear();
    clearInFlight();
    m_recovery.reset();
    m_recovered = false;
    m_accountScope = scope;
    notify();
}

// Coroutines of an older generation return without removing their marks. If the marks stayed,
// those ids would count as busy and would not be polled, loaded or acknowledged again.
void ResumeImportCoordinator::clearInFlight()
{
    m_polling.clear();
    m_loading.clear();
    m_acknowledging.clear();
}

void ResumeImportCoordinator::cancelAllWork()
{
    for (auto &perImport : m_timers) {
        for (ClockTimer *timer : std::as_const(perImport)) {
            timer->stop();
            // Deleted later and not at once, because this can run inside the timer's own signal.
            timer->deleteLater();
        }
    }
    m_timers.clear();
    // Taken out of m_streams first, so that a callback arriving during the cancelling finds its
    // run gone and does nothing.
    const auto streams = std::exchange(m_streams, {});
    for (const auto &run : streams) {
        run->subscription.cancel();
        if (run->cancel)
            detach(run->cancel(), nullptr, "resume import stream cancel");
    }
    m_shortRuns.clear();
    m_givenUp.clear();
}

// ---- helpers ----------------------------------------------------------------------------

template <typename T>
QCoro::Task<Result<T>> ResumeImportCoordinator::_limited(QCoro::Task<Result<T>> task, qint64 limitMs)
{
    // Held jointly with the forwarding coroutine and the timer's lambda, since the request may
    // still be running after this coroutine has answered.
    auto state = std::make_shared<LimitState<T>>();
    // Runs on by itself; a late answer is dropped.
    detach(forwardResult<T>(std::move(task), state), nullptr, "resume import request");
    // The task may have finished without suspending, and then no timer is needed.
    if (!state->done->isCompleted()) {
        std::unique_ptr<ClockTimer> timer(m_clock->createTimer());
        timer->setSingleShot(true);
        // Completes without a result, which turns into the timeout error below. The request itself
        // is not cancelled, so a create that timed out may still have reached the service.
        connect(timer.get(), &ClockTimer::timeout, timer.get(), [state]() { state->done->complete(); });
        timer->start(limitMs);
        co_await *state->done;
    }
    if (state->result)
        co_return std::move(*state->result);
    co_return Result<T>::error(TimeoutException(QStringLiteral("resume import request timed out"), limitMs));
}

void ResumeImportCoordinator::_schedule(const QString &requestId, Slot slot, qint64 delayMs, std::function<void()> fire)
{
    // An import has at most one timer per slot, so scheduling replaces the one that was waiting
    // there.
    _cancelTimer(requestId, slot);
    ClockTimer *timer = m_clock->createTimer(this);
    timer->setSingleShot(true);
    m_timers[requestId].insert(int(slot), timer);
    connect(timer, &ClockTimer::timeout, this, [this, timer, requestId, slot, fire = std::move(fire)]() {
        // A timer that has been replaced or cancelled no longer stands in its slot, and its signal
        // is ignored.
        auto it = m_timers.find(requestId);
        if (it == m_timers.end() || it->value(int(slot)) != timer)
            return;
        // The slot is freed before fire() runs, because fire may schedule the same slot again, and
        // _openStream refuses to open while the reconnect slot is taken. deleteLater keeps the
        // timer, and with it this lambda, alive until fire has returned.
        it->remove(int(slot));
        timer->deleteLater();
        fire();
    });
    timer->start(delayMs);
}

void ResumeImportCoordinator::_cancelTimer(const QString &requestId, Slot slot)
{
    auto it = m_timers.find(requestId);
    if (it == m_timers.end())
        return;
    // take() empties the slot and gives null when nothing was scheduled there.
    if (ClockTimer *timer = it->take(int(slot))) {
        timer->stop();
        timer->deleteLater();
    }
}

// ---- sessions -----------------------------------------------------------------------------

QString ResumeImportCoordinator::beginImport(const QString &filePath, ResumeImportPaymentPolicy paymentPolicy,
                                             std::optional<qint64> expectedPointPrice)
{
    // The price matters for this one policy. It is checked before a session exists, so a bad call
    // leaves no trace in the list.
    if (paymentPolicy == ResumeImportPaymentPolicy::quotaThenPoints && (!expectedPointPrice || *expectedPointPrice <= 0))
        throw InvalidArgumentException(QStringLiteral("expectedPointPrice"), QStringLiteral("must be above 0"));
    // One import runs at a time: a second call gets the id of the running one, and its file is not
    // looked at.
    if (const auto active = activeSession())
        return active->requestId;
    ResumeImportSession s;
    s.requestId = m_uuid();
    // Added and announced before the upload starts, so that progress and failures have a session
    // to land in, even those that come before this call returns.
    m_sessions.append(s);
    notify();
    detach(_uploadAndCreate(s.requestId, filePath, paymentPolicy,
                            paymentPolicy == ResumeImportPaymentPolicy::quotaThenPoints ? expectedPointPrice
                                                                                        : std::nullopt),
           this, "resume import");
    return s.requestId;
}

void ResumeImportCoordinator::_failLocally(const QString &requestId, const QString &message,
                                           std::optional<int> createFailureCode)
{
    ResumeImportSession *s = session(requestId);
    // A final state reported by the service outranks a local failure, and a session already
    // removed is left alone.
    if (!s || (s->job && s->job->isTerminal()))
        return;
    // Nothing may revive the import after this, so a waiting poll, load, reconnect or preview
    // notice is dropped.
    for (Slot slot : {Slot::pollOrRetry, Slot::resumeLoad, Slot::streamReconnect, Slot::previewNotify})
        _cancelTimer(requestId, slot);
    s->status = ResumeImportJobStatus::failed;
    s->phase = ResumeImportClientPhase::failed;
    s->message = message;
    s->createFailureCode = createFailureCode;
    notify();
}

void ResumeImportCoordinator::_setProgress(const QString &requestId, ResumeImportClientPhase phase, double value)
{
    ResumeImportSession *s = session(requestId);
    if (!s || s->isTerminal())
        return;
    // Progress does not go backwards: at 0.6 a report of 0.4 leaves 0.6, and a new phase starting
    // at 0 keeps the value reached. Input outside 0 to 1 is clamped first.
    const double next = std::max(std::clamp(value, 0.0, 1.0), s->uploadProgress);
    // Repeated transfer reports with no visible effect do not wake the listeners.
    if (s->phase == phase && s->uploadProgress == next)
        return;
    s->phase = phase;
    s->uploadProgress = next;
    notify();
}

QCoro::Task<> ResumeImportCoordinator::acknowledge(QString requestId)
{
    ResumeImportSession *s = session(requestId);
    if (!s || !s->isTerminal() || s->acknowledged)
        co_return;
    // An import that failed before it had a job is unknown to the service, so the mark is set here
    // alone.
    if (!s->job) {
        s->acknowledged = true;
        notify();
        co_return;
    }
    const qint64 jobId = s->job->jobId;
    // A second call while the first waits for its answer sends nothing.
    if (m_acknowledging.contains(jobId))
        co_return;
    m_acknowledging.insert(jobId);
    QPointer<ResumeImportCoordinator> self = this;
    const quint64 generation = m_generation;
    auto call = m_repository->acknowledgeJob(jobId);
    auto limited = _limited(std::move(call));
    const Result<ResumeImportJob> answer = co_await limited;
    // After an account change the mark is already gone through clearInFlight, so there is nothing
    // to remove.
    if (!self || m_generation != generation)
        co_return;
    m_acknowledging.remove(jobId);
    // The session stays unacknowledged, and the next call may try again.
    if (answer.isError())
        co_return;
    if (answer.value().jobId != jobId || answer.value().requestId != requestId) {
        qCWarning(lcResumeImportCoordinator) << "Resume import acknowledgement returned a mismatch";
        co_return;
    }
    _mergeJob(answer.value(), generation);
    // Looked up anew, because the pointer from before the wait may no longer be valid. The job id
    // is compared too, in case the session now follows another job.
    if (ResumeImportSession *now = session(requestId); now && now->job && now->job->jobId == jobId) {
        now->acknowledged = true;
        notify();
    }
}

void ResumeImportCoordinator::dismiss(const QString &requestId)
{
    const ResumeImportSession *s = session(requestId);
    // Only a finished and acknowledged import may leave the list; a call for another one has no
    // effect.
    if (!s || !s->isTerminal() || !s->acknowledged)
        return;
    m_sessions.removeIf([&](const ResumeImportSession &x) { return x.requestId == requestId; });
    for (Slot slot : {Slot::pollOrRetry, Slot::resumeLoad, Slot::streamReconnect, Slot::previewNotify})
        _cancelTimer(requestId, slot);
    m_shortRuns.remove(requestId);
    notify();
}

// The one way job states enter the sessions, from whatever source. It drops stale states, replaces
// the session's job and then either stops watching a finished job or arranges the next poll and
// stream.
void ResumeImportCoordinator::_mergeJob(const ResumeImportJob &job, quint64 generation)
{
    if (!m_accountScope || generation != m_generation || m_disposed)
        return;
    ResumeImportSession *s = session(job.requestId);
    const std::optional<ResumeImportJob> existing = s ? s->job : std::nullopt;
    // Versions order the answers, since a poll and the stream can overtake each other: with
    // version 3 held, 2 and 3 are stale and 4 is taken.
    if (existing && job.version <= existing->version) {
        // Stale: it only keeps the import moving.
        if (existing->status == ResumeImportJobStatus::succeeded && !s->thread) {
            detach(_loadResume(*existing, generation), this, "resume import load");
        } else if (!existing->isTerminal()) {
            // Uses the state already held, not the stale one. A poll that changed nothing still
            // has to arrange the next poll here, or following the job would stop.
            _schedulePoll(*existing, generation);
            _openStream(*existing, generation);
        }
        return;
    }
    // A finished job is not reopened, not even by a higher version.
    if (existing && existing->isTerminal() && !job.isTerminal())
        return;

    // Built afresh so that a message or failure code of an earlier local failure disappears once
    // the service reports a job. The thread, the preview and the acknowledgement are carried over,
    // as the job does not contain them.
    ResumeImportSession next;
    next.requestId = job.requestId;
    next.status = job.status;
    next.job = job;
    if (s) {
        next.thread = s->thread;
        next.preview = s->preview;
        next.acknowledged = s->acknowledged;
    }
    next.phase = phaseFor(job.status, next.thread.has_value());
    next.message = job.error ? std::optional<QString>(job.error->message) : std::nullopt;
    // A job can exist only after its file was uploaded, so the upload counts as done.
    next.uploadProgress = 1;
    if (s)
        *s = next;
    else
        m_sessions.append(next);
    notify();

    if (job.isTerminal()) {
        // Stops the poll and the stream before the follow-up work. The pending record is cleared
        // next, as there is nothing left for a restart to find.
        _stopObserving(job.requestId, job.jobId);
        detach(_clearPendingIfRequest(*m_accountScope, job.requestId), this, "resume import clear");
        if (job.status == ResumeImportJobStatus::succeeded)
            detach(_loadResume(job, generation), this, "resume import load");
    } else {
        _schedulePoll(job, generation);
        _openStream(job, generation);
    }
}

QCoro::Task<> ResumeImportCoordinator::_loadResume(ResumeImportJob job, quint64 generation)
{
    // Leaves when a load for this import is running, the job names no resume or no loader was
    // given. The first case matters because repeated states of a succeeded job also ask for a
    // load.
    if (m_loading.contains(job.requestId) || !job.resumeId || !m_loadResume)
        co_return;
    m_loading.insert(job.requestId);
    QPointer<ResumeImportCoordinator> self = this;
    auto call = m_loadResume(QString::number(*job.resumeId));
    auto limited = _limited(std::move(call));
    const Result<Thread> loaded = co_await limited;
    if (!self || m_generation != generation)
        co_return;
    m_loading.remove(job.requestId);
    // An answer without a resume counts as not ready yet and is tried again, just like an error.
    if (loaded.isOk() && loaded.value().resume) {
        ResumeImportSession *s = session(job.requestId);
        // The session may have been dismissed during the wait. The change is still marked below,
        // since the resume exists either way.
        if (s && s->job && s->job->jobId == job.jobId) {
            s->thread = loaded.value();
            s->phase = ResumeImportClientPhase::completed;
            notify();
        }
        // The imported resume is in the account's list from now on.
        if (m_resumeChanges)
            m_resumeChanges->markChanged();
        co_return;
    }
    if (loaded.isError())
        qCDebug(lcResumeImportCoordinator).noquote() << withCategory("Imported resume is not readable yet", loaded.error());
    else
        qCDebug(lcResumeImportCoordinator) << "Imported resume is not readable yet";
    // No number of tries ends this: it goes on until the load works or the timer is cancelled, as
    // by dismiss or an account change.
    _scheduleResumeLoad(job, generation);
}

// ---- the pending record -------------------------------------------------------------------

// Each of these takes its turn at the pending store, so store operations run one at a time
// in the order asked. They touch only the store, so they may outlive the coordinator.
QCoro::Task<Result<std::optional<ResumeImportPendingRecord>>> ResumeImportCoordinator::_readPending(QString scope)
{
    using Read = Result<std::optional<ResumeImportPendingRecord>>;
    // Copied to a local so that the lambda captures the store and not this, which may be gone when
    // its turn comes.
    ResumeImportPendingStore *store = m_pendingStore;
    const std::function<QCoro::Task<Read>()> read = [store, scope]() { return store->read(scope); };
    co_return co_await store->inTurn(read);
}

QCoro::Task<Result<void>> ResumeImportCoordinator::_writePending(ResumeImportPendingRecord record)
{
    ResumeImportPendingStore *store = m_pendingStore;
    // A local of this coroutine, so the function lives in its frame until the turn has ended.
    const std::function<QCoro::Task<Result<void>>()> write = [store, record]() { return store->write(record); };
    co_return co_await store->inTurn(write);
}

QCoro::Task<Result<void>> ResumeImportCoordinator::_clearPending(QString scope)
{
    ResumeImportPendingStore *store = m_pendingStore;
    // Clears whatever record the scope holds. Where a newer import's record might be there, use
    // one of the conditional variants below.
    const std::function<QCoro::Task<Result<void>>()> clear = [store, scope]() { return store->clear(scope); };
    co_return co_await store->inTurn(clear);
}

namespace {
// Reads the stored record and clears it when it matches; run inside one turn.
QCoro::Task<> clearStoredIf(ResumeImportPendingStore *store, QString scope,
                            std::function<bool(const ResumeImportPendingRecord &)> matches)
{
    auto reading = store->read(scope);
    const Result<std::optional<ResumeImportPendingRecord>> stored = co_await reading;
    // A failed read, an empty store or another record leaves everything as it is. With the read
    // and the clear in one turn, no write can slip in between them.
    if (stored.isError() || !stored.value() || !matches(*stored.value()))
        co_return;
    auto clearing = store->clear(scope);
    co_await clearing;
}
} // namespace

QCoro::Task<> ResumeImportCoordinator::_clearPendingIfRequest(QString scope, QString requestId)
{
    ResumeImportPendingStore *store = m_pendingStore;
    const std::function<QCoro::Task<>()> clear = [store, scope, requestId]() {
        // Compares the request id alone, so the record is found in either phase, while the record
        // of another import stays.
        return clearStoredIf(store, scope, [requestId](const ResumeImportPendingRecord &r) { return r.requestId == requestId; });
    };
    co_await store->inTurn(clear);
}

QCoro::Task<> ResumeImportCoordinator::_clearPendingIfSame(ResumeImportPendingRecord record)
{
    ResumeImportPendingStore *store = m_pendingStore;
    const std::function<QCoro::Task<>()> clear = [store, record]() {
        // Compares through isSameRecord, so a record that replaced this one in the meantime is
        // kept.
        return clearStoredIf(store, record.accountScope,
                             [record](const ResumeImportPendingRecord &r) { return r.isSameRecord(record); });
    };
    co_await store->inTurn(clear);
}

// ---- creation -----------------------------------------------------------------------------

QCoro::Task<> ResumeImportCoordinator::_uploadAndCreate(QString requestId, QString filePath,
                                                        ResumeImportPaymentPolicy policy, std::optional<qint64> price)
{
    QPointer<ResumeImportCoordinator> self = this;
    // Awaited before anything else: the upload needs an account, and recovery may bring back an
    // import that beginImport could not know of.
    auto activation = activate();
    co_await activation;
    if (!self)
        co_return;
    if (!m_accountScope || m_disposed) {
        _failLocally(requestId, text(kNoAccount));
        co_return;
    }
    const QString scope = *m_accountScope;
    const quint64 generation = m_generation;
    // Such a recovered import goes first, and the new one fails here rather than becoming a second
    // job beside it.
    for (const ResumeImportSession &other : std::as_const(m_sessions)) {
        if (other.requestId != requestId && !other.isTerminal()) {
            _failLocally(requestId, text(kAlreadyImporting));
            co_return;
        }
    }
    // Asked after the waits below, since the coordinator may be gone or the account changed by
    // then. In that case the import ends silently, as its session belongs to the old account.
    const auto current = [&] { return self && isCurrent(scope, generation); };
    // The log gets the category of the error, while the user sees one general upload text.
    const auto failed = [&](const AppException &error) {
        if (!current())
            return;
        qCWarning(lcResumeImportCoordinator).noquote() << withCategory("Resume upload failed", error);
        _failLocally(requestId, text(kUploadFailed));
    };

    // The size is checked before anything is read, so a huge file never reaches memory.
    auto reading = readWholeFile(filePath, kMaxFileBytes);
    auto readLimited = _limited(std::move(reading), kFileReadLimitMs);
    const Result<QByteArray> bytes = co_await readLimited;
    if (!current())
        co_return;
    if (bytes.isError()) {
        failed(bytes.error());
        co_return;
    }
    ResumeImportUploadFile file;
    QString name = filePath;
    // Accepts both kinds of separator: "C:\docs\cv.pdf" gives "cv.pdf". Without a separator
    // lastIndexOf returns -1, and mid(0) keeps the whole name.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    if (name.isEmpty()) {
        failed(FormatException(QStringLiteral("resume filename is empty")));
        co_return;
    }
    // The type follows from the ending alone, in any letter case; the content is not examined.
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".pdf"))) {
        file.contentType = QStringLiteral("application/pdf");
    } else if (lower.endsWith(QLatin1String(".docx"))) {
        file.contentType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    } else {
        failed(FormatException(QStringLiteral("unsupported resume file type")));
        co_return;
    }
    file.name = name;
    file.bytes = bytes.value();

    _setProgress(requestId, ResumeImportClientPhase::preparing, 0);
    auto asking = m_repository->createUploadTarget(file);
    auto askLimited = _limited(std::move(asking));
    const Result<ResumeImportUploadTarget> target = co_await askLimited;
    if (!current())
        co_return;
    if (target.isError()) {
        failed(target.error());
        co_return;
    }

    _setProgress(requestId, ResumeImportClientPhase::uploading, 0);
    // Captures values and the guarded pointer, because a report may arrive after this coroutine
    // has ended or the account has changed. The total is tested first, as it may be 0 and is the
    // divisor.
    ResumeImportRepository::UploadProgress onProgress = [self, requestId, scope, generation](qint64 sent,
                                                                                             qint64 total) {
        if (self && self->isCurrent(scope, generation) && total > 0)
            self->_setProgress(requestId, ResumeImportClientPhase::uploading, double(sent) / double(total));
    };
    // The upload itself stops at the same limit and aborts its transfer.
    const qint64 uploadLimit = UploadTimeLimits{}.deadlineMs(file.bytes.size());
    auto uploading = m_repository->uploadToTarget(target.value(), file, std::move(onProgress));
    auto uploadLimited = _limited(std::move(uploading), uploadLimit);
    const Result<void> uploaded = co_await uploadLimited;
    if (!current())
        co_return;
    if (uploaded.isError()) {
        failed(uploaded.error());
        co_return;
    }

    _setProgress(requestId, ResumeImportClientPhase::submitting, 1);
    // From the moment of expiry on, the reference is not used any more: no record is written and
    // no job is requested.
    if (m_clock->nowMs() >= target.value().expiresAt) {
        failed(FormatException(QStringLiteral("resume upload reference is expired")));
        co_return;
    }
    ResumeImportPendingRecord record;
    record.accountScope = scope;
    record.requestId = requestId;
    record.uploadRef = target.value().uploadRef;
    // Tells a later recovery that no job id is known yet, so it must ask by request id.
    record.phase = ResumeImportPendingPhase::awaitingCreate;
    record.createdAt = m_clock->nowMs();
    record.expiresAt = target.value().expiresAt;
    record.paymentPolicy = policy;
    record.expectedPointPrice = price;
    // Must finish before the create is sent: if the application ends between the two, the record
    // still holds the request id to ask with.
    auto writing = _writePending(record);
    const Result<void> written = co_await writing;
    if (!self)
        co_return;
    // The account changed during the write, and the clearing at sign-out may have had its turn
    // before it. The record is therefore taken out again, provided it is still this one.
    if (!isCurrent(scope, generation)) {
        auto clearing = _clearPendingIfSame(record);
        co_await clearing;
        co_return;
    }
    if (written.isError()) {
        // Without a record a restart could not find the job, so it is never created.
        qCWarning(lcResumeImportCoordinator).noquote()
            << withCategory("Refusing unsafe resume import create", written.error());
        _failLocally(requestId, text(kUnsafe));
        co_return;
    }
    auto submitting = _submitCreate(record, generation, true);
    co_await submitting;
}

// Sends the create and sorts its outcome: accepted, refused for good, or unknown. lookupAllowed is
// false when a lookup led here, so that the two do not call each other in an endless chain.
QCoro::Task<> ResumeImportCoordinator::_submitCreate(ResumeImportPendingRecord record, quint64 generation,
                                                     bool lookupAllowed)
{
    QPointer<ResumeImportCoordinator> self = this;
    if (!isCurrent(record.accountScope, generation))
        co_return;
    auto call =
        m_repository->createJob(record.requestId, record.uploadRef, record.paymentPolicy, record.expectedPointPrice);
    auto limited = _limited(std::move(call));
    const Result<ResumeImportJobCreate> created = co_await limited;
    if (!self || !isCurrent(record.accountScope, generation))
        co_return;
    if (created.isOk()) {
        const ResumeImportJob job = created.value().job;
        auto accepting = _acceptJob(record, job, generation);
        co_await accepting;
        co_return;
    }
    qCWarning(lcResumeImportCoordinator).noquote() << withCategory("Resume import create rejected", created.error());
    const auto *api = created.errorAs<ApiError>();
    // For this code the job is looked up by its request id. Resubmission is off, since a create
    // has just been answered this way.
    if (api && api->businessCode == 402009) {
        auto lookup = _lookupRequest(record, generation, false);
        co_await lookup;
        co_return;
    }
    // A refusal is an HTTP status below 500 other than 408. Timeouts, lost connections, 408 and
    // 5xx answers leave open whether a job was created.
    if (api && api->httpStatusCode != 408 && api->httpStatusCode < 500) {
        // Refused for good: a restart must not try this create again.
        const int code = api->businessCode;
        // Cleared before the failure is shown, so that a restart after that finds no record to
        // submit.
        auto clearing = _clearPending(record.accountScope);
        co_await clearing;
        if (self)
            _failLocally(record.requestId, createFailureText(code), code);
        co_return;
    }
    // Unknown whether the service got it: ask rather than guess.
    if (lookupAllowed) {
        auto lookup = _lookupRequest(record, generation, true);
        co_await lookup;
    } else {
        // This create already followed a lookup that found nothing, so the next question waits for
        // the retry timer.
        _scheduleLookupRetry(record, generation);
    }
}

// Asks the service whether it knows the request. A found job is accepted, an unknown one is
// submitted again if that is allowed, and everything else is asked again later.
QCoro::Task<> ResumeImportCoordinator::_lookupRequest(ResumeImportPendingRecord record, quint64 generation,
                                                      bool resubmitAllowed)
{
    QPointer<ResumeImportCoordinator> self = this;
    if (!isCurrent(record.accountScope, generation))
        co_return;
    auto call = m_repository->getJobByRequest(record.requestId);
    auto limited = _limited(std::move(call));
    const Result<ResumeImportJob> found = co_await limited;
    if (!self || !isCurrent(record.accountScope, generation))
        co_return;
    if (found.isOk()) {
        const ResumeImportJob job = found.value();
        auto accepting = _acceptJob(record, job, generation);
        co_await accepting;
        co_return;
    }
    const auto *api = found.errorAs<ApiError>();
    // Only these answers say that the request is unknown. Another error proves nothing about the
    // job, so it must not lead to a new create.
    if (api && resubmitAllowed && (api->httpStatusCode == 404 || api->businessCode == 413001)) {
        // The create is repeated with the same request id and upload reference, which works only
        // until the reference expires. After that the user has to choose the file again.
        if (m_clock->nowMs() < record.expiresAt) {
            auto submitting = _submitCreate(record, generation, false);
            co_await submitting;
            co_return;
        }
        auto clearing = _clearPending(record.accountScope);
        co_await clearing;
        if (self)
            _failLocally(record.requestId, text(kExpired));
        co_return;
    }
    // The retry allows a resubmission again, even if this lookup did not.
    _scheduleLookupRetry(record, generation);
}

QCoro::Task<> ResumeImportCoordinator::_acceptJob(ResumeImportPendingRecord record, ResumeImportJob job,
                                                  quint64 generation)
{
    if (job.requestId != record.requestId) {
        // The record stays: the next recovery asks again.
        _failLocally(record.requestId, text(kMismatch));
        co_return;
    }
    QPointer<ResumeImportCoordinator> self = this;
    // From here on the record carries the job id, so a recovery can poll the job directly instead
    // of looking it up by request.
    const ResumeImportPendingRecord accepted = record.accepted(job.jobId);
    auto writing = _writePending(accepted);
    const Result<void> written = co_await writing;
    if (self && isCurrent(record.accountScope, generation)) {
        // A failed write is just logged: the job exists by now and is followed in any case.
        if (written.isError())
            qCWarning(lcResumeImportCoordinator).noquote()
                << withCategory("Unable to persist accepted resume import", written.error());
        _mergeJob(job, generation);
        co_return;
    }
    // The account changed while the record was written, so it is removed unless another has taken
    // its place.
    auto clearing = _clearPendingIfSame(accepted);
    co_await clearing;
}

// ---- following jobs -----------------------------------------------------------------------

void ResumeImportCoordinator::_schedulePoll(const ResumeImportJob &job, quint64 generation)
{
    // Shares its slot with the lookup and accepted retries, so an import waits for one question at
    // a time, and a known job replaces an earlier retry.
    const qint64 jobId = job.jobId;
    _schedule(job.requestId, Slot::pollOrRetry, clampedPollDelay(job),
              [this, jobId, generation]() { detach(_pollJob(jobId, generation), this, "resume import poll"); });
}

void ResumeImportCoordinator::_scheduleAcceptedRetry(qint64 jobId, const QString &requestId, quint64 generation)
{
    // Used while no state of the job has arrived. There is no delay hint from the service then,
    // hence the fixed delay, and the request id travels along so that the answer can be checked.
    _schedule(requestId, Slot::pollOrRetry, kRetryDelayMs, [this, jobId, requestId, generation]() {
        detach(_pollJob(jobId, generation, requestId), this, "resume import poll");
    });
}

void ResumeImportCoordinator::_scheduleLookupRetry(const ResumeImportPendingRecord &record, quint64 generation)
{
    _schedule(record.requestId, Slot::pollOrRetry, kRetryDelayMs, [this, record, generation]() {
        // Allows a resubmission, so an import whose create got lost is created once the service
        // says it does not know it.
        detach(_lookupRequest(record, generation, true), this, "resume import lookup");
    });
}

void ResumeImportCoordinator::_scheduleResumeLoad(const ResumeImportJob &job, quint64 generation)
{
    // Has a slot of its own because _stopObserving clears the poll slot when a job ends, which is
    // just when the load begins.
    _schedule(job.requestId, Slot::resumeLoad, clampedPollDelay(job), [this, job, generation]() {
        detach(_loadResume(job, generation), this, "resume import load");
    });
}

QCoro::Task<> ResumeImportCoordinator::_pollJob(qint64 jobId, quint64 generation,
                                                std::optional<QString> unresolvedRequestId)
{
    // The timer and a recovery can ask for the same job at once; the second request is dropped.
    if (m_polling.contains(jobId))
        co_return;
    m_polling.insert(jobId);
    // Searches anew on each call, as the list may have changed while the poll waited.
    const auto holder = [this](qint64 id) -> ResumeImportSession * {
        for (ResumeImportSession &s : m_sessions) {
            if (s.job && s.job->jobId == id)
                return &s;
        }
        return nullptr;
    };
    // The request id the answer has to carry: the caller's, or else that of the session holding
    // the job. With neither, the job id alone is compared.
    std::optional<QString> expected = unresolvedRequestId;
    if (!expected) {
        if (const ResumeImportSession *s = holder(jobId))
            expected = s->requestId;
    }
    QPointer<ResumeImportCoordinator> self = this;
    auto call = m_repository->getJob(jobId);
    auto limited = _limited(std::move(call));
    const Result<ResumeImportJob> polled = co_await limited;
    if (!self || m_generation != generation)
        co_return;
    // Removed before the merge and only for the same generation; after an account change the set
    // was emptied and may already hold new marks.
    m_polling.remove(jobId);
    if (!m_accountScope)
        co_return;
    if (polled.isOk() && polled.value().jobId == jobId && (!expected || polled.value().requestId == *expected)) {
        _mergeJob(polled.value(), generation);
        co_return;
    }
    if (polled.isOk())
        qCWarning(lcResumeImportCoordinator) << "Resume import poll returned a mismatched job";
    else
        qCDebug(lcResumeImportCoordinator).noquote() << withCategory("Resume import poll failed", polled.error());
    // A failed or mismatched answer must still arrange the next poll, or the import would stand
    // still. With no session holding the job and no request id given, nobody follows it, and
    // polling ends.
    if (const ResumeImportSession *s = holder(jobId))
        _schedulePoll(*s->job, generation);
    else if (unresolvedRequestId)
        _scheduleAcceptedRetry(jobId, *unresolvedRequestId, generation);
}

void ResumeImportCoordinator::_openStream(const ResumeImportJob &job, quint64 generation)
{
    // Allows one stream per job, and none while a reconnect is waiting or after streaming was
    // given up. Polls come through here too and would otherwise cut the reconnect delay short.
    if (job.isTerminal() || generation != m_generation || m_disposed || m_streams.contains(job.jobId)
        || m_timers.value(job.requestId).contains(int(Slot::streamReconnect)) || m_givenUp.contains(job.requestId))
        return;
    // Continues after the last event the preview has taken in. A preview that needs a reset gets
    // no id.
    std::optional<QString> lastEventId;
    if (const ResumeImportSession *s = session(job.requestId); s && !s->preview.needsReset())
        lastEventId = s->preview.lastEventId();

    auto run = std::make_shared<Stream>();
    run->requestId = job.requestId;
    run->jobId = job.jobId;
    run->startedAt = m_clock->elapsedMs();
    std::optional<StreamResponse<ResumeImportStreamEvent>> response;
    try {
        response.emplace(m_repository->streamJobEvents(job.jobId, lastEventId));
    } catch (const AppException &e) {
        qCDebug(lcResumeImportCoordinator).noquote() << withCategory("Resume import event stream unavailable", e);
        // A stream that cannot even be started is not tried again. Polling carries the import on
        // its own.
        m_givenUp.insert(job.requestId);
        return;
    }
    run->cancel = response->cancel;
    // Registered before listen, so that isOpen already accepts events delivered while the
    // subscription is being made.
    m_streams.insert(job.jobId, run);
    QPointer<ResumeImportCoordinator> self = this;
    // The callbacks are tied to the subscription that the run itself holds. A strong pointer in
    // them could keep the run alive through itself.
    const std::weak_ptr<Stream> weak = run;
    const qint64 jobId = job.jobId;
    const QString requestId = job.requestId;
    const auto isOpen = [self, weak, jobId, generation]() -> std::shared_ptr<Stream> {
        const auto r = weak.lock();
        // The pointer comparison rejects events of a run that has been cancelled or replaced, even
        // when the job id is the same.
        if (!self || !r || self->m_generation != generation || self->m_streams.value(jobId) != r)
            return nullptr;
        return r;
    };
    run->subscription = response->stream.listen(
        [self, isOpen, jobId, requestId, generation](const ResumeImportStreamEvent &event) {
            const auto r = isOpen();
            if (!r)
                return;
            if (const auto *jobEvent = std::get_if<ResumeImportJobStreamEvent>(&event)) {
                // Both ids must match, so that an event for another job cannot change this
                // session.
                if (jobEvent->job.jobId == jobId && jobEvent->job.requestId == requestId)
                    self->_mergeJob(jobEvent->job, generation);
            } else if (const auto *preview = std::get_if<ResumeImportPreviewStreamEvent>(&event)) {
                r->previewSeen = true;
                self->_mergePreview(jobId, *preview, generation);
            }
        },
        [self, isOpen, jobId, generation](const StreamError &error) {
            const auto r = isOpen();
            if (!r)
                return;
            qCDebug(lcResumeImportCoordinator).noquote()
                << withCategory("Resume import event stream unavailable", *error);
            self->_finishRun(jobId, r, generation, allowsReconnect(*error));
        },
        [self, isOpen, jobId, generation]() {
            // An ended stream does not mean a finished job, so a reconnect is requested.
            // _finishRun declines it if the session is already terminal.
            if (const auto r = isOpen())
                self->_finishRun(jobId, r, generation, true);
        });
}

void ResumeImportCoordinator::_finishRun(qint64 jobId, const std::shared_ptr<Stream> &run, quint64 generation,
                                         bool reconnect)
{
    // The run may have been finished or replaced already, and then it must not be counted a second
    // time.
    if (m_streams.value(jobId) != run)
        return;
    // Taken out before the cancelling, so that callbacks set off by it see a closed run.
    m_streams.remove(jobId);
    run->subscription.cancel();
    if (run->cancel)
        detach(run->cancel(), nullptr, "resume import stream cancel");
    if (generation != m_generation)
        return;
    const QString requestId = run->requestId;
    if (reconnect) {
        const ResumeImportSession *s = session(requestId);
        if (!s || s->isTerminal() || !s->job || s->job->jobId != jobId)
            return;
        // A run is short if it brought no preview and ended before kShortRunMs. Either a preview
        // or enough time sets the count back to 0.
        const bool shortRun = !run->previewSeen && m_clock->elapsedMs() - run->startedAt < kShortRunMs;
        const int count = shortRun ? m_shortRuns.value(requestId) + 1 : 0;
        m_shortRuns.insert(requestId, count);
        // Successive short runs count 1, 2, 3 and wait 750, 1500 and 3000 ms, as long as the count
        // stays below kMaxShortRuns. From there on streaming is given up for this import.
        if (count < kMaxShortRuns) {
            _schedule(requestId, Slot::streamReconnect, reconnectDelay(count), [this, requestId, generation]() {
                // The job is read when the timer fires, as polling may have brought a newer state
                // or an end by then.
                if (const ResumeImportSession *now = session(requestId); now && now->job)
                    _openStream(*now->job, generation);
            });
            return;
        }
    }
    // Kept until the job ends or all work is cancelled; until then the import is followed by
    // polling alone.
    m_givenUp.insert(requestId);
}

void ResumeImportCoordinator::_mergePreview(qint64 jobId, const ResumeImportPreviewStreamEvent &event,
                                            quint64 generation)
{
    if (generation != m_generation)
        return;
    // Found by job id, since preview events are handed on without a request id.
    ResumeImportSession *s = nullptr;
    for (ResumeImportSession &candidate : m_sessions) {
        if (candidate.job && candidate.job->jobId == jobId)
            s = &candidate;
    }
    if (!s || s->isTerminal())
        return;
    bool changed = false;
    // The old preview is moved into reduce, so the result has to be put back even when nothing
    // visible changed.
    ResumeImportPreviewState next = ResumeImportPreviewState::reduce(std::move(s->preview), event, &changed);
    s->preview = std::move(next);
    if (!changed)
        return;
    // Gathers a burst of previews into one notice. Later events do not restart the timer, so the
    // first waits no longer than kPreviewNotifyMs, and the notice shows the latest state.
    if (!m_timers.value(s->requestId).contains(int(Slot::previewNotify)))
        _schedule(s->requestId, Slot::previewNotify, kPreviewNotifyMs, [this]() { notify(); });
}

void ResumeImportCoordinator::_stopObserving(const QString &requestId, qint64 jobId)
{
    // The resume load slot is left out on purpose of the order in _mergeJob: a load may be waiting
    // for the job that has just ended.
    for (Slot slot : {Slot::pollOrRetry, Slot::streamReconnect, Slot::previewNotify})
        _cancelTimer(requestId, slot);
    // take() removes the run before it is cancelled, so its callbacks are ignored from here on.
    if (const auto run = m_streams.take(jobId)) {
        run->subscription.cancel();
        if (run->cancel)
            detach(run->cancel(), nullptr, "resume import stream cancel");
    }
    m_shortRuns.remove(requestId);
    m_givenUp.remove(requestId);
}

// ---- recovery -----------------------------------------------------------------------------

QCoro::Task<> ResumeImportCoordinator::recover()
{
    if (m_disposed || !m_accountScope)
        co_return;
    // A second caller waits for the recovery under way instead of starting another. The copy keeps
    // the completion alive if m_recovery is reset meanwhile.
    if (const auto running = m_recovery) {
        co_await *running;
        co_return;
    }
    const auto mine = Completion::create();
    m_recovery = mine;
    QPointer<ResumeImportCoordinator> self = this;
    auto run = _recoverRun(*m_accountScope, m_generation);
    co_await run;
    // An account change may have reset m_recovery and a newer recovery taken its place, which must
    // not be removed here.
    if (self && m_recovery == mine)
        m_recovery.reset();
    // Completed even if the coordinator is gone or the account changed, so that callers waiting on
    // it are released.
    mine->complete();
}

QCoro::Task<> ResumeImportCoordinator::_recoverRun(QString scope, quint64 generation)
{
    QPointer<ResumeImportCoordinator> self = this;
    // Turns true only after the service's list was read. activate copies it to m_recovered, so an
    // early return here leads to another recovery.
    m_listedRecoverable = false;
    auto reading = _readPending(scope);
    const Result<std::optional<ResumeImportPendingRecord>> read = co_await reading;
    if (!self || !isCurrent(scope, generation))
        co_return;
    if (read.isError()) {
        // A corrupt or foreign record: the service's list below still brings its job back.
        qCWarning(lcResumeImportCoordinator).noquote()
            << withCategory("Failed to read pending resume import", read.error());
    } else if (read.value()) {
        const ResumeImportPendingRecord record = *read.value();
        // Shows the import before the service has answered. Its upload counts as done because the
        // record is written only after the upload succeeded.
        if (!session(record.requestId)) {
            ResumeImportSession s;
            s.requestId = record.requestId;
            s.phase = ResumeImportClientPhase::queued;
            s.uploadProgress = 1;
            m_sessions.append(s);
            notify();
        }
        // With a job id the job is polled directly. Without one the create may or may not have
        // reached the service, so it is looked up by request id and submitted again if need be.
        if (record.phase == ResumeImportPendingPhase::accepted && record.jobId) {
            const std::optional<QString> unresolved = record.requestId;
            auto polling = _pollJob(*record.jobId, generation, unresolved);
            co_await polling;
        } else {
            auto lookup = _lookupRequest(record, generation, true);
            co_await lookup;
        }
    }
    if (!self || !isCurrent(scope, generation))
        co_return;
    // Asked even after a pending record was handled, since the service may know further jobs. One
    // that is already here is sorted out by its version in _mergeJob.
    auto call = m_repository->listRecoverableJobs(kRecoverableLimit);
    auto limited = _limited(std::move(call));
    const Result<ResumeImportJobList> listed = co_await limited;
    if (!self || !isCurrent(scope, generation))
        co_return;
    if (listed.isError()) {
        qCDebug(lcResumeImportCoordinator).noquote()
            << withCategory("Recoverable resume import list unavailable", listed.error());
        co_return;
    }
    // Set as soon as the list has arrived, even an empty one: nothing to recover is a valid
    // answer.
    m_listedRecoverable = true;
    for (const ResumeImportJob &job : listed.value().jobs)
        _mergeJob(job, generation);
}
