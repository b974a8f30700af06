#include "home_fakes.h"

#include "coro_wait.h"
#include "domain/models/interview/interview_billing.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/home/view_models/home_interview_start_flow.h"

#include <QTest>

#include <memory>

using namespace homefakes;

Q_DECLARE_METATYPE(InterviewSessionStartOutcome)

namespace {

// The home screen as the flow sees it: each dialog answers what the test set, and the live
// screen stays open until its gate opens.
class FakeScreen : public HomeStartScreen {
public:
    QStringList shown;
    bool guideAnswer = true;
    std::optional<SoundCheckOutcome> soundCheckAnswer = SoundCheckOutcome::start;
    Gate liveGate{true};
    std::function<void()> whileLive;
    std::function<void()> whileGuide;

    QCoro::Task<bool> showPermissionGuide() override
    {
        shown << QStringLiteral("guide");
        if (whileGuide)
            whileGuide();
        co_return guideAnswer;
    }
    QCoro::Task<std::optional<SoundCheckOutcome>> showDesktopSoundCheck(bool forStart) override
    {
        shown << (forStart ? QStringLiteral("soundCheck:start") : QStringLiteral("soundCheck:settings"));
        co_return soundCheckAnswer;
    }
    QCoro::Task<> openLiveSession(QObject *) override
    {
        shown << QStringLiteral("live");
        if (whileLive)
            whileLive();
        co_await liveGate.pass();
    }
    QCoro::Task<> showLanguagePicker() override
    {
        shown << QStringLiteral("languagePicker");
        co_return;
    }
};

struct Rig {
    FakePrefs prefs;
    FakeUsers users;
    FakeAnalytics analytics;
    FakeScreen screen;
    FakeSession *session = new FakeSession;
    std::unique_ptr<HomeInterviewController> controller;
    std::unique_ptr<HomeInterviewStartFlow> flow;

    explicit Rig(qint64 balance = 1000)
    {
        // Every profile read in the test answers the same balance.
        users.balances.assign(20, balance);
        auto tier = std::make_shared<InterviewModelTier>();
        tier->id = QStringLiteral("standard");
        session->current.modelTier = tier;
        session->current.mode = InterviewCopilotSessionMode::doubleStream;
        HomeInterviewController::Services services{&analytics, &users, &prefs, nullptr, nullptr, nullptr};
        controller = std::make_unique<HomeInterviewController>(services, session);
        flow = std::make_unique<HomeInterviewStartFlow>(controller.get(), &screen);
        QTest::qWait(0);
    }
    void start() { testsupport::awaitTask(flow->startInterview()); }
    // Actions after the base properties, with their reason or outcome where given.
    QStringList events() const
    {
        QStringList out;
        for (const auto &properties : analytics.homeActions) {
            QString line = properties.first().second.toString();
            for (const auto &[key, value] : properties) {
                if (key == QLatin1String("reason") || key == QLatin1String("outcome") || key == QLatin1String("for_start"))
                    line += QLatin1Char(' ') + key + QLatin1Char('=') + value.toString();
            }
            out << line;
        }
        return out;
    }
};

Result<InterviewSessionStartOutcome> apiFailure(int businessCode)
{
    return Result<InterviewSessionStartOutcome>::error(ApiError(200, businessCode, QStringLiteral("{}")));
}

} // namespace

class TstHomeInterviewStartFlow : public QObject {
    Q_OBJECT
private slots:
    void secondPressWhileStartingDoesNothing()
    {
        Rig rig;
        rig.session->startGate.close();
        auto first = rig.flow->startInterview();
        QVERIFY(QTest::qWaitFor([&] { return rig.session->startBusy; }));
        QVERIFY(rig.flow->starting());
        testsupport::awaitTask(rig.flow->startInterview()); // returns at once
        rig.session->startGate.open();
        testsupport::awaitTask(std::move(first));
        QCOMPARE(rig.session->starts.size(), 1);
        QCOMPARE(rig.events().count(QStringLiteral("start_clicked")), 1);
        QVERIFY(!rig.flow->starting());
    }

    void lowBalanceBlocksWithoutText()
    {
        Rig rig(0);
        rig.start();
        QVERIFY(rig.session->starts.isEmpty());
        QCOMPARE(rig.flow->startErrorText(), QString());
        QCOMPARE(rig.events(), (QStringList{QStringLiteral("start_clicked"), QStringLiteral("start_blocked reason=low_points")}));
    }

    void unreadBalanceNeverBlocks()
    {
        Rig rig;
        rig.users.balances.clear(); // every read fails
        rig.start();
        QCOMPARE(rig.session->starts.size(), 1);
    }

    void missingModel_data()
    {
        QTest::addColumn<bool>("loadFailed");
        QTest::addColumn<int>("restarts");
        QTest::newRow("load failed: restarted") << true << 1;
        QTest::newRow("load still running: left alone") << false << 0;
    }
    void missingModel()
    {
        QFETCH(bool, loadFailed);
        QFETCH(int, restarts);
        Rig rig;
        rig.session->current.modelTier.reset();
        rig.session->nodesFailed = loadFailed;
        rig.start();
        QCOMPARE(rig.flow->startErrorText(), HomeInterviewStartFlow::modelMissingText());
        QCOMPARE(rig.session->loadRestarts, restarts);
        QVERIFY(rig.session->starts.isEmpty());
        QVERIFY(rig.events().contains(QStringLiteral("start_blocked reason=model_tier")));
    }

    void unusableLanguagesBlock()
    {
        Rig rig;
        rig.session->languagesUsable = false;
        rig.start();
        QCOMPARE(rig.flow->startErrorText(), HomeInterviewStartFlow::languagesUnusableText());
        QVERIFY(rig.session->starts.isEmpty());
        QVERIFY(rig.events().contains(QStringLiteral("start_blocked reason=language")));
    }

    // 407002: the text only when the refreshed balance still looks sufficient.
    void serviceSaysTooFewPoints_data()
    {
        QTest::addColumn<qint64>("refreshed");
        QTest::addColumn<bool>("text");
        QTest::newRow("local balance disagrees") << qint64(1000) << true;
        QTest::newRow("refreshed balance too low") << qint64(0) << false;
    }
    void serviceSaysTooFewPoints()
    {
        QFETCH(qint64, refreshed);
        QFETCH(bool, text);
        Rig rig;
        rig.session->startAnswer = apiFailure(407002);
        // The pre-start read still sees enough; the read after the refusal sees the refreshed balance.
        rig.users.balances.assign(1, 1000);
        rig.users.balances.push_back(refreshed);
        rig.start();
        QCOMPARE(rig.flow->startErrorText(), text ? HomeInterviewStartFlow::serverInsufficientPointsText() : QString());
        QVERIFY(rig.events().contains(QStringLiteral("start_failed reason=insufficient_points")));
        QVERIFY(!rig.screen.shown.contains(QStringLiteral("live")));
        QVERIFY(!rig.flow->starting());

        // A later start that succeeds clears the text.
        rig.session->startAnswer.reset();
        rig.users.balances.assign(5, 1000);
        rig.start();
        QCOMPARE(rig.flow->startErrorText(), QString());
    }

    void startResultMapping_data()
    {
        QTest::addColumn<int>("businessCode"); // 0: a success with the outcome
        QTest::addColumn<InterviewSessionStartOutcome>("outcome");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("errorText");
        QTest::addColumn<bool>("opened");
        QTest::newRow("started") << 0 << InterviewSessionStartOutcome::started << "session_opened" << false << true;
        QTest::newRow("joined") << 0 << InterviewSessionStartOutcome::joined << "start_failed reason=joined" << false << false;
        QTest::newRow("rejected") << 0 << InterviewSessionStartOutcome::rejected << "start_failed reason=rejected" << false << false;
        QTest::newRow("superseded") << 0 << InterviewSessionStartOutcome::superseded << "start_failed reason=superseded" << false << false;
        QTest::newRow("failed") << 0 << InterviewSessionStartOutcome::failed << "start_failed reason=failed" << false << false;
        QTest::newRow("command error") << 500 << InterviewSessionStartOutcome::started << "start_failed reason=command" << true << false;
    }
    void startResultMapping()
    {
        QFETCH(int, businessCode);
        QFETCH(InterviewSessionStartOutcome, outcome);
        QFETCH(QString, event);
        QFETCH(bool, errorText);
        QFETCH(bool, opened);
        Rig rig;
        rig.session->startAnswer = businessCode ? apiFailure(businessCode) : Result<InterviewSessionStartOutcome>::ok(outcome);
        rig.start();
        QVERIFY2(rig.events().contains(event), qPrintable(rig.events().join(QLatin1Char('|'))));
        QCOMPARE(rig.flow->startErrorText(), errorText ? HomeInterviewStartFlow::startFailedText() : QString());
        QCOMPARE(rig.screen.shown.contains(QStringLiteral("live")), opened);
        QCOMPARE(rig.session->connectionCloses, opened ? 1 : 0);
        QVERIFY(!rig.flow->starting());
    }

    // The start control stops loading before the live screen shows; once it closes the
    // connection closes and the languages are read again.
    void liveScreenThenTidyUp()
    {
        Rig rig;
        bool startingWhileLive = true;
        rig.screen.whileLive = [&] { startingWhileLive = rig.flow->starting(); };
        rig.start();
        QVERIFY(!startingWhileLive);
        QCOMPARE(rig.session->connectionCloses, 1);
        QCOMPARE(rig.session->languageReloads, 1);
        QVERIFY(!rig.screen.shown.contains(QStringLiteral("languagePicker")));
    }

    void languageRefusedDuringSessionOpensThePicker()
    {
        Rig rig;
        rig.screen.whileLive = [&] { rig.session->languageRefused = true; };
        rig.start();
        QCOMPARE(rig.screen.shown.mid(rig.screen.shown.indexOf(QStringLiteral("live"))),
                 (QStringList{QStringLiteral("live"), QStringLiteral("languagePicker")}));
        QCOMPARE(rig.session->connectionCloses, 0);
        QCOMPARE(rig.session->languageReloads, 0);
    }

    void languageRefusedWhileStartingOpensNothing()
    {
        Rig rig;
        rig.session->languageRefused = true;
        rig.start();
        QVERIFY(!rig.screen.shown.contains(QStringLiteral("live")));
        QVERIFY(!rig.events().contains(QStringLiteral("session_opened")));
    }

    void startCommandAlreadyRunningIsBlocked()
    {
        Rig rig;
        rig.session->startBusy = true;
        rig.start();
        QVERIFY(rig.session->starts.isEmpty());
        QVERIFY(!rig.flow->starting());
    }

    void permissionGuide_data()
    {
        QTest::addColumn<bool>("continued");
        QTest::addColumn<bool>("grantedMeanwhile");
        QTest::addColumn<bool>("starts");
        QTest::newRow("cancelled") << false << false << false;
        QTest::newRow("continued, still missing") << true << false << false;
        QTest::newRow("continued, granted") << true << true << true;
    }
    void permissionGuide()
    {
        QFETCH(bool, continued);
        QFETCH(bool, grantedMeanwhile);
        QFETCH(bool, starts);
        Rig rig;
        rig.session->permissionsReady = false;
        rig.screen.guideAnswer = continued;
        rig.screen.whileGuide = [&] { rig.session->permissionsReady = grantedMeanwhile; };
        rig.start();
        QCOMPARE(rig.screen.shown.value(0), QStringLiteral("guide"));
        QCOMPARE(rig.session->starts.size(), starts ? 1 : 0);
        QVERIFY(rig.events().contains(QStringLiteral("permission_guide_shown")));
        QCOMPARE(rig.flow->startErrorText(), QString());
    }

    // The first start of a mode shows the check; its flag is stored unless the check was
    // dismissed during a start, which also ends the start.
    void soundCheckFlag_data()
    {
        QTest::addColumn<bool>("fromSettings");
        QTest::addColumn<int>("outcome"); // -1: closed without an outcome
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("starts");
        QTest::newRow("start") << false << int(SoundCheckOutcome::start) << true << true;
        QTest::newRow("skipped") << false << int(SoundCheckOutcome::skipped) << true << true;
        QTest::newRow("dismissed on start") << false << int(SoundCheckOutcome::dismissed) << false << false;
        QTest::newRow("no outcome on start") << false << -1 << false << false;
        QTest::newRow("dismissed from settings") << true << int(SoundCheckOutcome::dismissed) << true << false;
    }
    void soundCheckFlag()
    {
        QFETCH(bool, fromSettings);
        QFETCH(int, outcome);
        QFETCH(bool, stored);
        QFETCH(bool, starts);
        Rig rig;
        rig.screen.soundCheckAnswer = outcome < 0 ? std::nullopt : std::optional(static_cast<SoundCheckOutcome>(outcome));
        if (fromSettings)
            testsupport::awaitTask(rig.flow->openSoundCheckFromSettings());
        else
            rig.start();
        QCOMPARE(rig.prefs.soundChecked.contains(HomeInterviewMode::advanced), stored);
        QCOMPARE(rig.session->starts.size(), starts ? 1 : 0);
        QCOMPARE(rig.session->soundCheckStops, 1);
        const QString name = soundCheckOutcomeName(outcome < 0 ? SoundCheckOutcome::dismissed : static_cast<SoundCheckOutcome>(outcome));
        QVERIFY(rig.events().contains(QStringLiteral("sound_check_finished for_start=%1 outcome=%2")
                                          .arg(fromSettings ? QStringLiteral("false") : QStringLiteral("true"), name)));

        // A checked mode starts without the dialog next time.
        if (stored && !fromSettings) {
            rig.screen.shown.clear();
            rig.start();
            QVERIFY(!rig.screen.shown.contains(QStringLiteral("soundCheck:start")));
        }
    }

    void homeGoneDuringChecksEndsQuietly()
    {
        Rig rig;
        rig.users.gate.close();
        auto task = rig.flow->startInterview();
        rig.flow.reset();
        rig.users.gate.open();
        testsupport::awaitTask(std::move(task));
        QVERIFY(rig.session->starts.isEmpty());
        QVERIFY(rig.screen.shown.isEmpty());
    }
};

QTEST_MAIN(TstHomeInterviewStartFlow)
#include "tst_home_interview_start_flow.moc"
