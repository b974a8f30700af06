/*
 * Holds one account's analyses, tiers and plan pages, the user's selection among them, and the
 * polling that keeps plans current. A load or a foreground recovery resolves the account scope,
 * captures a RecoveryContext and starts the reads side by side; after its await, a read checks
 * that the generations, scope and owner it began with still hold, and otherwise drops its answer.
 * Loading is owned by a token, so a later claimant can take it over and the earlier holder's
 * release then does nothing. Material and failed-page reads that arrive meanwhile are marked due
 * and run after the release. _notify publishes the result, refreshing the row models before it
 * emits changed.
 */
#include "ui/mock_interview/view_models/mock_interview_workbench_view_model.h"

#include "application/server_work/server_job.h"
#include "clock.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "ui/core/utils/formatters.h"
#include "utils/command_run.h"
#include "utils/completion.h"
#include "utils/detach.h"
#include "utils/unicode_text.h"
#include "utils/language_change.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <functional>

Q_LOGGING_CATEGORY(lcMockWorkbench, "kestrova.mock_interview.workbench")

namespace {

using Self = QPointer<MockInterviewWorkbenchViewModel>;

// The map yields values by ascending id and the sort is stable, so equal times keep the lower id
// first. Ids 3 and 5 created at 100 and id 8 created at 200 come out as 8, 3, 5.
template <typename Summary>
QList<Summary> newestFirst(const QMap<qint64, Summary> &byId)
{
    QList<Summary> list = byId.values();
    std::stable_sort(list.begin(), list.end(),
                     [](const Summary &a, const Summary &b) { return a.createdAt > b.createdAt; });
    return list;
}

// The same attempt can turn up on two pages when the listing shifts between reads. The strict
// comparison keeps the stored copy on a tie: with 100 stored, another 100 is ignored and 120
// replaces it.
template <typename Summary>
void keepNewer(QMap<qint64, Summary> &byId, const Summary &attempt)
{
    const auto found = byId.constFind(attempt.attemptId);
    if (found == byId.constEnd() || attempt.createdAt > found->createdAt)
        byId.insert(attempt.attemptId, attempt);
}

// Serves as display order and as filter: _loadPrepConfig walks this list, so a tier whose id is
// not in it is not shown.
const QStringList kTierOrder{QStringLiteral("free"), QStringLiteral("general"), QStringLiteral("good"),
                             QStringLiteral("best")};

} // namespace

LocalText MockInterviewWorkbenchViewModel::planLoadFailedText()
{
    return LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("Couldn't load interview plans. Check the network and try again."));
}

LocalText MockInterviewWorkbenchViewModel::unsafeCreateText()
{
    return LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("Can't create the plan safely right now. Try again."));
}

// One create command covers both a first attempt and a retry, choosing by the stage at the moment
// it runs. The row models, the commands and the poll job are children of this object and go with
// it.
MockInterviewWorkbenchViewModel::MockInterviewWorkbenchViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_createCommand(new Command0<void>(
          [this]() { return ranToEnd(m_stage == Stage::Failed ? retryCreate() : createPlan()); }, this)),
      m_loadMoreCommand(new Command0<void>([this]() { return ranToEnd(loadMorePlans()); }, this)),
      m_retryCommand(new Command0<void>([this]() { return ranToEnd(readAgain()); }, this)),
      m_resumeRows(new RowList<MockInterviewPickerRow>(
          {rowRole("key", &MockInterviewPickerRow::key), rowRole("label", &MockInterviewPickerRow::text)}, this)),
      m_jdRows(new RowList<MockInterviewPickerRow>(
          {rowRole("key", &MockInterviewPickerRow::key), rowRole("label", &MockInterviewPickerRow::text)}, this)),
      m_tierRows(new RowList<MockInterviewPickerRow>(
          {rowRole("key", &MockInterviewPickerRow::key), rowRole("label", &MockInterviewPickerRow::text)}, this)),
      m_planRows(new RowList<MockInterviewPlanRow>(
          {rowRole("attemptId", &MockInterviewPlanRow::attemptId), rowRole("title", &MockInterviewPlanRow::title),
           rowRole("line", &MockInterviewPlanRow::line), rowRole("actionLabel", &MockInterviewPlanRow::actionLabel),
           rowRole("actionEnabled", &MockInterviewPlanRow::actionEnabled),
           rowRole("preparing", &MockInterviewPlanRow::preparing)},
          this))
{
    // Only the clock has a fallback. The scope, plan, resume and JD services are dereferenced
    // without a check, so the caller must supply them.
    if (!m_services.clock)
        m_services.clock = Clock::system();
    // Held by the route owner while the page is behind; the owner's foreground recovery resumes it.
    m_poll = new ServerJob({kPollIntervalMs}, m_services.clock, nullptr, this);
    // Starts idle: nothing is read until _schedulePollingIfNeeded arms the job.
    m_poll->follow<ServerJobNext>([this]() { return _pollTick(); }, [](ServerJobNext next) { return next; },
                                  ServerJob::Start::idle);
    // The rows' labels and the page's texts come from tr().
    followLanguageChanges(this, [this] { _notify(); });
}

MockInterviewWorkbenchViewModel::~MockInterviewWorkbenchViewModel()
{
    m_disposed = true;
}

// ---- state ---------------------------------------------------------------------------------

std::optional<QString> MockInterviewWorkbenchViewModel::errorMessage() const
{
    // An explicit message takes precedence over the plan list failure. That second text is worked
    // out on each call, so there is no stored copy of it to clear.
    if (m_errorMessage)
        return m_errorMessage->text();
    if (plansFailed())
        return planLoadFailedText().text();
    return std::nullopt;
}

bool MockInterviewWorkbenchViewModel::isGenerating() const
{
    return m_stage == Stage::Submitting || m_stage == Stage::AnalyzingFit || m_stage == Stage::GeneratingProtocol;
}

// Merges the loaded pages by attempt id, since a plan can move to another page between two reads
// and must not show twice. The pinned plan comes first, then the newest. With plan 4 pinned at
// ctime 10, plan 9 at 30 and plan 7 at 20, the order is 4, 9, 7. The list is rebuilt on each call.
QList<MockInterviewPlanSummary> MockInterviewWorkbenchViewModel::plans() const
{
    QMap<qint64, MockInterviewPlanSummary> byId;
    for (auto page = m_planPages.cbegin(); page != m_planPages.cend(); ++page)
        for (const MockInterviewPlanSummary &plan : page.value())
            byId.insert(plan.attemptId, plan); // pages ascend: the higher page wins
    QList<MockInterviewPlanSummary> list = byId.values();
    const std::optional<qint64> pinned = m_pinnedPlanId;
    std::stable_sort(list.begin(), list.end(), [pinned](const auto &a, const auto &b) {
        const bool aPinned = pinned && a.attemptId == *pinned;
        const bool bPinned = pinned && b.attemptId == *pinned;
        if (aPinned != bPinned)
            return aPinned;
        return a.ctime > b.ctime;
    });
    return list;
}

// Searches only the pages loaded so far, and returns a copy that stays valid when those pages are
// replaced.
std::optional<MockInterviewPlanSummary> MockInterviewWorkbenchViewModel::planById(qint64 attemptId) const
{
    for (const MockInterviewPlanSummary &plan : plans())
        if (plan.attemptId == attemptId)
            return plan;
    return std::nullopt;
}

// Compares how many pages are held with the total the server last reported. Before the first page
// is in, this is 0 < 0, so nothing more is offered until then.
bool MockInterviewWorkbenchViewModel::hasMorePlans() const
{
    return m_planPages.size() < m_totalPlanPages;
}

// The map is ordered by page number, so with pages 1 and 2 held the next is 3.
qint64 MockInterviewWorkbenchViewModel::_nextPlanPage() const
{
    return m_planPages.isEmpty() ? 1 : m_planPages.lastKey() + 1;
}

bool MockInterviewWorkbenchViewModel::isPollArmed() const
{
    return m_poll->isArmed();
}

// Needs both the remembered session id and a continuation the server still calls active. A fresh
// plan copy that shows the session as inactive therefore unlocks the row even before the id is
// pruned from the set.
bool MockInterviewWorkbenchViewModel::isSavingSession(const MockInterviewPlanSummary &plan) const
{
    return plan.continuation && plan.continuation->isActive()
        && m_savingSessionIds.contains(plan.continuation->sessionId);
}

bool MockInterviewWorkbenchViewModel::canSubmit() const
{
    return !m_resumeAttempts.isEmpty() && !m_jdAttempts.isEmpty() && !m_tiers.isEmpty() && m_selectedResume
        && m_selectedJd && m_selectedTier && !m_selectionLocked;
}

// Narrower than the failed stage alone: the failure must be that the pending state could not be
// confirmed, which _recoverOnForeground sets when the account scope is unavailable.
bool MockInterviewWorkbenchViewModel::canRetry() const
{
    return m_stage == Stage::Failed && m_failure == Failure::PendingStateUnavailable;
}

QString MockInterviewWorkbenchViewModel::createButtonLabel() const
{
    if (isGenerating())
        return tr("Generating interview plan");
    if (m_stage == Stage::Ready)
        return tr("Generate another plan");
    if (m_stage == Stage::Failed)
        return tr("Generate the plan again");
    return tr("Generate interview plan");
}

QString MockInterviewWorkbenchViewModel::generationStatusText() const
{
    switch (m_stage) {
    case Stage::Idle:
        return QString();
    case Stage::Ready:
        return tr("Interview plan is ready");
    case Stage::Failed:
        return m_errorMessage ? m_errorMessage->text() : tr("Generation failed. Try again.");
    // The stages that isGenerating accepts land here, and for those createButtonLabel returns the
    // generating text.
    default:
        return createButtonLabel();
    }
}

// ---- selection -------------------------------------------------------------------------------

void MockInterviewWorkbenchViewModel::selectResumeAttempt(qint64 attemptId)
{
    if (m_disposed || m_selectionLocked)
        return;
    // An id outside the loaded list is ignored and the earlier selection stays. The lock is tested
    // first, so nothing can change the choice while it is held.
    if (std::none_of(m_resumeAttempts.cbegin(), m_resumeAttempts.cend(),
                     [attemptId](const auto &a) { return a.attemptId == attemptId; }))
        return;
    m_selectedResume = attemptId;
    _notify();
}

void MockInterviewWorkbenchViewModel::selectJdAttempt(qint64 attemptId)
{
    if (m_disposed || m_selectionLocked)
        return;
    if (std::none_of(m_jdAttempts.cbegin(), m_jdAttempts.cend(),
                     [attemptId](const auto &a) { return a.attemptId == attemptId; }))
        return;
    m_selectedJd = attemptId;
    _notify();
}

void MockInterviewWorkbenchViewModel::selectTier(const QString &tierId)
{
    if (m_disposed || m_selectionLocked)
        return;
    if (std::none_of(m_tiers.cbegin(), m_tiers.cend(), [&tierId](const auto &t) { return t.id == tierId; }))
        return;
    m_selectedTier = tierId;
    // A choice by hand cancels the pending default; otherwise the next config read would replace
    // the tier just picked.
    m_tierNeedsDefault = false;
    _notify();
}

// The index is a row position. It maps straight onto m_resumeAttempts because _syncRows fills the
// rows in that order; a value out of range, such as -1 for no row, does nothing.
void MockInterviewWorkbenchViewModel::selectResumeAt(int index)
{
    if (index >= 0 && index < m_resumeAttempts.size())
        selectResumeAttempt(m_resumeAttempts.at(index).attemptId);
}

void MockInterviewWorkbenchViewModel::selectJdAt(int index)
{
    if (index >= 0 && index < m_jdAttempts.size())
        selectJdAttempt(m_jdAttempts.at(index).attemptId);
}

void MockInterviewWorkbenchViewModel::selectTierAt(int index)
{
    if (index >= 0 && index < m_tiers.size())
        selectTier(m_tiers.at(index).id);
}

// An empty selection compares unequal to every id, so it gives -1 just as a selected id that is no
// longer listed does.
int MockInterviewWorkbenchViewModel::selectedResumeIndex() const
{
    for (int i = 0; i < m_resumeAttempts.size(); ++i)
        if (m_resumeAttempts.at(i).attemptId == m_selectedResume)
            return i;
    return -1;
}

int MockInterviewWorkbenchViewModel::selectedJdIndex() const
{
    for (int i = 0; i < m_jdAttempts.size(); ++i)
        if (m_jdAttempts.at(i).attemptId == m_selectedJd)
            return i;
    return -1;
}

int MockInterviewWorkbenchViewModel::selectedTierIndex() const
{
    for (int i = 0; i < m_tiers.size(); ++i)
        if (m_tiers.at(i).id == m_selectedTier)
            return i;
    return -1;
}

// Forgets only the ready marker. The stage and the pinned plan stay, so the button still offers
// another plan and the new plan keeps its place at the top.
void MockInterviewWorkbenchViewModel::clearReadyMarker()
{
    if (m_disposed || !m_readyPlanId)
        return;
    m_readyPlanId.reset();
    _notify();
}

// ---- account scope -------------------------------------------------------------------------

QCoro::Task<MockInterviewWorkbenchViewModel::ScopeResolution>
MockInterviewWorkbenchViewModel::_resolveAccountScope(quint64 loadGeneration)
{
    // Compared again after the await, together with the load generation: an account switch or a
    // newer load in between makes this answer superseded, and nothing is stored from it.
    const quint64 accountGeneration = m_accountGeneration;
    m_scopeResolved = false;
    Self self = this;
    const Result<QString> answer = co_await m_services.scopes->currentAccountScope();
    if (!self || m_disposed || m_accountGeneration != accountGeneration || m_loadGeneration != loadGeneration)
        co_return ScopeResolution{ScopeStatus::superseded, m_accountGeneration, QString(), false};
    // A failed lookup keeps the scope held so far and reports no change, so a network error does
    // not wipe the account's lists.
    if (answer.isError())
        co_return ScopeResolution{ScopeStatus::unavailable, m_accountGeneration, m_accountScope.value_or(QString()),
                                  false};
    const QString trimmed = unicode_text::trimmed(answer.value());
    // A blank answer is still a resolved one, meaning no account. With "a" held, the answer " a "
    // trims to the same scope and changes nothing, while an empty answer switches to no account.
    // On a first load, going from none to "a" counts as a change.
    const std::optional<QString> scope = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const bool changed = scope != m_accountScope;
    if (changed)
        _switchAccount(scope.value_or(QString()));
    m_accountScope = scope;
    // Must come after _switchAccount, which clears this flag.
    m_scopeResolved = true;
    co_return ScopeResolution{ScopeStatus::resolved, m_accountGeneration, scope.value_or(QString()), changed};
}

// Advancing the account generation first outdates the reads still in flight for the old account;
// the rest returns the selection, creation, lists and failure marks to their starting values. The
// load generation and the loading owner are left alone, because the load or recovery that noticed
// the switch is still running and has to recognise its own context and token afterwards.
void MockInterviewWorkbenchViewModel::_switchAccount(const QString &scope)
{
    ++m_accountGeneration;
    _cancelPollTimer();
    m_accountScope = scope.isEmpty() ? std::nullopt : std::optional<QString>(scope);
    m_createOperation.reset();
    m_scopeResolved = false;
    m_pendingRestored = false;
    m_pendingRecord.reset();
    m_fitSucceeded = false;
    m_stage = Stage::Idle;
    m_failure = Failure::None;
    m_statusRefreshFailed = false;
    m_readyPlanId.reset();
    m_pinnedPlanId.reset();
    m_deferredReadyScope.reset();
    m_deferredReadyToken.reset();
    m_deferredReadyPlanId.reset();
    m_selectionLocked = false;
    m_selectedResume.reset();
    m_selectedJd.reset();
    m_selectedTier.reset();
    m_tierNeedsDefault = false;
    m_resumeAttempts.clear();
    m_jdAttempts.clear();
    m_tiers.clear();
    m_materialsLoaded = false;
    m_configLoaded = false;
    m_resumeAnalysesFailed = false;
    m_jdAnalysesFailed = false;
    m_tiersFailed = false;
    m_failedPlanPages.clear();
    m_planPages.clear();
    m_totalPlanPages = 0;
    _notify();
}

// ---- load ------------------------------------------------------------------------------------

MockInterviewWorkbenchViewModel::RecoveryContext MockInterviewWorkbenchViewModel::_captureContext(quint64 loadGeneration) const
{
    // Capture only after the scope is resolved: a switch during resolution advances the account
    // generation, and a context taken earlier would be outdated at once.
    return RecoveryContext{loadGeneration, m_accountGeneration, m_accountScope.value_or(QString()), m_poll->run()};
}

QCoro::Task<> MockInterviewWorkbenchViewModel::load()
{
    if (m_disposed || m_loading || m_recoveryOwner)
        co_return;
    // Outdates every RecoveryContext captured before, so a material reload still running from an
    // earlier generation can no longer write its result.
    const quint64 generation = ++m_loadGeneration;
    _cancelPollTimer();
    const quint64 token = _claimLoadingOwnership();
    m_scopeResolved = false;
    m_pendingRestored = false;
    m_errorMessage.reset();
    _notify();
    Self self = this;
    // Runs on the paths that end this load, including an exception. Releasing twice is harmless
    // since the token matches only once, and polling restarts only if no newer load or recovery
    // has advanced the generation.
    auto finish = [self, generation, token]() {
        if (!self)
            return;
        self->_releaseLoadingOwnership(token);
        if (!self->m_disposed && self->m_loadGeneration == generation)
            self->_schedulePollingIfNeeded();
    };
    try {
        const ScopeResolution resolution = co_await _resolveAccountScope(generation);
        if (!self)
            co_return;
        if (resolution.status == ScopeStatus::superseded) {
            finish();
            co_return;
        }
        const RecoveryContext context = _captureContext(generation);
        // Without a confirmed scope the lists still load for the scope held so far, but the
        // pending record is not read, so creating stays refused.
        auto loading = _loadAll(context, resolution.status == ScopeStatus::resolved);
        const bool restored = co_await std::move(loading);
        if (!self)
            co_return;
        if (_isRecoveryContextCurrent(context)) {
            // Released before createPlan so that creation carries on from the restored record with
            // loading already over. The release in finish then finds another owner or none and
            // does nothing.
            _releaseLoadingOwnership(token);
            if (restored && m_pendingRecord)
                co_await createPlan();
            if (!self)
                co_return;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Refreshes only the two analysis lists. It neither claims the loading state nor advances the load
// generation, so the page does not switch to loading, while a load that starts later still
// outdates this read.
QCoro::Task<> MockInterviewWorkbenchViewModel::reloadMaterials()
{
    if (m_disposed)
        co_return;
    // A load under way may have read the lists before an analysis finished: read them again
    // once it ends.
    if (m_loading || m_recoveryOwner) {
        m_materialsReloadDue = true;
        co_return;
    }
    if (!m_scopeResolved || !m_accountScope)
        co_return;
    // Reuses the current load generation; a new one would throw away other reads that are still
    // valid.
    const RecoveryContext context = _captureContext(m_loadGeneration);
    co_await _loadSuccessfulMaterials(context.accountGeneration, context.scope, context);
}

QCoro::Task<> MockInterviewWorkbenchViewModel::readAgain()
{
    if (m_disposed)
        co_return;
    // Started before the tiers and pages claim the loading state, or it would wait for them.
    auto materials = reloadMaterials();
    auto failed = _readFailedAgain();
    co_await std::move(materials);
    co_await std::move(failed);
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_readFailedAgain()
{
    // Before the first load there is nothing to read again: it reads everything.
    if (m_disposed || m_loadGeneration == 0)
        co_return;
    // A load under way reads on; what it leaves failed is read once it ends, so nothing it
    // would have shown is dropped.
    if (m_loading || m_recoveryOwner) {
        m_failedReadsDue = true;
        co_return;
    }
    // With nothing failed there is no work, and returning here keeps a mere page show from
    // flipping the loading state.
    if (!_tiersWanted() && m_failedPlanPages.isEmpty())
        co_return;
    co_await _manualPageWork(PageWork::failed);
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_loadSuccessfulMaterials(quint64 accountGeneration, QString scope,
                                                                         RecoveryContext context)
{
    Self self = this;
    // QCoro tasks run as soon as they are called, so both listings are under way before the first
    // is awaited. The awaits below only gather the results, and both lists are stored together.
    auto resumes = _collectResumeAttempts(context);
    auto jds = _collectJdAttempts(context);
    const CollectedAttempts<ResumeAnalysisAttemptSummary> resumeList = co_await std::move(resumes);
    const CollectedAttempts<JdAnalysisAttemptSummary> jdList = co_await std::move(jds);
    if (!self || !_isCurrent(accountGeneration, scope) || !_isRecoveryContextCurrent(context))
        co_return;
    // A failed listing still hands over the pages read before the error: if page 1 gives 10
    // attempts and page 2 fails, those 10 show and the failed flag is set.
    m_resumeAttempts = resumeList.attempts;
    m_jdAttempts = jdList.attempts;
    m_resumeAnalysesFailed = resumeList.failed;
    m_jdAnalysesFailed = jdList.failed;
    m_materialsLoaded = true;
    if (!m_selectionLocked) {
        // Fills in only a missing choice, with the newest attempt, because the lists are sorted
        // newest first. A selection already made is kept, and a locked form is not touched.
        if (!m_selectedResume && !m_resumeAttempts.isEmpty())
            m_selectedResume = m_resumeAttempts.first().attemptId;
        if (!m_selectedJd && !m_jdAttempts.isEmpty())
            m_selectedJd = m_jdAttempts.first().attemptId;
    }
    _notify();
}

// The succeeded attempts of every page, newest first; a listing that claims more than
// kMaxMaterialPages pages is cut there, as the other listings are.
template <typename Summary, typename List, typename Status>
QCoro::Task<CollectedAttempts<Summary>> collectSucceeded(std::function<QCoro::Task<Result<List>>(qint64)> listPage,
                                                         Status succeeded, std::function<bool()> stillCurrent,
                                                         QString what)
{
    QMap<qint64, Summary> byId;
    bool failed = false;
    for (qint64 page = 1;; ++page) {
        const Result<List> answer = co_await listPage(page);
        // Leaves with a partial list and no failure. That is harmless because
        // _loadSuccessfulMaterials checks the same context and drops the lists.
        if (!stillCurrent())
            break;
        if (answer.isError()) {
            failed = true;
            break;
        }
        for (const auto &attempt : answer.value().attempts)
            if (attempt.status == succeeded)
                keepNewer(byId, attempt);
        // Uses the total from the latest answer, so a listing that grows or shrinks during the
        // walk is followed. A total of 0 ends it after page 1.
        if (page >= answer.value().totalPages)
            break;
        // Reached only when more pages are claimed than read so far, so a listing of exactly
        // kMaxMaterialPages ends above without a warning.
        if (page >= MockInterviewWorkbenchViewModel::kMaxMaterialPages) {
            qCWarning(lcMockWorkbench).noquote() << what << "list claims" << answer.value().totalPages
                                                 << "pages; read only the first"
                                                 << MockInterviewWorkbenchViewModel::kMaxMaterialPages;
            break;
        }
    }
    co_return CollectedAttempts<Summary>{newestFirst(byId), failed};
}

QCoro::Task<CollectedAttempts<ResumeAnalysisAttemptSummary>>
MockInterviewWorkbenchViewModel::_collectResumeAttempts(RecoveryContext context)
{
    Self self = this;
    // The listing lambda captures this pointer rather than the view model, so the repository has
    // to outlive the walk over its pages.
    ResumeAnalysisRepository *repository = m_services.resumeAnalyses;
    std::function<QCoro::Task<Result<ResumeAnalysisAttemptList>>(qint64)> listPage = [repository](qint64 page) {
        return repository->listAttempts(page);
    };
    // Tests the guarded pointer before calling the member, since the view model can be destroyed
    // while a page is awaited.
    std::function<bool()> stillCurrent = [self, context] { return self && self->_isRecoveryContextCurrent(context); };
    CollectedAttempts<ResumeAnalysisAttemptSummary> attempts =
        co_await collectSucceeded<ResumeAnalysisAttemptSummary, ResumeAnalysisAttemptList>(
            listPage, ResumeAnalysisAttemptStatus::succeeded, stillCurrent, QStringLiteral("resume analysis"));
    co_return attempts;
}

// Works as _collectResumeAttempts does, on the JD repository and its own succeeded status. Changes
// to the paging or the guard belong in collectSucceeded, which both share.
QCoro::Task<CollectedAttempts<JdAnalysisAttemptSummary>>
MockInterviewWorkbenchViewModel::_collectJdAttempts(RecoveryContext context)
{
    Self self = this;
    JdAnalysisRepository *repository = m_services.jdAnalyses;
    std::function<QCoro::Task<Result<JdAnalysisAttemptList>>(qint64)> listPage = [repository](qint64 page) {
        return repository->listAttempts(page);
    };
    std::function<bool()> stillCurrent = [self, context] { return self && self->_isRecoveryContextCurrent(context); };
    CollectedAttempts<JdAnalysisAttemptSummary> attempts =
        co_await collectSucceeded<JdAnalysisAttemptSummary, JdAnalysisAttemptList>(
        listPage, JdAnalysisAttemptStatus::succeeded, stillCurrent, QStringLiteral("JD analysis"));
    co_return attempts;
}

// Returns true only when the answer was applied. An error and an outdated answer both give false,
// but the error also raises m_tiersFailed, whereas the outdated one leaves all state alone.
QCoro::Task<bool> MockInterviewWorkbenchViewModel::_loadPrepConfig(quint64 accountGeneration, QString scope,
                                                                   LoadOptions options)
{
    Self self = this;
    const Result<MockInterviewPrepConfig> answer = co_await m_services.plans->getPrepConfig();
    if (!self || !_isLoadResultCurrent(accountGeneration, scope, options))
        co_return false;
    if (answer.isError()) {
        // The tiers shown stay; without any, the form says the read failed and offers a retry.
        if (!m_tiersFailed) {
            m_tiersFailed = true;
            _notify();
        }
        co_return false;
    }
    m_tiersFailed = false;
    const MockInterviewPrepConfig &config = answer.value();
    QList<MockInterviewPrepTier> tiers;
    // Looping over the known ids outside and the answer inside gives a fixed order and one entry
    // per id: an answer of best, free, free becomes free, best.
    for (const QString &id : kTierOrder)
        for (const MockInterviewPrepTier &tier : config.tiers)
            if (tier.id == id) {
                tiers << tier;
                break;
            }
    m_tiers = tiers;
    m_configLoaded = true;
    // While the selection is locked the chosen tier and the default mark stay as they are, so a
    // config read after the lock opens can still apply the default.
    if (!m_selectionLocked) {
        const bool offered = m_selectedTier && std::any_of(m_tiers.cbegin(), m_tiers.cend(), [this](const auto &t) {
                                 return t.id == *m_selectedTier;
                             });
        // A pending default replaces even a tier that is still offered; without one, the current
        // tier is replaced only if it has gone from the list.
        if (m_tierNeedsDefault || !offered) {
            m_selectedTier = _defaultTierId(config);
            m_tierNeedsDefault = false;
        }
    }
    _notify();
    co_return true;
}

// Looks in m_tiers, so that list must already hold the new config's tiers. With the free quota
// used and only good and best offered, the wanted general is missing and the first tier, good, is
// taken; with no tiers the result is empty.
std::optional<QString> MockInterviewWorkbenchViewModel::_defaultTierId(const MockInterviewPrepConfig &config) const
{
    const QString wanted = config.freeQuotaUsed ? QStringLiteral("general") : QStringLiteral("free");
    if (std::any_of(m_tiers.cbegin(), m_tiers.cend(), [&wanted](const auto &t) { return t.id == wanted; }))
        return wanted;
    if (!m_tiers.isEmpty())
        return m_tiers.first().id;
    return std::nullopt;
}

// ---- plan pages ------------------------------------------------------------------------------

QCoro::Task<bool> MockInterviewWorkbenchViewModel::_loadPlanPage(qint64 page, quint64 accountGeneration, QString scope,
                                                                 LoadOptions options)
{
    Self self = this;
    const Result<MockInterviewPlanPage> answer = co_await m_services.plans->listPlans(page);
    // Outdated answers are dropped whether they succeeded or failed, so a late error cannot mark a
    // page of another account as failed.
    if (!self || !_isLoadResultCurrent(accountGeneration, scope, options))
        co_return false;
    if (answer.isError()) {
        // Told by errorMessage until a read of the page succeeds; the older copy stays.
        m_failedPlanPages.insert(page);
        co_return false;
    }
    m_failedPlanPages.remove(page);
    m_planPages.insert(page, answer.value().attempts);
    // The newest answer sets the total for the whole list. This method does not notify; the
    // callers publish once their work or poll tick ends.
    m_totalPlanPages = answer.value().totalPages;
    co_return true;
}

QCoro::Task<bool> MockInterviewWorkbenchViewModel::_refreshLoadedPlanPagesWith(quint64 accountGeneration, QString scope,
                                                                                LoadOptions options)
{
    Self self = this;
    // A copy of the keys, because the reads in the loop write to the same map. With nothing loaded
    // yet, page 1 is read.
    QList<qint64> pages = m_planPages.keys();
    if (pages.isEmpty())
        pages << 1;
    bool all = true;
    for (const qint64 page : pages) {
        const bool loaded = co_await _loadPlanPage(page, accountGeneration, scope, options);
        if (!self)
            co_return false;
        all = all && loaded;
        // _loadPlanPage returns false both for a failed read and for an outdated one. These checks
        // tell them apart: after a plain failure the next page is still tried, but once ownership,
        // account, obligation or observation is lost the whole refresh stops.
        if (options.manualOwner
            && (m_disposed || m_loadingOwner != options.manualOwner || m_manualOwner != options.manualOwner))
            co_return false;
        if (!_isCurrent(accountGeneration, scope))
            co_return false;
        if (options.obligationToken
            && !_isDeferredReadyRefreshCurrent(accountGeneration, scope, *options.obligationToken, options.observation))
            co_return false;
        if (!options.obligationToken && !_isObservationCurrent(accountGeneration, scope, options.observation))
            co_return false;
    }
    // Session ids are pruned only after every page was read, since a plan missing from an
    // incomplete refresh proves nothing. With 11 and 12 saving and only 11 still active in the
    // fresh list, 12 is erased and its plan can be opened again.
    if (all) {
        const QList<MockInterviewPlanSummary> list = plans();
        for (auto it = m_savingSessionIds.begin(); it != m_savingSessionIds.end();) {
            const qint64 id = *it;
            const bool stillActive = std::any_of(list.cbegin(), list.cend(), [id](const auto &plan) {
                return plan.continuation && plan.continuation->sessionId == id && plan.continuation->isActive();
            });
            it = stillActive ? std::next(it) : m_savingSessionIds.erase(it);
        }
    }
    co_return all;
}

// A call made while something else is loading is ignored, not queued. The guard also matters for
// the token: claiming here would otherwise take loading away from its current owner.
QCoro::Task<> MockInterviewWorkbenchViewModel::loadMorePlans()
{
    if (m_disposed || m_loading || m_recoveryOwner || !hasMorePlans())
        co_return;
    co_await _manualPageWork(PageWork::more);
}

QCoro::Task<> MockInterviewWorkbenchViewModel::refreshLoadedPlanPages()
{
    if (m_disposed || m_loading || m_recoveryOwner || m_planPages.isEmpty())
        co_return;
    co_await _manualPageWork(PageWork::refresh);
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_manualPageWork(PageWork work)
{
    // The token becomes both the loading owner and the manual owner. A takeover by a foreground
    // recovery replaces both, which is how the reads below learn that their answers no longer
    // count.
    const quint64 token = _claimLoadingOwnership(true);
    const quint64 account = m_accountGeneration;
    const QString scope = m_accountScope.value_or(QString());
    _notify();
    Self self = this;
    // The fields are, in order, observation, obligation token, recovery context and manual owner.
    // Only the owner is set, so pausing the poll does not cancel work the user asked for.
    const LoadOptions options{std::nullopt, std::nullopt, std::nullopt, token};
    auto finish = [self, token, account, scope]() {
        if (!self)
            return;
        const bool current = self->_isCurrent(account, scope);
        // Must be worked out before the release, which clears both owners. If the work was taken
        // over, the new owner decides about polling.
        const bool owns = self->m_loadingOwner == token && self->m_manualOwner == token;
        self->_releaseLoadingOwnership(token);
        if (current && owns)
            self->_schedulePollingIfNeeded();
    };
    try {
        switch (work) {
        case PageWork::more:
            co_await _loadPlanPage(_nextPlanPage(), account, scope, options);
            break;
        case PageWork::refresh:
            co_await _refreshLoadedPlanPagesWith(account, scope, options);
            break;
        case PageWork::failed: {
            // Started before the page loop so that tiers and pages are read side by side, and held
            // in an optional because the tiers may need no read. It is awaited after the loop even
            // when the loop stops early.
            std::optional<QCoro::Task<bool>> tiers;
            if (_tiersWanted())
                tiers.emplace(_loadPrepConfig(account, scope, options));
            // Copied because a successful read removes its page from the set, and sorted because a
            // set has no order: 3 and 1 are read as 1, then 3.
            QList<qint64> pages = m_failedPlanPages.values();
            std::sort(pages.begin(), pages.end());
            for (const qint64 page : pages) {
                co_await _loadPlanPage(page, account, scope, options);
                // Stops at the first page whose answer is no longer wanted; a page that merely
                // failed does not end the loop.
                if (!self || !_isLoadResultCurrent(account, scope, options))
                    break;
            }
            if (tiers)
                co_await std::move(*tiers);
            break;
        }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- loading ownership -------------------------------------------------------------------

quint64 MockInterviewWorkbenchViewModel::_claimLoadingOwnership(bool manual)
{
    // The counter only goes up, so an earlier holder's token cannot match again. If a load holds 4
    // and a recovery claims 5, releasing 4 does nothing and releasing 5 ends the loading.
    const quint64 token = ++m_ownershipCounter;
    m_loadingOwner = token;
    m_manualOwner = manual ? std::optional<quint64>(token) : std::nullopt;
    m_loading = true;
    return token;
}

// Swaps the owner while m_loading stays true, so the page sees no gap between the old work and the
// new. When nothing is loading it claims nothing and returns empty.
std::optional<quint64> MockInterviewWorkbenchViewModel::_takeLoadingOwnershipIfActive()
{
    if (!m_loading)
        return std::nullopt;
    return _claimLoadingOwnership(false);
}

void MockInterviewWorkbenchViewModel::_releaseLoadingOwnership(std::optional<quint64> token, bool notify)
{
    // Only the current owner may end the loading. An empty token is refused explicitly, because it
    // would otherwise equal an empty owner.
    if (!token || token != m_loadingOwner)
        return;
    if (m_manualOwner == token)
        m_manualOwner.reset();
    m_loadingOwner.reset();
    if (m_loading) {
        m_loading = false;
        if (notify && !m_disposed)
            _notify();
    }
    // Comes after the owner and the flag are cleared; _runDueReads refuses to run while m_loading
    // is still set.
    _runDueReads();
}

void MockInterviewWorkbenchViewModel::_runDueReads()
{
    if (m_disposed || m_loading || m_recoveryOwner)
        return;
    // Queued: the load that just let go is still unwinding.
    if (m_materialsReloadDue) {
        // Cleared before the call is queued, so another release does not post it twice. If a new
        // load starts before the queued call runs, reloadMaterials sets the mark again.
        m_materialsReloadDue = false;
        QMetaObject::invokeMethod(
            this, [this] { detach(reloadMaterials(), this, "mock interview workbench materials after a load"); },
            Qt::QueuedConnection);
    }
    if (m_failedReadsDue) {
        m_failedReadsDue = false;
        QMetaObject::invokeMethod(
            this, [this] { detach(_readFailedAgain(), this, "mock interview workbench failed reads after a load"); },
            Qt::QueuedConnection);
    }
}

// ---- guards ------------------------------------------------------------------------------

bool MockInterviewWorkbenchViewModel::_isCurrent(quint64 accountGeneration, const QString &scope) const
{
    // A missing scope is compared as an empty string, the same form in which callers capture it.
    return !m_disposed && accountGeneration == m_accountGeneration && scope == m_accountScope.value_or(QString());
}

bool MockInterviewWorkbenchViewModel::_isObservationCurrent(quint64 accountGeneration, const QString &scope,
                                                            std::optional<quint64> observation) const
{
    // Without an observation only the account counts. With one, the poll must also not be held and
    // must still be on the run number the caller captured.
    return _isCurrent(accountGeneration, scope)
        && (!observation || (!m_poll->isHeld() && *observation == m_poll->run()));
}

bool MockInterviewWorkbenchViewModel::_isRecoveryContextCurrent(const RecoveryContext &context) const
{
    // Leaves context.observation out on purpose of scope: a load stays valid when only the poll
    // run has changed, for example after pausePolling.
    return !m_disposed && context.loadGeneration == m_loadGeneration && context.accountGeneration == m_accountGeneration
        && context.scope == m_accountScope.value_or(QString());
}

// Compares the token as well as the scope, so a refresh begun for one ready plan cannot settle an
// obligation opened later for another.
bool MockInterviewWorkbenchViewModel::_isDeferredReadyRefreshCurrent(quint64 accountGeneration, const QString &scope,
                                                                     quint64 token,
                                                                     std::optional<quint64> observation) const
{
    return m_scopeResolved && m_deferredReadyScope == scope && m_deferredReadyToken == token
        && _isObservationCurrent(accountGeneration, scope, observation);
}

// Each option that is set adds a condition, and an unset one adds none. The account and scope are
// checked in either case, through whichever of the two final calls is taken.
bool MockInterviewWorkbenchViewModel::_isLoadResultCurrent(quint64 accountGeneration, const QString &scope,
                                                           const LoadOptions &options) const
{
    if (options.context && !_isRecoveryContextCurrent(*options.context))
        return false;
    if (options.manualOwner
        && (m_disposed || m_loadingOwner != options.manualOwner || m_manualOwner != options.manualOwner))
        return false;
    if (options.obligationToken)
        return _isDeferredReadyRefreshCurrent(accountGeneration, scope, *options.obligationToken, options.observation);
    return _isObservationCurrent(accountGeneration, scope, options.observation);
}

bool MockInterviewWorkbenchViewModel::_canContinuePolling(quint64 accountGeneration, const QString &scope,
                                                          quint64 observation) const
{
    // Stricter than the observation check: a tick also gives way to a load or recovery under way,
    // and needs a confirmed scope.
    return !m_loading && !m_poll->isHeld() && !m_recoveryOwner && m_scopeResolved && observation == m_poll->run()
        && _isCurrent(accountGeneration, scope);
}

// ---- polling -------------------------------------------------------------------------------

void MockInterviewWorkbenchViewModel::_cancelPollTimer()
{
    // Besides stopping a timer, this outdates a tick already in flight, whose captured run number
    // no longer matches.
    m_poll->supersede();
}

bool MockInterviewWorkbenchViewModel::_hasActivePlans() const
{
    const QList<MockInterviewPlanSummary> list = plans();
    return std::any_of(list.cbegin(), list.cend(), [](const auto &plan) {
        return plan.status == MockInterviewPrepStatus::queued || plan.status == MockInterviewPrepStatus::running;
    });
}

void MockInterviewWorkbenchViewModel::_schedulePollingIfNeeded()
{
    // The armed check keeps repeated calls from pushing a waiting read further into the future, so
    // callers may call this after any change.
    if (m_disposed || m_loading || m_poll->isHeld() || m_recoveryOwner || !m_scopeResolved || m_poll->isArmed())
        return;
    // Polling goes on for a restored pending record, a queued or running plan, a session still
    // being saved, or a ready plan whose refresh is still owed. When none of these holds, it ends
    // by itself.
    const bool watching = (m_pendingRestored && m_pendingRecord) || _hasActivePlans() || !m_savingSessionIds.isEmpty()
        || m_deferredReadyToken.has_value();
    if (!watching)
        return;
    // A new observation: whatever an earlier one still awaits no longer counts.
    m_poll->supersede();
    m_poll->readAfter(kPollIntervalMs);
}

QCoro::Task<ServerJobNext> MockInterviewWorkbenchViewModel::_pollTick()
{
    const quint64 account = m_accountGeneration;
    const QString scope = m_accountScope.value_or(QString());
    const quint64 observation = m_poll->run();
    Self self = this;
    // Remembered before the refresh, which may close the obligation. That refresh reads all the
    // loaded pages, so the plan refresh further down is skipped in the same tick.
    const bool obligationOpen = m_deferredReadyToken.has_value();
    if (!_canContinuePolling(account, scope, observation))
        co_return ServerJobNext::done;
    if (obligationOpen) {
        co_await _refreshDeferredReadyIfNeeded(account, scope, *m_deferredReadyToken, observation);
        // Repeated after each await in this method: a pause, load, recovery or account change may
        // have happened meanwhile, and whoever caused it takes care of polling.
        if (!self || !_canContinuePolling(account, scope, observation))
            co_return ServerJobNext::done;
    }
    if (m_pendingRestored && m_pendingRecord) {
        co_await _pollPending(*m_pendingRecord, account, observation);
        if (!self || !_canContinuePolling(account, scope, observation))
            co_return ServerJobNext::done;
    }
    if ((_hasActivePlans() || !m_savingSessionIds.isEmpty()) && !obligationOpen) {
        const LoadOptions polled{observation, std::nullopt, std::nullopt, std::nullopt};
        co_await _refreshLoadedPlanPagesWith(account, scope, polled);
        if (!self || !_canContinuePolling(account, scope, observation))
            co_return ServerJobNext::done;
    }
    _notify();
    _schedulePollingIfNeeded();
    co_return ServerJobNext::done; // armed above, under a new observation
}

QCoro::Task<> MockInterviewWorkbenchViewModel::_refreshDeferredReadyIfNeeded(quint64 accountGeneration, QString scope,
                                                                              quint64 token,
                                                                              std::optional<quint64> observation)
{
    if (!_isDeferredReadyRefreshCurrent(accountGeneration, scope, token, observation))
        co_return;
    Self self = this;
    const LoadOptions options{observation, token, std::nullopt, std::nullopt};
    const bool configLoaded = co_await _loadPrepConfig(accountGeneration, scope, options);
    if (!self || !_isDeferredReadyRefreshCurrent(accountGeneration, scope, token, observation))
        co_return;
    const bool refreshed = co_await _refreshLoadedPlanPagesWith(accountGeneration, scope, options);
    if (!self || !_isDeferredReadyRefreshCurrent(accountGeneration, scope, token, observation))
        co_return;
    // The obligation closes only when both reads succeeded and the ready plan is in the loaded
    // list. Otherwise the token stays set, which makes _schedulePollingIfNeeded arm another tick.
    if (configLoaded && refreshed && m_deferredReadyPlanId && planById(*m_deferredReadyPlanId)) {
        m_deferredReadyScope.reset();
        m_deferredReadyToken.reset();
        m_deferredReadyPlanId.reset();
    }
    _notify();
}

// ---- sessions ------------------------------------------------------------------------------

QCoro::Task<std::optional<MockInterviewPrepareResult>> MockInterviewWorkbenchViewModel::prepare(MockInterviewPlanSummary plan)
{
    // One prepare at a time, and only for a succeeded plan whose last session is not still being
    // saved. These match the conditions under which _planRow enables the button.
    if (m_disposed || m_preparingPlanId || plan.status != MockInterviewPrepStatus::succeeded || isSavingSession(plan))
        co_return std::nullopt;
    m_preparingPlanId = plan.attemptId;
    m_errorMessage.reset();
    _notify();
    // A session that is still active is entered again without asking the server for a new one. For
    // session 42 the address is built here and ends in session_id=42.
    if (plan.continuation && plan.continuation->isActive()) {
        m_preparingPlanId.reset();
        _notify();
        const qint64 id = plan.continuation->sessionId;
        co_return MockInterviewPrepareResult{id, QStringLiteral("/api/mock-interview/session?session_id=") + QString::number(id),
                                             true, false};
    }
    Self self = this;
    // An optional, because the answer comes from one of two calls: a continuable session is
    // continued by its session id, and everything else is prepared by the plan's attempt id.
    std::optional<Result<MockInterviewPrepareResult>> answered;
    if (plan.continuation && plan.continuation->continuable)
        answered = co_await m_services.plans->continueFrom(plan.continuation->sessionId);
    else
        answered = co_await m_services.plans->prepare(plan.attemptId);
    const Result<MockInterviewPrepareResult> &answer = *answered;
    if (!self || m_disposed)
        co_return std::nullopt;
    m_preparingPlanId.reset();
    if (answer.isOk()) {
        _notify();
        co_return answer.value();
    }
    // An error that is not an ApiError gives code 0, which matches none of the codes below and so
    // ends in the general message.
    const auto *api = dynamic_cast<const ApiError *>(&answer.error());
    const int code = api ? api->businessCode : 0;
    if (code == 401006 || code == 407002 || code == 412002)
        m_errorMessage = LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("Not enough Kestrova points. Top up before starting the mock interview."));
    else if (code == 412001)
        m_errorMessage = LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("The interview plan isn't ready yet."));
    else
        m_errorMessage = LocalText::of<MockInterviewWorkbenchViewModel>(QT_TR_NOOP("Can't start the mock interview right now. Try again later."));
    _notify();
    co_return std::nullopt;
}

QCoro::Task<> MockInterviewWorkbenchViewModel::onSessionClosed(qint64 sessionId, bool ended)
{
    if (m_disposed)
        co_return;
    // The id disables the plan's button through isSavingSession and also keeps polling alive until
    // a full refresh shows the session as no longer active.
    if (ended)
        m_savingSessionIds.insert(sessionId);
    _notify();
    Self self = this;
    co_await refreshLoadedPlanPages();
    // Needed when the refresh returned at once because no page was loaded. If the refresh already
    // armed the poll, this call finds it armed and does nothing.
    if (self)
        _schedulePollingIfNeeded();
}

// ---- pause and foreground ----------------------------------------------------------------

void MockInterviewWorkbenchViewModel::pausePolling()
{
    _cancelPollTimer();
    // The hold keeps _schedulePollingIfNeeded from arming again while the app is away, and fails
    // the observation check. Loads and manual page reads carry no observation and so may finish.
    m_poll->setHeld(true);
}

QCoro::Task<> MockInterviewWorkbenchViewModel::onForeground()
{
    co_await _recoverOnForeground();
}

// Takes over whatever is running: the new generation outdates older loads, the loading token is
// replaced, and m_recoveryOwner turns away new loads until _finishRecovery. Then it confirms the
// scope and either reloads everything or only catches up on pending work. The result carries the
// generation, whether this recovery completed, and whether there was a pending record.
QCoro::Task<MockInterviewWorkbenchViewModel::ForegroundOutcome> MockInterviewWorkbenchViewModel::_recoverOnForeground()
{
    if (m_disposed)
        co_return ForegroundOutcome{m_loadGeneration, false, false};
    const quint64 generation = ++m_loadGeneration;
    // The load this takes over drops what it had not yet taken in; this recovery reads it again.
    const bool loadTakenOver = _loadUnderWay();
    // Loading that is not a load is a page read the user started. Both flags are read before the
    // takeover below, which replaces the owner and clears the manual mark.
    const bool pagesTakenOver = m_loading && !loadTakenOver;
    std::optional<quint64> token = _takeLoadingOwnershipIfActive();
    m_scopeResolved = false;
    m_pendingRestored = false;
    m_recoveryOwner = generation;
    _cancelPollTimer();
    // Lifted this early so that reads carrying an observation are accepted during the recovery;
    // m_recoveryOwner still keeps the timer from being armed until the end.
    m_poll->setHeld(false);
    Self self = this;
    bool pendingAdvanced = false;
    bool contextCurrent = false;
    const ScopeResolution resolution = co_await _resolveAccountScope(generation);
    if (!self)
        co_return ForegroundOutcome{};
    if (resolution.status != ScopeStatus::superseded) {
        const RecoveryContext context = _captureContext(generation);
        // A full reload is needed when the account changed, when a load was cut off, or when
        // materials, tiers or page 1 have not been stored yet. Otherwise the lists stay on screen
        // and only pending work is followed up.
        const bool reloadAll = resolution.changed || loadTakenOver || _firstLoadMissing();
        // Claims loading only if the token taken above is not still the owner, so a recovery that
        // began during a load keeps its one token.
        if (reloadAll && _isRecoveryContextCurrent(context) && !(token && m_loadingOwner == token))
            token = _claimLoadingOwnership();
        if (resolution.status == ScopeStatus::resolved) {
            pendingAdvanced = co_await _recoverResolvedForeground(context, reloadAll, pagesTakenOver);
        } else {
            // As a load does without a confirmed scope: the lists of the scope held so far show,
            // and creating stays refused until the scope is confirmed.
            if (reloadAll)
                co_await _loadAll(context, false);
            if (!self)
                co_return ForegroundOutcome{};
            if (_isRecoveryContextCurrent(context))
                _failCreation(unsafeCreateText(), Failure::PendingStateUnavailable);
        }
        if (!self)
            co_return ForegroundOutcome{};
        // Polling may restart only under a confirmed scope that is still the current one.
        contextCurrent = resolution.status == ScopeStatus::resolved && _isRecoveryContextCurrent(context);
    }
    _finishRecovery(generation, token, contextCurrent);
    co_return ForegroundOutcome{generation, !m_disposed && m_loadGeneration == generation && !m_recoveryOwner,
                                pendingAdvanced};
}

void MockInterviewWorkbenchViewModel::_finishRecovery(quint64 generation, std::optional<quint64> token,
                                                      bool contextCurrent)
{
    // If the app comes forward twice, the second recovery replaces the owner: with 5 replaced by
    // 6, the end of 5 returns here and 6 does the cleaning up.
    if (m_disposed || m_loadGeneration != generation || m_recoveryOwner != generation)
        return;
    // Cleared before the release, because due reads are refused while a recovery owns the state.
    m_recoveryOwner.reset();
    _releaseLoadingOwnership(token, false);
    // The release returns early when there is no token to give back, so the due reads need this
    // call of their own. The release was told not to notify; the single notification follows.
    _runDueReads();
    _notify();
    if (contextCurrent)
        _schedulePollingIfNeeded();
}

QCoro::Task<bool> MockInterviewWorkbenchViewModel::_recoverResolvedForeground(RecoveryContext context, bool reloadAll,
                                                                               bool pagesTakenOver)
{
    if (!_isRecoveryContextCurrent(context))
        co_return false;
    Self self = this;
    // Restoring the pending selection comes first on both branches, since the polling below acts
    // on m_pendingRecord.
    if (reloadAll)
        co_await _loadAll(context, true);
    else
        co_await _restorePendingSelection(context);
    if (!self || !_isRecoveryContextCurrent(context))
        co_return false;
    if (m_deferredReadyToken) {
        co_await _refreshDeferredReadyIfNeeded(context.accountGeneration, context.scope, *m_deferredReadyToken,
                                               context.observation);
        if (!self || !_isRecoveryContextCurrent(context))
            co_return false;
    }
    // Noted before the poll, so the answer says whether there was a record to follow, whatever
    // polling does to it.
    const bool hadRecord = m_pendingRecord.has_value();
    if (m_pendingRecord) {
        co_await _pollPending(*m_pendingRecord, context.accountGeneration, context.observation);
        if (!self || !_isRecoveryContextCurrent(context))
            co_return hadRecord;
    }
    // A page read the user started (a refresh after a session, more plans) was dropped by the
    // takeover: the loaded pages are read again in its place.
    if (_hasActivePlans() || !m_savingSessionIds.isEmpty() || pagesTakenOver) {
        const LoadOptions recovered{context.observation, std::nullopt, context, std::nullopt};
        co_await _refreshLoadedPlanPagesWith(context.accountGeneration, context.scope, recovered);
    }
    co_return hadRecord;
}

QCoro::Task<bool> MockInterviewWorkbenchViewModel::_loadAll(RecoveryContext context, bool restorePending)
{
    m_errorMessage.reset();
    _notify();
    Self self = this;
    // Materials, tiers and the optional restore are all started before the first await and so
    // overlap; the plan page waits for them. The result is true only if a restore was asked for,
    // succeeded, and the context still holds.
    auto materials = _loadSuccessfulMaterials(context.accountGeneration, context.scope, context);
    const LoadOptions configOptions{std::nullopt, std::nullopt, context, std::nullopt};
    auto config = _loadPrepConfig(context.accountGeneration, context.scope, configOptions);
    std::optional<QCoro::Task<bool>> restore;
    if (restorePending)
        restore.emplace(_restorePendingSelection(context));
    co_await std::move(materials);
    co_await std::move(config);
    bool restored = false;
    if (restore)
        restored = co_await std::move(*restore);
    if (!self || !_isRecoveryContextCurrent(context))
        co_return false;
    // Cleared only now, after the context check, so the older plans stay visible during the reads
    // above. With pages 1 to 3 held before, only page 1 is read here and the others come back
    // through loadMorePlans.
    m_planPages.clear();
    m_totalPlanPages = 0;
    // Only the first page is read again; a later one that failed is no longer asked for.
    const bool firstFailed = m_failedPlanPages.contains(1);
    m_failedPlanPages.clear();
    if (firstFailed)
        m_failedPlanPages.insert(1);
    const LoadOptions firstPage{std::nullopt, std::nullopt, context, std::nullopt};
    co_await _loadPlanPage(1, context.accountGeneration, context.scope, firstPage);
    co_return restored;
}

// m_materialsLoaded is set even when a listing failed, so a failed list alone does not force a
// full reload; readAgain reads it again instead.
bool MockInterviewWorkbenchViewModel::_firstLoadMissing() const
{
    return !m_materialsLoaded || !m_configLoaded || !m_planPages.contains(1);
}

void MockInterviewWorkbenchViewModel::dispose()
{
    if (m_disposed)
        return;
    // Set first, because _notify and the selection methods test it, so nothing is published from
    // here on. Advancing both generations outdates the answers still awaited. Further calls return
    // at the guard above.
    m_disposed = true;
    ++m_accountGeneration;
    ++m_loadGeneration;
    m_scopeResolved = false;
    m_pendingRestored = false;
    m_recoveryOwner.reset();
    m_loadingOwner.reset();
    m_manualOwner.reset();
    m_loading = false;
    _cancelPollTimer();
    m_createOperation.reset();
    m_deferredReadyScope.reset();
    m_deferredReadyToken.reset();
    m_deferredReadyPlanId.reset();
}

// ---- rows --------------------------------------------------------------------------------

void MockInterviewWorkbenchViewModel::_notify()
{
    if (m_disposed)
        return;
    // The rows are updated first, so that whoever handles changed finds them in agreement with the
    // properties.
    _syncRows();
    emit changed();
}

MockInterviewPlanRow MockInterviewWorkbenchViewModel::_planRow(const MockInterviewPlanSummary &plan) const
{
    MockInterviewPlanRow row;
    row.attemptId = plan.attemptId;
    // A title made only of spaces counts as missing and gets the placeholder. With resume "Backend
    // CV", a ready plan and 3 of 5 objectives done, the line reads "Backend CV · Ready · Covered
    // 3/5".
    const QString jdTitle = plan.jdTitle.value_or(QString()).trimmed();
    row.title = jdTitle.isEmpty() ? tr("Untitled job") : jdTitle;
    const QString resumeTitle = plan.resumeTitle.value_or(QString()).trimmed();
    QString status;
    switch (plan.status) {
    case MockInterviewPrepStatus::queued:
        status = tr("Queued");
        break;
    case MockInterviewPrepStatus::running:
        status = tr("Generating");
        break;
    case MockInterviewPrepStatus::succeeded:
        status = tr("Ready");
        break;
    case MockInterviewPrepStatus::failed:
        status = tr("Generation failed");
        break;
    case MockInterviewPrepStatus::abandoned:
        status = tr("Stopped");
        break;
    }
    row.line = (resumeTitle.isEmpty() ? tr("Untitled resume") : resumeTitle) + QStringLiteral(" · ") + status;
    if (plan.continuation)
        row.line += tr(" · Covered %1/%2").arg(plan.continuation->objectivesDone).arg(plan.continuation->objectivesTotal);
    const bool saving = isSavingSession(plan);
    // Preparing outranks saving, and saving outranks the session's own state, so the label names
    // what currently blocks the button. With no plan being prepared, the empty optional equals no
    // id.
    row.preparing = m_preparingPlanId == plan.attemptId;
    if (row.preparing)
        row.actionLabel = tr("Preparing");
    else if (saving)
        row.actionLabel = tr("Saving this session");
    else if (!plan.continuation)
        row.actionLabel = tr("Start interview");
    else if (plan.continuation->sessionStatus == QLatin1String("running"))
        row.actionLabel = tr("Back to interview");
    else if (plan.continuation->sessionStatus == QLatin1String("created"))
        row.actionLabel = tr("Start interview");
    else if (plan.continuation->continuable)
        row.actionLabel = tr("Continue practice");
    else
        row.actionLabel = tr("Practice again");
    // While one plan is being prepared the buttons of all rows are off, since prepare accepts only
    // one at a time.
    row.actionEnabled = plan.status == MockInterviewPrepStatus::succeeded && !m_preparingPlanId && !saving;
    return row;
}

// Rebuilds the rows from the lists on each notification, which is also how new translations reach
// them. The order must stay that of the source lists, because the methods that select by index use
// row positions as list positions.
void MockInterviewWorkbenchViewModel::_syncRows()
{
    QList<MockInterviewPickerRow> resumes;
    for (const auto &attempt : m_resumeAttempts)
        resumes << MockInterviewPickerRow{QString::number(attempt.attemptId), attempt.title};
    m_resumeRows->setRows(resumes);
    QList<MockInterviewPickerRow> jds;
    for (const auto &attempt : m_jdAttempts)
        jds << MockInterviewPickerRow{QString::number(attempt.attemptId), attempt.title};
    m_jdRows->setRows(jds);
    QList<MockInterviewPickerRow> tiers;
    for (const auto &tier : m_tiers)
        tiers << MockInterviewPickerRow{tier.id, tier.label + QStringLiteral(" · ") + pointsAmount(tier.points)};
    m_tierRows->setRows(tiers);
    QList<MockInterviewPlanRow> rows;
    for (const auto &plan : plans())
        rows << _planRow(plan);
    m_planRows->setRows(rows);
}
