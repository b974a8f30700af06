/*
 * Runs the start flow from the press of the start control through its checks and the start command
 * to the live screen, over the faked home rig. The rig builds the controller and the flow in its
 * constructor, so a test changes the session, permission and screen answers afterwards and then
 * runs the start to its end. A default rig has 1000 points and a model tier and can start, which
 * leaves a test to alter only what it is about. Results show up in the recorded starts, the error
 * text, the ordered list of dialogs and the analytics events, flattened to strings such as
 * "start_blocked reason=low_points".
 */
#include "home_start_rig.h"

#include "coro_wait.h"
#include "domain/models/interview/interview_billing.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/home/view_models/home_interview_start_flow.h"

#include <QTest>

#include <memory>

using namespace homefakes;

// The outcome and permission enums are used as test data columns, which are identified by
// metatype.
Q_DECLARE_METATYPE(InterviewSessionStartOutcome)
Q_DECLARE_METATYPE(MicrophonePermissionStatus)

namespace {

// Builds a failed start command in which only the business code varies, since the tests tell
// failures apart by that code.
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
        // Holds the start command open, which gives the second press a start that is really under
        // way.
        rig.session->startGate.close();
        // The task is kept and not awaited yet; awaiting it here would never return while the gate
        // is closed.
        auto first = rig.flow->startInterview();
        // Waits until the first press has passed its checks and reached the command, so the second
        // press meets a busy flow and not one that is still checking.
        QVERIFY(QTest::qWaitFor([&] { return rig.session->startBusy; }));
        QVERIFY(rig.flow->starting());
        testsupport::awaitTask(rig.flow->startInterview()); // returns at once
        rig.session->startGate.open();
        testsupport::awaitTask(std::move(first));
        QCOMPARE(rig.session->starts.size(), 1);
        // The ignored press leaves no trace in the analytics either: two presses, one click event.
        QCOMPARE(rig.events().count(QStringLiteral("start_clicked")), 1);
        QVERIFY(!rig.flow->starting());
    }

    void lowBalanceBlocksWithoutText()
    {
        // A balance of 0 that was read counts as known and too low, unlike a failed read. The
        // refusal shows only as an event, with no start and no error text.
        Rig rig(0);
        rig.start();
        QVERIFY(rig.session->starts.isEmpty());
        QCOMPARE(rig.flow->startErrorText(), QString());
        QCOMPARE(rig.events(), (QStringList{QStringLiteral("start_clicked"), QStringLiteral("start_blocked reason=low_points")}));
    }

    void unreadBalanceNeverBlocks()
    {
        Rig rig;
        // Cleared after the rig is built, so it is the reads made during the start that fail. A
        // failed read must not end the start.
        rig.users.balances.clear(); // every read fails
        rig.start();
        QCOMPARE(rig.session->starts.size(), 1);
    }

    void missingModel_data()
    {
        QTest::addColumn<bool>("loadFailed");
        QTest::addColumn<int>("restarts");
        // Only a failed load is started again, and once. A load that is still running may yet
        // bring the tier, so it is not restarted, but the start is blocked in both rows.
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
        // Compared with the flow's own text function, so the test holds however the message is
        // worded.
        QCOMPARE(rig.flow->startErrorText(), HomeInterviewStartFlow::modelMissingText().text());
        QCOMPARE(rig.session->loadRestarts, restarts);
        QVERIFY(rig.session->starts.isEmpty());
        QVERIFY(rig.events().contains(QStringLiteral("start_blocked reason=model_tier")));
    }

    void unusableLanguagesBlock()
    {
        Rig rig;
        rig.session->languagesUsable = false;
        rig.start();
        QCOMPARE(rig.flow->startErrorText(), HomeInterviewStartFlow::languagesUnusableText().text());
        QVERIFY(rig.session->starts.isEmpty());
        QVERIFY(rig.events().contains(QStringLiteral("start_blocked reason=language")));
    }

    // 407002: the text only when the refreshed balance still looks sufficient.
    void serviceSaysTooFewPoints_data()
    {
        QTest::addColumn<qint64>("refreshed");
        QTest::addColumn<bool>("text");
        // With 1000 points the balance on screen does not explain the refusal, so a text is
        // needed. With 0 points it does, and the text stays empty.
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
        // The two entries are used in order, 1000 by the read before the start and the refreshed
        // value by the read after the refusal. With a low first value the start would be blocked
        // before the command was ever sent.
        rig.users.balances.push_back(refreshed);
        rig.start();
        QCOMPARE(rig.flow->startErrorText(), text ? HomeInterviewStartFlow::serverInsufficientPointsText().text() : QString());
        QVERIFY(rig.events().contains(QStringLiteral("start_failed reason=insufficient_points")));
        QVERIFY(!rig.screen.shown.contains(QStringLiteral("live")));
        QVERIFY(!rig.flow->starting());

        // A later start that succeeds clears the text.
        rig.session->startAnswer.reset();
        // The two entries above served the refused start, so the next one gets balances of its
        // own.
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
        // This is the one row that opens the live screen. The other outcomes are successful
        // commands without a session of their own, so they log a reason but show no error text.
        QTest::newRow("started") << 0 << InterviewSessionStartOutcome::started << "session_opened" << false << true;
        QTest::newRow("joined") << 0 << InterviewSessionStartOutcome::joined << "start_failed reason=joined" << false << false;
        QTest::newRow("rejected") << 0 << InterviewSessionStartOutcome::rejected << "start_failed reason=rejected" << false << false;
        QTest::newRow("superseded") << 0 << InterviewSessionStartOutcome::superseded << "start_failed reason=superseded" << false << false;
        QTest::newRow("failed") << 0 << InterviewSessionStartOutcome::failed << "start_failed reason=failed" << false << false;
        // The outcome column is not used here: a business code other than 0 makes the test build a
        // failed result instead. Only such a failure sets the error text.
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
        // On a mismatch the message lists the events that were logged, joined with a bar.
        QVERIFY2(rig.events().contains(event), qPrintable(rig.events().join(QLatin1Char('|'))));
        QCOMPARE(rig.flow->startErrorText(), errorText ? HomeInterviewStartFlow::startFailedText().text() : QString());
        QCOMPARE(rig.screen.shown.contains(QStringLiteral("live")), opened);
        // Closing the connection belongs to the tidying after the live screen, so a start that
        // never opened it closes nothing.
        QCOMPARE(rig.session->connectionCloses, opened ? 1 : 0);
        QVERIFY(!rig.flow->starting());
    }

    // The start control stops loading before the live screen shows; once it closes the
    // connection closes and the languages are read again.
    void liveScreenThenTidyUp()
    {
        Rig rig;
        // Begins as true so that the test also fails if the live screen never opens and the
        // callback does not run.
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
        // The callback runs inside openLiveSession(), so the refusal appears after the start has
        // succeeded and before the screen closes.
        rig.screen.whileLive = [&] { rig.session->languageRefused = true; };
        rig.start();
        // Compares from the live screen onwards, because the sound check of a first start comes
        // before it in the list. The picker must follow directly.
        QCOMPARE(rig.screen.shown.mid(rig.screen.shown.indexOf(QStringLiteral("live"))),
                 (QStringList{QStringLiteral("live"), QStringLiteral("languagePicker")}));
        // With a refused language the picker takes the place of the usual tidying, so neither the
        // close nor the reload is expected.
        QCOMPARE(rig.session->connectionCloses, 0);
        QCOMPARE(rig.session->languageReloads, 0);
    }

    void languageRefusedWhileStartingOpensNothing()
    {
        Rig rig;
        // Set before the start here, not during the session as in the test above. The live screen
        // must then stay closed although the start command itself has no failure set.
        rig.session->languageRefused = true;
        rig.start();
        QVERIFY(!rig.screen.shown.contains(QStringLiteral("live")));
        QVERIFY(!rig.events().contains(QStringLiteral("session_opened")));
    }

    void startCommandAlreadyRunningIsBlocked()
    {
        Rig rig;
        // The command is busy while the flow itself is idle, as when something else started it.
        // This needs a check of the session's state, since the flow's own starting flag would let
        // the press through.
        rig.session->startBusy = true;
        rig.start();
        QVERIFY(rig.session->starts.isEmpty());
        // A blocked start has to release the flag as well, otherwise the control would load
        // forever and ignore later presses.
        QVERIFY(!rig.flow->starting());
    }

    void permissionGuide_data()
    {
        QTest::addColumn<bool>("continued");
        QTest::addColumn<bool>("grantedMeanwhile");
        QTest::addColumn<bool>("starts");
        // Continuing alone is not enough: the start goes on only when the guide was continued and
        // the permissions are ready afterwards.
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
        // Runs while the guide is open, before it answers, so the flow has to check the
        // permissions again after the guide and cannot rely on what it saw earlier.
        rig.screen.whileGuide = [&] { rig.session->permissionsReady = grantedMeanwhile; };
        rig.start();
        // value(0) gives an empty string for an empty list, so a guide that never showed is a
        // failed comparison and not a crash.
        QCOMPARE(rig.screen.shown.value(0), QStringLiteral("guide"));
        QCOMPARE(rig.session->starts.size(), starts ? 1 : 0);
        QVERIFY(rig.events().contains(QStringLiteral("permission_guide_shown")));
        QCOMPARE(rig.flow->startErrorText(), QString());
    }

    // The first start of a mode shows the check; its flag is stored unless the check was
    // dismissed during a start, which also ends the start.
    void soundCheckFlag_data()
    {
        QTest::addColumn<bool>("phone"); // the phone's own check, in the automatic mode
        QTest::addColumn<bool>("fromSettings");
        // Stored as a number because the enum has no value for a dialog that closed without an
        // answer; -1 becomes an empty optional in the test.
        QTest::addColumn<int>("outcome"); // -1: closed without an outcome
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("starts");
        // The same five cases run for both devices, which makes ten rows and keeps the rules for
        // the two checks alike.
        for (const bool phone : {false, true}) {
            const char *where = phone ? "phone" : "desktop";
            QTest::addRow("%s: start", where) << phone << false << int(SoundCheckOutcome::start) << true << true;
            QTest::addRow("%s: skipped", where) << phone << false << int(SoundCheckOutcome::skipped) << true << true;
            QTest::addRow("%s: dismissed on start", where) << phone << false << int(SoundCheckOutcome::dismissed) << false << false;
            QTest::addRow("%s: no outcome on start", where) << phone << false << -1 << false << false;
            // The same outcome as the dismissal on start, but here the flag is stored: from the
            // settings there is no start to end, and none may follow.
            QTest::addRow("%s: dismissed from settings", where) << phone << true << int(SoundCheckOutcome::dismissed) << true << false;
        }
    }
    void soundCheckFlag()
    {
        QFETCH(bool, phone);
        QFETCH(bool, fromSettings);
        QFETCH(int, outcome);
        QFETCH(bool, stored);
        QFETCH(bool, starts);
        Rig rig;
        // The flag belongs to a mode, so the test needs the right one. The phone is switched to
        // automatic, while the desktop stays in the rig's mode and its flag is expected under
        // advanced.
        const HomeInterviewMode mode = phone ? HomeInterviewMode::automatic : HomeInterviewMode::advanced;
        if (phone)
            rig.phone(mode);
        rig.screen.soundCheckAnswer = outcome < 0 ? std::nullopt : std::optional(static_cast<SoundCheckOutcome>(outcome));
        if (fromSettings)
            testsupport::awaitTask(rig.flow->openSoundCheckFromSettings());
        else
            rig.start();
        const QString dialog = phone ? QStringLiteral("phoneCheck") : QStringLiteral("soundCheck");
        QVERIFY(rig.screen.shown.contains(dialog + (fromSettings ? QStringLiteral(":settings") : QStringLiteral(":start"))));
        QCOMPARE(rig.prefs.soundChecked.contains(mode), stored);
        QCOMPARE(rig.session->starts.size(), starts ? 1 : 0);
        // The desktop stops the host's check; the phone's page stops its own probe.
        QCOMPARE(rig.session->soundCheckStops, phone ? 0 : 1);
        // A dialog closed without an outcome is reported as dismissed, the same name as an
        // explicit dismissal.
        const QString name = soundCheckOutcomeName(outcome < 0 ? SoundCheckOutcome::dismissed : static_cast<SoundCheckOutcome>(outcome));
        QVERIFY(rig.events().contains(QStringLiteral("sound_check_finished for_start=%1 outcome=%2")
                                          .arg(fromSettings ? QStringLiteral("false") : QStringLiteral("true"), name)));

        // A checked mode starts without the dialog next time.
        if (stored && !fromSettings) {
            // Forgets the dialogs of the first start, so that a check shown by the second one
            // cannot be mistaken for it.
            rig.screen.shown.clear();
            rig.start();
            QVERIFY(!rig.screen.shown.contains(dialog + QStringLiteral(":start")));
        }
    }

    // The phone's microphone before its automatic mode: the remembered grant, the status,
    // then a request; a permanent refusal points to the settings instead.
    void phoneMicrophone_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<MicrophonePermissionStatus>("current");
        QTest::addColumn<MicrophonePermissionStatus>("answer");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("shown"); // besides the check and the live screen
        QTest::addColumn<bool>("refusedText");
        const auto granted = MicrophonePermissionStatus::granted;
        const auto denied = MicrophonePermissionStatus::denied;
        // The columns that should not matter hold values that would spoil the row. Here both
        // status and answer are denied, so the start can succeed only if the remembered grant is
        // enough by itself.
        QTest::newRow("remembered grant") << true << denied << denied << 0 << true << QString() << false;
        QTest::newRow("granted") << false << granted << denied << 0 << true << QString() << false;
        QTest::newRow("asked and granted") << false << denied << granted << 1 << true << QString() << false;
        QTest::newRow("asked and refused") << false << denied << denied << 1 << false << QString() << true;
        QTest::newRow("restricted, asked, refused") << false << MicrophonePermissionStatus::restricted << denied << 1 << false << QString() << true;
        // A request would be granted here, so a needless one would show up as a start. The
        // expected result is no request and the settings dialog in place of an error text.
        QTest::newRow("refused for good") << false << MicrophonePermissionStatus::permanentlyDenied << granted << 0 << false
                                          << QStringLiteral("microphoneSettings") << false;
    }
    void phoneMicrophone()
    {
        QFETCH(bool, remembered);
        QFETCH(MicrophonePermissionStatus, current);
        QFETCH(MicrophonePermissionStatus, answer);
        QFETCH(int, requests);
        QFETCH(bool, starts);
        QFETCH(QString, shown);
        QFETCH(bool, refusedText);
        Rig rig;
        rig.phone(HomeInterviewMode::automatic);
        // Marks the mode as already checked, which leaves the microphone steps alone on the way to
        // the start.
        rig.prefs.soundChecked.append(HomeInterviewMode::automatic);
        rig.session->microphoneGranted = remembered;
        rig.permission.current = current;
        rig.permission.answer = answer;
        rig.start();
        // The remembered grant makes even the status read unnecessary; otherwise it is read once
        // and not again after a request.
        QCOMPARE(rig.permission.reads, remembered ? 0 : 1);
        QCOMPARE(rig.permission.requests, requests);
        QCOMPARE(rig.session->starts.size(), starts ? 1 : 0);
        // A grant found or given during this start is kept in the session, so a later start can
        // rely on it. A refusal leaves the flag off.
        QCOMPARE(rig.session->microphoneGranted, remembered || starts);
        QCOMPARE(rig.screen.shown.contains(QStringLiteral("microphoneSettings")), !shown.isEmpty());
        QCOMPARE(rig.flow->startErrorText(), refusedText ? HomeInterviewStartFlow::microphoneRefusedText().text() : QString());
        QVERIFY(!rig.screen.shown.contains(QStringLiteral("guide")));
        // The permission guide and the session's own permission check are not part of the phone's
        // path, whichever way the microphone question ends.
        QCOMPARE(rig.session->permissionChecks, 0);
    }

    // In the advanced mode a phone relays from a computer: no microphone, no check.
    void phoneAdvancedModeChecksNothing()
    {
        Rig rig;
        rig.phone(HomeInterviewMode::advanced);
        // A denied microphone would stop the automatic mode, so the start below shows that it was
        // not asked about.
        rig.permission.current = MicrophonePermissionStatus::denied;
        rig.start();
        QCOMPARE(rig.permission.reads, 0);
        QCOMPARE(rig.session->starts.size(), 1);
        // The exact list matters here: the mode's sound check was never marked as done, and still
        // no dialog comes before the live screen.
        QCOMPARE(rig.screen.shown, (QStringList{QStringLiteral("live")}));
    }

    void startWithComputer_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<int>("businessCode"); // the start command's failure; 0: none
        QTest::addColumn<InterviewSessionStartOutcome>("outcome");
        // The result enum is passed as a number, so it needs no metatype declaration of its own.
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("opened");
        using R = HomeInterviewStartFlow::ComputerStartResult;
        const auto started = InterviewSessionStartOutcome::started;
        QTest::newRow("opened") << qint64(1000) << false << 0 << started << int(R::opened) << true << true;
        QTest::newRow("session fails") << qint64(1000) << false << 500 << started << int(R::connectFailed) << true << false;
        QTest::newRow("outcome failed") << qint64(1000) << false << 0 << InterviewSessionStartOutcome::failed
                                        << int(R::connectFailed) << true << false;
        // Joined is reported as blocked, while the failed outcome above counts as a connection
        // failure. In both the address was already saved.
        QTest::newRow("outcome joined") << qint64(1000) << false << 0 << InterviewSessionStartOutcome::joined
                                        << int(R::blocked) << true << false;
        // A failed save ends the attempt although the start command would have succeeded, so the
        // address has to be saved before the session opens.
        QTest::newRow("address not saved") << qint64(1000) << true << 0 << started << int(R::connectFailed) << false << false;
        // The points are checked before the address is saved, so this row leaves no saved address
        // behind.
        QTest::newRow("too few points") << qint64(0) << false << 0 << started << int(R::blocked) << false << false;
    }
    void startWithComputer()
    {
        QFETCH(qint64, balance);
        QFETCH(bool, saveFails);
        QFETCH(int, businessCode);
        QFETCH(InterviewSessionStartOutcome, outcome);
        QFETCH(int, result);
        QFETCH(bool, saved);
        QFETCH(bool, opened);
        Rig rig(balance);
        rig.phone(HomeInterviewMode::advanced);
        rig.permission.current = MicrophonePermissionStatus::denied;
        if (saveFails)
            rig.session->saveFailure = QStringLiteral("disk full");
        rig.session->startAnswer = businessCode ? apiFailure(businessCode) : Result<InterviewSessionStartOutcome>::ok(outcome);
        const auto got = testsupport::awaitTask(rig.flow->startWithComputer(QStringLiteral("192.168.1.20"), 8123));
        QCOMPARE(int(got), result);
        // Host and port are set in all rows, even where the start is blocked, so they are applied
        // before the checks that can end the attempt.
        QCOMPARE(rig.session->host, std::optional<QString>(QStringLiteral("192.168.1.20")));
        QCOMPARE(rig.session->port, std::optional<int>(8123));
        QCOMPARE(rig.session->savedUrls, saved ? QStringList{QStringLiteral("192.168.1.20:8123")} : QStringList{});
        QCOMPARE(rig.screen.shown.contains(QStringLiteral("live")), opened);
        QCOMPARE(rig.events().value(0), QStringLiteral("start_clicked"));
        QString via;
        // events() keeps only reason, outcome and for_start, so the via property has to be looked
        // up in the raw first action. value(0) yields an empty list if nothing was logged.
        for (const auto &[key, value] : rig.analytics.homeActions.value(0))
            if (key == QLatin1String("via"))
                via = value.toString();
        QCOMPARE(via, QStringLiteral("scan"));
        // Neither a microphone nor a sound check on this path; no error text and no toast.
        QCOMPARE(rig.permission.reads, 0);
        QVERIFY(!rig.screen.shown.contains(QStringLiteral("phoneCheck:start")));
        QCOMPARE(rig.flow->startErrorText(), QString());
        // Expected once in each row, whether the attempt opens the session, fails or is blocked.
        QCOMPARE(rig.session->errorNoticeClears, 1);
        QVERIFY(!rig.flow->starting());
        // This path has a second flag of its own, and both must be down again after each result.
        QVERIFY(!rig.flow->computerStarting());
    }

    void homeGoneDuringChecksEndsQuietly()
    {
        Rig rig;
        // The balance read waits at this gate, which stops the flow in the middle of its checks.
        rig.users.gate.close();
        auto task = rig.flow->startInterview();
        // Destroys the flow while its coroutine is suspended. Once it resumes, the coroutine must
        // notice this before touching any member of the flow.
        rig.flow.reset();
        rig.users.gate.open();
        // The task is held by the test and outlives the flow. It must still run to its end,
        // without a start and without a dialog.
        testsupport::awaitTask(std::move(task));
        QVERIFY(rig.session->starts.isEmpty());
        QVERIFY(rig.screen.shown.isEmpty());
    }
};

QTEST_MAIN(TstHomeInterviewStartFlow)
#include "tst_home_interview_start_flow.moc"
