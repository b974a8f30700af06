/*
 * Drives the mock interview workbench view model against fake services and checks its state, its
 * texts and the calls it makes. A test function builds its own WorkbenchServices, sets the answers
 * the fakes will give, gets a view model from make() and awaits its tasks. What was asked of the
 * fakes lands in a shared journal in call order, and take() drains it so that a later check covers
 * just the steps in between. Latches hold an answer back to freeze a task midway, and advancing
 * the fake clock fires the poll without real waiting. The one state shared between tests is the
 * Chinese translator, which has to be installed before them because they compare translated texts.
 */
#include "ui/mock_interview/view_models/mock_interview_workbench_view_model.h"

#include "coro_wait.h"
#include "ui/mock_interview/view_models/mock_interview_workbench_route_owner.h"
#include "ui/mock_interview/workbench_fakes.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>

namespace {

using VM = MockInterviewWorkbenchViewModel;
using Stage = VM::Stage;
using Failure = VM::Failure;
using Status = MockInterviewPrepStatus;

// The account key under which the pending record is stored; tests look records up in
// s.pending.records by it.
const QString kScope = QStringLiteral("account:alice");

// Picks the ensure calls out of a journal. An entry reads like "ensure 11 8 free req-1": resume
// analysis id, JD analysis id, tier and request id, so a filtered entry shows exactly what was
// asked for.
QStringList ensures(const QStringList &journal)
{
    return journal.filter(QStringLiteral("ensure "));
}

} // namespace

// Qt Test runs the private slots one by one on a single instance, so m_chinese lives as long as
// the tests do. A slot ending in _data fills the rows for the slot of the same name without that
// ending.
class TestMockInterviewWorkbenchViewModel : public QObject {
    Q_OBJECT
    QTranslator m_chinese;

private slots:
    // Qt Test runs this slot before the others. If the translation cannot be loaded, the failure
    // here stops the run instead of showing up as many text mismatches.
    void initTestCase()
    {
        QVERIFY(m_chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        QCoreApplication::installTranslator(&m_chinese);
    }

    // Checks merging, sorting and defaults across pages. The JD pages give attempts 7 and 9, then
    // 7 again and 8, then an error. Attempt 9 failed and is left out, 7 takes time 80 from the
    // later copy, and 8 has 60, so the list is 7, 8 and the default selection is 7.
    void loadsMaterialsTiersAndPlans()
    {
        WorkbenchServices s;
        s.jds.pages.insert_or_assign(1, Result<JdAnalysisAttemptList>::ok(
                                            {{jdOf(7, JdAnalysisAttemptStatus::succeeded, 50),
                                              jdOf(9, JdAnalysisAttemptStatus::failed, 90)},
                                             3}));
        // The same attempt twice: the later copy wins; a failed second page keeps the first.
        s.jds.pages.insert_or_assign(2, Result<JdAnalysisAttemptList>::ok(
                                            {{jdOf(7, JdAnalysisAttemptStatus::succeeded, 80),
                                              jdOf(8, JdAnalysisAttemptStatus::succeeded, 60)},
                                             3}));
        s.jds.pages.insert_or_assign(3, apiError<JdAnalysisAttemptList>(500, 0));
        // The last two arguments are the page number and the page count. Plan 2 sits on both pages
        // with different statuses, which is what tests the merge by id.
        s.plans.setPlans({planOf(1, Status::succeeded, 10), planOf(2, Status::succeeded, 30)}, 1, 2);
        s.plans.setPlans({planOf(2, Status::failed, 30), planOf(3, Status::succeeded, 20)}, 2, 2);
        auto vm = s.make();
        // The testers are attached before load() so that they see the row signals the load causes;
        // a model that breaks the item model contract then fails this test.
        QAbstractItemModelTester planTester(vm->planRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester tierTester(vm->tierOptionRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        testsupport::awaitTask(vm->load());

        QCOMPARE(vm->resumeAttempts().size(), 1);
        QCOMPARE(vm->selectedResumeAttemptId().value_or(-1), qint64(11));
        QCOMPARE(vm->jdAttempts().size(), 2);
        QCOMPARE(vm->jdAttempts().first().attemptId, qint64(7)); // newest first, by the later copy
        QCOMPARE(vm->jdAttempts().first().createdAt, qint64(80));
        QCOMPARE(vm->selectedJdAttemptId().value_or(-1), qint64(7));
        QStringList tiers;
        for (const auto &tier : vm->tiers())
            tiers << tier.id;
        QCOMPARE(tiers, (QStringList{"free", "general", "best"}));
        QCOMPARE(vm->selectedTierId().value_or(QString()), QStringLiteral("free"));
        // Row 1 is the general tier, whose label joins name and price. The point unit comes from
        // the translation, while the tier name is shown as the service sent it.
        QCOMPARE(vm->tierOptionRows()->value(1, "label").toString(), QStringLiteral("General · 20 Kestrova点"));
        QVERIFY(vm->hasMorePlans());
        QCOMPARE(vm->plans().size(), 2);
        QVERIFY(!vm->isLoading());

        // Page two adds plan 3 and replaces plan 2, giving three rows rather than four: 2 at time
        // 30, 3 at 20 and 1 at 10.
        testsupport::awaitTask(vm->loadMorePlans());
        QVERIFY(!vm->hasMorePlans());
        const auto plans = vm->plans();
        QCOMPARE(plans.size(), 3);
        QCOMPARE(plans.at(0).attemptId, qint64(2));
        QCOMPARE(plans.at(0).status, Status::failed); // the higher page wins
        QCOMPARE(vm->planRows()->value(0, "line").toString(), QStringLiteral("Resume 2 · 生成失败"));
        QVERIFY(!vm->isPollArmed()); // nothing in flight
    }

    // A listing that claims endless pages is read to the cap and no further, and says so.
    void materialListsStopAtThePageCap()
    {
        // One attempt per page turns 300 attempts into 300 claimed pages, so the cap of 200 cuts
        // the resume list short. The JD fake simply claims a million pages, so without a cap this
        // load would go on practically without end.
        WorkbenchServices s;
        s.resumes.all.clear();
        s.resumes.pageSize = 1;
        for (int id = 1; id <= 300; ++id)
            s.resumes.all << attemptOf(id, ResumeAnalysisAttemptStatus::succeeded, 1, id);
        s.jds.pages.clear();
        s.jds.claimedPages = 1000000;
        auto vm = s.make();
        // ignoreMessage does more than silence the log: the test fails if the expected warning
        // does not appear. These two lines are thus the check that the cut is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("resume analysis list claims 300 pages; read only the first 200"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("JD analysis list claims 1000000 pages; read only the first 200"));
        testsupport::awaitTask(vm->load());
        QCOMPARE(s.resumes.calls.filter(QRegularExpression("^list ")).size(), 200);
        QCOMPARE(s.jds.calls, 200);
        QCOMPARE(vm->resumeAttempts().size(), 200);
        // Ids and times both run from 1 upwards and the first 200 pages were read, so the newest
        // attempt known is 200 and not 300.
        QCOMPARE(vm->resumeAttempts().first().attemptId, qint64(200)); // newest first
        QVERIFY(!vm->isLoading());
    }

    // With no analyses, no tiers and no plans, the load must still finish, leave the selections
    // empty and refuse to submit. Nothing is running either, so no poll is armed.
    void emptyAccountSelectsNothing()
    {
        WorkbenchServices s;
        s.resumes.all.clear();
        s.jds.pages.clear();
        s.plans.config.set({Result<MockInterviewPrepConfig>::ok({{}, false})});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        QVERIFY(!vm->selectedResumeAttemptId());
        QVERIFY(!vm->selectedJdAttemptId());
        QVERIFY(!vm->selectedTierId());
        QVERIFY(vm->plans().isEmpty());
        QVERIFY(!vm->hasMorePlans());
        QVERIFY(!vm->canSubmit());
        QVERIFY(!vm->isPollArmed());
    }

    // An answer that cannot be parsed is treated like a failed request: the user gets the same
    // load error, the page is not shown in part, and the loading flag still drops.
    void malformedPlanFailsThePage()
    {
        WorkbenchServices s;
        s.plans.pages.insert_or_assign(1, Result<MockInterviewPlanPage>::error(
                                              FormatException(QStringLiteral("attempts[0].status"))));
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        QCOMPARE(vm->errorMessage().value_or(QString()), QStringLiteral("无法加载面试计划，请检查网络后重试。"));
        QVERIFY(vm->plans().isEmpty());
        QVERIFY(!vm->isLoading());
    }

    // One read of the page answered 503: the page tells it as a failure, never as "none", and
    // each way back the user has (the page shown again; the retry pressed) reads it again and
    // nothing that read fine. The ready plan can then start and a new plan be generated.
    void aFailedReadComesBack_data()
    {
        // Four reads times two ways back give eight rows, plus one for a retry pressed before the
        // load has ended.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("way");
        for (const char *read : {"tiers", "plans", "resume analyses", "JD analyses"})
            for (const char *way : {"shown again", "retry"})
                QTest::addRow("%s, %s", read, way) << QString::fromLatin1(read) << QString::fromLatin1(way);
        // Pressed while the load still reads the plans: what the load reads still shows.
        QTest::newRow("tiers, retry during the load") << "tiers" << "retry during the load";
    }
    void aFailedReadComesBack()
    {
        QFETCH(QString, read);
        QFETCH(QString, way);
        WorkbenchServices s;
        s.plans.setPlans({planOf(40, Status::succeeded, 900)});
        // Copies of the good answers are taken before the failing ones overwrite them, so that the
        // recovery can serve the same data again.
        const Result<MockInterviewPrepConfig> config = s.plans.config.queue.front();
        const Result<JdAnalysisAttemptList> jds = s.jds.pages.at(1);
        const char *failed = nullptr;
        if (read == QLatin1String("tiers")) {
            // The config fake gives its queued answers in order: the first read fails and the
            // second succeeds. That is why recover() below has nothing to restore for the tiers.
            s.plans.config.set({apiError<MockInterviewPrepConfig>(503, 0), config});
            failed = "tiersFailed";
        } else if (read == QLatin1String("plans")) {
            s.plans.pages.insert_or_assign(1, apiError<MockInterviewPlanPage>(503, 0));
            failed = "plansFailed";
        } else if (read == QLatin1String("resume analyses")) {
            s.resumes.pageAnswers.insert_or_assign(1, apiError<ResumeAnalysisAttemptList>(503, 0));
            failed = "resumeAnalysesFailed";
        } else {
            s.jds.pages.insert_or_assign(1, apiError<JdAnalysisAttemptList>(503, 0));
            failed = "jdAnalysesFailed";
        }
        // Makes the services answer well again. It resets plans, resume analyses and JD analyses
        // whichever of them failed, because putting back a good answer does no harm.
        const auto recover = [&] {
            s.plans.setPlans({planOf(40, Status::succeeded, 900)});
            s.resumes.pageAnswers.clear();
            s.jds.pages.insert_or_assign(1, jds);
        };
        // release() gives up the smart pointer's hold so that the view model can be passed to the
        // route owner as a raw pointer. From here the test starts and revisits the page through
        // the owner, as pageShown() belongs to it and not to the view model.
        MockInterviewWorkbenchRouteOwner owner(s.make().release(), std::nullopt);
        VM *vm = owner.workbench();
        auto *retry = vm->property("retry").value<CommandBase *>();
        QVERIFY(retry);
        const bool duringTheLoad = way == QLatin1String("retry during the load");
        if (duringTheLoad) {
            // With the plan page held, start() stops in the middle of the load, after the tiers
            // have failed. The retry is pressed there, and opening the latch lets the load go on
            // while the retry is under way.
            s.plans.holdPages = std::make_shared<Latch>();
            auto starting = owner.start();
            QTRY_VERIFY(s.journal.contains(QStringLiteral("plans 1")));
            QVERIFY(vm->isLoading());
            QVERIFY(vm->property(failed).toBool());
            recover();
            retry->trigger();
            s.plans.holdPages->open();
            testsupport::awaitTask(std::move(starting));
        } else {
            testsupport::awaitTask(owner.start());
            QVERIFY(vm->property(failed).toBool());
            // A failed plan list shows an error with a retry offer. For the other three reads the
            // visible effect checked is that the create button is inactive, since creating needs a
            // resume analysis, a JD analysis and a tier.
            if (read == QLatin1String("plans")) {
                QCOMPARE(vm->errorMessage().value_or(QString()), QStringLiteral("无法加载面试计划，请检查网络后重试。"));
                QVERIFY(vm->property("errorOffersRetry").toBool());
            } else {
                QVERIFY(!vm->property("createButtonActive").toBool());
            }
            recover();
            // Drains the calls of the first load, so the counts further down cover the recovery
            // alone. The branch above does not drain, which is why the load's own reads are added
            // there.
            s.take();
            if (way == QLatin1String("shown again"))
                owner.pageShown();
            else
                retry->trigger();
        }
        // Neither pageShown() nor trigger() returns a task to await here, so the test spins the
        // event loop until the failure flag, the loading flag and the command have all settled.
        QTRY_VERIFY(!vm->property(failed).toBool() && !vm->isLoading() && !retry->running());

        QCOMPARE(vm->tiers().size(), 3);
        QCOMPARE(vm->resumeAttempts().size(), 1);
        QCOMPARE(vm->jdAttempts().size(), 2);
        QCOMPARE(vm->plans().size(), 1);
        QVERIFY(!vm->errorMessage());
        // Read again: what failed, not what read fine.
        const QStringList calls = s.take();
        // For a tiers retry during the load the journal should hold "config" twice, once from the
        // load and once from the retry, and "plans 1" once. For tiers with the page shown again it
        // holds "config" once and "plans 1" not at all.
        const int loadReads = duringTheLoad ? 1 : 0;
        QCOMPARE(calls.count(QStringLiteral("config")), loadReads + (read == QLatin1String("tiers") ? 1 : 0));
        QCOMPARE(calls.count(QStringLiteral("plans 1")), loadReads + (read == QLatin1String("plans") ? 1 : 0));
        // Beyond the cleared flags, the page has to be usable again: the ready plan can be
        // started, and creating a plan sends exactly one ensure.
        QVERIFY(vm->planRows()->value(0, "actionEnabled").toBool());
        QVERIFY(vm->property("createButtonActive").toBool());
        testsupport::awaitTask(vm->createPlan());
        QCOMPARE(ensures(s.journal).size(), 1);
    }

    // The order of the journal is the point here. The record with its request id is stored before
    // the request leaves, so a process that dies in between can repeat the same request. The
    // second write adds fit attempt 501 from the answer.
    void createWritesTheRecordBeforeEnsure()
    {
        WorkbenchServices s;
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        s.take();
        testsupport::awaitTask(vm->createPlan());
        QCOMPARE(s.take(), (QStringList{"write new", "ensure 11 8 free req-1", "write fit"}));
        QCOMPARE(vm->generationStage(), Stage::AnalyzingFit);
        QVERIFY(vm->selectionLocked());
        QCOMPARE(s.pending.records.at(kScope).fitAttemptId.value_or(-1), qint64(501));
        QVERIFY(vm->isPollArmed());
        // The selection is held while the record is.
        vm->selectJdAttempt(7);
        // The call to select 7 is ignored because the stored record was made for 8; a changed
        // selection would no longer match the plan being generated.
        QCOMPARE(vm->selectedJdAttemptId().value_or(-1), qint64(8));
    }

    // If the record cannot be stored, the request must not go out, as nothing could pick it up
    // after a crash. The flow ends as Failed with an unlocked selection, so the user can try
    // again.
    void aRefusedWriteSendsNothing()
    {
        WorkbenchServices s;
        s.pending.writeFails = true;
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        testsupport::awaitTask(vm->createPlan());
        QVERIFY(ensures(s.journal).isEmpty());
        QCOMPARE(vm->generationStage(), Stage::Failed);
        QCOMPARE(vm->creationFailure(), Failure::PersistenceUnavailable);
        QCOMPARE(vm->errorMessage().value_or(QString()), QStringLiteral("暂时无法安全创建计划，请重试。"));
        QVERIFY(!vm->selectionLocked());
    }

    // The two rows are the two points at which the process can die: with a record that has just
    // the request id, or with one that also knows the fit attempt.
    void restoresAfterAKill_data()
    {
        QTest::addColumn<bool>("fitKnown");
        QTest::addColumn<Stage>("restored");
        QTest::newRow("before the ensure answer") << false << Stage::Submitting;
        QTest::newRow("fit attempt known") << true << Stage::AnalyzingFit;
    }
    // Simulates a kill by destroying the first view model and building a second one on the same
    // fakes, whose stored record survives. The second must resume from that record and not from
    // its own defaults.
    void restoresAfterAKill()
    {
        QFETCH(bool, fitKnown);
        QFETCH(Stage, restored);
        WorkbenchServices s;
        s.jds.pages.insert_or_assign(1, Result<JdAnalysisAttemptList>::ok(
                                            {{jdOf(7, JdAnalysisAttemptStatus::succeeded, 50),
                                              jdOf(8, JdAnalysisAttemptStatus::succeeded, 60)},
                                             1}));
        auto first = s.make();
        // Holds the unfinished createPlan() task in the outer scope, so that it outlives the
        // branch that starts it and is still suspended when the first view model is destroyed.
        std::optional<QCoro::Task<>> running;
        testsupport::awaitTask(first->load());
        // Both choices differ from the defaults: attempt 8 is newer, with time 60 against 50, and
        // the default tier would be free. Finding 7 and general later shows that they came from
        // the record.
        first->selectJdAttempt(7);
        first->selectTier(QStringLiteral("general"));
        if (fitKnown) {
            s.plans.fit.set({Result<MockInterviewFitStatus>::ok({Status::running})});
            testsupport::awaitTask(first->createPlan());
        } else {
            // The answer to ensure never arrives before the process dies.
            s.plans.ensure.hold = std::make_shared<Latch>();
            running.emplace(first->createPlan());
            // No event loop runs before this check, because createPlan() runs straight through
            // until it waits for the held answer. The ensure is therefore already in the journal.
            QCOMPARE(ensures(s.journal).size(), 1);
        }
        first.reset();
        // Keeps the old latch aside and removes it from the fake, so that the second view model's
        // ensure is answered at once while the first one's still waits.
        auto latch = s.plans.ensure.hold;
        s.plans.ensure.hold.reset();
        // A 503 keeps the restored flow in Submitting, and a running fit keeps it in AnalyzingFit.
        // Better answers would carry it past the stage under test.
        s.plans.ensure.set({apiError<MockInterviewPrepEnsureResult>(503, 0)});
        s.plans.fit.set({Result<MockInterviewFitStatus>::ok({Status::running})});
        s.take();

        auto second = s.make();
        testsupport::awaitTask(second->load());
        if (latch) {
            latch->open(); // the dead view model's answer changes nothing
            QCoreApplication::processEvents();
        }
        QCOMPARE(second->generationStage(), restored);
        QVERIFY(second->selectionLocked());
        QCOMPARE(second->selectedJdAttemptId().value_or(-1), qint64(7)); // not the newest: the record's
        QCOMPARE(second->selectedTierId().value_or(QString()), QStringLiteral("general"));
        const QStringList calls = s.take();
        // With a known fit attempt the restore asks for its status and sends no ensure. Without
        // one it sends the ensure again with the old id req-1, so the repeat carries the same
        // identity as the lost request.
        if (fitKnown) {
            QVERIFY(ensures(calls).isEmpty());
            QVERIFY(calls.contains(QStringLiteral("fit 501")));
        } else {
            QCOMPARE(ensures(calls), (QStringList{"ensure 11 7 general req-1"}));
        }
        QVERIFY(second->isPollArmed());
    }

    // A 503 leaves the outcome of the request open, so the record is kept and the poll repeats it.
    // createPlan() and the first two polls get a 503 and the third poll succeeds, which makes four
    // ensures, all under req-1. No error is shown meanwhile.
    void ensureRetriesWithTheSameRequestId()
    {
        WorkbenchServices s;
        s.plans.ensure.set({apiError<MockInterviewPrepEnsureResult>(503, 0), apiError<MockInterviewPrepEnsureResult>(503, 0),
                            apiError<MockInterviewPrepEnsureResult>(503, 0),
                            Result<MockInterviewPrepEnsureResult>::ok({501, Status::queued})});
        s.plans.fit.set({Result<MockInterviewFitStatus>::ok({Status::running})});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        testsupport::awaitTask(vm->createPlan());
        for (int poll = 0; poll < 2; ++poll) {
            QCOMPARE(vm->generationStage(), Stage::Submitting);
            QVERIFY(!vm->errorMessage());
            QVERIFY(!vm->statusRefreshFailed());
            s.clock.advance(VM::kPollIntervalMs);
        }
        QCOMPARE(vm->generationStage(), Stage::Submitting);
        s.clock.advance(VM::kPollIntervalMs);
        QCOMPARE(vm->generationStage(), Stage::AnalyzingFit);
        QVERIFY(!vm->errorMessage());
        const QStringList sent = ensures(s.journal);
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent.filter(QStringLiteral("req-1")).size(), 4);
    }

    // Follows one plan from creation to Ready. The protocol is running at its first status read
    // and succeeded at the next, so two polls are needed after createPlan().
    void readyPinsAndHighlightsThePlan()
    {
        WorkbenchServices s;
        s.plans.setPlans({planOf(40, Status::succeeded, 900), planOf(41, Status::succeeded, 800)});
        s.plans.protocol.set({Result<MockInterviewProtocolStatus>::ok({77, Status::running, {}}),
                              Result<MockInterviewProtocolStatus>::ok({77, Status::succeeded, {}})});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        testsupport::awaitTask(vm->createPlan());
        QCOMPARE(vm->generationStage(), Stage::AnalyzingFit);
        s.clock.advance(VM::kPollIntervalMs); // fit succeeded, protocol running
        QCOMPARE(vm->generationStage(), Stage::GeneratingProtocol);
        // The new plan is older than the others by its ctime.
        s.plans.setPlans({planOf(40, Status::succeeded, 900), planOf(41, Status::succeeded, 800),
                          planOf(77, Status::succeeded, 100)});
        // These answers must be in place before the next poll, because reaching Ready reloads both
        // plans and config. With the second config field true the default tier becomes general,
        // where false gave free in the loading test.
        s.plans.config.set({Result<MockInterviewPrepConfig>::ok(
            {{{QStringLiteral("free"), QStringLiteral("Free"), 0}, {QStringLiteral("general"), QStringLiteral("General"), 20}},
             true})});
        s.clock.advance(VM::kPollIntervalMs);
        QCOMPARE(vm->generationStage(), Stage::Ready);
        QCOMPARE(vm->readyPlanId().value_or(-1), qint64(77));
        QVERIFY(s.pending.records.empty());
        QVERIFY(!vm->selectionLocked());
        // By time alone plan 77 would come last, with 100 against 900 and 800. It leads because a
        // plan that has just become ready is pinned to the top.
        QCOMPARE(vm->plans().first().attemptId, qint64(77));
        QCOMPARE(vm->planRows()->value(0, "attemptId").toLongLong(), qint64(77));
        QCOMPARE(vm->property("createButtonLabel").toString(), QStringLiteral("再生成一份计划"));
        // A free plan re-defaults the tier on the next config load.
        QCOMPARE(vm->selectedTierId().value_or(QString()), QStringLiteral("general"));
        // The obligation is met: nothing is left to watch.
        QVERIFY(!vm->isPollArmed());
        // Clearing the marker ends the highlight but not the pin, so the row does not jump away
        // under the user.
        vm->clearReadyMarker();
        QVERIFY(!vm->readyPlanId());
        QCOMPARE(vm->plans().first().attemptId, qint64(77));
    }

    // In the second row the user is moved from best to general. The third row has no general tier
    // to move to, so the selection ends up empty, which the test also expects to switch the create
    // button off.
    void businessRejections_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("generalOffered");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tier");
        QTest::newRow("411004") << 411004 << true << Failure::InsufficientPoints
                                << QStringLiteral("Kestrova点不足，请充值后再生成面试计划。") << QStringLiteral("best");
        QTest::newRow("411005") << 411005 << true << Failure::FreeQuotaExhausted
                                << QStringLiteral("免费额度已用完，已切换到普通档位，请确认后重试。")
                                << QStringLiteral("general");
        QTest::newRow("411005 without general") << 411005 << false << Failure::FreeQuotaExhausted
                                                << QStringLiteral("免费额度已用完，已切换到普通档位，请确认后重试。")
                                                << QString();
    }
    // These errors come with HTTP status 200 and a business code. They are final answers, so
    // unlike after a 503 the record is cleared and the selection unlocked at once, and no poll
    // repeats the request.
    void businessRejections()
    {
        QFETCH(int, code);
        QFETCH(bool, generalOffered);
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        QFETCH(QString, tier);
        WorkbenchServices s;
        QList<MockInterviewPrepTier> tiers{{QStringLiteral("free"), QStringLiteral("Free"), 0},
                                           {QStringLiteral("best"), QStringLiteral("Best"), 60}};
        if (generalOffered)
            tiers << MockInterviewPrepTier{QStringLiteral("general"), QStringLiteral("General"), 20};
        s.plans.config.set({Result<MockInterviewPrepConfig>::ok({tiers, false})});
        s.plans.ensure.set({apiError<MockInterviewPrepEnsureResult>(200, code)});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        vm->selectTier(QStringLiteral("best"));
        testsupport::awaitTask(vm->createPlan());
        QCOMPARE(vm->generationStage(), Stage::Failed);
        QCOMPARE(vm->creationFailure(), failure);
        QCOMPARE(vm->errorMessage().value_or(QString()), text);
        QCOMPARE(vm->selectedTierId().value_or(QString()), tier);
        QVERIFY(s.pending.records.empty());
        QVERIFY(!vm->selectionLocked());
        QCOMPARE(vm->property("createButtonLabel").toString(), QStringLiteral("重新生成面试计划"));
        QCOMPARE(vm->property("createButtonActive").toBool(), !tier.isEmpty());
    }

    // The pending record is shared by the workbenches of one account. Before finishing, the view
    // model must notice that the stored record is no longer its own, leave it in place and follow
    // it instead of reporting plan 77 as ready.
    void aSupersededRecordIsAdopted()
    {
        WorkbenchServices s;
        s.plans.ensure.set({Result<MockInterviewPrepEnsureResult>::ok({501, Status::succeeded})});
        s.plans.protocol.set({Result<MockInterviewProtocolStatus>::ok({77, Status::running, {}})});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        testsupport::awaitTask(vm->createPlan());
        QCOMPARE(vm->generationStage(), Stage::GeneratingProtocol);
        // Another workbench of the account replaced the record meanwhile.
        MockInterviewPrepPendingRecord other{kScope, 11, 8, QStringLiteral("general"), QStringLiteral("other"), std::nullopt};
        s.pending.records[kScope] = other;
        s.plans.protocol.set({Result<MockInterviewProtocolStatus>::ok({77, Status::succeeded, {}})});
        s.plans.ensure.hold = std::make_shared<Latch>(); // the adopted record's ensure waits
        s.clock.advance(VM::kPollIntervalMs);
        QCOMPARE(vm->generationStage(), Stage::Submitting);
        QVERIFY(!vm->readyPlanId());
        QVERIFY(vm->pendingRecord() == other);
        QCOMPARE(vm->selectedJdAttemptId().value_or(-1), qint64(8));
        QVERIFY(vm->selectionLocked());
        QVERIFY(s.pending.records.at(kScope) == other);
        // Lets the held ensure go on and gives its task a turn of the event loop before the locals
        // are destroyed.
        s.plans.ensure.hold->open();
        QCoreApplication::processEvents();
    }

    // Ready depends on the record being cleared. Otherwise a restart would find a record for a
    // plan that is already done. When the clear fails, the stage stays at GeneratingProtocol with
    // a refresh failure, and the next poll tries again and gets to Ready.
    void aFailedClearKeepsTheFlow()
    {
        WorkbenchServices s;
        s.plans.ensure.set({Result<MockInterviewPrepEnsureResult>::ok({501, Status::succeeded})});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        s.pending.clearFails = true;
        testsupport::awaitTask(vm->createPlan());
        QCOMPARE(vm->generationStage(), Stage::GeneratingProtocol);
        QVERIFY(vm->statusRefreshFailed());
        s.pending.clearFails = false;
        s.clock.advance(VM::kPollIntervalMs);
        QCOMPARE(vm->generationStage(), Stage::Ready);
        QVERIFY(!vm->statusRefreshFailed());
    }

    // A switch is noticed when the app comes to the front, where the scope is read again.
    // Selections, plans and the generation stage belong to the old account and must go, and its
    // fit attempt must not be queried for the new one.
    void anAccountSwitchResets()
    {
        WorkbenchServices s;
        s.plans.fit.set({Result<MockInterviewFitStatus>::ok({Status::running})});
        s.plans.setPlans({planOf(40, Status::running, 900)});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        testsupport::awaitTask(vm->createPlan());
        QVERIFY(vm->selectionLocked());
        vm->pausePolling();
        // The blanks around the key are part of the fake's answer.
        s.scopes.answer = Result<QString>::ok(QStringLiteral("  account:bob "));
        s.resumes.all.clear();
        s.plans.setPlans({});
        s.take();
        testsupport::awaitTask(vm->onForeground());
        QCOMPARE(vm->generationStage(), Stage::Idle);
        QVERIFY(!vm->selectionLocked());
        QVERIFY(!vm->pendingRecord());
        QVERIFY(vm->resumeAttempts().isEmpty());
        QVERIFY(!vm->selectedResumeAttemptId());
        QCOMPARE(vm->selectedJdAttemptId().value_or(-1), qint64(8)); // the new account's own default
        QVERIFY(vm->plans().isEmpty());
        QVERIFY(!vm->isLoading());
        const QStringList calls = s.take();
        QVERIFY(ensures(calls).isEmpty());
        QVERIFY(!calls.contains(QStringLiteral("fit 501")));
        // Alice's record stays hers.
        QCOMPARE(s.pending.records.count(kScope), size_t(1));
    }

    // While a plan is running, one poll interval costs one read of the first plan page. Pausing
    // must cancel the timer itself: ten intervals pass without a call and without a backlog to
    // catch up on later.
    void pollingPausesBehindTheWindow()
    {
        WorkbenchServices s;
        s.plans.setPlans({planOf(40, Status::running, 900)});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        QVERIFY(vm->isPollArmed());
        s.take();
        s.clock.advance(VM::kPollIntervalMs);
        QCOMPARE(s.take(), QStringList{"plans 1"});
        vm->pausePolling();
        QVERIFY(!vm->isPollArmed());
        s.clock.advance(10 * VM::kPollIntervalMs);
        QVERIFY(s.take().isEmpty());
        testsupport::awaitTask(vm->onForeground());
        // The recovery re-reads the record and the running plan at once, then polls again.
        QCOMPARE(s.take(), (QStringList{"read", "plans 1"}));
        QVERIFY(vm->isPollArmed());
        s.plans.setPlans({planOf(40, Status::succeeded, 900)});
        s.clock.advance(VM::kPollIntervalMs);
        QCOMPARE(s.take(), QStringList{"plans 1"});
        QVERIFY(!vm->isPollArmed()); // nothing left running
    }

    // If the store cannot be read, an earlier request may still be pending, and creating a new
    // plan could double it. createPlan() is therefore refused, while retryCreate() reads the store
    // first and then creates. The button stays active because pressing it is the way out.
    void anUnreadableStoreKeepsTheRetryActive()
    {
        WorkbenchServices s;
        s.pending.readFails = true;
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        QCOMPARE(vm->generationStage(), Stage::Failed);
        QCOMPARE(vm->creationFailure(), Failure::PendingStateUnavailable);
        QCOMPARE(vm->errorMessage().value_or(QString()), QStringLiteral("暂时无法安全创建计划，请重试。"));
        QVERIFY(vm->canRetry());
        QVERIFY(vm->property("createButtonActive").toBool());
        testsupport::awaitTask(vm->createPlan()); // refused until the store was read
        QVERIFY(ensures(s.journal).isEmpty());
        QVERIFY(vm->property("createButtonActive").toBool());
        s.pending.readFails = false;
        testsupport::awaitTask(vm->retryCreate());
        QCOMPARE(ensures(s.journal).size(), 1);
        QCOMPARE(vm->generationStage(), Stage::AnalyzingFit);
    }

    // The rows' labels are built with tr(): a language switch rebuilds them in place.
    void rowLabelsFollowALanguageSwitch()
    {
        WorkbenchServices s;
        s.plans.setPlans({planOf(40, Status::succeeded, 900)});
        auto vm = s.make();
        QAbstractItemModelTester planTester(vm->planRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        testsupport::awaitTask(vm->load());
        // Removing and installing a translator notifies the application at once, so the rows can
        // be read again right after each switch without running the event loop.
        QCOMPARE(vm->planRows()->value(0, "actionLabel").toString(), QStringLiteral("\u5f00\u59cb\u9762\u8bd5"));
        QCoreApplication::removeTranslator(&m_chinese);
        // Whatever fails below, the next tests run in Chinese again.
        auto restore = qScopeGuard([this] { QCoreApplication::installTranslator(&m_chinese); });
        QCOMPARE(vm->planRows()->value(0, "actionLabel").toString(), QStringLiteral("Start interview"));
        QVERIFY(vm->planRows()->value(0, "line").toString().endsWith(QStringLiteral(" \u00b7 Ready")));
        // The guard is for an early return from a failed check. On the normal path it is dismissed
        // first, or the translator would be installed a second time on leaving.
        restore.dismiss();
        QCoreApplication::installTranslator(&m_chinese);
        QCOMPARE(vm->planRows()->value(0, "actionLabel").toString(), QStringLiteral("\u5f00\u59cb\u9762\u8bd5"));
    }

    // The call column is the journal entry expected from prepare(). It is empty for a running
    // session, which is joined through its id without asking the service.
    void prepareAnswers_data()
    {
        QTest::addColumn<QString>("sessionStatus");
        QTest::addColumn<bool>("continuable");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("label");
        QTest::newRow("no continuation") << QString() << false << "prepare 40" << "开始面试";
        QTest::newRow("running") << "running" << false << "" << "返回面试";
        QTest::newRow("continuable") << "ended" << true << "continue 300" << "继续练习";
        QTest::newRow("ended") << "ended" << false << "prepare 40" << "从头再练";
    }
    // The continuation holds session id 300, its status, 3 of 8 covered and whether it can be
    // continued. An ended session yields "continue 300" if continuable and otherwise "prepare 40",
    // which starts the plan afresh.
    void prepareAnswers()
    {
        QFETCH(QString, sessionStatus);
        QFETCH(bool, continuable);
        QFETCH(QString, call);
        QFETCH(QString, label);
        WorkbenchServices s;
        std::optional<MockInterviewPlanContinuation> continuation;
        if (!sessionStatus.isEmpty())
            continuation = MockInterviewPlanContinuation{300, sessionStatus, 3, 8, continuable};
        s.plans.setPlans({planOf(40, Status::succeeded, 900, continuation)});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        QCOMPARE(vm->planRows()->value(0, "actionLabel").toString(), label);
        if (continuation)
            QVERIFY(vm->planRows()->value(0, "line").toString().endsWith(QStringLiteral(" · 已覆盖 3/8")));
        s.take();
        const auto result = testsupport::awaitTask(vm->prepare(vm->plans().first()));
        QVERIFY(result);
        QCOMPARE(s.take(), call.isEmpty() ? QStringList() : QStringList{call});
        // For the running session the address is built locally from session id 300 and the result
        // is marked as reused.
        if (call.isEmpty()) {
            QCOMPARE(result->wsUrl, QStringLiteral("/api/mock-interview/session?session_id=300"));
            QVERIFY(result->reused);
        }
        QVERIFY(!vm->preparingPlanId());
    }

    // Two codes have a text of their own; the third row stands for an unlisted code, which falls
    // back to the general message.
    void prepareFailures_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("points") << 407002 << "Kestrova点不足，请充值后再开始模拟面试。";
        QTest::newRow("not ready") << 412001 << "面试计划尚未生成完成。";
        QTest::newRow("other") << 500001 << "暂时无法开始模拟面试，请稍后重试。";
    }
    void prepareFailures()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        WorkbenchServices s;
        // Plan 41 is still queued, so prepare() refuses it and its row action is disabled. Plan 40
        // is ready and reaches the service, whose error gives the text checked at the end.
        s.plans.setPlans({planOf(40, Status::succeeded, 900), planOf(41, Status::queued, 800)});
        s.plans.prepareAnswer.set({apiError<MockInterviewPrepareResult>(200, code)});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        QVERIFY(!vm->planRows()->value(1, "actionEnabled").toBool()); // queued
        QVERIFY(!testsupport::awaitTask(vm->prepare(vm->plans().at(1))));
        QVERIFY(!testsupport::awaitTask(vm->prepare(vm->plans().at(0))));
        QCOMPARE(vm->errorMessage().value_or(QString()), text);
    }

    // A session closed with true as the second argument is still being saved. Its plan cannot be
    // started meanwhile, although the last listing calls the session running and continuable.
    // Polling goes on until a listing shows session 300 as ended, which releases the plan and
    // stops the poll.
    void aSessionSavingHoldsThePlan()
    {
        WorkbenchServices s;
        const MockInterviewPlanContinuation running{300, QStringLiteral("running"), 1, 8, true};
        s.plans.setPlans({planOf(40, Status::succeeded, 900, running)});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        testsupport::awaitTask(vm->onSessionClosed(300, true));
        QVERIFY(vm->isSavingSession(vm->plans().first()));
        QCOMPARE(vm->planRows()->value(0, "actionLabel").toString(), QStringLiteral("正在保存本场记录"));
        QVERIFY(!vm->planRows()->value(0, "actionEnabled").toBool());
        QVERIFY(!testsupport::awaitTask(vm->prepare(vm->plans().first())));
        QVERIFY(vm->isPollArmed());
        s.plans.setPlans({planOf(40, Status::succeeded, 900, MockInterviewPlanContinuation{300, "ended", 2, 8, true})});
        s.clock.advance(VM::kPollIntervalMs);
        QVERIFY(!vm->isSavingSession(vm->plans().first()));
        QVERIFY(!vm->isPollArmed());
    }

    // The page shown again while its first load still runs: an analysis that finished after
    // that load read the lists shows without another visit.
    void aReloadAskedDuringTheLoadRunsAfterIt()
    {
        WorkbenchServices s;
        s.plans.holdPages = std::make_shared<Latch>();
        auto vm = s.make();
        auto loading = vm->load();
        QTRY_VERIFY(s.journal.contains(QStringLiteral("plans 1"))); // the lists were read
        s.resumes.all << attemptOf(13, ResumeAnalysisAttemptStatus::succeeded, 1, 300);
        // This await returns although the load is still stuck at the closed latch, so the reload
        // is just noted and left for the load to carry out. If it waited for the load, the test
        // would hang here.
        testsupport::awaitTask(vm->reloadMaterials());
        s.plans.holdPages->open();
        testsupport::awaitTask(std::move(loading));
        // The noted reload has no task the test could await, so the list is checked until attempt
        // 13 turns up. With time 300 it is expected first.
        QTRY_COMPARE(vm->resumeAttempts().size(), 2);
        QCOMPARE(vm->resumeAttempts().first().attemptId, qint64(13));
    }

    // The app comes to the front while the first load waits: the recovery that takes the load
    // over reads again whatever the load had not yet taken in, so nothing stays empty.
    void foregroundDuringTheFirstLoad_data()
    {
        // Each row names the answer the load is waiting for when the app returns, and whether the
        // account scope can be read at that moment.
        QTest::addColumn<QString>("wait");
        QTest::addColumn<bool>("scopeReadable");
        QTest::newRow("account scope") << "scope" << true;
        QTest::newRow("materials and tiers") << "config" << true;
        QTest::newRow("first plan page") << "plans" << true;
        QTest::newRow("tiers, scope unreadable at the front") << "config" << false;
        QTest::newRow("first page, scope unreadable at the front") << "plans" << false;
    }
    void foregroundDuringTheFirstLoad()
    {
        QFETCH(QString, wait);
        QFETCH(bool, scopeReadable);
        WorkbenchServices s;
        s.plans.setPlans({planOf(40, Status::succeeded, 900)});
        auto hold = std::make_shared<Latch>();
        if (wait == QLatin1String("scope"))
            s.scopes.hold = hold;
        else if (wait == QLatin1String("config"))
            s.plans.config.hold = hold;
        else
            s.plans.holdPages = hold;
        auto vm = s.make();
        auto loading = vm->load();
        // The scope fake is watched through its call counter, the other two through the journal.
        // Waiting for the call makes sure that the load has reached the intended point before it
        // is interrupted.
        if (wait == QLatin1String("scope"))
            QTRY_COMPARE_WITH_TIMEOUT(s.scopes.calls, 1, testsupport::kEventWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(s.journal.contains(wait == QLatin1String("config") ? QStringLiteral("config")
                                                                                         : QStringLiteral("plans 1")),
                                     testsupport::kEventWaitMs);
        QVERIFY(vm->isLoading());
        vm->pausePolling(); // another window takes the focus…
        if (!scopeReadable)
            s.scopes.answer = Result<QString>::error(NetworkException(QStringLiteral("keychain locked")));
        // The recovery has to start while the latch is closed, so that it overlaps the load. Both
        // tasks are then awaited, because the test checks that neither leaves a gap or a stuck
        // loading flag.
        auto recovering = vm->onForeground(); // …and gives it back
        hold->open();
        testsupport::awaitTask(std::move(recovering));
        testsupport::awaitTask(std::move(loading));

        QCOMPARE(vm->resumeAttempts().size(), 1);
        QCOMPARE(vm->jdAttempts().size(), 2);
        QCOMPARE(vm->tiers().size(), 3);
        QCOMPARE(vm->selectedTierId().value_or(QString()), QStringLiteral("free"));
        QCOMPARE(vm->plans().size(), 1);
        QVERIFY(!vm->isLoading());
        // canSubmit() holds in both cases, as it does not depend on the account being confirmed.
        // With the scope unreadable, the plan is created through retryCreate() once the scope can
        // be read again.
        QVERIFY(vm->canSubmit());
        if (scopeReadable) {
            QVERIFY(!vm->errorMessage());
            QVERIFY(vm->property("createButtonActive").toBool());
            testsupport::awaitTask(vm->createPlan());
            QCOMPARE(ensures(s.journal).size(), 1);
        } else {
            // Creating waits for a confirmed account; the retry confirms it.
            QVERIFY(vm->canRetry());
            s.scopes.answer = Result<QString>::ok(kScope);
            testsupport::awaitTask(vm->retryCreate());
            QCOMPARE(ensures(s.journal).size(), 1);
        }
    }

    // A retry pressed while the first load still reads: the load it takes over is read again.
    void aRetryDuringTheFirstLoadKeepsItsLists()
    {
        // The unreadable record makes a retry possible while the config answer is still held, so
        // retryCreate() overlaps the load. Tiers and resume analyses must arrive all the same, and
        // the two tasks together must send one ensure.
        WorkbenchServices s;
        s.pending.readFails = true;
        s.plans.config.hold = std::make_shared<Latch>();
        auto vm = s.make();
        auto loading = vm->load();
        QTRY_VERIFY_WITH_TIMEOUT(vm->canRetry(), testsupport::kEventWaitMs); // the record could not be read
        QVERIFY(vm->isLoading());
        s.pending.readFails = false;
        auto retrying = vm->retryCreate();
        s.plans.config.hold->open();
        testsupport::awaitTask(std::move(retrying));
        testsupport::awaitTask(std::move(loading));
        QCOMPARE(vm->tiers().size(), 3);
        QCOMPARE(vm->resumeAttempts().size(), 1);
        QVERIFY(!vm->isLoading());
        QCOMPARE(ensures(s.journal).size(), 1);
    }

    // A session's page closes and the refresh it asked for still reads when the window comes
    // back to the front: the recovery reads the pages again in its place.
    void aRefreshTakenOverByTheForegroundStillLands()
    {
        WorkbenchServices s;
        // This session is both running and continuable, and the label offers the return to it:
        // running takes precedence over continuing.
        s.plans.setPlans({planOf(40, Status::succeeded, 900, MockInterviewPlanContinuation{300, "running", 1, 8, true})});
        auto vm = s.make();
        testsupport::awaitTask(vm->load());
        QCOMPARE(vm->planRows()->value(0, "actionLabel").toString(), QStringLiteral("返回面试"));
        s.plans.setPlans({planOf(40, Status::succeeded, 900, MockInterviewPlanContinuation{300, "ended", 2, 8, true})});
        // The held page stalls the refresh that onSessionClosed() starts. Pausing and coming back
        // takes it over, and the label must still change to the one for an ended, continuable
        // session rather than stay at the old answer.
        s.plans.holdPages = std::make_shared<Latch>();
        s.take();
        auto closing = vm->onSessionClosed(300, false);
        QTRY_VERIFY_WITH_TIMEOUT(s.journal.contains(QStringLiteral("plans 1")), testsupport::kEventWaitMs);
        vm->pausePolling();
        auto recovering = vm->onForeground();
        s.plans.holdPages->open();
        testsupport::awaitTask(std::move(recovering));
        testsupport::awaitTask(std::move(closing));
        QCOMPARE(vm->planRows()->value(0, "actionLabel").toString(), QStringLiteral("继续练习"));
        QVERIFY(!vm->isLoading());
    }

    // A disposed view model must ignore answers that arrive late: no signal, no plans and no poll,
    // even though the released page holds a running plan that would otherwise arm one.
    void disposeDropsInFlightResults()
    {
        WorkbenchServices s;
        s.plans.holdPages = std::make_shared<Latch>();
        auto vm = s.make();
        int notified = 0;
        connect(vm.get(), &VM::changed, this, [&notified] { ++notified; });
        auto loading = vm->load();
        Q_UNUSED(loading);
        vm->dispose();
        // Starts the count over after dispose(), so that signals from the load's start or from
        // disposing do not count.
        notified = 0;
        s.plans.setPlans({planOf(40, Status::running, 900)});
        s.plans.holdPages->open();
        QCoreApplication::processEvents();
        QCOMPARE(notified, 0);
        QVERIFY(vm->plans().isEmpty());
        QVERIFY(!vm->isPollArmed());
    }
};

// Creates a QCoreApplication without a GUI, which is enough for the event loop and translators
// used here. The .moc include below is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestMockInterviewWorkbenchViewModel)
#include "tst_mock_interview_workbench_view_model.moc"
