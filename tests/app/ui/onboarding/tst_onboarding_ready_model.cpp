/*
 * Runs the model behind the onboarding ready page against a real flow and router, with the
 * service, the audio engine and analytics replaced by scripted objects. Each test builds its own
 * Rig and calls open(), which stores a progress record, starts the flow from it, creates the model
 * and moves the router to the mock interview page. The test then scripts the engine or the plan
 * state, runs _checkMicrophone() or _start(), and reads what was left behind in the engine's
 * calls, the analytics lines, the skips and the router's location. Scripting has to come before
 * the start it is meant to affect.
 */
#include "ui/onboarding/view_models/onboarding_ready_model.h"

#include "data/repositories/auth/auth_repository.h"
#include "event_wait.h"
#include "l10n/app_translator.h"
#include "mock_interview_plan_routes.h"
#include "onboarding_routes.h"
#include "ui/onboarding/onboarding_ready_fakes.h"
#include "ui/onboarding/onboarding_stand_in.h"
#include "routing/app_router.h"
#include "routing/route_extras.h"
#include "test_environment.h"
#include "ui/sign_in_test_support.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

using Mic = OnboardingReadyModel::MicResult;

// Used both for the Rig's base and for the progress record in open(); the two have to agree for
// the flow to find its record.
const QString kScope = QStringLiteral("account:user-8");

// Answers at once without suspending, so a sign-in check by the router waits on nothing.
class SignedInAuth : public AuthRepository {
public:
    QCoro::Task<bool> isAuthenticated() override { co_return true; }
};

// Flattens each tracked event into one string, so a test can look for a whole event or count how
// often it came. The event name passed as the first argument is dropped.
class RecordingAnalytics : public AppAnalyticsService {
public:
    QStringList lines; // "screen action extra=value …"
    QCoro::Task<bool> track(QString, AnalyticsProperties properties) override
    {
        // Screen and action give their bare value, other properties give key=value, in the order
        // the container yields them. Screen onboarding_mock, action mock_finished and end_reason
        // completed become "onboarding_mock mock_finished end_reason=completed".
        QStringList parts;
        for (const auto &[key, value] : properties)
            parts << (key == QLatin1String("screen") || key == QLatin1String("action")
                          ? value.toString()
                          : key + QLatin1Char('=') + value.toString());
        lines << parts.join(QLatin1Char(' '));
        co_return true;
    }
};

// A free coroutine with its arguments by value, so the reason lives in the coroutine's own frame.
// The lambda in open() only forwards to it and is no coroutine itself, which keeps captures out of
// the question of lifetime.
QCoro::Task<> recordSkip(QStringList *skips, QString reason)
{
    skips->append(reason);
    co_return;
}

// The flow at its ready step over the stand-in, its plan prepared, and a router of a
// signed-in user for the live route.
struct Rig : OnboardingStandIn {
    // Declaration order matters here: members are destroyed in reverse, so the model goes first,
    // then the flow, and only then the router, the engines and the analytics whose addresses the
    // model was given. The router likewise goes before the auth it points to.
    RecordingAnalytics analytics;
    ScriptedEngines engines;
    SignedInAuth auth;
    AppRouter router{&auth};
    QStringList skips;
    std::unique_ptr<OnboardingFlowViewModel> flow;
    std::unique_ptr<OnboardingReadyModel> model;

    Rig() : OnboardingStandIn(kScope, QStringLiteral("+8613800000088")) {}
    MockInterviewPlanRoutesState &plans() { return mockInterviewPlanRoutesState(service()); }
    EngineScript &engine() { return engines.script; }

    // Opens the ready page over a plan with these topics; false when the plan never arrives.
    bool open(std::optional<QStringList> topics = std::nullopt,
              std::optional<QString> presetLabel = QStringLiteral("Backend engineer"))
    {
        plans().topics = topics;
        plans().activeReads = 0;
        plans().addPlan();
        // The record is what places the flow at the ready step. It names the attempt of the first
        // plan, so addPlan() has to run before it is filled in.
        OnboardingProgress record = OnboardingProgress::fresh(kScope, clock.nowMs());
        record.step = OnboardingStep::ready;
        record.fitAttemptId = plans().plans.first().fitAttemptId;
        record.jdPresetLabel = presetLabel;
        // Has to be stored before flow->start(), which resumes from it.
        if (!testsupport::awaitTask(progress.write(record)).isOk())
            return false;
        OnboardingFlowViewModel::Services s = flowServices();
        // The flow and the model report to the same recorder, so one list shows the events of
        // both.
        s.analytics = &analytics;
        flow = std::make_unique<OnboardingFlowViewModel>(s);
        testsupport::awaitTask(flow->start());
        clock.advance(0);
        // Waits for a status to have arrived and for polling to be over, so that no poll is still
        // running when the model is built. A timeout makes open() return false, which the tests
        // catch with QVERIFY.
        if (!QTest::qWaitFor([&] { return flow->protocolStatus().has_value() && !flow->polling(); }, testsupport::kEventWaitMs))
            return false;
        // The callback keeps a pointer to this Rig's list, and the model keeps company with
        // addresses of other members, so a Rig must not be moved or copied once opened.
        QStringList *recorded = &skips;
        model = std::make_unique<OnboardingReadyModel>(
            flow.get(), OnboardingReadyModel::Services{&engines, &analytics, &router},
            [recorded](QString reason) { return recordSkip(recorded, std::move(reason)); });
        // Gives the router up to 100 rounds of events to fill its stack before go() is called.
        // Running out of rounds is no failure here; the wait on the location below decides.
        for (int i = 0; i < 100 && router.stack().isEmpty(); ++i)
            QCoreApplication::processEvents();
        router.go(QStringLiteral("/mock-interview"));
        return QTest::qWaitFor([&] { return router.location() == QLatin1String("/mock-interview"); }, testsupport::kEventWaitMs);
    }
    // Counts requests sent, not sessions created; the two differ when a running session is handed
    // back.
    int prepares() { return int(bodiesTo(service(), QLatin1String("/api/mock-interview/prepare")).size()); }
    // Gives the expected text in the format RecordingAnalytics writes, so it can be compared with
    // a recorded line as a whole.
    QString micLine(Mic result) const
    {
        return QStringLiteral("onboarding_ready mic_result result=") + OnboardingReadyModel::nameOf(result);
    }
};

} // namespace

class TestOnboardingReadyModel : public QObject {
    Q_OBJECT
    // The texts the onboarding shows, in the default language.
    AppTranslator m_chinese{nullptr};
private slots:
    // The first three topics of the plan, and the job line with and without a job title.
    void topicsAndJobLine_data()
    {
        QTest::addColumn<std::optional<QStringList>>("topics");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("jobLine");
        const QStringList five{"Caching", "Queues", "SQL tuning", "Incidents", "Code review"};
        // Five topics go in and five.first(3) is expected: Caching, Queues and SQL tuning.
        QTest::newRow("five topics") << std::optional(five) << std::optional<QString>(QStringLiteral("后端开发工程师"))
                                     << five.first(3) << "后端开发工程师 · 按你的简历出的题";
        // The list is present but empty, which is not the same as the nullopt that open() takes by
        // default. Without a job title the line also loses the " · " separator.
        QTest::newRow("no topics") << std::optional(QStringList{}) << std::optional<QString>() << QStringList{}
                                   << "按你的简历出的题";
    }
    void topicsAndJobLine()
    {
        QFETCH(std::optional<QStringList>, topics);
        QFETCH(std::optional<QString>, label);
        QFETCH(QStringList, shown);
        QFETCH(QString, jobLine);
        Rig r;
        QVERIFY(r.open(topics, label));
        QAbstractItemModelTester tester(r.model->topics(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList titles;
        for (int row = 0; row < r.model->topics()->count(); ++row) {
            // Numbers shown to the user start at 1, so row 0 carries 1.
            QCOMPARE(r.model->topics()->value(row, "number").toInt(), row + 1);
            titles << r.model->topics()->value(row, "title").toString();
        }
        QCOMPARE(titles, shown);
        QCOMPARE(r.model->jobLine(), jobLine);
        QCOMPARE(r.model->startLabel(), QStringLiteral("开始面试"));
        QVERIFY(r.model->problem().isEmpty());
    }

    // What the microphone check finds, what the page then shows, what it reports, and that
    // each check's engine client is disposed (a failing dispose changes nothing).
    void microphoneCheck_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("voiceProcessing");
        QTest::addColumn<int>("permission");
        QTest::addColumn<int>("afterRequest");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("failDispose");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("problem");
        // The statuses pass through the table as int and are cast back to Status in the test.
        const int granted = int(Status::granted), denied = int(Status::denied), undetermined = int(Status::undetermined);
        const QString refused = QStringLiteral(
            "需要麦克风权限才能开始模拟面试。请在系统设置里允许Kestrova使用麦克风，再回来点开始。");
        const QString notReady = QStringLiteral("麦克风暂时没准备好，请再点一次开始。");
        // Permission is already granted here, yet the check ends after "support": without voice
        // processing the computer is unsupported and the permission is never looked at.
        QTest::newRow("no voice processing") << true << false << granted << granted << false << false
                                             << int(Mic::unsupported) << QStringList{"support"} << "";
        QTest::newRow("no engine support") << false << true << undetermined << granted << false << false
                                           << int(Mic::unsupported) << QStringList{"support"} << "";
        QTest::newRow("refused when asked") << true << true << undetermined << denied << false << false
                                            << int(Mic::denied) << QStringList{"support", "permission", "request"}
                                            << refused;
        // An earlier refusal does not end the check at the status; a request is still made and its
        // answer decides. The failing dispose must not turn the denied result into an error.
        QTest::newRow("refused before") << true << true << denied << denied << false << true << int(Mic::denied)
                                        << QStringList{"support", "permission", "request"} << refused;
        // The failure comes while asking for support, so the permission is never read, and the
        // user gets a text asking for another try.
        QTest::newRow("engine fails") << true << true << granted << granted << true << false << int(Mic::error)
                                      << QStringList{"support"} << notReady;
        QTest::newRow("granted when asked") << true << true << undetermined << granted << false << true
                                            << int(Mic::granted) << QStringList{"support", "permission", "request"}
                                            << "";
    }
    void microphoneCheck()
    {
        QFETCH(bool, supported);
        QFETCH(bool, voiceProcessing);
        QFETCH(int, permission);
        QFETCH(int, afterRequest);
        QFETCH(bool, fails);
        QFETCH(bool, failDispose);
        QFETCH(int, result);
        QFETCH(QStringList, calls);
        QFETCH(QString, problem);
        Rig r;
        QVERIFY(r.open());
        r.engine().support = {supported, MockInterviewAudioPlatform::macos, voiceProcessing};
        r.engine().permission = Status(permission);
        r.engine().afterRequest = Status(afterRequest);
        r.engine().failSupport = fails;
        r.engine().failDispose = failDispose;
        const Mic mic = testsupport::awaitTask(r.model->_checkMicrophone());
        QCOMPARE(int(mic), result);
        QCOMPARE(r.engine().calls, calls);
        // One engine client made and one disposed for each check, whatever its result and also
        // when the dispose itself fails.
        QCOMPARE(r.engine().made, 1);
        QCOMPARE(r.engine().disposed, 1);

        // The same through start: its report, its problem, and nothing prepared unless granted.
        r.engine().calls.clear();
        // The granted row stops here, because its start would go on to prepare a session and open
        // the live route, which trialOpensTheLiveRoute() covers.
        if (mic != Mic::granted) {
            QSignalSpy dialogs(r.model.get(), &OnboardingReadyModel::endDialogRequested);
            // Kept unawaited: for an unsupported computer the start stays suspended until
            // endDialogClosed(), so awaiting it before closing the dialog would not finish.
            auto starting = r.model->_start();
            if (mic == Mic::unsupported) {
                QTRY_COMPARE(dialogs.size(), 1);
                QCOMPARE(dialogs.first().at(0).toString(), QStringLiteral("这台电脑暂时不能模拟面试"));
                QVERIFY(dialogs.first().at(1).toString().startsWith(QStringLiteral("模拟面试需要电脑支持通话降噪")));
                QVERIFY(r.skips.isEmpty()); // not before the dialog is closed
                r.model->endDialogClosed();
            }
            testsupport::awaitTask(std::move(starting));
            // Only an unsupported computer ends the onboarding with a skip. Denied and error leave
            // the user on the page with a problem text, and only denied offers the settings.
            QCOMPARE(r.skips, mic == Mic::unsupported ? QStringList{"audio_unsupported"} : QStringList{});
            QCOMPARE(r.model->problem(), problem);
            QCOMPARE(r.model->offersSettings(), mic == Mic::denied);
            QCOMPARE(r.prepares(), 0);
            QVERIFY(!r.model->busy());
            // Two checks have run by now but one line is expected: the report belongs to _start(),
            // not to a direct call of _checkMicrophone().
            QCOMPARE(r.analytics.lines.count(r.micLine(mic)), 1);
        }
    }

    // A page that goes while the check waits asks for no permission and goes no further.
    void aGonePageAsksNothing()
    {
        Rig r;
        QVERIFY(r.open());
        r.engine().permission = Status::undetermined;
        // The latch holds the support answer back, which gives the test a point inside the check
        // at which to dispose the model.
        r.engine().holdSupport = std::make_shared<Latch>();
        auto starting = r.model->_start();
        QTRY_COMPARE(r.engine().calls, QStringList{"support"});
        r.model->dispose();
        r.engine().holdSupport->open();
        testsupport::awaitTask(std::move(starting));
        // The status is still read after the page is gone, but the undetermined answer leads to no
        // "request", so no system prompt would appear. The engine client is disposed all the same,
        // and the result is reported as an error.
        QCOMPARE(r.engine().calls, (QStringList{"support", "permission"}));
        QCOMPARE(r.engine().disposed, 1);
        QCOMPARE(r.prepares(), 0);
        QVERIFY(r.analytics.lines.contains(r.micLine(Mic::error)));
    }

    // Two presses while the first start runs: one check, one preparation.
    void startTwiceRunsOnce()
    {
        Rig r;
        QVERIFY(r.open());
        r.engine().holdSupport = std::make_shared<Latch>();
        // The command hands back no task, so busy() is the sign that the first start is under way.
        r.model->startCommand()->trigger();
        QTRY_VERIFY(r.model->busy());
        QVERIFY(r.model->loading());
        r.model->startCommand()->trigger();
        auto second = r.model->_start();
        // Opened only after the second press and the direct call are both in, so they meet a start
        // that is still running.
        r.engine().holdSupport->open();
        testsupport::awaitTask(std::move(second));
        // The first start has no task here to await, so its progress is seen by the route it
        // opens.
        QTRY_VERIFY(r.router.location().startsWith(QStringLiteral("/mock-interview/live?session_id=")));
        QCOMPARE(r.engine().made, 1);
        QCOMPARE(r.prepares(), 1);
    }

    // The trial opens the live route with its extra; the end the live screen reports reaches
    // the flow when the route returns. Left early, the session still runs: "回到面试", and
    // the next start hands back the same session.
    void trialOpensTheLiveRoute_data()
    {
        QTest::addColumn<bool>("ended");
        QTest::newRow("ended") << true;
        QTest::newRow("left early") << false;
    }
    void trialOpensTheLiveRoute()
    {
        QFETCH(bool, ended);
        Rig r;
        QVERIFY(r.open(std::nullopt, QStringLiteral("后端开发工程师")));
        // The service's onboarding state follows the row: false once the interview has ended, true
        // when the user left early.
        onboardingRoutesState(r.service()).showOnboarding = !ended;
        auto starting = r.model->_start();
        QTRY_VERIFY(r.router.location().startsWith(QStringLiteral("/mock-interview/live?session_id=")));
        const auto extra = r.router.stack().last()->extra().value<MockInterviewLiveRouteExtra>();
        QCOMPARE(r.router.location(), mockInterviewLiveLocation(extra.sessionId));
        // The same session id has to show up in the location, in the extra and in the last session
        // the service created.
        QCOMPARE(extra.sessionId, r.plans().sessions.last().id);
        QCOMPARE(extra.webSocketUrl.value_or(QString()),
                 QStringLiteral("/api/mock-interview/session?session_id=%1").arg(extra.sessionId));
        QCOMPARE(extra.rawJdTitle.value_or(QString()), QStringLiteral("后端开发工程师"));
        QCOMPARE(extra.onboardingTrial, std::optional<bool>(true));
        QVERIFY(extra.callback);
        QVERIFY(r.model->busy());
        // The end has to be notified before the pop, since the start resumes when the route
        // returns. A pop without it counts as leaving early.
        if (ended)
            extra.callback->notify(QStringLiteral("completed"));
        r.router.pop();
        testsupport::awaitTask(std::move(starting));
        QVERIFY(!r.model->busy());
        QVERIFY(r.analytics.lines.contains(r.micLine(Mic::granted)));
        if (ended) {
            QCOMPARE(r.flow->step(), OnboardingStep::finished);
            QVERIFY(r.analytics.lines.contains("onboarding_mock mock_finished end_reason=completed"));
            return;
        }
        QCOMPARE(r.flow->step(), OnboardingStep::ready);
        // Joined into one text so that the action is looked for inside every recorded line.
        QVERIFY(!r.analytics.lines.join('\n').contains(QLatin1String("mock_finished")));
        QCOMPARE(r.model->startLabel(), QStringLiteral("回到面试"));

        // Again: the same request, the same running session.
        auto again = r.model->_start();
        QTRY_VERIFY(r.router.location() == mockInterviewLiveLocation(extra.sessionId));
        r.router.pop();
        testsupport::awaitTask(std::move(again));
        // Two requests but one session: the second start asks again and the service answers with
        // the session still running.
        QCOMPARE(r.prepares(), 2);
        QCOMPARE(r.plans().sessions.size(), 1);
    }

    // A session without the free trial: the dialog, then the skip.
    void noTrialEndsBySkipping()
    {
        Rig r;
        QVERIFY(r.open());
        // Set after open() and before the start, so the plan is ready as usual and only the
        // prepared session lacks the trial.
        r.plans().grantsTrials = false;
        QSignalSpy dialogs(r.model.get(), &OnboardingReadyModel::endDialogRequested);
        auto starting = r.model->_start();
        QTRY_COMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().at(0).toString(), QStringLiteral("模拟面试已经练过了"));
        QCOMPARE(dialogs.first().at(1).toString(), QStringLiteral("这个账号已经开始过一场模拟面试了，引导先到这里。"));
        // The live route was not opened; the user still stands on the page behind the dialog.
        QCOMPARE(r.router.location(), QStringLiteral("/mock-interview"));
        r.model->endDialogClosed();
        testsupport::awaitTask(std::move(starting));
        QCOMPARE(r.skips, QStringList{"trial_unavailable"});
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// .moc has to be included after it.
KESTROVA_GUI_TEST_MAIN(TestOnboardingReadyModel)
#include "tst_onboarding_ready_model.moc"
