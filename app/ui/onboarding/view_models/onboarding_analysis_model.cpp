/*
 * Turns the onboarding flow's state into the statuses, texts, time estimates and button action of
 * the analysis page. A source object hands over a snapshot and signals when it changes; refresh
 * stores the snapshot, passes the two analyses to the report contents, and rebuild derives the
 * displayed statuses, the first finished tab, the bar key and the ticker state before it emits
 * changed. The getters compute from these stored fields, and the estimates also read the clock. A
 * tap on the bar goes the other way: the bar key picks a source operation, and act lets one run at
 * a time.
 */
#include "onboarding_analysis_model.h"

#include "clock.h"
#include "ui/jd_analysis/view_models/jd_analysis_report_content.h"
#include "ui/resume_analysis/view_models/resume_analysis_report_content.h"
#include "utils/detach.h"
#include "utils/unicode_text.h"

#include <cmath>

namespace {

// The flow as the analysis page sees it.
class FlowAnalysisSource : public OnboardingAnalysisSource {
public:
    explicit FlowAnalysisSource(OnboardingFlowViewModel *flow) : m_flow(flow)
    {
        // Signal to signal: a change in the flow comes out as the source's own changed, which the
        // model answers with refresh.
        connect(flow, &OnboardingFlowViewModel::changed, this, &OnboardingAnalysisSource::changed);
    }
    OnboardingAnalysisState analysisState() const override
    {
        OnboardingAnalysisState s;
        // Once the flow is destroyed the page gets the default snapshot: idle tasks and no errors,
        // which rebuild displays as Running.
        if (!m_flow)
            return s;
        s.resumeAnalysisStatus = m_flow->resumeAnalysisStatus();
        s.jdAnalysisStatus = m_flow->jdAnalysisStatus();
        s.prepStatus = m_flow->prepStatus();
        s.importError = m_flow->importError();
        s.jdError = m_flow->jdError();
        s.resumeAnalysisStartedAt = m_flow->resumeAnalysisStartedAt();
        s.prepStartedAt = m_flow->prepStartedAt();
        s.hasProtocolStatus = m_flow->protocolStatus().has_value();
        s.importPhase = m_flow->importPhase();
        s.resumeSummary = m_flow->resumeSummary();
        s.resumeAnalysis = m_flow->resumeAnalysis();
        s.jdAnalysis = m_flow->jdAnalysis();
        return s;
    }
    // The model's constructor creates its timer from this clock at once, so a missing flow still
    // has to yield a clock.
    Clock *clock() const override { return m_flow ? m_flow->clock() : Clock::system(); }
    QCoro::Task<> openInterviewer() override { return m_flow->openInterviewer(); }
    QCoro::Task<> retryResumeAnalysis() override { return m_flow->retryResumeAnalysis(); }
    QCoro::Task<> retryJdAnalysis() override { return m_flow->retryJdAnalysis(); }
    QCoro::Task<> retryPrep() override { return m_flow->retryPrep(); }
    QCoro::Task<> restartImport() override { return m_flow->restartImport(); }
    QCoro::Task<> markResumeInsightSeen() override { return m_flow->markResumeInsightSeen(); }

private:
    QPointer<OnboardingFlowViewModel> m_flow;
};

using SourceOperation = QCoro::Task<> (OnboardingAnalysisSource::*)();

// The source comes as a QPointer copied into the coroutine, so one that is already gone makes the
// task finish without a call.
QCoro::Task<> runOn(QPointer<OnboardingAnalysisSource> source, SourceOperation operation)
{
    if (source)
        co_await (source.data()->*operation)();
}

// failedWhenIdle counts for idle alone: a task that is running or has succeeded is displayed as
// such even while an error is still stored.
OnboardingAnalysisModel::Status displayed(OnboardingTaskStatus status, bool failedWhenIdle)
{
    switch (status) {
    case OnboardingTaskStatus::succeeded:
        return OnboardingAnalysisModel::Succeeded;
    case OnboardingTaskStatus::failed:
        return OnboardingAnalysisModel::Failed;
    case OnboardingTaskStatus::running:
        return OnboardingAnalysisModel::Running;
    case OnboardingTaskStatus::idle:
        break;
    }
    // Not started: the import (or the JD input) is still running, or it failed.
    return failedWhenIdle ? OnboardingAnalysisModel::Failed : OnboardingAnalysisModel::Running;
}

// Rounds up and stops at 1, so an overdue task still reads one minute. Of 100 seconds with 30
// elapsed, 70 / 60.0 is 1.17 and gives 2; with 130 elapsed the ceiling is 0 and is raised to 1.
// The divisor must stay a double, or the fraction is lost before the ceiling.
int minutesLeft(int totalSeconds, int elapsedSeconds)
{
    return std::max(1, int(std::ceil((totalSeconds - elapsedSeconds) / 60.0)));
}

} // namespace

OnboardingAnalysisModel *newOnboardingAnalysisModel(OnboardingFlowViewModel *flow, QObject *parent)
{
    // The new source has no parent, so the model's constructor adopts it and both are deleted
    // together.
    return new OnboardingAnalysisModel(new FlowAnalysisSource(flow), parent);
}

// The source must not be null, as its clock is read in the initializer list. The ticker is made
// from m_clock, so m_clock has to stay declared before m_ticker: members are initialized in
// declaration order.
OnboardingAnalysisModel::OnboardingAnalysisModel(OnboardingAnalysisSource *source, QObject *parent)
    : QObject(parent), m_source(source), m_clock(source->clock()), m_ticker(m_clock->createTimer(this)),
      m_resumeReport(new ResumeAnalysisReportContent(this)), m_jdReport(new JdAnalysisReportContent(this)),
      m_resumeContents(new OnboardingContentsModel(this)), m_jdContents(new OnboardingContentsModel(this))
{
    if (!source->parent())
        source->setParent(this);
    m_ticker->setInterval(kTickMs);
    // A tick takes no new snapshot. It emits changed so that bindings read the clock-based getters
    // again.
    connect(m_ticker, &ClockTimer::timeout, this, [this] {
        if (tickerRunning())
            emit changed(); // the estimates and the ring move
    });
    connect(source, &OnboardingAnalysisSource::changed, this, &OnboardingAnalysisModel::refresh);
    // Fills the bar key and the statuses before a getter can be read.
    refresh();
}

OnboardingAnalysisModel::~OnboardingAnalysisModel() = default;

void OnboardingAnalysisModel::refresh()
{
    // With the source gone, the last snapshot stays on display.
    if (!m_source)
        return;
    m_state = m_source->analysisState();
    // The source has one changed signal for the whole snapshot, so the comparison keeps a report
    // from being set again when some other field moved.
    if (m_resumeReport->attempt() != m_state.resumeAnalysis)
        m_resumeReport->setAttempt(m_state.resumeAnalysis);
    if (m_jdReport->attempt() != m_state.jdAnalysis)
        m_jdReport->setAttempt(m_state.jdAnalysis);
    rebuild();
}

// Works from m_state alone without asking the source, which lets chooseTab run it too. The
// statuses come first because the steps below read them.
void OnboardingAnalysisModel::rebuild()
{
    m_resumeStatus = displayed(m_state.resumeAnalysisStatus, m_state.importError.has_value());
    m_jdStatus = displayed(m_state.jdAnalysisStatus, m_state.jdError.has_value());
    m_resumeContents->setResume(m_resumeStatus == Succeeded, m_state.resumeAnalysis);
    m_jdContents->setJd(m_jdStatus == Succeeded, m_state.jdAnalysis);
    // Set once and then kept, so a later finish or a retry doesn't move the user to another tab.
    // If both analyses are already finished in the same snapshot, the resume wins.
    if (!m_firstFinishedTab) {
        if (m_resumeStatus == Succeeded)
            m_firstFinishedTab = ResumeTab;
        else if (m_jdStatus == Succeeded)
            m_firstFinishedTab = JdTab;
    }

    // The first match wins, which sets the failure priority. With both analyses failed the key is
    // "resume-failed", and only when the resume has recovered does the bar offer the JD retry. A
    // failed status over an idle task can come only from the import error, hence "import-failed".
    if (m_state.prepStatus == OnboardingTaskStatus::succeeded && m_state.hasProtocolStatus)
        m_barKey = QStringLiteral("ready");
    else if (m_resumeStatus == Failed && m_state.resumeAnalysisStatus == OnboardingTaskStatus::idle)
        m_barKey = QStringLiteral("import-failed");
    else if (m_resumeStatus == Failed)
        m_barKey = QStringLiteral("resume-failed");
    else if (m_jdStatus == Failed)
        m_barKey = QStringLiteral("jd-failed");
    else if (m_state.prepStatus == OnboardingTaskStatus::failed)
        m_barKey = QStringLiteral("prep-failed");
    else
        m_barKey = QStringLiteral("preparing");

    // An active timer is left alone, so rebuilds that come more often than the ticks don't disturb
    // its interval.
    if (!tickerRunning())
        m_ticker->stop();
    else if (!m_ticker->isActive())
        m_ticker->start();

    // Reported only once the user has the finished resume analysis in front of them.
    if (!m_insightReported && currentTab() == ResumeTab && m_resumeStatus == Succeeded) {
        // Set before the queued call is delivered, since another rebuild in between would queue a
        // second report.
        m_insightReported = true;
        // Queued so that the source's operation starts from the event loop, after this rebuild has
        // emitted changed. The source may be gone by then and is checked again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_source)
                    detach(m_source->markResumeInsightSeen(), this, "onboarding insight report");
            },
            Qt::QueuedConnection);
    }
    emit changed();
}

OnboardingAnalysisModel::Tab OnboardingAnalysisModel::currentTab() const
{
    if (m_chosenTab)
        return *m_chosenTab;
    return m_firstFinishedTab.value_or(ResumeTab);
}

void OnboardingAnalysisModel::chooseTab(int tab)
{
    // The value arrives from QML as a plain int, so anything outside the enum is dropped before
    // the cast.
    if (tab != ResumeTab && tab != JdTab)
        return;
    m_chosenTab = Tab(tab);
    // A full rebuild rather than a bare signal, because moving to the resume tab can make the
    // insight report due.
    rebuild();
}

// Reads the raw task statuses, not the displayed ones: during an import the resume displays
// Running while its task is idle, and the ticker isn't started for that. The snapshot holds no
// start time for the JD analysis, so it has no countdown to refresh.
bool OnboardingAnalysisModel::tickerRunning() const
{
    return m_state.resumeAnalysisStatus == OnboardingTaskStatus::running
           || m_state.prepStatus == OnboardingTaskStatus::running;
}

// Whole seconds with the fraction dropped, so 1,999 ms count as 1. The result is negative when the
// start lies ahead of the clock; prepProgress clamps that case.
int OnboardingAnalysisModel::elapsedSeconds(const QDateTime &since) const
{
    return int((m_clock->nowMs() - since.toMSecsSinceEpoch()) / 1000);
}

int OnboardingAnalysisModel::resumeMinutesLeft() const
{
    if (!m_state.resumeAnalysisStartedAt)
        return 1;
    // Reads 2 minutes up to 39 elapsed seconds and 1 from 40 on.
    return minutesLeft(100, elapsedSeconds(*m_state.resumeAnalysisStartedAt));
}

int OnboardingAnalysisModel::prepElapsedSeconds() const
{
    return m_state.prepStartedAt ? elapsedSeconds(*m_state.prepStartedAt) : 0;
}

int OnboardingAnalysisModel::prepMinutesLeft() const
{
    return minutesLeft(120, prepElapsedSeconds());
}

int OnboardingAnalysisModel::analysesDone() const
{
    return int(m_resumeStatus == Succeeded) + int(m_jdStatus == Succeeded);
}

// One analysis done gives 0.35, both give 0.6. While the prep runs, done is ignored and the value
// climbs from 0.6 to at most 0.9 over 120 seconds; 60 seconds in, it is 0.6 + 0.3 * 0.5 = 0.75.
double OnboardingAnalysisModel::prepProgress(int done) const
{
    if (m_state.prepStatus == OnboardingTaskStatus::running)
        return 0.6 + 0.3 * std::min(1.0, std::max(0.0, prepElapsedSeconds() / 120.0));
    return done >= 2 ? 0.6 : done == 1 ? 0.35 : 0.1;
}

// Whatever key is not named here counts as a failure, so a new key that isn't one must be added to
// this test.
QString OnboardingAnalysisModel::barKind() const
{
    if (m_barKey == QLatin1String("ready") || m_barKey == QLatin1String("preparing"))
        return m_barKey;
    return QStringLiteral("failed");
}

QString OnboardingAnalysisModel::barTitle() const
{
    if (m_barKey == QLatin1String("ready"))
        return tr("Ready for your mock interview");
    if (m_barKey == QLatin1String("import-failed"))
        return tr("Resume import failed");
    if (m_barKey == QLatin1String("resume-failed"))
        return tr("Resume analysis failed");
    if (m_barKey == QLatin1String("jd-failed"))
        return tr("Job analysis failed");
    if (m_barKey == QLatin1String("prep-failed"))
        return tr("Question prep failed");
    const int done = analysesDone();
    // Two finished analyses read the same as a running prep, so the title doesn't change between
    // the last analysis and the start of the prep.
    if (m_state.prepStatus == OnboardingTaskStatus::running || done == 2)
        return tr("Preparing your questions");
    if (done == 1)
        return m_jdStatus == Succeeded ? tr("Waiting for the resume") : tr("Waiting for the job");
    return tr("Analyzing resume and job");
}

QString OnboardingAnalysisModel::barSubtitle() const
{
    if (m_barKey != QLatin1String("preparing"))
        return QString();
    const int done = analysesDone();
    if (m_state.prepStatus == OnboardingTaskStatus::running || done == 2)
        return tr("~%1 min · we'll call you here").arg(prepMinutesLeft());
    // The wait is for the analysis still open: the resume has a countdown, the JD a fixed 1.
    if (done == 1)
        return tr("~%1 min, then the questions")
            .arg(m_jdStatus == Succeeded ? resumeMinutesLeft() : 1);
    // With neither task started this is 2 + 1 = 3 minutes; with the resume analysis just started
    // it is 2 + 2 = 4.
    return tr("Then questions · %1 min in all")
        .arg(prepMinutesLeft() + resumeMinutesLeft());
}

QString OnboardingAnalysisModel::barButton() const
{
    if (m_barKey == QLatin1String("ready"))
        return tr("Start");
    if (m_barKey == QLatin1String("import-failed"))
        return tr("Import again");
    if (m_barKey == QLatin1String("preparing"))
        return QString();
    return tr("Retry");
}

// Must know each key that gives the bar a button text. "preparing" yields an empty function, which
// barAction tests before it starts anything.
std::function<QCoro::Task<>()> OnboardingAnalysisModel::barActionFor(const QString &key)
{
    SourceOperation operation = nullptr;
    if (key == QLatin1String("ready"))
        operation = &OnboardingAnalysisSource::openInterviewer;
    else if (key == QLatin1String("import-failed"))
        operation = &OnboardingAnalysisSource::restartImport;
    else if (key == QLatin1String("resume-failed"))
        operation = &OnboardingAnalysisSource::retryResumeAnalysis;
    else if (key == QLatin1String("jd-failed"))
        operation = &OnboardingAnalysisSource::retryJdAnalysis;
    else if (key == QLatin1String("prep-failed"))
        operation = &OnboardingAnalysisSource::retryPrep;
    if (!operation)
        return {};
    // Captures the QPointer rather than a raw pointer, so a source deleted before the action runs
    // turns it into a no-op.
    return [source = m_source, operation] { return runOn(source, operation); };
}

void OnboardingAnalysisModel::barAction()
{
    if (auto action = barActionFor(m_barKey))
        detach(act(std::move(action)), this, "onboarding analysis bar action");
}

// The action is taken by value: it lives in the coroutine frame, and its captures with it, until
// the awaited task ends.
QCoro::Task<> OnboardingAnalysisModel::act(std::function<QCoro::Task<>()> action)
{
    if (m_actionBusy)
        co_return;
    m_actionBusy = true;
    // The model can be deleted during the await, so the flag is cleared only if it still exists.
    QPointer<OnboardingAnalysisModel> self = this;
    try {
        co_await action();
    } catch (...) {
        if (self)
            m_actionBusy = false;
        // Passed on so that the awaiting caller still learns of the failure.
        throw;
    }
    if (self)
        m_actionBusy = false;
}

QString OnboardingAnalysisModel::resumeFace() const
{
    switch (m_resumeStatus) {
    case Succeeded:
        // A success whose analysis detail is absent shows "empty" rather than a report.
        return m_state.resumeAnalysis ? QStringLiteral("report") : QStringLiteral("empty");
    case Failed:
        return QStringLiteral("failed");
    case Running:
        break;
    }
    return QStringLiteral("running");
}

QString OnboardingAnalysisModel::jdFace() const
{
    switch (m_jdStatus) {
    case Succeeded:
        return m_state.jdAnalysis ? QStringLiteral("report") : QStringLiteral("empty");
    case Failed:
        return QStringLiteral("failed");
    case Running:
        break;
    }
    return QStringLiteral("running");
}

// The import failed only when no analysis was tried and the import left its reason.
static bool importFailed(const OnboardingAnalysisState &state)
{
    // The same condition that leads rebuild to "import-failed", so the card's title and the bar
    // agree.
    return state.resumeAnalysisStatus == OnboardingTaskStatus::idle && state.importError.has_value();
}

QString OnboardingAnalysisModel::resumeFailedTitle() const
{
    return importFailed(m_state) ? tr("Resume import failed") : tr("Resume analysis failed");
}

QString OnboardingAnalysisModel::resumeFailedDetail() const
{
    // The dereference relies on importFailed having found a value. A failed analysis has no detail
    // text.
    return importFailed(m_state) ? unicode_text::trimmed(*m_state.importError) : QString();
}

QString OnboardingAnalysisModel::jdFailedDetail() const
{
    return unicode_text::trimmed(m_state.jdError.value_or(QString()));
}

QString OnboardingAnalysisModel::resumeWaitingMessage() const
{
    // The flow gives no phase once the resume has its id, so an absent phase falls through to the
    // analysis message, as completed and failed do.
    if (m_state.importPhase) {
        switch (*m_state.importPhase) {
        case ResumeImportClientPhase::preparing:
        case ResumeImportClientPhase::uploading:
            return tr("Uploading your resume; the analysis starts once it's up");
        case ResumeImportClientPhase::submitting:
        case ResumeImportClientPhase::queued:
        case ResumeImportClientPhase::processing:
        case ResumeImportClientPhase::loadingResult:
            return tr("Reading your resume; the analysis starts once it's read");
        case ResumeImportClientPhase::completed:
        case ResumeImportClientPhase::failed:
            break;
        }
    }
    return tr("Finding the experiences the interviewer is most likely to dig into, about %1 more min")
        .arg(resumeMinutesLeft());
}

static QString experienceJoin(const OnboardingResumeSummary &summary)
{
    if (!summary.firstExperience)
        return QString();
    QStringList parts;
    // Each part is trimmed and tested by itself, so a blank company with the position "Engineer"
    // gives "Engineer" without a stray separator.
    for (const QString &part : {summary.firstExperience->company, summary.firstExperience->position}) {
        const QString text = unicode_text::trimmed(part);
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral(" · "));
}

QString OnboardingAnalysisModel::summaryIdentityLead() const
{
    if (!m_state.resumeSummary)
        return QString();
    const QString name = unicode_text::trimmed(m_state.resumeSummary->name);
    // Without a name the experience moves up into the lead, and summaryIdentityRest then returns
    // nothing, so it isn't shown twice.
    return name.isEmpty() ? experienceJoin(*m_state.resumeSummary) : name;
}

QString OnboardingAnalysisModel::summaryIdentityRest() const
{
    if (!m_state.resumeSummary || unicode_text::trimmed(m_state.resumeSummary->name).isEmpty())
        return QString();
    return experienceJoin(*m_state.resumeSummary);
}

// Leaves out what is blank or zero. A duration of "2 years", 1 job, no projects and 2 schools give
// "2 years", "1 job", "2 schools".
QStringList OnboardingAnalysisModel::summaryFacts() const
{
    if (!m_state.resumeSummary)
        return {};
    const OnboardingResumeSummary &summary = *m_state.resumeSummary;
    QStringList facts;
    if (summary.firstExperience) {
        const QString duration = unicode_text::trimmed(summary.firstExperience->duration);
        if (!duration.isEmpty())
            facts << duration;
    }
    // English needs the singular apart; Chinese reads the same either way.
    const int jobs = summary.experienceCount, projects = summary.projectCount, schools = summary.educationCount;
    if (jobs > 0)
        facts << (jobs == 1 ? tr("1 job") : tr("%1 jobs").arg(jobs));
    if (projects > 0)
        facts << (projects == 1 ? tr("1 project") : tr("%1 projects").arg(projects));
    if (schools > 0)
        facts << (schools == 1 ? tr("1 school") : tr("%1 schools").arg(schools));
    return facts;
}
