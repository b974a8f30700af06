/*
 * Works out which likely questions to show, and which status to show when there are none. Inputs
 * arrive through update(), and reload() picks the loader: the job description if one is attached,
 * else the resume, else no materials. Each loader turns repository answers into a State, and
 * setState() publishes it to the row model and the bindings. A state of Analyzing starts a
 * one-shot timer that calls reload() again. Reloads can overlap, so a generation counter lets only
 * the newest one publish.
 */
#include "ui/home/view_models/likely_questions_view_model.h"

#include "clock.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "domain/models/resume_analysis/resume_analysis_summary.h"
#include "utils/data_changes.h"
#include "utils/detach.h"

#include <QVariantMap>

#include <algorithm>

// Narrows the repository's attempts to the three fields the view model needs, keeping their order.
QCoro::Task<Result<QList<ResumeAnalysisQuestionsSource::Attempt>>>
RepositoryResumeAnalysisQuestionsSource::listAttempts(int page, qint64 resumeId)
{
    const Result<ResumeAnalysisAttemptList> listed = co_await m_repository->listAttempts(page, resumeId);
    co_return listed.map([](const ResumeAnalysisAttemptList &list) {
        QList<Attempt> attempts;
        for (const auto &attempt : list.attempts)
            attempts.append({attempt.attemptId, attempt.status, attempt.createdAt});
        return attempts;
    });
}

QCoro::Task<Result<std::optional<QList<ResumeAnalysisQuestionsSource::Topic>>>>
RepositoryResumeAnalysisQuestionsSource::attemptTopics(qint64 attemptId)
{
    const Result<ResumeAnalysisAttemptDetail> detail = co_await m_repository->getAttempt(attemptId);
    co_return detail.map([](const ResumeAnalysisAttemptDetail &attempt) -> std::optional<QList<Topic>> {
        // No value means there is no current report, which differs from a report with an empty
        // topic list: loadResume() falls back to the attempts' status for the first and shows
        // Ready with total 0 for the second.
        if (!attempt.reportV5)
            return std::nullopt;
        QList<Topic> topics;
        for (const auto &topic : attempt.reportV5->topics) {
            QStringList questions;
            for (const auto &question : topic.questions)
                questions.append(question.text);
            topics.append({topic.title, questions});
        }
        return topics;
    });
}

namespace {

using Attempt = ResumeAnalysisQuestionsSource::Attempt;
using AttemptStatus = ResumeAnalysisQuestionsSource::Status;

// The resume's analysis as the resume list sums it up.
ResumeAnalysisResumeSummary overview(const QList<Attempt> &attempts)
{
    QList<ResumeAnalysisAttemptSummary> summaries;
    // The empty string and the 0 fill summary fields for which Attempt carries no data.
    for (const Attempt &attempt : attempts)
        summaries.append({attempt.attemptId, attempt.status, QString(), 0, attempt.createdAt});
    return summarizeResumeAnalysis(summaries);
}

} // namespace

LikelyQuestionsViewModel::LikelyQuestionsViewModel(JdAnalysisRepository *jobs, ResumeAnalysisQuestionsSource *resumes,
                                                   Clock *clock, QObject *parent)
    : QObject(parent), m_jobs(jobs), m_resumes(resumes),
      m_pollTimer((clock ? clock : Clock::system())->createTimer(this)),
      m_questions(new RowList<LikelyQuestion>(
          {rowRole("topicIndex", &LikelyQuestion::topicIndex), rowRole("topicTitle", &LikelyQuestion::topicTitle),
           rowRole("text", &LikelyQuestion::text)},
          this))
{
    // Single shot, because reload() starts the timer again only after an answer has come in. A
    // slow request therefore delays the next poll instead of overlapping with it.
    m_pollTimer->setSingleShot(true);
    m_pollTimer->setInterval(kPollIntervalMs);
    connect(m_pollTimer, &ClockTimer::timeout, this, [this] { detach(reload(false), this, "likely questions poll"); });
}

LikelyQuestionsViewModel::LikelyQuestionsViewModel(JdAnalysisRepository *jobs,
                                                   std::unique_ptr<ResumeAnalysisQuestionsSource> resumes, Clock *clock,
                                                   QObject *parent)
    : LikelyQuestionsViewModel(jobs, resumes.get(), clock, parent)
{
    // The delegated constructor has already stored the raw pointer. Moving the unique_ptr does not
    // move the object it owns, so m_resumes stays valid. A delegating constructor cannot
    // initialise members itself, hence the assignment in the body.
    m_ownedResumes = std::move(resumes);
}

LikelyQuestionsViewModel::~LikelyQuestionsViewModel()
{
    dispose();
}

void LikelyQuestionsViewModel::update(std::optional<qint64> jdAttemptId, std::optional<QString> resumeId)
{
    if (m_disposed)
        return;
    // The first call must get past this test even when both inputs are empty and equal the
    // defaults; otherwise the status would stay Loading instead of becoming NoMaterials.
    if (m_inputsGiven && jdAttemptId == m_jdAttemptId && resumeId == m_resumeId)
        return;
    // With job 7 loaded, going from resume "1" to "2" only stores "2". Detaching the job later
    // counts as a job change and loads resume "2".
    const bool jobChanged = !m_inputsGiven || jdAttemptId != m_jdAttemptId;
    m_jdAttemptId = jdAttemptId;
    m_resumeId = resumeId;
    m_inputsGiven = true;
    // The flag describes the previous job, so it is cleared before the new one is fetched.
    if (jobChanged)
        m_jobRunning = false;
    // An attached job description takes precedence: a resume change alone does not reload.
    if (jobChanged || !jdAttemptId || m_state.status == Loading)
        detach(reload(true), this, "likely questions reload");
}

void LikelyQuestionsViewModel::followResumeAnalysisChanges(DataChanges *changes)
{
    if (!changes)
        return;
    connect(changes, &DataChanges::changed, this, [this] {
        // An attached job description's questions do not come from the resume.
        if (!m_disposed && m_inputsGiven && !m_jdAttemptId && m_resumeId)
            detach(reload(false), this, "likely questions after a new analysis");
    });
}

void LikelyQuestionsViewModel::retry()
{
    // Goes back to Loading first, unlike a poll, which leaves the current state visible until its
    // answer arrives.
    detach(reload(true), this, "likely questions retry");
}

QCoro::Task<> LikelyQuestionsViewModel::reload(bool showLoading)
{
    if (!m_inputsGiven || m_disposed)
        co_return;
    // A poll still waiting would otherwise fire during this reload and start another.
    m_pollTimer->stop();
    // If reload 4 is still waiting when reload 5 starts, 4 finds the counter at 5 on return and
    // drops its answer, even when it arrives last.
    const quint64 generation = ++m_generation;
    // The default State is Loading with no questions, so this also empties the rows.
    if (showLoading)
        setState(State{});
    QPointer<LikelyQuestionsViewModel> self = this;
    Outcome outcome;
    if (m_jdAttemptId) {
        const qint64 attemptId = *m_jdAttemptId;
        outcome = co_await loadJob(attemptId);
    } else if (m_resumeId) {
        const QString resumeId = *m_resumeId;
        outcome.state = co_await loadResume(resumeId);
    } else {
        outcome.state.status = NoMaterials;
    }
    // A newer reload (or the end of the screen) makes this one's answer worthless.
    if (!self || m_disposed || generation != m_generation)
        co_return;
    // Set only when the job was actually read. After a failed request or a resume load the flag
    // keeps its value. It is written before setState() because that emits the signal jobRunning is
    // bound to.
    if (outcome.jobRunning)
        m_jobRunning = *outcome.jobRunning;
    setState(outcome.state);
    // Any other status ends the polling, LoadFailed included; then a retry, new inputs or a
    // followed change has to start the next load.
    if (m_state.status == Analyzing)
        m_pollTimer->start();
}

QCoro::Task<LikelyQuestionsViewModel::Outcome> LikelyQuestionsViewModel::loadJob(qint64 attemptId)
{
    Outcome outcome;
    outcome.state.source = Job;
    Result<JdAnalysisAttemptDetail> result = co_await m_jobs->getAttempt(attemptId);
    if (result.isError()) {
        outcome.state.status = LoadFailed;
        co_return outcome;
    }
    const JdAnalysisAttemptDetail &detail = result.value();
    const bool active =
        detail.status == JdAnalysisAttemptStatus::queued || detail.status == JdAnalysisAttemptStatus::running;
    // Left unset on the error path above, since a failed request says nothing about whether the
    // job still runs.
    outcome.jobRunning = active;
    if (active) {
        outcome.state.status = Analyzing;
    } else if (detail.status != JdAnalysisAttemptStatus::succeeded) {
        // Every status other than queued, running and succeeded lands here.
        outcome.state.status = AnalysisFailed;
    } else if (!detail.reportV2) {
        outcome.state.status = JobOldReport;
    } else {
        QList<ResumeAnalysisQuestionsSource::Topic> topics;
        for (const JdAnalysisTopic &topic : detail.reportV2->topics) {
            QStringList questions;
            for (const JdAnalysisTopicQuestion &question : topic.questions)
                questions.append(question.text);
            topics.append({topic.title, questions});
        }
        outcome.state = ready(Job, topics);
    }
    co_return outcome;
}

QCoro::Task<LikelyQuestionsViewModel::State> LikelyQuestionsViewModel::loadResume(QString resumeId)
{
    State state;
    state.source = Resume;
    bool numeric = false;
    const qint64 id = resumeId.toLongLong(&numeric);
    // An id that is not a number, such as "abc" or an empty one, cannot be looked up, so it counts
    // as not analysed and no request is made.
    if (!numeric) {
        state.status = ResumeNotAnalyzed;
        co_return state;
    }
    Result<QList<Attempt>> attempts = co_await m_resumes->listAttempts(1, id);
    if (attempts.isError()) {
        state.status = LoadFailed;
        co_return state;
    }
    const ResumeAnalysisResumeSummary summary = overview(attempts.value());
    // A finished analysis wins over the status of newer attempts: while a re-analysis runs, the
    // older questions are shown as Ready and no polling starts.
    if (summary.latestSuccessfulAttempt) {
        const qint64 attemptId = summary.latestSuccessfulAttempt->attemptId;
        Result<std::optional<QList<ResumeAnalysisQuestionsSource::Topic>>> topics =
            co_await m_resumes->attemptTopics(attemptId);
        if (topics.isError()) {
            state.status = LoadFailed;
            co_return state;
        }
        // A report of an older version has no questions: judge by the other attempts.
        if (topics.value())
            co_return ready(Resume, *topics.value());
    }
    using Summary = ResumeAnalysisResumeStatus;
    // Reached when no attempt has succeeded or the successful one has no current report. Both
    // statuses here mean work is under way, and Analyzing makes reload() poll for it.
    if (summary.status == Summary::running || summary.status == Summary::updating)
        state.status = Analyzing;
    else if (summary.status == Summary::failed)
        state.status = AnalysisFailed;
    else
        state.status = ResumeNotAnalyzed;
    co_return state;
}

LikelyQuestionsViewModel::State LikelyQuestionsViewModel::ready(Source source,
                                                                const QList<ResumeAnalysisQuestionsSource::Topic> &topics)
{
    State state;
    state.status = Ready;
    state.source = source;
    for (int i = 0; i < topics.size(); ++i) {
        const auto &topic = topics.at(i);
        state.total += int(topic.questions.size());
        // The loop goes on after three rows because total counts all questions. Topics with 2, 0,
        // 3, 1 and 4 questions give total 10 and the first questions of topics 0, 2 and 3; the
        // empty topic is skipped but keeps its index.
        if (state.questions.size() < kShownQuestions && !topic.questions.isEmpty())
            state.questions.append({i, topic.title, topic.questions.first()});
    }
    return state;
}

void LikelyQuestionsViewModel::setState(State state)
{
    // State and rows are replaced before changed() is emitted, so a handler reading either one
    // sees the new values.
    m_state = std::move(state);
    m_questions->setRows(m_state.questions);
    emit changed();
}

void LikelyQuestionsViewModel::dispose()
{
    // Nothing sets this back. Later update() and reload() calls return at once, and a reload still
    // waiting discards its answer. Calling it again does no harm, as the destructor does after an
    // earlier dispose().
    m_disposed = true;
    m_pollTimer->stop();
}
