/*
 * Runs the analysis workspace of one resume: it loads tier config, points balance and attempt
 * list, creates an analysis, shows a selected attempt and polls it until it ends. load first
 * restores a pending create from the store, then reads the three sources side by side and either
 * adopts the attempt that create made or picks a default. createAnalysis flushes the resume's
 * save, records its request, sends it and selects the result, whose active status starts the poll.
 * State is published through _notify, which renews the row models before emitting changed. Code
 * resuming after an await checks self before touching members.
 */
#include "resume_analysis_view_model.h"

#include "application/server_work/server_job.h"
#include "clock.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "data/repositories/user/user_profile_store.h"
#include "data/repositories/user/user_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "utils/command_run.h"
#include "utils/completion.h"
#include "utils/detach.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcResumeAnalysisViewModel, "kestrova.resume_analysis")

namespace {

// These names are also written into the stored pending create as displayTier and read back by
// _restorePendingCreate. Renaming one makes records stored under the old name fail as an unknown
// tier.
constexpr WireEnumEntry<ResumeAnalysisDisplayTier> kDisplayTierEntries[] = {
    {ResumeAnalysisDisplayTier::standard, "standard", "standard"},
    {ResumeAnalysisDisplayTier::deep, "deep", "deep"},
    {ResumeAnalysisDisplayTier::precision, "precision", "precision"},
};
constexpr WireEnum<ResumeAnalysisDisplayTier> kDisplayTiers("ResumeAnalysisDisplayTier", kDisplayTierEntries);

// The names leave this class through issueKindName and as the "reason" of the submit_failed event,
// so a renamed entry changes what both of them report.
constexpr WireEnumEntry<ResumeAnalysisIssueKind> kIssueKindEntries[] = {
    {ResumeAnalysisIssueKind::invalidResumeId, "invalidResumeId", "invalidResumeId"},
    {ResumeAnalysisIssueKind::configLoadFailed, "configLoadFailed", "configLoadFailed"},
    {ResumeAnalysisIssueKind::balanceLoadFailed, "balanceLoadFailed", "balanceLoadFailed"},
    {ResumeAnalysisIssueKind::attemptsLoadFailed, "attemptsLoadFailed", "attemptsLoadFailed"},
    {ResumeAnalysisIssueKind::attemptLoadFailed, "attemptLoadFailed", "attemptLoadFailed"},
    {ResumeAnalysisIssueKind::saveFailed, "saveFailed", "saveFailed"},
    {ResumeAnalysisIssueKind::createFailed, "createFailed", "createFailed"},
    {ResumeAnalysisIssueKind::insufficientPoints, "insufficientPoints", "insufficientPoints"},
    {ResumeAnalysisIssueKind::freeQuotaChanged, "freeQuotaChanged", "freeQuotaChanged"},
    {ResumeAnalysisIssueKind::pollingTimedOut, "pollingTimedOut", "pollingTimedOut"},
    {ResumeAnalysisIssueKind::pollingInterrupted, "pollingInterrupted", "pollingInterrupted"},
    {ResumeAnalysisIssueKind::attemptResumeMismatch, "attemptResumeMismatch", "attemptResumeMismatch"},
};
constexpr WireEnum<ResumeAnalysisIssueKind> kIssueKinds("ResumeAnalysisIssueKind", kIssueKindEntries);

constexpr int kCreateRefused = 402001;
constexpr int kCreateRefusedOther = 402002;
constexpr int kInsufficientPoints = 410001;
constexpr int kFreeQuotaChanged = 410002;

// The service answered the create for good: made, or refused for a reason a retry would not
// change. Anything else may have been carried out and keeps the record.
bool isCreateAnswerTerminal(const Result<ResumeAnalysisCreateResult> &created)
{
    if (created.isOk())
        return true;
    const auto *apiError = created.errorAs<ApiError>();
    // An error that is not an ApiError counts as code 0, which matches none of the four refusals,
    // so the record is kept for a later recovery.
    const int c = apiError ? apiError->businessCode : 0;
    return c == kCreateRefused || c == kCreateRefusedOther || c == kInsufficientPoints || c == kFreeQuotaChanged;
}

// Takes the store and the id instead of the view model, so the removal does not depend on the view
// model while it waits. A failure is only logged: the caller has already dropped the record from
// memory.
QCoro::Task<> clearRecord(ResumeAnalysisPendingCreateStore *store, qint64 resumeId)
{
    const auto cleared = co_await store->clear(resumeId);
    if (cleared.isError())
        qCWarning(lcResumeAnalysisViewModel) << "A pending analysis create could not be removed";
}

// Accepts whole decimal numbers from 1 up: "12" gives 12, while "0", "-3", "abc" and an empty text
// give no id. Without an id the view model reports invalidResumeId and asks the service for
// nothing.
std::optional<qint64> parseResumeId(const QString &text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok && id >= 1 ? std::optional<qint64>(id) : std::nullopt;
}

ResumeAnalysisIssue issueOf(ResumeAnalysisIssueKind kind, std::shared_ptr<const AppException> error = nullptr,
                            std::optional<int> code = std::nullopt)
{
    return {kind, std::move(error), code};
}

} // namespace

QString resumeAnalysisDisplayTierName(ResumeAnalysisDisplayTier tier)
{
    return kDisplayTiers.wire(tier);
}

std::optional<ResumeAnalysisDisplayTier> resumeAnalysisDisplayTierFromName(const QString &name)
{
    return kDisplayTiers.fromWire(name);
}

QString resumeAnalysisIssueKindName(ResumeAnalysisIssueKind kind)
{
    return kIssueKinds.wire(kind);
}

// Offers the tiers in the fixed order standard, deep, precision, whatever order the config lists
// them in, and leaves out a tier the config lacks. If the config has only "free" and "good" and
// the free quota is unused, the result is standard at 30 seconds and deep at 180. The durations
// are set here, not read from the config.
QList<ResumeAnalysisTierOption> resumeAnalysisTierOptions(const ResumeAnalysisConfig &config)
{
    QHash<QString, ResumeAnalysisTier> byId;
    for (const auto &tier : config.tiers)
        byId.insert(tier.id, tier);
    QList<ResumeAnalysisTierOption> options;
    const auto add = [&](ResumeAnalysisDisplayTier display, const QString &id, qint64 seconds) {
        const auto it = byId.constFind(id);
        if (it != byId.cend())
            options.append({display, *it, seconds});
    };
    // Standard stands for two backend tiers: "free" until the quota is used, then "general". The
    // user's selection can therefore stay on standard while its id and its points change with the
    // next config.
    add(ResumeAnalysisDisplayTier::standard,
        config.freeQuotaUsed ? QStringLiteral("general") : QStringLiteral("free"), 30);
    add(ResumeAnalysisDisplayTier::deep, QStringLiteral("good"), 180);
    add(ResumeAnalysisDisplayTier::precision, QStringLiteral("best"), 600);
    return options;
}

// m_resumeId is parsed from the member m_resumeIdText, as the parameter has been moved from by
// then; this needs m_resumeIdText to be declared before m_resumeId. The commands wrap the public
// coroutines, so running a command and calling its method do the same work.
ResumeAnalysisViewModel::ResumeAnalysisViewModel(AppAnalyticsService *analytics,
                                                 ResumeAnalysisPendingCreateStore *pendingStore,
                                                 ResumeAnalysisRepository *repository, ResumeViewModel *resumes,
                                                 QString resumeId, UserRepository *users, Clock *clock,
                                                 RequestIdGenerator requestIds, QObject *parent)
    : QObject(parent), m_analytics(analytics), m_pendingStore(pendingStore), m_repository(repository),
      m_resumes(resumes), m_resumeIdText(std::move(resumeId)), m_resumeId(parseResumeId(m_resumeIdText)),
      m_users(users), m_clock(clock), m_requestIds(std::move(requestIds)),
      m_poll(new ServerJob({.pace = &ResumeAnalysisPollingPolicy::intervalAt,
                            .timeoutMs = ResumeAnalysisPollingPolicy::timeoutMs,
                            .maxFailures = ResumeAnalysisPollingPolicy::maxConsecutiveErrors},
                           clock, nullptr, this)),
      m_attemptRows(new RowList<ResumeAnalysisAttemptSummary>(
          {{"attemptId", [](const ResumeAnalysisAttemptSummary &a) { return QVariant(a.attemptId); }},
           {"status", [](const ResumeAnalysisAttemptSummary &a) { return QVariant(resumeAnalysisAttemptStatusName(a.status)); }},
           {"title", [](const ResumeAnalysisAttemptSummary &a) { return QVariant(a.title); }},
           {"createdAt", [](const ResumeAnalysisAttemptSummary &a) { return QVariant(a.createdAt); }}},
          this)),
      m_tierOptionRows(new RowList<ResumeAnalysisTierOption>(
          {{"displayTier", [](const ResumeAnalysisTierOption &o) { return QVariant(resumeAnalysisDisplayTierName(o.displayTier)); }},
           {"label", [](const ResumeAnalysisTierOption &o) { return QVariant(o.backendTier.label); }},
           {"points", [](const ResumeAnalysisTierOption &o) { return QVariant(o.backendTier.points); }},
           {"freeQuota", [](const ResumeAnalysisTierOption &o) { return QVariant(o.backendTier.freeQuota); }},
           {"estimatedDurationSeconds",
            [](const ResumeAnalysisTierOption &o) { return QVariant(o.estimatedDurationSeconds); }}},
          this)),
      m_loadCommand(new Command0<void>([this]() { return ranToEnd(load()); }, this)),
      m_createAnalysisCommand(new Command0<void>([this]() { return ranToEnd(createAnalysis()); }, this)),
      m_selectAttemptCommand(new Command1<void, qint64>(
          [this](qint64 attemptId) { return ranToEnd(selectAttempt(attemptId)); }, this)),
      m_create(this, _createSlot())
{
    connect(m_poll, &ServerJob::timedOut, this,
            [this]() { _finishPollingWithIssue(ResumeAnalysisIssueKind::pollingTimedOut); });
    // The last error is moved out before the call, because _finishPollingWithIssue cancels the
    // poll and that clears m_lastPollError. A timeout has no single error behind it and passes
    // none.
    connect(m_poll, &ServerJob::failedTooOften, this, [this]() {
        _finishPollingWithIssue(ResumeAnalysisIssueKind::pollingInterrupted, std::exchange(m_lastPollError, nullptr));
    });
    if (m_resumes) {
        // Seeds the status that _handleResumeSaveChanged compares with. A save already running now
        // is then recognised as finished when the first idle arrives.
        m_lastResumeSaveStatus = m_resumes->saveStatusFor(m_resumeIdText);
        m_resumeConnection = connect(m_resumes, &ResumeViewModel::changed, this,
                                     &ResumeAnalysisViewModel::_handleResumeSaveChanged);
    }
}

ResumeAnalysisViewModel::~ResumeAnalysisViewModel()
{
    m_disposed = true;
}

// ---- derived ------------------------------------------------------------------------------

QList<ResumeAnalysisTierOption> ResumeAnalysisViewModel::tierOptions() const
{
    return m_config ? resumeAnalysisTierOptions(*m_config) : QList<ResumeAnalysisTierOption>();
}

std::optional<ResumeAnalysisTierOption> ResumeAnalysisViewModel::selectedTierOption() const
{
    // The option is looked up anew on each call, so it follows the config. It is empty before the
    // config has loaded and when the config lacks the selected tier.
    const auto options = tierOptions();
    for (const auto &option : options) {
        if (option.displayTier == m_selectedDisplayTier)
            return option;
    }
    return std::nullopt;
}

// Returns 0 for a free tier and also when no option matches. Callers that must tell the two apart
// check selectedTierOption as well, as canCreate does.
qint64 ResumeAnalysisViewModel::selectedTierCost() const
{
    const auto option = selectedTierOption();
    return option ? option->backendTier.points : 0;
}

bool ResumeAnalysisViewModel::selectedTierAffordable() const
{
    // An unknown balance counts as not affordable unless the cost is 0. With a cost of 50, a
    // balance of 50 is enough, while 49 or no balance at all is not.
    const qint64 cost = selectedTierCost();
    const std::optional<qint64> points = balance();
    return cost == 0 || (points && *points >= cost);
}

bool ResumeAnalysisViewModel::selectedTierBalanceReady() const
{
    // A free tier does not wait for the balance, so a failed or running balance read cannot block
    // it.
    if (selectedTierCost() == 0)
        return true;
    return balance() && !m_balanceError && !m_loadingBalance;
}

// True only when the shortfall is certain. With a cost of 50 and a balance of 30 it is true; with
// the balance unknown it is false, although selectedTierAffordable is false too. _createAnalysis
// uses this to report insufficient points only when they are a fact.
bool ResumeAnalysisViewModel::hasKnownInsufficientPoints() const
{
    const qint64 cost = selectedTierCost();
    const std::optional<qint64> points = balance();
    return cost > 0 && points && *points < cost;
}

bool ResumeAnalysisViewModel::resumeReadyForAnalysis() const
{
    return m_resumes && m_resumes->canAnalyzeResume(m_resumeIdText);
}

ResumeViewModel::SaveStatus ResumeAnalysisViewModel::resumeSaveStatus() const
{
    return m_resumes ? m_resumes->saveStatusFor(m_resumeIdText) : ResumeViewModel::SaveStatus::idle;
}

std::shared_ptr<const AppException> ResumeAnalysisViewModel::resumeSaveError() const
{
    return m_resumes ? m_resumes->saveErrorFor(m_resumeIdText) : nullptr;
}

bool ResumeAnalysisViewModel::canCreate() const
{
    // The attempt list must have loaded without an error, because it is the proof that no attempt
    // is active and the baseline for finding a lost create later.
    if (!m_resumeId || m_creating || m_loadingAttempts || !m_hasLoadedAttempts || m_attemptsError
        || summary().activeAttempt || !resumeReadyForAnalysis())
        return false;
    // A pending create is a retry that carries its own tier and points, so neither the config nor
    // the balance has a say in whether it can be sent.
    if (m_pendingCreate)
        return true;
    if (m_loadingConfig)
        return false;
    return selectedTierOption() && selectedTierBalanceReady() && selectedTierAffordable();
}

// Several problems can exist at once, and the first in this order is the one shown: the outcome of
// the user's last action, an unusable id, the resume's save, polling, then the four loads.
// Clearing the action issue can therefore reveal another one beneath it.
std::optional<ResumeAnalysisIssue> ResumeAnalysisViewModel::issue() const
{
    using K = ResumeAnalysisIssueKind;
    if (m_actionIssue)
        return m_actionIssue;
    if (!m_resumeId)
        return issueOf(K::invalidResumeId);
    if (resumeSaveStatus() == ResumeViewModel::SaveStatus::error)
        return issueOf(K::saveFailed, resumeSaveError());
    if (m_pollingIssue)
        return m_pollingIssue;
    if (m_selectedAttemptError)
        return issueOf(K::attemptLoadFailed, m_selectedAttemptError);
    if (m_attemptsError)
        return issueOf(K::attemptsLoadFailed, m_attemptsError);
    if (m_configError)
        return issueOf(K::configLoadFailed, m_configError);
    if (m_balanceError)
        return issueOf(K::balanceLoadFailed, m_balanceError);
    return std::nullopt;
}

QString ResumeAnalysisViewModel::issueKindName() const
{
    const auto current = issue();
    return current ? resumeAnalysisIssueKindName(current->kind) : QString();
}

ResumeAnalysisResumeSummary ResumeAnalysisViewModel::summary() const
{
    return summarizeResumeAnalysis(m_attempts);
}

std::optional<ResumeAnalysisAttemptSummary> ResumeAnalysisViewModel::activeAttempt() const
{
    return summary().activeAttempt;
}

std::optional<ResumeAnalysisAttemptSummary> ResumeAnalysisViewModel::latestSuccessfulAttempt() const
{
    return summary().latestSuccessfulAttempt;
}

std::optional<ResumeAnalysisAttemptSummary> ResumeAnalysisViewModel::previousSuccessfulAttempt() const
{
    // Empty unless an attempt is active: without one, the latest success is simply the current
    // report and not a previous one.
    const auto s = summary();
    return s.activeAttempt ? s.latestSuccessfulAttempt : std::nullopt;
}

bool ResumeAnalysisViewModel::showingPreviousReportWhileActive() const
{
    const auto active = activeAttempt();
    return active && m_selectedAttempt && m_selectedAttempt->status == ResumeAnalysisAttemptStatus::succeeded
           && m_selectedAttempt->attemptId != active->attemptId;
}

bool ResumeAnalysisViewModel::hasFailedUpdateWarning() const
{
    return summary().status == ResumeAnalysisResumeStatus::readyUpdateFailed;
}

qint64 ResumeAnalysisViewModel::pollElapsedMs() const
{
    return m_poll->elapsedMs();
}

bool ResumeAnalysisViewModel::isPollingPaused() const
{
    return m_poll->isHeld();
}

// ---- loading --------------------------------------------------------------------------------

QCoro::Task<> ResumeAnalysisViewModel::load()
{
    // A second load during the first returns at once without waiting for it.
    if (m_loading || m_disposed)
        co_return;
    if (!m_resumeId) {
        _notify();
        co_return;
    }
    QPointer<ResumeAnalysisViewModel> self(this);
    m_loading = true;
    _notify();
    _track(QStringLiteral("workspace_opened"));

    // Resets the flag on each way out, including an exception, and tests self because the
    // coroutine may outlive the view model.
    struct Finally {
        QPointer<ResumeAnalysisViewModel> self;
        ~Finally()
        {
            if (self) {
                self->m_loading = false;
                self->_notify();
            }
        }
    } finally{self};

    // Has to finish before the three reads start: a restored record sets the selected tier, which
    // refreshConfig then checks against the config, and the recovery below needs the record to
    // compare with the loaded attempts.
    co_await _restorePendingCreate();
    if (!self || m_disposed)
        co_return;
    // Started together; each runs on its own until it awaits the service.
    QCoro::Task<> config = refreshConfig();
    QCoro::Task<> balance = refreshBalance();
    QCoro::Task<> attempts = refreshAttempts(false);
    co_await std::move(config);
    co_await std::move(balance);
    co_await std::move(attempts);
    if (!self || m_disposed)
        co_return;
    // Left empty on purpose, which tells the recovery to use m_pendingCreate and to open the new
    // analysis form when it finds no single match.
    const std::optional<ResumeAnalysisPendingCreateRecord> fromMemory;
    const bool adopted = co_await _recoverPendingCreateFromLoadedAttempts(fromMemory);
    if (!adopted && self && !m_disposed)
        co_await _applyDefaultSelectionOnce();
}

// Takes over a stored create only if its tier name is known and it belongs to this resume. Its
// tier becomes the selected one, so the page shows what a retry would send. With a record already
// in memory the store is not read.
QCoro::Task<> ResumeAnalysisViewModel::_restorePendingCreate()
{
    if (!m_resumeId || m_pendingCreate)
        co_return;
    QPointer<ResumeAnalysisViewModel> self(this);
    const qint64 resumeId = *m_resumeId;
    const auto read = co_await m_pendingStore->read(resumeId);
    if (!self || m_disposed)
        co_return;
    // Stays null both when there is no record and when one was taken over; only a read error or an
    // unusable record fills it.
    std::shared_ptr<const AppException> failure;
    if (read.isError()) {
        failure = read.errorPtr();
    } else if (read.value()) {
        const ResumeAnalysisPendingCreateRecord &record = *read.value();
        const auto tier = resumeAnalysisDisplayTierFromName(record.displayTier);
        if (!tier)
            failure = FormatException(QStringLiteral("Unknown resume analysis display tier")).share();
        else if (record.resumeId != resumeId)
            failure = FormatException(QStringLiteral("Pending create resume mismatch")).share();
        else {
            m_pendingCreate = record;
            m_selectedDisplayTier = *tier;
        }
    }
    if (!failure)
        co_return;
    m_actionIssue = issueOf(ResumeAnalysisIssueKind::createFailed, failure);
    qCInfo(lcResumeAnalysisViewModel) << "A stored analysis create could not be restored";
    // A damaged entry is reported once and removed; a failing store keeps it for next time.
    if (dynamic_cast<const FormatException *>(failure.get())) {
        const auto cleared = co_await m_pendingStore->clear(resumeId);
        Q_UNUSED(cleared);
    }
}

QCoro::Task<bool>
ResumeAnalysisViewModel::_recoverPendingCreateFromLoadedAttempts(std::optional<ResumeAnalysisPendingCreateRecord> operation)
{
    // An empty operation means the call comes from load, which has to settle what the page shows.
    // With an operation given, the caller reports the failure itself and the page is left alone.
    const bool fromLoad = !operation;
    const std::optional<ResumeAnalysisPendingCreateRecord> intent = operation ? operation : m_pendingCreate;
    if (!intent || !m_hasLoadedAttempts || m_attemptsError)
        co_return false;
    QList<ResumeAnalysisAttemptSummary> candidates;
    // The baseline holds the attempts known when the create was prepared. With a baseline of 11
    // and 12 and a list of 11, 12 and 15, the only candidate is 15.
    for (const auto &attempt : std::as_const(m_attempts)) {
        if (attempt.resumeId == intent->resumeId && !intent->baselineAttemptIds.contains(attempt.attemptId))
            candidates.append(attempt);
    }
    // Only a single new attempt can be attributed to the lost create. With two, such as 15 and 16,
    // either could come from elsewhere, so neither is adopted and the record stays.
    if (candidates.size() == 1) {
        QPointer<ResumeAnalysisViewModel> self(this);
        const ResumeAnalysisAttemptSummary adopted = candidates.first();
        // The record goes first: while it exists, the tier cannot be changed and the next create
        // would count as a retry of this one.
        co_await _clearPendingCreate();
        if (!self || m_disposed)
            co_return true;
        // Set before the selection is awaited, so that a refresh finishing meanwhile does not put
        // a default attempt in its place.
        m_defaultSelectionApplied = true;
        m_startingNew = false;
        co_await selectAttempt(adopted.attemptId, false);
        if (self && !m_disposed)
            _track(QStringLiteral("submit_recovered"),
                   {{QStringLiteral("attempt_id"), adopted.attemptId},
                    {QStringLiteral("status"), resumeAnalysisAttemptStatusName(adopted.status)}});
        co_return true;
    }
    // The record is kept, so canCreate allows a retry from the form. An issue that is already
    // there is more specific and is not overwritten.
    if (fromLoad) {
        m_defaultSelectionApplied = true;
        m_startingNew = true;
        m_selectedAttempt.reset();
        if (!m_actionIssue)
            m_actionIssue = issueOf(ResumeAnalysisIssueKind::createFailed);
        _notify();
    }
    co_return false;
}

QCoro::Task<> ResumeAnalysisViewModel::_clearPendingCreate()
{
    co_await m_create.forget();
}

// Connects the generic create helper to this class. The callbacks, in order, read the record in
// memory, write one to the store, put one into memory and forget it in both places.
PendingCreate<ResumeAnalysisPendingCreateRecord>::Slot ResumeAnalysisViewModel::_createSlot()
{
    ResumeAnalysisPendingCreateStore *store = m_pendingStore;
    return {
        [this]() { return m_pendingCreate; },
        [store](ResumeAnalysisPendingCreateRecord record) { return store->write(record); },
        [this](ResumeAnalysisPendingCreateRecord record) { m_pendingCreate = record; },
        [this, store](ResumeAnalysisPendingCreateRecord record) {
            // Memory is cleared at once, while the store's removal goes on in the returned task.
            // The record is a copy, so its resumeId remains valid after the reset.
            m_pendingCreate.reset();
            return clearRecord(store, record.resumeId);
        },
    };
}

// Loads the tiers. On an error the previous config stays in m_config, so options that were already
// offered remain beside the issue.
QCoro::Task<> ResumeAnalysisViewModel::refreshConfig(bool clearActionIssue)
{
    if (m_loadingConfig || m_disposed)
        co_return;
    QPointer<ResumeAnalysisViewModel> self(this);
    m_loadingConfig = true;
    m_configError.reset();
    if (clearActionIssue)
        m_actionIssue.reset();
    _notify();
    const auto result = co_await m_repository->getConfig();
    if (!self || m_disposed)
        co_return;
    if (result.isOk()) {
        m_config = result.value();
        // A selection the new config still offers is kept. If it had been precision and only
        // standard and deep remain, it moves to standard, the first option; with no options at all
        // it falls back to standard as a plain value.
        if (!selectedTierOption()) {
            const auto options = tierOptions();
            m_selectedDisplayTier = options.isEmpty() ? ResumeAnalysisDisplayTier::standard : options.first().displayTier;
        }
    } else {
        m_configError = result.errorPtr();
    }
    m_loadingConfig = false;
    _notify();
}

QCoro::Task<> ResumeAnalysisViewModel::refreshAttempts(bool applyDefaultSelection)
{
    // Replaces the attempt list after reading all its pages. On an error the old list and
    // m_hasLoadedAttempts stay as they were, and m_attemptsError is what stops canCreate and the
    // recovery from relying on them.
    if (!m_resumeId || m_disposed)
        co_return;
    // The read under way may have listed before what changed (the end of a watch): it reads
    // once more before it ends.
    if (m_loadingAttempts) {
        m_attemptsReadAgain = true;
        co_return;
    }
    QPointer<ResumeAnalysisViewModel> self(this);
    const qint64 resumeId = *m_resumeId;
    m_loadingAttempts = true;
    m_attemptsError.reset();
    _notify();

    QList<ResumeAnalysisAttemptSummary> collected;
    // Each answer renews the count, so a list that grows while it is read is followed to its new
    // end. A total of 0 is raised to 1, which makes an empty list end normally after its first
    // page.
    qint64 pageCount = 1;
    m_attemptsReadAgain = false;
    for (qint64 page = 1; page <= pageCount; ++page) {
        if (page > kMaxAttemptPages) {
            qCWarning(lcResumeAnalysisViewModel) << "Attempt list kept growing past" << kMaxAttemptPages << "pages";
            m_attemptsError = FormatException(QStringLiteral("Too many resume analysis attempt pages")).share();
            m_loadingAttempts = false;
            _notify();
            co_return;
        }
        const std::optional<qint64> filter = resumeId;
        const auto result = co_await m_repository->listAttempts(page, filter);
        if (!self || m_disposed)
            co_return;
        if (result.isError()) {
            m_attemptsError = result.errorPtr();
            m_loadingAttempts = false;
            _notify();
            co_return;
        }
        // The filter is applied here again, so that summary, the baseline of a create and the
        // recovery work on attempts of this resume alone.
        for (const auto &attempt : result.value().attempts) {
            if (attempt.resumeId == resumeId)
                collected.append(attempt);
        }
        pageCount = std::max<qint64>(1, result.value().totalPages);
        // Starting over drops all rows collected so far, since mixing pages from before and after
        // a change could repeat or miss an attempt. The loop's increment turns page 0 into 1.
        if (page == pageCount && std::exchange(m_attemptsReadAgain, false)) {
            collected.clear();
            pageCount = 1;
            page = 0;
        }
    }
    // The whole list is swapped in after sorting, so readers never see half of it. The stable sort
    // leaves attempts that compare equal in the order received.
    std::stable_sort(collected.begin(), collected.end(), &resumeAnalysisNewestFirst);
    m_attempts = std::move(collected);
    m_hasLoadedAttempts = true;
    m_loadingAttempts = false;
    _notify();
    if (applyDefaultSelection)
        co_await _applyDefaultSelectionOnce();
}

std::optional<qint64> ResumeAnalysisViewModel::balance() const
{
    // The shared profile store wins as soon as it has a points value. Until then the number that
    // refreshBalance has read is used.
    if (m_profiles && m_profiles->points())
        return m_profiles->points();
    return m_balance;
}

void ResumeAnalysisViewModel::followUserProfiles(UserProfileStore *profiles)
{
    // Only the first store is followed. A second call would add another connection and make each
    // profile change notify twice.
    if (!profiles || m_profiles)
        return;
    m_profiles = profiles;
    connect(profiles, &UserProfileStore::changed, this, &ResumeAnalysisViewModel::_notify);
}

QCoro::Task<> ResumeAnalysisViewModel::refreshBalance()
{
    if (m_loadingBalance || m_disposed)
        co_return;
    QPointer<ResumeAnalysisViewModel> self(this);
    m_loadingBalance = true;
    // The old balance stays in m_balance during the read, but selectedTierBalanceReady holds a
    // paid create back until the read has ended without an error.
    m_balanceError.reset();
    _notify();
    const auto result = co_await m_users->getUserProfile();
    if (!self || m_disposed)
        co_return;
    if (result.isOk())
        m_balance = result.value().point;
    else
        m_balanceError = result.errorPtr();
    m_loadingBalance = false;
    _notify();
}

void ResumeAnalysisViewModel::selectDisplayTier(ResumeAnalysisDisplayTier tier)
{
    // A pending create is resent with the tier in its record, so while it exists another choice
    // would show a tier that is not the one being sent.
    if (m_disposed || m_pendingCreate || tier == m_selectedDisplayTier)
        return;
    m_selectedDisplayTier = tier;
    m_actionIssue.reset();
    _notify();
    _track(QStringLiteral("tier_selected"), {{QStringLiteral("tier"), resumeAnalysisDisplayTierName(tier)}});
}

// ---- creation ---------------------------------------------------------------------------------

QCoro::Task<> ResumeAnalysisViewModel::createAnalysis()
{
    // A second call joins the running create instead of sending another. It waits on its own copy
    // of the pointer, because the first call resets the member before it completes.
    if (m_createInFlight) {
        const std::shared_ptr<Completion> running = m_createInFlight;
        co_await *running;
        co_return;
    }
    const std::shared_ptr<Completion> mine = Completion::create();
    m_createInFlight = mine;
    QPointer<ResumeAnalysisViewModel> self(this);
    try {
        co_await _createAnalysis();
    } catch (...) {
        // Clears the member only if it is still this call's completion, then completes it even on
        // an exception; otherwise the joined callers would wait forever.
        if (self && m_createInFlight == mine)
            m_createInFlight.reset();
        mine->complete();
        throw;
    }
    if (self && m_createInFlight == mine)
        m_createInFlight.reset();
    mine->complete();
}

QCoro::Task<> ResumeAnalysisViewModel::_createAnalysis()
{
    // The conditions are checked again here, as the command can be run without canCreate having
    // been asked. A missing option is allowed only with a pending create, which brings its own
    // tier.
    const std::optional<ResumeAnalysisTierOption> option = selectedTierOption();
    if (!m_resumeId || m_disposed || (!m_pendingCreate && !option) || !m_hasLoadedAttempts || m_attemptsError
        || summary().activeAttempt)
        co_return;
    // Fixed before the first await, so it tells how the user's action began even if the record
    // changes later. A retry skips the balance checks below.
    const bool retry = m_pendingCreate.has_value();
    if (!retry && (!selectedTierBalanceReady() || !selectedTierAffordable())) {
        // When the balance is merely unknown, the method ends without an issue. A known shortfall
        // is reported with the same code the service uses, although nothing was sent.
        if (hasKnownInsufficientPoints()) {
            m_actionIssue = issueOf(ResumeAnalysisIssueKind::insufficientPoints, nullptr, kInsufficientPoints);
            _notify();
        }
        co_return;
    }
    QPointer<ResumeAnalysisViewModel> self(this);
    const qint64 resumeId = *m_resumeId;
    m_creating = true;
    m_actionIssue.reset();
    m_pollingIssue.reset();
    _notify();

    struct Finally {
        QPointer<ResumeAnalysisViewModel> self;
        ~Finally()
        {
            if (self) {
                self->m_creating = false;
                self->_notify();
            }
        }
    } finally{self};

    // The analysis must read the saved resume: flush until nothing waits, a bounded number
    // of times so an edit stream that never settles cannot hold the create forever.
    for (int flush = 1;; ++flush) {
        // Another pass is needed when an edit arrived during the flush: the flush itself
        // succeeded, but the status is not idle or a save is still waiting. Only a pass that ends
        // with neither goes on to the create.
        if (!m_resumes)
            break;
        const Result<void> flushed = co_await m_resumes->flushResumeSave(m_resumeIdText);
        if (!self || m_disposed)
            co_return;
        std::shared_ptr<const AppException> failure;
        if (flushed.isError())
            failure = flushed.errorPtr();
        else if (m_resumes
                 && (m_resumes->saveStatusFor(m_resumeIdText) != ResumeViewModel::SaveStatus::idle
                     || m_resumes->hasPendingResumeSave(m_resumeIdText))) {
            if (flush < kMaxSaveFlushes)
                continue;
            // Reached when the last permitted pass still finds unsaved work. It is then treated
            // like a failed save, so the service is never asked to analyse a resume known to be
            // behind the user's edits.
            failure = ResumeSaveFailure(QStringLiteral("The resume's save did not settle")).share();
        }
        if (failure) {
            m_actionIssue = issueOf(ResumeAnalysisIssueKind::saveFailed, failure);
            _track(QStringLiteral("submit_failed"), {{QStringLiteral("reason"), QStringLiteral("resume_save_failed")}});
            co_return;
        }
        break;
    }

    // Builds the record of a new create. It reads option without a check, relying on the guard at
    // the top, which lets an empty option pass only when a record already exists.
    const auto make = [this, resumeId, option]() {
        ResumeAnalysisPendingCreateRecord intent;
        intent.resumeId = resumeId;
        intent.requestId = newRequestId(m_requestIds);
        intent.displayTier = resumeAnalysisDisplayTierName(option->displayTier);
        intent.backendTierId = option->backendTier.id;
        intent.points = option->backendTier.points;
        // Taken after the flush and before the request, so that an attempt this create makes is
        // missing from the set and can be recognised by that.
        for (const auto &attempt : std::as_const(m_attempts))
            intent.baselineAttemptIds.insert(attempt.attemptId);
        return intent;
    };
    // Sends only what the record holds, not the current selection, so a repeated record goes out
    // with the same request id and tier as before.
    const auto call = [this, retry](ResumeAnalysisPendingCreateRecord intent) {
        _track(QStringLiteral("submit_clicked"), {{QStringLiteral("tier"), intent.displayTier},
                                                  {QStringLiteral("backend_tier"), intent.backendTierId},
                                                  {QStringLiteral("points"), intent.points},
                                                  {QStringLiteral("retry"), retry}});
        const std::optional<QString> tier = intent.backendTierId;
        return m_repository->createAnalysis(intent.resumeId, intent.requestId, tier);
    };
    PendingCreate<ResumeAnalysisPendingCreateRecord>::Create<ResumeAnalysisCreateResult> create{
        .make = make, .call = call, .isTerminal = &isCreateAnswerTerminal, .current = [this]() { return !m_disposed; }};
    auto sending = m_create.send<ResumeAnalysisCreateResult>(std::move(create));
    const auto sent = co_await std::move(sending);
    if (!sent || !self || m_disposed)
        co_return;
    if (!sent->record) {
        // Without the note a lost answer could not be resolved: nothing is sent.
        m_actionIssue = issueOf(ResumeAnalysisIssueKind::createFailed, sent->answer.errorPtr());
        _track(QStringLiteral("submit_failed"),
               {{QStringLiteral("reason"), QStringLiteral("idempotency_persistence_failed")}});
        co_return;
    }
    if (sent->answer.isError()) {
        co_await _handleCreateError(sent->answer.errorPtr(), *sent->record);
        co_return;
    }
    const ResumeAnalysisCreateResult answer = sent->answer.value();
    // From here on the new attempt is the selection, so the refresh must not choose a default for
    // it.
    m_defaultSelectionApplied = true;
    // Both reads are started before either is awaited, so they overlap. Their failures show up as
    // load issues and do not undo the create, which has already succeeded.
    QCoro::Task<> attempts = refreshAttempts(false);
    QCoro::Task<> balance = refreshBalance();
    co_await std::move(attempts);
    co_await std::move(balance);
    if (!self || m_disposed)
        co_return;
    // Follows the refresh, which may have failed or returned early because another read was
    // running. The attempt then still gets a row.
    _ensureCreatedAttempt(answer);
    m_startingNew = false;
    co_await selectAttempt(answer.attemptId, false);
}

// Sorts a failed create into refusals and unknown outcomes. The error and the record are taken by
// value, since a coroutine keeps such parameters alive across its awaits, while references to the
// caller's objects could dangle.
QCoro::Task<> ResumeAnalysisViewModel::_handleCreateError(std::shared_ptr<const AppException> error,
                                                          ResumeAnalysisPendingCreateRecord intent)
{
    // A refusal has forgotten the record already; what is left may have been carried out.
    using K = ResumeAnalysisIssueKind;
    QPointer<ResumeAnalysisViewModel> self(this);
    const auto *apiError = dynamic_cast<const ApiError *>(error.get());
    const std::optional<int> code = apiError ? std::optional<int>(apiError->businessCode) : std::nullopt;
    const int c = code.value_or(0);
    if (c == kCreateRefused || c == kCreateRefusedOther) {
        m_actionIssue = issueOf(K::createFailed, error, code);
    } else if (c == kInsufficientPoints) {
        // The service knows a lower balance than this page does, so the balance is read again to
        // make the cost check match.
        m_actionIssue = issueOf(K::insufficientPoints, error, code);
        co_await refreshBalance();
    } else if (c == kFreeQuotaChanged) {
        // The quota is no longer what the loaded config says. Once the config is reloaded,
        // standard maps to the tier that now applies, "general" if the quota is used, and the user
        // sees its points before trying again.
        m_selectedDisplayTier = ResumeAnalysisDisplayTier::standard;
        m_actionIssue = issueOf(K::freeQuotaChanged, error, code);
        co_await refreshConfig();
    } else {
        // The outcome is unknown: the attempt may exist. Look for it before calling it failed.
        const bool adopted = co_await _recoverUncertainCreate(intent);
        if (!self || m_disposed || adopted)
            co_return;
        m_actionIssue = issueOf(K::createFailed, error, code);
    }
    if (!self || m_disposed)
        co_return;
    QList<QPair<QString, QVariant>> properties;
    if (m_actionIssue)
        properties.append({QStringLiteral("reason"), resumeAnalysisIssueKindName(m_actionIssue->kind)});
    if (code)
        properties.append({QStringLiteral("business_code"), *code});
    _track(QStringLiteral("submit_failed"), properties);
}

// Rereads the list and looks for exactly one attempt outside the record's baseline. Returns false
// if the list cannot be read: then nothing is known, the record stays and the caller reports
// createFailed.
QCoro::Task<bool> ResumeAnalysisViewModel::_recoverUncertainCreate(ResumeAnalysisPendingCreateRecord intent)
{
    QPointer<ResumeAnalysisViewModel> self(this);
    co_await refreshAttempts(false);
    if (!self || m_disposed || m_attemptsError)
        co_return false;
    const std::optional<ResumeAnalysisPendingCreateRecord> operation = intent;
    co_return co_await _recoverPendingCreateFromLoadedAttempts(operation);
}

void ResumeAnalysisViewModel::_ensureCreatedAttempt(const ResumeAnalysisCreateResult &answer)
{
    if (!m_resumeId)
        return;
    for (const auto &attempt : std::as_const(m_attempts)) {
        if (attempt.attemptId == answer.attemptId)
            return;
    }
    // The title is empty and the local clock gives the creation time, as the create's answer
    // supplies just the id and status used here. Placing it first keeps the newest-first order
    // without another sort.
    m_attempts.prepend({answer.attemptId, answer.status, QString(), *m_resumeId, m_clock->nowMs()});
}

QCoro::Task<Result<void>> ResumeAnalysisViewModel::retryResumeSave()
{
    if (!m_resumes)
        co_return Result<void>::ok();
    QPointer<ResumeAnalysisViewModel> self(this);
    const Result<void> result = co_await m_resumes->retryResumeSave(m_resumeIdText);
    if (!self || m_disposed)
        co_return result;
    if (result.isOk()) {
        // Only an issue about saving is withdrawn by a successful save; an insufficient balance or
        // a failed create remains until something else clears it.
        if (m_actionIssue && m_actionIssue->kind == ResumeAnalysisIssueKind::saveFailed)
            m_actionIssue.reset();
    } else {
        m_actionIssue = issueOf(ResumeAnalysisIssueKind::saveFailed, result.errorPtr());
    }
    _notify();
    co_return result;
}

void ResumeAnalysisViewModel::clearActionIssue()
{
    if (m_actionIssue) {
        m_actionIssue.reset();
        _notify();
    }
}

// ---- selection ----------------------------------------------------------------------------------

QCoro::Task<> ResumeAnalysisViewModel::_applyDefaultSelectionOnce()
{
    // Returns without setting the flag when the list is missing or failed, so a later successful
    // refresh can still make the choice.
    if (m_defaultSelectionApplied || m_disposed || !m_hasLoadedAttempts || m_attemptsError)
        co_return;
    // Set before the await, so two refreshes ending close together select once. An active attempt
    // comes first, then the latest success, then the latest failure; with none of them nothing is
    // selected.
    m_defaultSelectionApplied = true;
    const auto s = summary();
    const auto pick = s.activeAttempt ? s.activeAttempt
                                      : (s.latestSuccessfulAttempt ? s.latestSuccessfulAttempt : s.latestFailedAttempt);
    if (pick)
        co_await selectAttempt(pick->attemptId, false);
}

bool ResumeAnalysisViewModel::_belongsToCurrentResume(const ResumeAnalysisAttemptDetail &detail) const
{
    // A detail without a resume id is not accepted either, as its owner cannot be confirmed.
    return detail.resumeId && m_resumeId && *detail.resumeId == *m_resumeId;
}

// Loads one attempt and shows it if it belongs to this resume. The previous detail stays in
// m_selectedAttempt until the answer arrives. If the attempt is active its poll begins; selecting
// a finished one leaves a poll of another attempt running.
QCoro::Task<> ResumeAnalysisViewModel::selectAttempt(qint64 attemptId, bool userInitiated)
{
    if (!m_resumeId || attemptId <= 0 || m_disposed)
        co_return;
    QPointer<ResumeAnalysisViewModel> self(this);
    if (userInitiated)
        m_defaultSelectionApplied = true;
    m_startingNew = false;
    m_actionIssue.reset();
    m_selectedAttemptId = attemptId;
    // Marks the latest selection. If the user picks attempt 7 and then 9, the answer for 7 arrives
    // with an older number and is dropped, whichever comes back first. The loading flag then
    // belongs to the newer call, which is why the dropped one does not reset it.
    const quint64 generation = ++m_selectionGeneration;
    m_loadingSelectedAttempt = true;
    m_selectedAttemptError.reset();
    _notify();

    const auto result = co_await m_repository->getAttempt(attemptId);
    if (!self || m_disposed || generation != m_selectionGeneration)
        co_return;
    if (result.isOk()) {
        const ResumeAnalysisAttemptDetail &detail = result.value();
        if (_belongsToCurrentResume(detail)) {
            m_selectedAttempt = detail;
            _upsertAttemptFromDetail(detail);
            if (isResumeAnalysisAttemptActive(detail.status))
                _startPolling(detail.attemptId);
            else if (detail.status == ResumeAnalysisAttemptStatus::succeeded)
                _track(QStringLiteral("report_viewed"), {{QStringLiteral("attempt_id"), detail.attemptId}});
        } else {
            // The earlier detail is left in place; only the issue tells that the requested attempt
            // was rejected.
            m_actionIssue = issueOf(ResumeAnalysisIssueKind::attemptResumeMismatch);
        }
    } else {
        m_selectedAttemptError = result.errorPtr();
    }
    m_loadingSelectedAttempt = false;
    _notify();
}

// Brings the list row up to date with a freshly read detail, so summary sees a finished attempt
// before the list is reloaded. An attempt without a row is not added. The return directly after
// the sort matters, since the loop's reference may point to another attempt by then.
void ResumeAnalysisViewModel::_upsertAttemptFromDetail(const ResumeAnalysisAttemptDetail &detail)
{
    if (!m_resumeId)
        return;
    for (auto &attempt : m_attempts) {
        if (attempt.attemptId == detail.attemptId) {
            attempt.status = detail.status;
            attempt.resumeId = *m_resumeId;
            std::stable_sort(m_attempts.begin(), m_attempts.end(), &resumeAnalysisNewestFirst);
            return;
        }
    }
}

void ResumeAnalysisViewModel::startNew()
{
    if (m_disposed)
        return;
    m_defaultSelectionApplied = true;
    m_startingNew = true;
    // Invalidates a selection still loading, whose late answer would otherwise replace the empty
    // form. That answer returns before its own cleanup, so the loading flag has to be reset here.
    ++m_selectionGeneration;
    m_loadingSelectedAttempt = false;
    m_selectedAttempt.reset();
    m_selectedAttemptError.reset();
    m_actionIssue.reset();
    _notify();
    _track(QStringLiteral("analyze_another_clicked"));
}

QCoro::Task<> ResumeAnalysisViewModel::retrySelectedAttempt()
{
    // Repeats the last selection, even if its load failed, because selectAttempt stores the id
    // before asking. Without one it picks as the default selection does, and with no attempt to
    // pick it reloads the list.
    std::optional<qint64> id = m_selectedAttemptId;
    if (!id) {
        const auto s = summary();
        const auto pick = s.activeAttempt ? s.activeAttempt
                                          : (s.latestSuccessfulAttempt ? s.latestSuccessfulAttempt : s.latestFailedAttempt);
        if (pick)
            id = pick->attemptId;
    }
    if (id)
        co_await selectAttempt(*id, true);
    else
        co_await refreshAttempts();
}

// ---- polling ----------------------------------------------------------------------------------------

void ResumeAnalysisViewModel::_startPolling(qint64 attemptId)
{
    // The job already follows this attempt, so it is asked for a later read instead of being set
    // up again.
    if (m_pollingAttemptId == attemptId) {
        m_poll->readLater();
        return;
    }
    // One job serves all polls, so the previous attempt has to be let go before the new id is
    // stored; cancelling afterwards would erase that id.
    _cancelPolling();
    m_pollingAttemptId = attemptId;
    m_pollingIssue.reset();
    ResumeAnalysisRepository *repository = m_repository;
    // The read captures the repository and the id by value, so it always asks for the attempt it
    // was set up for, whatever m_pollingAttemptId holds by then.
    m_poll->follow<Result<ResumeAnalysisAttemptDetail>>(
        [repository, attemptId]() { return repository->getAttempt(attemptId); },
        [this](const Result<ResumeAnalysisAttemptDetail> &result) { return _applyPoll(result); }, ServerJob::Start::later);
    _notify();
}

// Judges one poll answer for the job: retry after an error, again while the attempt is active,
// done otherwise. Errors are only remembered here; the job counts them and raises failedTooOften,
// which turns the last one into an issue.
ServerJobNext ResumeAnalysisViewModel::_applyPoll(const Result<ResumeAnalysisAttemptDetail> &result)
{
    if (m_disposed)
        return ServerJobNext::done;
    if (result.isError()) {
        m_lastPollError = result.errorPtr();
        _notify();
        return ServerJobNext::retry;
    }
    const ResumeAnalysisAttemptDetail &detail = result.value();
    if (!_belongsToCurrentResume(detail)) {
        m_actionIssue = issueOf(ResumeAnalysisIssueKind::attemptResumeMismatch);
        _cancelPolling();
        _notify();
        return ServerJobNext::done;
    }
    // One good answer withdraws the stored error, so an interruption reported later carries an
    // error from after this point.
    m_lastPollError.reset();
    m_pollingIssue.reset();
    _upsertAttemptFromDetail(detail);
    // The polled attempt need not be the one on screen. While an older report is being read, only
    // the list row changes and the report stays.
    if (m_selectedAttempt && m_selectedAttempt->attemptId == detail.attemptId)
        m_selectedAttempt = detail;
    if (!isResumeAnalysisAttemptActive(detail.status)) {
        // The terminal status is handled once: the poll ends first, then the list and the balance
        // are reloaded in the background, as the callback has to return its verdict without
        // waiting.
        _cancelPolling();
        _track(QStringLiteral("analysis_completed"),
               {{QStringLiteral("attempt_id"), detail.attemptId},
                {QStringLiteral("status"), resumeAnalysisAttemptStatusName(detail.status)}});
        detach(refreshAttempts(), this, "resume analysis attempts");
        detach(refreshBalance(), this, "resume analysis balance");
        _notify();
        return ServerJobNext::done;
    }
    _notify();
    return ServerJobNext::again;
}

// Drops the attempt and the last error but not m_pollingIssue, so an issue set just before the
// cancellation stays visible. A new poll or a good answer clears it.
void ResumeAnalysisViewModel::_cancelPolling()
{
    m_poll->stop();
    m_pollingAttemptId.reset();
    m_lastPollError.reset();
}

void ResumeAnalysisViewModel::_finishPollingWithIssue(ResumeAnalysisIssueKind kind,
                                                      std::shared_ptr<const AppException> error)
{
    m_pollingIssue = issueOf(kind, std::move(error));
    _cancelPolling();
    _notify();
}

void ResumeAnalysisViewModel::pollAttemptUntilTerminal(qint64 attemptId)
{
    if (attemptId > 0 && !m_disposed)
        _startPolling(attemptId);
}

void ResumeAnalysisViewModel::pausePolling()
{
    // Holds the job without forgetting the attempt, so the poll can continue later.
    if (m_disposed)
        return;
    m_poll->setHeld(true);
    _notify();
}

void ResumeAnalysisViewModel::resumePolling()
{
    if (m_disposed || !m_poll->isHeld())
        return;
    _notify();
    m_poll->setHeld(false);
}

// ---- resume saves ---------------------------------------------------------------------------------

void ResumeAnalysisViewModel::_handleResumeSaveChanged()
{
    if (m_disposed || !m_resumes)
        return;
    // Only the step from saving to idle means that a save has succeeded. From idle to idle nothing
    // was saved, and from saving to error the service still has the old resume.
    const ResumeViewModel::SaveStatus status = m_resumes->saveStatusFor(m_resumeIdText);
    if (m_lastResumeSaveStatus == ResumeViewModel::SaveStatus::saving && status == ResumeViewModel::SaveStatus::idle)
        detach(_revalidateSelectedReportAfterSave(), this, "resume analysis revalidation");
    m_lastResumeSaveStatus = status;
    _notify();
}

// Rereads the shown report after a save, since its isStale may differ now. It works quietly: there
// is no loading flag, and on an error the report stays as it was, because it is still readable.
QCoro::Task<> ResumeAnalysisViewModel::_revalidateSelectedReportAfterSave()
{
    if (!m_selectedAttempt || m_selectedAttempt->status != ResumeAnalysisAttemptStatus::succeeded)
        co_return;
    QPointer<ResumeAnalysisViewModel> self(this);
    const quint64 generation = m_selectionGeneration;
    const qint64 attemptId = m_selectedAttempt->attemptId;
    const auto result = co_await m_repository->getAttempt(attemptId);
    // The selection may have moved on during the read. Both the generation and the id are
    // compared, so the answer cannot replace a report chosen in the meantime.
    if (!self || m_disposed || generation != m_selectionGeneration || !m_selectedAttempt
        || m_selectedAttempt->attemptId != attemptId)
        co_return;
    if (result.isOk() && _belongsToCurrentResume(result.value())) {
        m_selectedAttempt = result.value();
        _upsertAttemptFromDetail(result.value());
        _notify();
    }
}

// ---- analytics, lifecycle ---------------------------------------------------------------------------

void ResumeAnalysisViewModel::trackHistoryOpened()
{
    _track(QStringLiteral("history_opened"));
}

void ResumeAnalysisViewModel::trackStartInterview(std::optional<qint64> attemptId)
{
    QList<QPair<QString, QVariant>> properties;
    if (attemptId)
        properties.append({QStringLiteral("attempt_id"), *attemptId});
    _track(QStringLiteral("go_interview_clicked"), properties);
}

void ResumeAnalysisViewModel::trackTopUpClicked()
{
    _track(QStringLiteral("topup_clicked"));
}

// Adds the screen, the action and, if the id is valid, the resume id ahead of the caller's
// properties. The event is sent in the background, so no user action waits for analytics.
void ResumeAnalysisViewModel::_track(const QString &action, QList<QPair<QString, QVariant>> properties)
{
    if (!m_analytics)
        return;
    AnalyticsProperties all{{QStringLiteral("screen"), QStringLiteral("resume_analysis")},
                            {QStringLiteral("action"), action}};
    if (m_resumeId)
        all.append({QStringLiteral("resume_id"), *m_resumeId});
    all.append(properties);
    detach(m_analytics->track(QStringLiteral("resume_analysis_action"), std::move(all)), nullptr,
           "resume analysis analytics");
}

void ResumeAnalysisViewModel::dispose()
{
    if (m_disposed)
        return;
    // The flag comes first, so whatever the following steps set off finds the view model closed.
    // Coroutines still waiting see it when they resume and leave without publishing.
    m_disposed = true;
    ++m_selectionGeneration;
    disconnect(m_resumeConnection);
    _cancelPolling();
}

void ResumeAnalysisViewModel::_notify()
{
    if (m_disposed)
        return;
    // The rows are renewed before the signal, so a handler of changed that reads a row model finds
    // it in line with the other properties.
    _syncRows();
    emit changed();
}

void ResumeAnalysisViewModel::setSelectedDisplayTierName(const QString &name)
{
    // An unknown name is ignored and the selection stays; a known one passes through the same
    // checks as selectDisplayTier.
    if (const auto tier = resumeAnalysisDisplayTierFromName(name))
        selectDisplayTier(*tier);
}

void ResumeAnalysisViewModel::_syncRows()
{
    // Both models are filled from the current state at each notification, so code that changes
    // m_attempts or m_config has only to call _notify afterwards.
    m_attemptRows->setRows(m_attempts);
    m_tierOptionRows->setRows(tierOptions());
}
