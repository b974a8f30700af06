/*
 * Drives a LikelyQuestionsViewModel with scripted answers and checks the state it settles in, the
 * requests it makes and when it must stay quiet. Tests built on a Rig fill the fakes first,
 * because update() starts the load, and then read state(). One test replaces the resume fake with
 * RepositoryResumeAnalysisQuestionsSource over a scripted repository, so the choice of attempt is
 * covered too. The fake clock sets off the polls and a Gate holds an answer back, which puts late
 * replies at a chosen moment. Locations and openings come from static functions of
 * InterviewHomeScreenModel and need no view model.
 */
#include "home_fakes.h"

#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/resume_analysis/resume_analysis_repository.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "fake_clock.h"
#include "ui/home/view_models/likely_questions_view_model.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QTest>

#include <map>

using namespace homefakes;
using Topic = ResumeAnalysisQuestionsSource::Topic;

// The test tables store their cells by metatype, so these column types must be known to Qt.
// Declaring Attempt also covers the QList<Attempt> column. The macro specializes a Qt template and
// has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ResumeAnalysisQuestionsSource::Attempt)

namespace {

// A new one per test run, so call counts start from zero. The view model holds pointers to the
// three fakes and therefore comes last: it is built after them and destroyed before them.
struct Rig {
    FakeClock clock;
    FakeJobs jobs;
    FakeResumes resumes;
    LikelyQuestionsViewModel vm{&jobs, &resumes, &clock};
};

// The resume analysis repository as the home reads it: attempts by resume, details by id.
class ScriptedAnalysisRepository : public ResumeAnalysisRepository {
public:
    QList<ResumeAnalysisAttemptSummary> attempts;
    std::map<qint64, ResumeAnalysisAttemptDetail> details;
    // Requests in the order they arrived, as readable text, so one comparison checks both which
    // calls were made and their order.
    QStringList calls;
    QCoro::Task<Result<ResumeAnalysisConfig>> getConfig() override { co_return Result<ResumeAnalysisConfig>::ok({}); }
    QCoro::Task<Result<ResumeAnalysisAttemptList>> listAttempts(qint64 page, std::optional<qint64> resumeId) override
    {
        // A missing resume id is logged as -1, so a request without the filter would differ from
        // the expected "list 1 of 12".
        calls << QStringLiteral("list %1 of %2").arg(page).arg(resumeId.value_or(-1));
        // The same attempts come back for every page and resume id. The fake does no filtering, so
        // the log is what proves the right arguments were passed.
        co_return Result<ResumeAnalysisAttemptList>::ok({attempts, 1});
    }
    QCoro::Task<Result<ResumeAnalysisAttemptDetail>> getAttempt(qint64 attemptId) override
    {
        // Logged before the lookup, so a request for an unknown attempt shows up as well.
        calls << QStringLiteral("attempt %1").arg(attemptId);
        const auto found = details.find(attemptId);
        if (found == details.end())
            co_return Result<ResumeAnalysisAttemptDetail>::error(ApiError(404, 0, QString()));
        co_return Result<ResumeAnalysisAttemptDetail>::ok(found->second);
    }
    QCoro::Task<Result<ResumeAnalysisCreateResult>> createAnalysis(qint64, QString, std::optional<QString>) override
    {
        // Fails on every call: these tests only read analyses.
        co_return Result<ResumeAnalysisCreateResult>::error(ApiError(500, 0, QString()));
    }
};

// A succeeded attempt that carries exactly one kind of report: reportV5 when current is true,
// otherwise the older report. The status is the same in both cases, so the reader has to look at
// the report to tell them apart.
ResumeAnalysisAttemptDetail analysisDetail(qint64 id, bool current)
{
    ResumeAnalysisAttemptDetail d;
    d.attemptId = id;
    d.status = ResumeAnalysisAttemptStatus::succeeded;
    if (current) {
        ResumeAnalysisReportV5 report;
        ResumeAnalysisTopic empty;
        empty.title = QStringLiteral("No questions");
        ResumeAnalysisTopic lead;
        lead.title = QStringLiteral("Lead");
        lead.questions = {{QStringLiteral("Who reported to you?"), QString()}, {QStringLiteral("How big?"), QString()}};
        // The topic without questions comes first on purpose: the question shown must then carry
        // index 1, its place in the report, and not 0, its place in the list.
        report.topics = {empty, lead};
        d.reportV5 = report;
    } else {
        d.report = ResumeAnalysisReport{};
    }
    return d;
}

} // namespace

class TstLikelyQuestionsViewModel : public QObject {
    Q_OBJECT
private slots:
    void readyShowsFirstQuestionOfTheFirstThreeTopics_data();
    void readyShowsFirstQuestionOfTheFirstThreeTopics();
    void statesWithoutQuestions_data();
    void statesWithoutQuestions();
    void resumeAnalysis_data();
    void resumeAnalysis();
    void repositorySourceReadsTheLatestSucceededReport_data();
    void repositorySourceReadsTheLatestSucceededReport();
    void analysisLocations();
    void hooksOpenTheirAnalysis_data();
    void hooksOpenTheirAnalysis();
    void staleReloadIsDropped();
    void pollsEveryThreeSecondsWhileAnalysing();
    void jobTakesPrecedenceOverResume();
    void nothingAfterDispose();
};

// Topics without questions are skipped before the limit of three applies, and the indexes shown
// still refer to the full report. For {0, 2, 0, 1, 4} the topics shown are 1, 3 and 4, and the
// total is 0 + 2 + 0 + 1 + 4 = 7.
void TstLikelyQuestionsViewModel::readyShowsFirstQuestionOfTheFirstThreeTopics_data()
{
    QTest::addColumn<QList<int>>("questionsPerTopic");
    QTest::addColumn<QList<int>>("shownTopics");
    QTest::addColumn<int>("total");
    QTest::newRow("eight topics") << QList{2, 1, 3, 1, 1, 1, 2, 1} << QList{0, 1, 2} << 12;
    QTest::newRow("empty topics keep no place") << QList{0, 2, 0, 1, 4} << QList{1, 3, 4} << 7;
    QTest::newRow("fewer than three") << QList{1, 0} << QList{0} << 1;
    // A finished analysis with nothing to ask is still Ready, with an empty list and a total of 0.
    QTest::newRow("no questions at all") << QList{0, 0, 0} << QList<int>{} << 0;
}

void TstLikelyQuestionsViewModel::readyShowsFirstQuestionOfTheFirstThreeTopics()
{
    QFETCH(QList<int>, questionsPerTopic);
    QFETCH(QList<int>, shownTopics);
    QFETCH(int, total);
    Rig rig;
    rig.jobs.attempts[5] = jdAttempt(5, JdAnalysisAttemptStatus::succeeded, questionsPerTopic);
    // A resume id is passed along with the job, so the source check below also shows that the job
    // wins.
    rig.vm.update(5, QStringLiteral("1"));

    QTRY_COMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Ready);
    QCOMPARE(rig.vm.state().source, LikelyQuestionsViewModel::Job);
    QCOMPARE(rig.vm.state().total, total);
    QList<int> shown;
    for (const LikelyQuestion &question : rig.vm.state().questions) {
        shown.append(question.topicIndex);
        // Title and text are built from the topic's index in the report. In the second row the
        // first question must read "Topic 1" and "Q1.0", although it sits in row 0.
        QCOMPARE(question.topicTitle, QStringLiteral("Topic %1").arg(question.topicIndex));
        QCOMPARE(question.text, QStringLiteral("Q%1.0").arg(question.topicIndex));
    }
    QCOMPARE(shown, shownTopics);
    QCOMPARE(rig.vm.questions()->count(), shownTopics.size());
    // The list model that the UI reads must hold the same rows in the same order as the state.
    for (int row = 0; row < shownTopics.size(); ++row)
        QCOMPARE(rig.vm.questions()->value(row, "topicIndex").toInt(), shownTopics.at(row));
}

// The call columns matter as much as the status: they show which states are reached without asking
// anyone. No materials and a resume id that is not a number cost no request; a job costs exactly
// one and leaves the resume source alone.
void TstLikelyQuestionsViewModel::statesWithoutQuestions_data()
{
    QTest::addColumn<std::optional<qint64>>("attemptId");
    QTest::addColumn<std::optional<QString>>("resumeId");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("jobCalls");
    QTest::addColumn<int>("resumeCalls");
    using VM = LikelyQuestionsViewModel;
    const std::optional<qint64> none;
    QTest::newRow("no materials") << none << std::optional<QString>() << int(VM::NoMaterials) << 0 << 0;
    QTest::newRow("resume id not a number") << none << std::optional<QString>("draft") << int(VM::ResumeNotAnalyzed)
                                            << 0 << 0;
    QTest::newRow("job failed") << std::optional<qint64>(2) << std::optional<QString>() << int(VM::AnalysisFailed)
                                << 1 << 0;
    QTest::newRow("job abandoned") << std::optional<qint64>(3) << std::optional<QString>()
                                   << int(VM::AnalysisFailed) << 1 << 0;
    QTest::newRow("job first-version report") << std::optional<qint64>(4) << std::optional<QString>()
                                              << int(VM::JobOldReport) << 1 << 0;
    // No attempt is scripted under 404, so the job request itself fails. That is LoadFailed, which
    // is kept apart from AnalysisFailed, where the attempt was read but did not succeed.
    QTest::newRow("job unreadable") << std::optional<qint64>(404) << std::optional<QString>()
                                    << int(VM::LoadFailed) << 1 << 0;
}

void TstLikelyQuestionsViewModel::statesWithoutQuestions()
{
    QFETCH(std::optional<qint64>, attemptId);
    QFETCH(std::optional<QString>, resumeId);
    QFETCH(int, status);
    QFETCH(int, jobCalls);
    QFETCH(int, resumeCalls);
    Rig rig;
    rig.jobs.attempts[2] = jdAttempt(2, JdAnalysisAttemptStatus::failed);
    rig.jobs.attempts[3] = jdAttempt(3, JdAnalysisAttemptStatus::abandoned);
    rig.jobs.attempts[4] = jdAttempt(4, JdAnalysisAttemptStatus::succeeded);
    // Leaves a succeeded attempt without the report the panel needs, which must end as
    // JobOldReport and not as Ready.
    rig.jobs.attempts[4].reportV2.reset();
    rig.vm.update(attemptId, resumeId);
    QTRY_COMPARE(int(rig.vm.state().status), status);
    QCOMPARE(rig.jobs.calls.size(), jobCalls);
    QCOMPARE(rig.resumes.listCalls, resumeCalls);
}

// Each attempt is an id, a status and a number that is higher for the newer one. A usable report
// wins even over a newer run. Without one, a queued or running attempt gives Analyzing; a
// succeeded attempt with only a legacy report gives ResumeNotAnalyzed, even when a newer one
// failed; otherwise a failed or abandoned attempt gives AnalysisFailed.
void TstLikelyQuestionsViewModel::resumeAnalysis_data()
{
    using S = ResumeAnalysisQuestionsSource::Status;
    using A = ResumeAnalysisQuestionsSource::Attempt;
    using VM = LikelyQuestionsViewModel;
    QTest::addColumn<QList<A>>("attempts");
    QTest::addColumn<bool>("currentReport");
    QTest::addColumn<int>("status");
    QTest::newRow("none") << QList<A>{} << true << int(VM::ResumeNotAnalyzed);
    QTest::newRow("running") << QList{A{1, S::running, 10}} << true << int(VM::Analyzing);
    QTest::newRow("failed") << QList{A{1, S::failed, 10}} << true << int(VM::AnalysisFailed);
    QTest::newRow("succeeded, newer running") << QList{A{1, S::succeeded, 10}, A{2, S::running, 20}} << true
                                              << int(VM::Ready);
    QTest::newRow("legacy report, newer running") << QList{A{1, S::succeeded, 10}, A{2, S::queued, 20}} << false
                                                  << int(VM::Analyzing);
    QTest::newRow("legacy report only") << QList{A{1, S::succeeded, 10}} << false << int(VM::ResumeNotAnalyzed);
    QTest::newRow("abandoned only") << QList{A{1, S::abandoned, 10}} << true << int(VM::AnalysisFailed);
    QTest::newRow("failed after a legacy report") << QList{A{1, S::succeeded, 10}, A{2, S::failed, 20}} << false
                                                  << int(VM::ResumeNotAnalyzed);
}

void TstLikelyQuestionsViewModel::resumeAnalysis()
{
    QFETCH(QList<ResumeAnalysisQuestionsSource::Attempt>, attempts);
    QFETCH(bool, currentReport);
    QFETCH(int, status);
    Rig rig;
    rig.resumes.attempts = attempts;
    // Topics are scripted for attempt 1 only. Leaving them out is how a row gets a succeeded
    // attempt with no current report.
    if (currentReport)
        rig.resumes.topics[1] = QList<Topic>{{QStringLiteral("Lead"), {QStringLiteral("Why?")}}};
    rig.vm.update(std::nullopt, QStringLiteral("12"));
    QTRY_COMPARE(int(rig.vm.state().status), status);
    // ResumeNotAnalyzed is left out, so these rows set no rule for the source in that state.
    if (status != LikelyQuestionsViewModel::ResumeNotAnalyzed)
        QCOMPARE(rig.vm.state().source, LikelyQuestionsViewModel::Resume);
}

// The calls column pins down the cost of a load: one list request, then the details of a single
// attempt. With successes at 10 and 30 and a run at 40, only attempt 3 is read, since it is the
// newest success. An empty list ends the load without a detail request.
void TstLikelyQuestionsViewModel::repositorySourceReadsTheLatestSucceededReport_data()
{
    using S = ResumeAnalysisAttemptStatus;
    QTest::addColumn<QList<ResumeAnalysisAttemptSummary>>("attempts");
    QTest::addColumn<bool>("current");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("calls");
    const auto attempt = [](qint64 id, S status, qint64 at) { return ResumeAnalysisAttemptSummary{id, status, QString(), 12, at}; };
    QTest::newRow("newest success, a newer one running")
        << QList{attempt(1, S::succeeded, 10), attempt(3, S::succeeded, 30), attempt(4, S::running, 40)} << true
        << int(LikelyQuestionsViewModel::Ready) << QStringList{"list 1 of 12", "attempt 3"};
    QTest::newRow("older report, a newer one running")
        << QList{attempt(3, S::succeeded, 30), attempt(4, S::queued, 40)} << false
        << int(LikelyQuestionsViewModel::Analyzing) << QStringList{"list 1 of 12", "attempt 3"};
    QTest::newRow("never analysed") << QList<ResumeAnalysisAttemptSummary>{} << true
                                    << int(LikelyQuestionsViewModel::ResumeNotAnalyzed) << QStringList{"list 1 of 12"};
}

void TstLikelyQuestionsViewModel::repositorySourceReadsTheLatestSucceededReport()
{
    QFETCH(QList<ResumeAnalysisAttemptSummary>, attempts);
    QFETCH(bool, current);
    QFETCH(int, status);
    QFETCH(QStringList, calls);
    FakeClock clock;
    FakeJobs jobs;
    // The raw pointer is kept for scripting the fake and reading its log. The owner below is
    // declared before the view model, so the repository outlives the source that points to it.
    auto *repository = new ScriptedAnalysisRepository;
    std::unique_ptr<ResumeAnalysisRepository> owner(repository);
    repository->attempts = attempts;
    // Only attempt 3 has details. Asking for another id gets the 404 answer and the expected
    // status is not reached.
    repository->details[3] = analysisDetail(3, current);
    LikelyQuestionsViewModel vm(&jobs, std::make_unique<RepositoryResumeAnalysisQuestionsSource>(repository), &clock);
    vm.update(std::nullopt, QStringLiteral("12"));
    QTRY_COMPARE(int(vm.state().status), status);
    QCOMPARE(repository->calls, calls);
    if (status == LikelyQuestionsViewModel::Ready) {
        QCOMPARE(vm.state().source, LikelyQuestionsViewModel::Resume);
        // Lead is the second topic, after the empty one, hence index 1. One question is shown per
        // topic, while the total counts both of Lead's questions.
        QCOMPARE(vm.state().questions, (QList<LikelyQuestion>{{1, QStringLiteral("Lead"), QStringLiteral("Who reported to you?")}}));
        QCOMPARE(vm.state().total, 2);
    }
    vm.dispose();
}

void TstLikelyQuestionsViewModel::analysisLocations()
{
    using M = InterviewHomeScreenModel;
    // Without an id there is nothing to open, and the location is an empty string. The jd location
    // below follows the same rule.
    QCOMPARE(M::resumeAnalysisLocation(std::nullopt, 2), QString());
    QCOMPARE(M::resumeAnalysisLocation(QStringLiteral("12"), std::nullopt), QStringLiteral("/resumes/detail?id=12&tab=analysis"));
    // An id reads back as it was.
    const QUrl odd(M::resumeAnalysisLocation(QStringLiteral("a&b c"), 2));
    // The id must be percent-encoded when the location is built. With a bare & the query would
    // split there and the id would read back as "a".
    QCOMPARE(QUrlQuery(odd).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded), QStringLiteral("a&b c"));
    QCOMPARE(QUrlQuery(odd).queryItemValue(QStringLiteral("topic")), QStringLiteral("2"));
    QCOMPARE(M::jdAnalysisPageLocation(std::nullopt, 1, true), QString());
    QCOMPARE(M::jdAnalysisPageLocation(7, 1, true), QStringLiteral("/jd-analysis?attempt_id=7&topic=1"));
    // Without a topic the parameter is left out altogether rather than sent empty.
    QCOMPARE(M::jdAnalysisPageLocation(7, std::nullopt, false), QStringLiteral("/jd-analysis?view=detail&attempt_id=7"));
}

// Each row gives a state and the hook used, then the analysis to open, the topic and the event to
// report. An empty event means that nothing is reported, and only the question event carries a
// source.
void TstLikelyQuestionsViewModel::hooksOpenTheirAnalysis_data()
{
    using M = InterviewHomeScreenModel;
    using VM = LikelyQuestionsViewModel;
    using O = M::LikelyOpening;
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("hook");
    QTest::addColumn<int>("analysis");
    QTest::addColumn<int>("topic"); // -1: none
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("eventSource");
    const int question = int(M::LikelyHook::question), full = int(M::LikelyHook::fullAnalysis),
              analyse = int(M::LikelyHook::analyzeResume);
    QTest::newRow("question, resume") << int(VM::Ready) << int(VM::Resume) << question << int(O::resume) << 2 << "likely_question_opened" << "resume";
    QTest::newRow("question, job") << int(VM::Ready) << int(VM::Job) << question << int(O::job) << 2 << "likely_question_opened" << "job";
    // The questions are usable only when Ready, so a hook used during loading opens nothing and
    // reports nothing.
    QTest::newRow("question while loading") << int(VM::Loading) << int(VM::Resume) << question << int(O::nothing) << -1 << "" << "";
    QTest::newRow("full, resume ready") << int(VM::Ready) << int(VM::Resume) << full << int(O::resume) << -1 << "full_analysis_opened" << "";
    // The resume's analysis opens from this hook only once it is Ready. While it is still running
    // the hook goes to the job analysis, although the source is Resume.
    QTest::newRow("full, resume analysing") << int(VM::Analyzing) << int(VM::Resume) << full << int(O::job) << -1 << "full_analysis_opened" << "";
    QTest::newRow("full, job") << int(VM::Ready) << int(VM::Job) << full << int(O::job) << -1 << "full_analysis_opened" << "";
    QTest::newRow("analyse my resume") << int(VM::ResumeNotAnalyzed) << int(VM::Resume) << analyse << int(O::resume) << -1 << "" << "";
}

void TstLikelyQuestionsViewModel::hooksOpenTheirAnalysis()
{
    QFETCH(int, status);
    QFETCH(int, source);
    QFETCH(int, hook);
    QFETCH(int, analysis);
    QFETCH(int, topic);
    QFETCH(QString, event);
    QFETCH(QString, eventSource);
    // likelyOpening depends only on its arguments, so the state is filled in by hand and no load
    // is needed.
    LikelyQuestionsViewModel::State state;
    state.status = LikelyQuestionsViewModel::Status(status);
    state.source = LikelyQuestionsViewModel::Source(source);
    // Only the question hook names a topic. The others pass none and must get none back.
    const auto opening = InterviewHomeScreenModel::likelyOpening(state, InterviewHomeScreenModel::LikelyHook(hook),
                                                                 hook == int(InterviewHomeScreenModel::LikelyHook::question)
                                                                     ? std::optional<int>(2)
                                                                     : std::nullopt);
    QCOMPARE(int(opening.analysis), analysis);
    QCOMPARE(opening.topicIndex, topic < 0 ? std::nullopt : std::optional<int>(topic));
    QCOMPARE(opening.event, event);
    QCOMPARE(opening.eventSource, eventSource);
}

// Two loads overlap and the older one answers last. Job 1 is held at the gate, job 2 finishes, and
// then the gate opens. Job 1 is scripted as failed so that an answer wrongly applied would visibly
// replace Ready.
void TstLikelyQuestionsViewModel::staleReloadIsDropped()
{
    Rig rig;
    Gate slow(false);
    rig.jobs.gates[1] = &slow;
    rig.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::failed);
    rig.jobs.attempts[2] = jdAttempt(2, JdAnalysisAttemptStatus::succeeded, {1});
    rig.vm.update(1, std::nullopt);
    rig.vm.update(2, std::nullopt);
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Ready);

    // Connected after job 2 has settled, so it counts only what the late answer causes.
    QSignalSpy changed(&rig.vm, &LikelyQuestionsViewModel::changed);
    slow.open();
    // Both requests were really made. It is the answer to the first that is dropped, not the
    // request.
    QCOMPARE(rig.jobs.calls, (QList<qint64>{1, 2}));
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Ready);
    QCOMPARE(changed.count(), 0);
}

void TstLikelyQuestionsViewModel::pollsEveryThreeSecondsWhileAnalysing()
{
    Rig rig;
    rig.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::running);
    rig.vm.update(1, std::nullopt);
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Analyzing);
    QVERIFY(rig.vm.jobRunning());
    QCOMPARE(rig.jobs.calls.size(), 1);

    // One millisecond short of the interval must bring no request, and the next millisecond must
    // bring one. Checking both sides fixes the exact moment.
    rig.clock.advance(LikelyQuestionsViewModel::kPollIntervalMs - 1);
    QCOMPARE(rig.jobs.calls.size(), 1);
    rig.clock.advance(1);
    QCOMPARE(rig.jobs.calls.size(), 2);
    // A further full interval brings one more request, so each unfinished answer sets up the next
    // poll.
    rig.clock.advance(LikelyQuestionsViewModel::kPollIntervalMs);
    QCOMPARE(rig.jobs.calls.size(), 3);

    // Finished: the questions appear without a user action and polling stops.
    rig.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::succeeded, {1, 1});
    rig.clock.advance(LikelyQuestionsViewModel::kPollIntervalMs);
    QCOMPARE(rig.jobs.calls.size(), 4);
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Ready);
    QVERIFY(!rig.vm.jobRunning());
    // Ten intervals without a request show that the polling has ended and is not merely slower.
    rig.clock.advance(10 * LikelyQuestionsViewModel::kPollIntervalMs);
    QCOMPARE(rig.jobs.calls.size(), 4);
}

void TstLikelyQuestionsViewModel::jobTakesPrecedenceOverResume()
{
    Rig rig;
    rig.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::succeeded, {1});
    rig.vm.update(1, QStringLiteral("10"));
    // Only the resume id changes here. While a job is set the resume is not used, so this must
    // neither load the job again nor ask for the resume.
    rig.vm.update(1, QStringLiteral("11"));
    QCOMPARE(rig.jobs.calls.size(), 1);
    QCOMPARE(rig.resumes.listCalls, 0);

    // With the job gone the resume takes over at once. No attempts are scripted for it, which
    // gives ResumeNotAnalyzed.
    rig.vm.update(std::nullopt, QStringLiteral("11"));
    QCOMPARE(rig.resumes.listCalls, 1);
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::ResumeNotAnalyzed);
}

// After dispose() three things must have no effect: the answer to a poll already sent, the clock
// moving past further polls, and a new update(). The call count therefore stays at 2, the first
// load plus the one poll.
void TstLikelyQuestionsViewModel::nothingAfterDispose()
{
    Rig rig;
    Gate slow(false);
    rig.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::running);
    rig.vm.update(1, std::nullopt);
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Analyzing);
    // Set only after the first load, which had to finish for polling to begin. From here on an
    // answer for job 1 waits at the gate.
    rig.jobs.gates[1] = &slow;
    rig.clock.advance(LikelyQuestionsViewModel::kPollIntervalMs); // a poll in flight

    QSignalSpy changed(&rig.vm, &LikelyQuestionsViewModel::changed);
    rig.vm.dispose();
    slow.open();
    rig.clock.advance(10 * LikelyQuestionsViewModel::kPollIntervalMs);
    QCOMPARE(rig.jobs.calls.size(), 2);
    QCOMPARE(changed.count(), 0);
    rig.vm.update(2, std::nullopt);
    QCOMPARE(rig.jobs.calls.size(), 2);
}

// No QML or windows are involved, so a core application with an event loop is enough.
QTEST_GUILESS_MAIN(TstLikelyQuestionsViewModel)
#include "tst_likely_questions_view_model.moc"
