#include "home_fakes.h"

#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "fake_clock.h"
#include "ui/home/view_models/likely_questions_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <map>

using namespace homefakes;
using Topic = ResumeAnalysisQuestionsSource::Topic;

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ResumeAnalysisQuestionsSource::Attempt)

namespace {

struct Rig {
    FakeClock clock;
    FakeJobs jobs;
    FakeResumes resumes;
    LikelyQuestionsViewModel vm{&jobs, &resumes, &clock};
};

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
    void staleReloadIsDropped();
    void pollsEveryThreeSecondsWhileAnalysing();
    void jobTakesPrecedenceOverResume();
    void nothingAfterDispose();
};

void TstLikelyQuestionsViewModel::readyShowsFirstQuestionOfTheFirstThreeTopics_data()
{
    QTest::addColumn<QList<int>>("questionsPerTopic");
    QTest::addColumn<QList<int>>("shownTopics");
    QTest::addColumn<int>("total");
    QTest::newRow("eight topics") << QList{2, 1, 3, 1, 1, 1, 2, 1} << QList{0, 1, 2} << 12;
    QTest::newRow("empty topics keep no place") << QList{0, 2, 0, 1, 4} << QList{1, 3, 4} << 7;
    QTest::newRow("fewer than three") << QList{1, 0} << QList{0} << 1;
    QTest::newRow("no questions at all") << QList{0, 0, 0} << QList<int>{} << 0;
}

void TstLikelyQuestionsViewModel::readyShowsFirstQuestionOfTheFirstThreeTopics()
{
    QFETCH(QList<int>, questionsPerTopic);
    QFETCH(QList<int>, shownTopics);
    QFETCH(int, total);
    Rig rig;
    rig.jobs.attempts[5] = jdAttempt(5, JdAnalysisAttemptStatus::succeeded, questionsPerTopic);
    rig.vm.update(5, QStringLiteral("1"));

    QTRY_COMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Ready);
    QCOMPARE(rig.vm.state().source, LikelyQuestionsViewModel::Job);
    QCOMPARE(rig.vm.state().total, total);
    QList<int> shown;
    for (const LikelyQuestion &question : rig.vm.state().questions) {
        shown.append(question.topicIndex);
        QCOMPARE(question.topicTitle, QStringLiteral("Topic %1").arg(question.topicIndex));
        QCOMPARE(question.text, QStringLiteral("Q%1.0").arg(question.topicIndex));
    }
    QCOMPARE(shown, shownTopics);
    QCOMPARE(rig.vm.questions()->count(), shownTopics.size());
    for (int row = 0; row < shownTopics.size(); ++row)
        QCOMPARE(rig.vm.questions()->value(row, "topicIndex").toInt(), shownTopics.at(row));
}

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
    rig.jobs.attempts[4].reportV2.reset();
    rig.vm.update(attemptId, resumeId);
    QTRY_COMPARE(int(rig.vm.state().status), status);
    QCOMPARE(rig.jobs.calls.size(), jobCalls);
    QCOMPARE(rig.resumes.listCalls, resumeCalls);
}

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
}

void TstLikelyQuestionsViewModel::resumeAnalysis()
{
    QFETCH(QList<ResumeAnalysisQuestionsSource::Attempt>, attempts);
    QFETCH(bool, currentReport);
    QFETCH(int, status);
    Rig rig;
    rig.resumes.attempts = attempts;
    if (currentReport)
        rig.resumes.topics[1] = QList<Topic>{{QStringLiteral("Lead"), {QStringLiteral("Why?")}}};
    rig.vm.update(std::nullopt, QStringLiteral("12"));
    QTRY_COMPARE(int(rig.vm.state().status), status);
    if (status != LikelyQuestionsViewModel::ResumeNotAnalyzed)
        QCOMPARE(rig.vm.state().source, LikelyQuestionsViewModel::Resume);
}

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

    QSignalSpy changed(&rig.vm, &LikelyQuestionsViewModel::changed);
    slow.open();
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

    rig.clock.advance(LikelyQuestionsViewModel::kPollIntervalMs - 1);
    QCOMPARE(rig.jobs.calls.size(), 1);
    rig.clock.advance(1);
    QCOMPARE(rig.jobs.calls.size(), 2);
    rig.clock.advance(LikelyQuestionsViewModel::kPollIntervalMs);
    QCOMPARE(rig.jobs.calls.size(), 3);

    // Finished: the questions appear without a user action and polling stops.
    rig.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::succeeded, {1, 1});
    rig.clock.advance(LikelyQuestionsViewModel::kPollIntervalMs);
    QCOMPARE(rig.jobs.calls.size(), 4);
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Ready);
    QVERIFY(!rig.vm.jobRunning());
    rig.clock.advance(10 * LikelyQuestionsViewModel::kPollIntervalMs);
    QCOMPARE(rig.jobs.calls.size(), 4);
}

void TstLikelyQuestionsViewModel::jobTakesPrecedenceOverResume()
{
    Rig rig;
    rig.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::succeeded, {1});
    rig.vm.update(1, QStringLiteral("10"));
    rig.vm.update(1, QStringLiteral("11"));
    QCOMPARE(rig.jobs.calls.size(), 1);
    QCOMPARE(rig.resumes.listCalls, 0);

    rig.vm.update(std::nullopt, QStringLiteral("11"));
    QCOMPARE(rig.resumes.listCalls, 1);
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::ResumeNotAnalyzed);
}

void TstLikelyQuestionsViewModel::nothingAfterDispose()
{
    Rig rig;
    Gate slow(false);
    rig.jobs.attempts[1] = jdAttempt(1, JdAnalysisAttemptStatus::running);
    rig.vm.update(1, std::nullopt);
    QCOMPARE(rig.vm.state().status, LikelyQuestionsViewModel::Analyzing);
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

QTEST_GUILESS_MAIN(TstLikelyQuestionsViewModel)
#include "tst_likely_questions_view_model.moc"
