/*
 * Turns the state of one resume's analysis into the single face a tab shows, with its texts and
 * button states, and passes the tab's actions back to the view model. The source adapter reads the
 * view model into one state value, sync stores it as m_state, and the getters work from that
 * stored copy. Actions go through m_source and do not touch m_state themselves, so their effect
 * appears only after a later sync. The failure texts and failure actions repeat the tests of
 * face() in the same order, so a change to one has to be made in the others too.
 */
#include "ui/resume_analysis/view_models/resume_analysis_workspace.h"

#include "ui/core/utils/formatters.h"
#include "ui/purchase/paywall_service.h"
#include "utils/command_run.h"
#include "utils/app_exception.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// No attempt counts as not active, so callers that must tell "none selected" from "finished" test
// for the missing attempt first.
bool isActive(const std::optional<ResumeAnalysisAttemptDetail> &attempt)
{
    return attempt && isResumeAnalysisAttemptActive(attempt->status);
}

// A function rather than a constant, so the text is translated at each call and follows a language
// change.
QString genericText() { return QCoreApplication::translate("ResumeAnalysisWorkspace", "Analysis could not be started. Try again later."); }
} // namespace

// ---- texts -----------------------------------------------------------------------------------
QString resumeAnalysisFormatElapsed(qint64 elapsedMs)
{
    // Negative input is raised to zero before the division, and part seconds are dropped: 65,999
    // ms gives 65 s and the text "01:05".
    const qint64 seconds = std::max<qint64>(0, elapsedMs) / 1000;
    const qint64 hours = seconds / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // The hour part appears only from 3600 s on and is not padded. For 3,725,000 ms there are 3725
    // s, so hours is 1, minutes are 62 % 60 = 2, seconds are 5, and the result is "1:02:05".
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds) : minutesAndSeconds;
}

QString resumeAnalysisDurationLabel(qint64 seconds)
{
    // Only whole minutes are shown as minutes, so nothing is rounded away: 120 gives "About 2
    // min", while 90 stays "About 90 sec". Zero also takes the seconds form.
    if (seconds >= 60 && seconds % 60 == 0)
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "About %1 min").arg(seconds / 60);
    return QCoreApplication::translate("ResumeAnalysisWorkspace", "About %1 sec").arg(seconds);
}

// A tier is free through the unused quota or because it costs no points. The cost label, the start
// label and the rows' free flag all ask here, so they cannot disagree about the same option.
bool resumeAnalysisTierIsFree(const ResumeAnalysisTierOption &option)
{
    return option.backendTier.freeQuota || option.backendTier.points == 0;
}

QString resumeAnalysisTierName(const ResumeAnalysisTierOption &option)
{
    // The fallback follows the tier the user picks, while the label and id passed with it below
    // come from the configuration's own tier.
    QString fallback;
    switch (option.displayTier) {
    case ResumeAnalysisDisplayTier::standard: fallback = QCoreApplication::translate("ResumeAnalysisWorkspace", "Standard analysis"); break;
    case ResumeAnalysisDisplayTier::deep: fallback = QCoreApplication::translate("ResumeAnalysisWorkspace", "Deep analysis"); break;
    case ResumeAnalysisDisplayTier::precision: fallback = QCoreApplication::translate("ResumeAnalysisWorkspace", "Precision analysis"); break;
    }
    return analysisTierLabel(option.backendTier.label, option.backendTier.id, fallback);
}

QString resumeAnalysisTierDescription(ResumeAnalysisDisplayTier tier)
{
    // The precision case leaves the switch and takes the last return, which also gives the
    // function a result for a value outside the enumeration.
    switch (tier) {
    case ResumeAnalysisDisplayTier::standard: return QCoreApplication::translate("ResumeAnalysisWorkspace", "For a quick review");
    case ResumeAnalysisDisplayTier::deep: return QCoreApplication::translate("ResumeAnalysisWorkspace", "For structured interview preparation");
    case ResumeAnalysisDisplayTier::precision: break;
    }
    return QCoreApplication::translate("ResumeAnalysisWorkspace", "For thorough preparation before an important opportunity");
}

QString resumeAnalysisTierCostLabel(const ResumeAnalysisTierOption &option)
{
    return resumeAnalysisTierIsFree(option) ? QCoreApplication::translate("ResumeAnalysisWorkspace", "First one free") : pointsAmount(option.backendTier.points);
}

std::optional<ResumeAnalysisIssue> resolveResumeAnalysisSetupIssue(const std::optional<ResumeAnalysisIssue> &issue,
                                                                   std::shared_ptr<const AppException> balanceError,
                                                                   bool knownInsufficientPoints, qint64 selectedTierCost)
{
    // An issue from an action outranks what can be worked out from the balance. The quota change
    // is the exception: it passes on to the checks below, because a known shortage or an unread
    // balance may stop the start at the new cost.
    if (issue && issue->kind != ResumeAnalysisIssueKind::freeQuotaChanged)
        return issue;
    // With freeQuotaChanged as the action issue and a known shortage, the result is
    // insufficientPoints, so the user is offered a top-up instead of being told to review the
    // cost.
    if (knownInsufficientPoints)
        return ResumeAnalysisIssue{ResumeAnalysisIssueKind::insufficientPoints, nullptr, 410001};
    // A balance that could not be read matters only when the tier costs something. At cost 0 the
    // error is ignored and the result is the quota change, or no issue at all; at cost 30 the
    // error becomes balanceLoadFailed.
    if (selectedTierCost <= 0 || !balanceError)
        return issue;
    return ResumeAnalysisIssue{ResumeAnalysisIssueKind::balanceLoadFailed, std::move(balanceError), std::nullopt};
}

QString resumeAnalysisIssueTitle(const std::optional<ResumeAnalysisIssue> &issue)
{
    using K = ResumeAnalysisIssueKind;
    // A missing issue is treated as createFailed and so gets the generic text, never an empty one.
    // Callers that want nothing shown have to test for the missing issue themselves.
    switch (issue ? issue->kind : K::createFailed) {
    case K::insufficientPoints: return QCoreApplication::translate("ResumeAnalysisWorkspace", "Not enough points");
    case K::freeQuotaChanged: return QCoreApplication::translate("ResumeAnalysisWorkspace", "The free allowance just changed. Review the new cost and start again.");
    case K::invalidResumeId: return QCoreApplication::translate("ResumeAnalysisWorkspace", "This resume cannot be analyzed right now");
    case K::attemptsLoadFailed: return QCoreApplication::translate("ResumeAnalysisWorkspace", "Analysis history could not be loaded");
    case K::attemptLoadFailed:
    case K::attemptResumeMismatch: return QCoreApplication::translate("ResumeAnalysisWorkspace", "This report could not be loaded");
    case K::pollingInterrupted: return QCoreApplication::translate("ResumeAnalysisWorkspace", "The latest progress is unavailable. Try again.");
    case K::pollingTimedOut:
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "Analysis is taking longer than expected. Return from the resume list later.");
    case K::balanceLoadFailed: return QCoreApplication::translate("ResumeAnalysisWorkspace", "Your balance could not be loaded");
    case K::createFailed:
    case K::configLoadFailed:
    case K::saveFailed: break;
    }
    return genericText();
}

// Accepts a missing issue in the same way as the title. Kinds without advice of their own end in
// the generic text; pollingInterrupted is one of them although it has its own title.
QString resumeAnalysisIssueDescription(const std::optional<ResumeAnalysisIssue> &issue)
{
    using K = ResumeAnalysisIssueKind;
    switch (issue ? issue->kind : K::createFailed) {
    case K::insufficientPoints:
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "After topping up, you will return here with your selection preserved.");
    case K::freeQuotaChanged: return QCoreApplication::translate("ResumeAnalysisWorkspace", "The free allowance just changed. Review the new cost and start again.");
    case K::attemptsLoadFailed:
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "Try loading history again to avoid starting a duplicate analysis already in progress.");
    case K::attemptLoadFailed:
    case K::attemptResumeMismatch: return QCoreApplication::translate("ResumeAnalysisWorkspace", "Try opening this analysis again. This will not create a new charge.");
    case K::pollingTimedOut: return QCoreApplication::translate("ResumeAnalysisWorkspace", "You can leave this page. Analysis will continue in the background.");
    case K::balanceLoadFailed:
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "Try again before starting a paid analysis. Free analysis is unaffected.");
    case K::invalidResumeId:
    case K::pollingInterrupted:
    case K::createFailed:
    case K::configLoadFailed:
    case K::saveFailed: break;
    }
    return genericText();
}

// ---- the view model as the tab's source ------------------------------------------------------
ResumeAnalysisWorkspaceState ResumeAnalysisViewModelSource::workspaceState() const
{
    // All fields are read in one pass without suspending, so they describe the same moment. A
    // field added to the state has to be filled here too, or the tab keeps seeing its default.
    ResumeAnalysisWorkspaceState s;
    const ResumeAnalysisViewModel *vm = m_viewModel;
    // Without a view model the tab gets the state's default values, and the forwarding methods
    // below do nothing.
    if (!vm)
        return s;
    s.isLoading = vm->isLoading();
    s.hasLoadedAttempts = vm->hasLoadedAttempts();
    s.hasAttemptsError = vm->attemptsError() != nullptr;
    s.isStartingNew = vm->isStartingNew();
    s.isLoadingSelectedAttempt = vm->isLoadingSelectedAttempt();
    s.selectedAttempt = vm->selectedAttempt();
    s.selectedAttemptId = vm->selectedAttemptId();
    s.issue = vm->issue();
    s.pollingIssue = vm->pollingIssue();
    s.actionIssue = vm->actionIssue();
    s.balanceError = vm->balanceError();
    s.hasConfigError = vm->configError() != nullptr;
    s.config = vm->config();
    s.balance = vm->balance();
    s.isLoadingConfig = vm->isLoadingConfig();
    s.isCreating = vm->isCreating();
    s.selectedDisplayTier = vm->selectedDisplayTier();
    s.tierOptions = vm->tierOptions();
    s.selectedTierOption = vm->selectedTierOption();
    s.selectedTierCost = vm->selectedTierCost();
    s.hasKnownInsufficientPoints = vm->hasKnownInsufficientPoints();
    s.selectedTierAffordable = vm->selectedTierAffordable();
    s.canCreate = vm->canCreate();
    s.resumeSaveStatus = vm->resumeSaveStatus();
    s.summary = vm->summary();
    s.latestSuccessfulAttempt = vm->latestSuccessfulAttempt();
    s.previousSuccessfulAttempt = vm->previousSuccessfulAttempt();
    s.hasFailedUpdateWarning = vm->hasFailedUpdateWarning();
    s.showingPreviousReportWhileActive = vm->showingPreviousReportWhileActive();
    s.pollElapsedMs = vm->pollElapsedMs();
    return s;
}

// Like the other forwarding coroutines here, it tests m_viewModel before the call and uses no
// member after the co_await.
QCoro::Task<> ResumeAnalysisViewModelSource::refreshAttempts()
{
    if (m_viewModel)
        co_await m_viewModel->refreshAttempts();
}
void ResumeAnalysisViewModelSource::selectDisplayTier(ResumeAnalysisDisplayTier tier)
{
    if (m_viewModel)
        m_viewModel->selectDisplayTier(tier);
}
QCoro::Task<> ResumeAnalysisViewModelSource::createAnalysis()
{
    if (m_viewModel)
        co_await m_viewModel->createAnalysis();
}
QCoro::Task<> ResumeAnalysisViewModelSource::retryResumeSave()
{
    // Its failure shows as the save notice, which stays.
    if (m_viewModel)
        co_await m_viewModel->retryResumeSave();
}
QCoro::Task<> ResumeAnalysisViewModelSource::refreshConfig()
{
    // The argument sets clearActionIssue, which is off by default, so that retrying the options
    // also asks for the old action issue to go.
    if (m_viewModel)
        co_await m_viewModel->refreshConfig(true);
}
QCoro::Task<> ResumeAnalysisViewModelSource::refreshBalance()
{
    if (m_viewModel)
        co_await m_viewModel->refreshBalance();
}
void ResumeAnalysisViewModelSource::clearActionIssue()
{
    if (m_viewModel)
        m_viewModel->clearActionIssue();
}
void ResumeAnalysisViewModelSource::trackTopUpClicked()
{
    if (m_viewModel)
        m_viewModel->trackTopUpClicked();
}
QCoro::Task<> ResumeAnalysisViewModelSource::retrySelectedAttempt()
{
    if (m_viewModel)
        co_await m_viewModel->retrySelectedAttempt();
}
QCoro::Task<> ResumeAnalysisViewModelSource::selectAttempt(qint64 attemptId)
{
    // Marked as user initiated, since every selection that reaches the view model through this
    // source starts from an action of the tab.
    if (m_viewModel)
        co_await m_viewModel->selectAttempt(attemptId, true);
}
void ResumeAnalysisViewModelSource::pollAttemptUntilTerminal(qint64 attemptId)
{
    if (m_viewModel)
        m_viewModel->pollAttemptUntilTerminal(attemptId);
}
void ResumeAnalysisViewModelSource::startNew()
{
    if (m_viewModel)
        m_viewModel->startNew();
}

// ---- the tab -----------------------------------------------------------------------------------
ResumeAnalysisWorkspaceModel::ResumeAnalysisWorkspaceModel(std::unique_ptr<ResumeAnalysisWorkspaceSource> source,
                                                           PaywallService *paywall, QObject *parent)
    : QObject(parent),
      m_source(std::move(source)),
      m_paywall(paywall),
      m_tierRows(new RowList<ResumeAnalysisTierRow>(
          {rowRole("displayTier", &ResumeAnalysisTierRow::displayTier), rowRole("name", &ResumeAnalysisTierRow::name),
           rowRole("description", &ResumeAnalysisTierRow::description),
           rowRole("costLabel", &ResumeAnalysisTierRow::costLabel),
           rowRole("durationLabel", &ResumeAnalysisTierRow::durationLabel), rowRole("free", &ResumeAnalysisTierRow::free),
           rowRole("selected", &ResumeAnalysisTierRow::selected)},
          this)),
      m_failureRetry(new Command0<void>([this] { return ranToEnd(failureRetry()); }, this)),
      m_viewPreviousReport(new Command0<void>([this] { return ranToEnd(viewPreviousReport()); }, this)),
      m_create(new Command0<void>([this] { return ranToEnd(m_source->createAnalysis()); }, this)),
      m_retrySave(new Command0<void>([this] { return ranToEnd(m_source->retryResumeSave()); }, this)),
      m_retryOptions(new Command0<void>([this] { return ranToEnd(m_source->refreshConfig()); }, this)),
      m_issueAction(new Command0<void>([this] { return ranToEnd(issueAction()); }, this)),
      m_updateReport(new Command0<void>([this] { return ranToEnd(updateReport()); }, this)),
      m_report(new ResumeAnalysisReportContent(this))
{
    // On the application object the filter sees events for other objects as well, which is why
    // eventFilter checks the receiver. Qt drops the filter by itself when this object is
    // destroyed.
    QCoreApplication::instance()->installEventFilter(this);
    // Fills the state before anyone can read the getters. It uses m_source without a test, so the
    // source must not be null.
    sync();
}

ResumeAnalysisWorkspaceModel::~ResumeAnalysisWorkspaceModel() = default;

void ResumeAnalysisWorkspaceModel::sync()
{
    // The state has to be replaced first: the row flags and face(), used further down, read
    // m_state and not the source.
    m_state = m_source->workspaceState();
    QList<ResumeAnalysisTierRow> rows;
    for (const auto &option : std::as_const(m_state.tierOptions)) {
        rows.append({resumeAnalysisDisplayTierName(option.displayTier), resumeAnalysisTierName(option),
                     resumeAnalysisTierDescription(option.displayTier), resumeAnalysisTierCostLabel(option),
                     resumeAnalysisDurationLabel(option.estimatedDurationSeconds), resumeAnalysisTierIsFree(option),
                     option.displayTier == m_state.selectedDisplayTier});
    }
    m_tierRows->setRows(rows);
    // The report content holds an attempt only while the report face is showing. On any other face
    // it is emptied, so a report does not linger behind a setup or failure face.
    m_report->setAttempt(face() == ReportFace ? m_state.selectedAttempt : std::nullopt);
    // Comes last, so that whoever reads the getters on this signal finds state, rows and report
    // from the same snapshot.
    emit changed();
}

// Hands out the requested topic once. While the report page is not "v5" it answers -1 and keeps
// the topic, so a later call can still deliver it.
int ResumeAnalysisWorkspaceModel::takeInitialTopic()
{
    if (!m_initialTopic || m_report->page() != QLatin1String("v5"))
        return -1;
    // From here the topic is used up even if it does not fit: with 4 topics, index 3 is returned,
    // while index 4 gives -1 and is forgotten.
    const int index = *m_initialTopic;
    m_initialTopic.reset();
    return index >= 0 && index < m_report->topicCount() ? index : -1;
}

bool ResumeAnalysisWorkspaceModel::eventFilter(QObject *watched, QEvent *event)
{
    // The row texts were translated when the rows were built, so a new language needs them built
    // again; the changed signal makes the other texts be read again. The event is not consumed but
    // passed on to the base class.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        sync();
    return QObject::eventFilter(watched, event);
}

// The first rule that matches wins. Counted from the top they are: first load (1), attempt list
// failed (2), setup (3), selected attempt loading (4), none selected (5), polling issue (6),
// progress (7), failed or abandoned (8), report (9). The failure getters refer to these numbers.
ResumeAnalysisWorkspaceModel::Face ResumeAnalysisWorkspaceModel::face() const
{
    const auto &s = m_state;
    // Loading covers the tab only until the attempts have been read once; a later reload leaves
    // the current face in place.
    if (s.isLoading && !s.hasLoadedAttempts)
        return LoadingFace;
    if (!s.hasLoadedAttempts && s.hasAttemptsError)
        return FailureFace;
    if (s.isStartingNew)
        return SetupFace;
    if (!s.selectedAttempt)
        return s.isLoadingSelectedAttempt ? LoadingFace : FailureFace;
    switch (s.selectedAttempt->status) {
    case ResumeAnalysisAttemptStatus::queued:
    // A polling issue says that watching stopped, not that the attempt failed. The attempt keeps
    // its active status, and that is how the failure getters recognise this case.
    case ResumeAnalysisAttemptStatus::running: return s.pollingIssue ? FailureFace : ProgressFace;
    case ResumeAnalysisAttemptStatus::failed:
    case ResumeAnalysisAttemptStatus::abandoned: return FailureFace;
    case ResumeAnalysisAttemptStatus::succeeded: break;
    }
    return ReportFace;
}

// The failure faces, by the rule that chose them: the attempt list (2), no selected attempt
// (5), interrupted polling (6), a failed or abandoned attempt (8).
QString ResumeAnalysisWorkspaceModel::failureTitle() const
{
    // Since face() has already ruled out the other faces, the tests below can be shorter than its
    // own: a missing attempt here is not one being loaded, and an active one has a polling issue.
    const auto &s = m_state;
    if (face() != FailureFace)
        return {};
    if (!s.hasLoadedAttempts && s.hasAttemptsError)
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "Analysis history could not be loaded");
    if (!s.selectedAttempt)
        return resumeAnalysisIssueTitle(s.issue);
    if (isActive(s.selectedAttempt))
        return resumeAnalysisIssueTitle(s.pollingIssue);
    return QCoreApplication::translate("ResumeAnalysisWorkspace", "The latest analysis did not finish");
}

QString ResumeAnalysisWorkspaceModel::failureDescription() const
{
    const auto &s = m_state;
    if (face() != FailureFace)
        return {};
    if (!s.hasLoadedAttempts && s.hasAttemptsError)
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "Try loading history again to avoid starting a duplicate analysis already in progress.");
    if (!s.selectedAttempt)
        return resumeAnalysisIssueDescription(s.issue);
    if (isActive(s.selectedAttempt))
        return resumeAnalysisIssueDescription(s.pollingIssue);
    // The attempt's own message is shown unchanged if it has any visible character. A missing
    // message or one of blanks only, such as "   ", gives way to the standard text.
    const QString message = s.selectedAttempt->errorMessage.value_or(QString());
    if (!message.trimmed().isEmpty())
        return message;
    return QCoreApplication::translate("ResumeAnalysisWorkspace", "Your previous successful report is still available, or you can analyze again.");
}

// An empty label does not mean there is nothing to do. It is also returned for interrupted
// polling, where failureRetry polls again, and for a failed attempt with no active one, where
// failureRetry starts a new analysis.
QString ResumeAnalysisWorkspaceModel::failureRetryLabel() const
{
    const auto &s = m_state;
    if (face() != FailureFace)
        return {};
    if ((!s.hasLoadedAttempts && s.hasAttemptsError) || !s.selectedAttempt)
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "Try again");
    if (isActive(s.selectedAttempt))
        return {};
    return s.summary.activeAttempt ? QCoreApplication::translate("ResumeAnalysisWorkspace", "View progress") : QString();
}

// Picks the successful report offered beside the retry. None is offered while the attempt list
// itself could not be read.
std::optional<qint64> ResumeAnalysisWorkspaceModel::failureSecondaryAttempt() const
{
    const auto &s = m_state;
    if (face() != FailureFace || (!s.hasLoadedAttempts && s.hasAttemptsError))
        return std::nullopt;
    if (!s.selectedAttempt) {
        const auto &latest = s.summary.latestSuccessfulAttempt;
        // Leaves out the report that just could not be opened. If attempt 7 is selected but
        // missing and the latest success is also 7, nothing is offered; if the latest success is
        // 5, the result is 5. With no selected id the latest success is always offered.
        if (latest && latest->attemptId != s.selectedAttemptId)
            return latest->attemptId;
        return std::nullopt;
    }
    if (isActive(s.selectedAttempt))
        return s.previousSuccessfulAttempt ? std::optional<qint64>(s.previousSuccessfulAttempt->attemptId) : std::nullopt;
    return s.latestSuccessfulAttempt ? std::optional<qint64>(s.latestSuccessfulAttempt->attemptId) : std::nullopt;
}

QCoro::Task<> ResumeAnalysisWorkspaceModel::failureRetry()
{
    // This refers to m_state, which sync can replace while a co_await is waiting, so nothing is
    // read through it after one.
    const auto &s = m_state;
    if (face() != FailureFace)
        co_return;
    if (!s.hasLoadedAttempts && s.hasAttemptsError) {
        co_await m_source->refreshAttempts();
    } else if (!s.selectedAttempt) {
        co_await m_source->retrySelectedAttempt();
    } else if (isActive(s.selectedAttempt)) {
        // Polling of the same attempt again; nothing is created.
        m_source->pollAttemptUntilTerminal(s.selectedAttempt->attemptId);
    } else if (s.summary.activeAttempt) {
        // Another attempt is already running, so the retry opens that one instead of beginning a
        // new analysis. This is the case labelled "View progress".
        co_await m_source->selectAttempt(s.summary.activeAttempt->attemptId);
    } else {
        m_source->startNew();
    }
}

// Does nothing on the other faces, where failureSecondaryAttempt has no result, or when no earlier
// success exists.
QCoro::Task<> ResumeAnalysisWorkspaceModel::viewPreviousReport()
{
    // The progress face's button and the failure face's second one.
    std::optional<qint64> attempt = face() == ProgressFace && m_state.previousSuccessfulAttempt
                                        ? std::optional<qint64>(m_state.previousSuccessfulAttempt->attemptId)
                                        : failureSecondaryAttempt();
    if (attempt)
        co_await m_source->selectAttempt(*attempt);
}

bool ResumeAnalysisWorkspaceModel::startEnabled() const
{
    const auto &s = m_state;
    // The selected tier can be absent from the options, because a tier the configuration lacks is
    // left out. Starting is then blocked until a listed tier is selected.
    const bool listed = std::any_of(s.tierOptions.cbegin(), s.tierOptions.cend(), [&](const auto &option) {
        return option.displayTier == s.selectedDisplayTier;
    });
    // A configuration error blocks the start even if options are still listed, and so does a
    // resume save that is running or has failed.
    return !s.isLoadingConfig && !s.hasConfigError && !s.tierOptions.isEmpty() && listed && s.canCreate
        && !s.isCreating && !savingResume() && !saveFailed();
}

// Saving comes before the tier's own wording. A selected tier that is not listed gets the plain
// label, not the free one.
QString ResumeAnalysisWorkspaceModel::startLabel() const
{
    if (savingResume())
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "Saving your latest resume…");
    for (const auto &option : std::as_const(m_state.tierOptions)) {
        if (option.displayTier == m_state.selectedDisplayTier && resumeAnalysisTierIsFree(option))
            return QCoreApplication::translate("ResumeAnalysisWorkspace", "Start free analysis");
    }
    return QCoreApplication::translate("ResumeAnalysisWorkspace", "Start analysis");
}

// Joins name, cost and duration, for example "Standard analysis · First one free · About 1 min"
// for a free tier of 60 s. The result is empty if the selected tier is not listed.
QString ResumeAnalysisWorkspaceModel::selectedSummary() const
{
    for (const auto &option : std::as_const(m_state.tierOptions)) {
        if (option.displayTier == m_state.selectedDisplayTier)
            return QStringList{resumeAnalysisTierName(option), resumeAnalysisTierCostLabel(option),
                               resumeAnalysisDurationLabel(option.estimatedDurationSeconds)}
                .join(QStringLiteral(" \u00b7 "));
    }
    return {};
}

// An unknown balance gives no text, while a known balance of 0 is shown as a balance.
QString ResumeAnalysisWorkspaceModel::balanceText() const
{
    return m_state.balance ? QCoreApplication::translate("ResumeAnalysisWorkspace", "Balance: %1").arg(pointsAmount(*m_state.balance)) : QString();
}

// Starts from the action issue, not from the state's general issue that the failure face uses, so
// the polling issue is not consulted for the setup face.
std::optional<ResumeAnalysisIssue> ResumeAnalysisWorkspaceModel::setupIssue() const
{
    return resolveResumeAnalysisSetupIssue(m_state.actionIssue, m_state.balanceError,
                                           m_state.hasKnownInsufficientPoints, m_state.selectedTierCost);
}

bool ResumeAnalysisWorkspaceModel::issueInsufficientPoints() const
{
    const auto issue = setupIssue();
    return issue && issue->kind == ResumeAnalysisIssueKind::insufficientPoints;
}

// A save failure has a notice of its own.
QString ResumeAnalysisWorkspaceModel::issueTitle() const
{
    // The missing issue must be tested here, because resumeAnalysisIssueTitle would turn it into
    // the generic failure text.
    const auto issue = setupIssue();
    return issue && issue->kind != ResumeAnalysisIssueKind::saveFailed ? resumeAnalysisIssueTitle(issue) : QString();
}

QString ResumeAnalysisWorkspaceModel::issueDescription() const
{
    const auto issue = setupIssue();
    return issue && issue->kind != ResumeAnalysisIssueKind::saveFailed ? resumeAnalysisIssueDescription(issue)
                                                                       : QString();
}

// Has a label for the same two kinds that issueAction handles. A kind added to one needs adding to
// the other, or a button appears that does nothing.
QString ResumeAnalysisWorkspaceModel::issueActionLabel() const
{
    const auto issue = setupIssue();
    if (!issue)
        return {};
    if (issue->kind == ResumeAnalysisIssueKind::balanceLoadFailed)
        return QCoreApplication::translate("ResumeAnalysisWorkspace", "Try again");
    return issue->kind == ResumeAnalysisIssueKind::insufficientPoints ? QCoreApplication::translate("ResumeAnalysisWorkspace", "Top up") : QString();
}

// Works out the issue again when it runs, so it follows the current m_state and not the label that
// was on the button.
QCoro::Task<> ResumeAnalysisWorkspaceModel::issueAction()
{
    const auto issue = setupIssue();
    if (!issue)
        co_return;
    if (issue->kind == ResumeAnalysisIssueKind::balanceLoadFailed)
        co_await m_source->refreshBalance();
    else if (issue->kind == ResumeAnalysisIssueKind::insufficientPoints)
        co_await topUp();
}

QCoro::Task<> ResumeAnalysisWorkspaceModel::topUp()
{
    // The paywall and the balance read can both outlast this object. The guarded pointer is
    // checked after each wait, before any member is used again.
    QPointer<ResumeAnalysisWorkspaceModel> self = this;
    m_source->trackTopUpClicked();
    // Without a paywall service the flow goes straight on to reading the balance. The read also
    // follows a paywall closed without a purchase, as its outcome is not looked at.
    if (m_paywall)
        co_await m_paywall->showPaywall(QStringLiteral("resume_analysis"));
    if (!self)
        co_return;
    co_await m_source->refreshBalance();
    if (!self)
        co_return;
    // The chosen tier stays; only a shortage that is over clears.
    const ResumeAnalysisWorkspaceState now = m_source->workspaceState();
    // Judged on a state read just now, because m_state may still be from before the top-up. If the
    // balance could not be read, the issue stays.
    if (now.selectedTierAffordable && !now.balanceError)
        m_source->clearActionIssue();
}

// Tells waiting from running within the progress face, since face() treats both statuses alike.
bool ResumeAnalysisWorkspaceModel::queued() const
{
    return m_state.selectedAttempt && m_state.selectedAttempt->status == ResumeAnalysisAttemptStatus::queued;
}

// Prefers the tier the attempt was made with over the one now selected, so choosing another tier
// for the next analysis does not change the estimate of the current one.
std::optional<ResumeAnalysisTierOption> ResumeAnalysisWorkspaceModel::tierForSelectedAttempt() const
{
    const auto &s = m_state;
    if (s.selectedAttempt && s.selectedAttempt->tierId && s.config) {
        for (const auto &option : resumeAnalysisTierOptions(*s.config)) {
            if (option.backendTier.id == *s.selectedAttempt->tierId)
                return option;
        }
    }
    // Used when the attempt names no tier, no configuration is held, or the attempt's tier is no
    // longer among the options. The estimate then belongs to the selected tier.
    return s.selectedTierOption;
}

QString ResumeAnalysisWorkspaceModel::estimateText() const
{
    const auto option = tierForSelectedAttempt();
    return option ? resumeAnalysisDurationLabel(option->estimatedDurationSeconds) : QString();
}

// Empty when updateReport would start a new analysis; only the case of an attempt already under
// way has its text here.
QString ResumeAnalysisWorkspaceModel::updateActionLabel() const
{
    return m_state.summary.activeAttempt ? QCoreApplication::translate("ResumeAnalysisWorkspace", "View progress") : QString();
}

// An attempt already under way is opened instead of going to setup, which keeps the user from
// starting a second one beside it.
QCoro::Task<> ResumeAnalysisWorkspaceModel::updateReport()
{
    if (m_state.summary.activeAttempt)
        co_await m_source->selectAttempt(m_state.summary.activeAttempt->attemptId);
    else
        m_source->startNew();
}

// Takes the names that sync puts in the rows' displayTier role. An unknown name is ignored, and
// the rows' selected flags move only with the next sync.
void ResumeAnalysisWorkspaceModel::selectTier(const QString &displayTier)
{
    const auto tier = resumeAnalysisDisplayTierFromName(displayTier);
    if (tier)
        m_source->selectDisplayTier(*tier);
}
