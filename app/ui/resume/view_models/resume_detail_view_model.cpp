/*
 * Shows one resume at a time and makes leaving it wait until its edits are saved. Both ways in, a
 * thread handed over or a load by id, end in show(), which builds a new editor, analysis and
 * workspace and retires the old ones. Edits travel from the editor's resumeEdited signal to the
 * resume view model's update command. Close, switch and start are coroutines that set a busy flag,
 * wait for the save and then act, checking after each wait that the detail still exists.
 */
#include "resume_detail_view_model.h"

#include "platform/app_lifecycle.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/resume/view_models/resume_view_model.h"
#include "ui/purchase/paywall_service.h"
#include "ui/resume_analysis/view_models/resume_analysis_status_labels.h"
#include "utils/command_run.h"
#include "utils/detach.h"
#include "utils/language_change.h"
#include "routing/resume_route_extras.h"

#include <QtMath>

// A resume view model handed in keeps its owner, while one made here is a child and goes with the
// detail. With a thread in the options the resume is shown before the constructor returns;
// otherwise a placeholder editor stands until loadById() finishes.
ResumeDetailViewModel::ResumeDetailViewModel(ResumeViewModel *resumeViewModel, Options options,
                                             InterviewRepository *repository, QObject *parent)
    : QObject(parent), m_resumeViewModel(resumeViewModel ? resumeViewModel
                                         : new ResumeViewModel(repository, this, options.saves)),
      m_analysisFactory(std::move(options.analysisFactory)), m_paywall(options.paywall),
      m_resumes(std::move(options.resumes)),
      m_resumeRows(new RowList<ResumeSwitchRow>(
          {{"resumeId", [](const ResumeSwitchRow &r) { return QVariant(r.resumeId); }},
           {"title", [](const ResumeSwitchRow &r) { return QVariant(r.title); }},
           {"current", [](const ResumeSwitchRow &r) { return QVariant(r.current); }}},
          this)),
      m_close(new Command0<void>([this]() { return ranToEnd(closeTask()); }, this)),
      m_switchResume(new Command1<void, QString>([this](QString id) { return ranToEnd(switchTask(std::move(id))); },
                                                 this)),
      m_startInterview(new Command0<void>([this]() { return ranToEnd(startTask()); }, this)),
      m_selectedTab(options.initialTab), m_topicIndex(options.initialTopicIndex)
{
    // The analysis status label comes from tr().
    followLanguageChanges(this, [this] { emit analysisChanged(); });
    // The analysis polls only while the app is in front; a hidden app changes nothing.
    if (options.lifecycle) {
        connect(options.lifecycle, &AppLifecycle::stateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationHidden)
                applicationActive(state == Qt::ApplicationActive);
        });
    }
    if (options.thread) {
        show(*options.thread);
        return;
    }
    // Empty and read-only until the resume arrives, so the screen never sees nothing.
    m_editor = new ResumeDocumentEditor(Resume{}, false, this);
    detach(loadById(options.resumeId), this, "resume detail load");
}

ResumeDetailViewModel::~ResumeDetailViewModel()
{
    // As a child, the analysis is deleted only after this body has run, so it can still be
    // disposed here.
    if (m_analysis)
        m_analysis->dispose();
}

void ResumeDetailViewModel::setNotifications(NotificationManager *notifications)
{
    m_notifications = notifications;
}

double ResumeDetailViewModel::sheetWidth(double windowWidth)
{
    // A 1000 wide window gives 620, raised to 720; 1300 gives 806; 1600 gives 992, cut to 900.
    return qBound(720.0, std::round(windowWidth * 0.62), 900.0);
}

QString ResumeDetailViewModel::updatedAtText() const
{
    // The conversion comes before the formatting because the day can differ: an update at 23:30
    // UTC shows the next day's date at UTC+2.
    return m_thread ? m_thread->updatedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void ResumeDetailViewModel::setSelectedTab(int tab)
{
    if (tab != ResumeDetailViewModel::Content && tab != ResumeDetailViewModel::Analysis)
        return;
    if (m_selectedTab == tab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged();
}

QString ResumeDetailViewModel::analysisStatusLabel() const
{
    return m_analysis && m_analysis->hasLoadedAttempts() ? resumeAnalysisStatusLabel(m_analysis->summary().status)
                                                         : QString();
}

// Has to run after m_thread is replaced, since the current mark compares each id with threadId().
void ResumeDetailViewModel::syncResumeRows()
{
    QList<ResumeSwitchRow> rows;
    for (const Thread &thread : std::as_const(m_resumes))
        rows.append(ResumeSwitchRow{thread.id, thread.title, thread.id == threadId()});
    m_resumeRows->setRows(rows);
}

void ResumeDetailViewModel::show(const Thread &read)
{
    Thread thread = read;
    // An edit the service has not taken yet is the resume as the user left it.
    if (m_resumeViewModel) {
        if (std::optional<Resume> unsaved = m_resumeViewModel->unsavedResume(thread.id))
            thread.resume = std::move(*unsaved);
    }
    m_thread = thread;
    // The old objects are set aside, not deleted, so that the signals below can move listeners to
    // the new ones first.
    ResumeDocumentEditor *previousEditor = m_editor;
    ResumeAnalysisViewModel *previousAnalysis = m_analysis;
    ResumeAnalysisWorkspaceModel *previousWorkspace = m_workspace;
    m_editor = new ResumeDocumentEditor(thread.resume.value_or(Resume{}), true, this);
    // One save per applied edit, queued for this resume.
    connect(m_editor, &ResumeDocumentEditor::resumeEdited, this,
            [this, id = thread.id](const Resume &resume, const Resume &base) {
                // The id is captured with the connection, so an edit is saved under the resume its
                // editor was made for, even after the detail shows another.
                if (m_resumeViewModel)
                    detach(m_resumeViewModel->updateResume()->execute(id, resume, base), this, "resume edit save");
            });
    m_analysis = m_analysisFactory && m_resumeViewModel ? m_analysisFactory(thread.id, m_resumeViewModel) : nullptr;
    m_workspace = nullptr;
    if (m_analysis) {
        m_analysis->setParent(this);
        m_workspace = new ResumeAnalysisWorkspaceModel(std::make_unique<ResumeAnalysisViewModelSource>(m_analysis),
                                                       m_paywall, this);
        m_workspace->setInitialTopicIndex(m_topicIndex);
        connect(m_analysis, &ResumeAnalysisViewModel::changed, m_workspace, &ResumeAnalysisWorkspaceModel::sync);
        connect(m_analysis, &ResumeAnalysisViewModel::changed, this, &ResumeDetailViewModel::analysisChanged);
    }
    syncResumeRows();
    emit threadChanged();
    emit analysisChanged();
    // deleteLater() leaves the objects alive until control returns to the event loop. The
    // workspace goes before the analysis because its source was built on that analysis.
    if (previousWorkspace)
        previousWorkspace->deleteLater();
    if (previousAnalysis) {
        previousAnalysis->dispose();
        previousAnalysis->deleteLater();
    }
    if (previousEditor)
        previousEditor->deleteLater();
    // Loading starts last, when the workspace and the status label are already connected to the
    // analysis's changed signal.
    if (m_analysis)
        detach(m_analysis->load(), m_analysis, "resume analysis load");
}

QCoro::Task<> ResumeDetailViewModel::loadById(QString resumeId)
{
    // The detail can be destroyed while the load runs. The guarded pointer turns null then, and no
    // member may be touched afterwards.
    QPointer<ResumeDetailViewModel> self = this;
    auto *command = m_resumeViewModel->getResumeCommand();
    co_await command->execute(resumeId);
    if (!self)
        co_return;
    const auto &result = command->result();
    // A thread that arrives without a resume counts as a failed load, as there would be nothing to
    // edit.
    if (result && result->isOk() && result->value().resume) {
        show(result->value());
        co_return;
    }
    showError();
    emit loadFailed();
}

void ResumeDetailViewModel::showError()
{
    if (m_notifications)
        m_notifications->errorToast(tr("An error occurred, please try again later."));
}

void ResumeDetailViewModel::setBusy(bool *flag, bool value)
{
    // The pointer picks which flag to set. All the busy properties share one signal, sent only on
    // a real change.
    if (*flag == value)
        return;
    *flag = value;
    emit busyChanged();
}

QCoro::Task<bool> ResumeDetailViewModel::passSaveGate()
{
    // A close or switch already under way makes this return false at once, which callers treat
    // like a refused save.
    if (m_closing || m_switching || !m_resumeViewModel)
        co_return false;
    QPointer<ResumeDetailViewModel> self = this;
    setBusy(&m_closing, true);
    const QString id = threadId();
    QPointer<QObject> screen = this;
    bool saved = true;
    // Before a resume has arrived there is no id and nothing to save, so the gate passes without
    // waiting.
    if (!id.isEmpty())
        saved = co_await m_resumeViewModel->ensureResumeSavedBeforeHandoff(screen, id);
    if (!self)
        co_return false;
    // Only a refusal clears the closing mark. After a pass it stays set, and the caller decides
    // whether the detail is really going.
    if (!saved)
        setBusy(&m_closing, false);
    co_return saved;
}

QCoro::Task<> ResumeDetailViewModel::closeTask()
{
    QPointer<ResumeDetailViewModel> self = this;
    const bool saved = co_await passSaveGate();
    if (!self || !saved)
        co_return;
    // Set before closeRequested, so a handler that pops the page already finds allowPop true. The
    // closing mark stays on, which turns away a second close.
    m_allowPop = true;
    emit busyChanged();
    emit closeRequested();
}

QCoro::Task<bool> ResumeDetailViewModel::mayLeave()
{
    // Already let go by its own close.
    if (m_allowPop || !m_resumeViewModel)
        co_return true;
    QPointer<ResumeDetailViewModel> self = this;
    const bool saved = co_await passSaveGate();
    // The navigation may still not happen (another page refuses): the detail stays usable.
    if (self && saved)
        setBusy(&m_closing, false);
    co_return saved;
}

QCoro::Task<> ResumeDetailViewModel::switchTask(QString resumeId)
{
    // Asking for the resume already shown does nothing, not even a save.
    if (m_closing || m_switching || !m_resumeViewModel || resumeId == threadId())
        co_return;
    QPointer<ResumeDetailViewModel> self = this;
    setBusy(&m_switching, true);
    const int tab = m_selectedTab;
    const QString current = threadId();
    QPointer<QObject> screen = this;
    // The gate is called directly because passSaveGate() would mark the detail as closing. The
    // switching mark covers both this wait and the load after it.
    const bool saved = co_await m_resumeViewModel->ensureResumeSavedBeforeHandoff(screen, current);
    if (!self)
        co_return;
    // The view model is held by a guarded pointer and may itself have gone during the wait.
    if (!saved || !m_resumeViewModel) {
        setBusy(&m_switching, false);
        co_return;
    }
    auto *command = m_resumeViewModel->getResumeCommand();
    co_await command->execute(resumeId);
    if (!self)
        co_return;
    const auto &result = command->result();
    if (result && result->isOk() && result->value().resume) {
        const Thread thread = result->value();
        // The initial topic belonged to the first resume. It is cleared before show(), which would
        // otherwise pass it to the new workspace.
        m_topicIndex.reset();
        show(thread);
        // The tab stays the same, so setSelectedTab() would return early; the impossible value -1
        // makes it emit selectedTabChanged for the new resume.
        m_selectedTab = -1;
        setSelectedTab(tab);
        setBusy(&m_switching, false);
        co_return;
    }
    // show() was not reached, so the previous resume, editor and analysis remain in place and
    // usable.
    setBusy(&m_switching, false);
    showError();
    emit switchFailed();
}

QCoro::Task<> ResumeDetailViewModel::startTask()
{
    if (m_starting || !m_resumeViewModel || !m_thread)
        co_return;
    QPointer<ResumeDetailViewModel> self = this;
    setBusy(&m_starting, true);
    // Taken before the wait, so the interview is announced for the very resume whose save was
    // awaited.
    const QString id = threadId();
    QPointer<QObject> screen = this;
    const bool saved = co_await m_resumeViewModel->ensureResumeSavedBeforeHandoff(screen, id);
    if (!self)
        co_return;
    if (saved) {
        if (m_analysis)
            m_analysis->trackStartInterview(m_analysis->selectedAttemptId());
        emit interviewStarted(id);
    }
    // A handler of interviewStarted may have destroyed the detail, hence another check.
    if (self)
        setBusy(&m_starting, false);
}

// The constructor's handler passes false for inactive and suspended states, so both pause polling.
// Without an analysis there is nothing to pause.
void ResumeDetailViewModel::applicationActive(bool active)
{
    if (!m_analysis)
        return;
    if (active)
        m_analysis->resumePolling();
    else
        m_analysis->pausePolling();
}

QVariant ResumeDetailViewModel::historyExtra() const
{
    return QVariant::fromValue(ResumeAnalysisHistoryRouteExtra{m_analysis});
}
