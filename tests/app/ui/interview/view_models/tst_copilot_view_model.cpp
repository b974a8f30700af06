/*
 * Takes the copilot view model through its life against a scripted service: loading, resume
 * paging, starting a session, receiving messages, tracking the points balance and disposal. A test
 * prepares the service, waits for the load, usually starts a session, then pushes frames or
 * advances a fake clock and reads the view model's state. Preparation comes before the step that
 * reads it, since a later change would go unseen until the next request. Counters of opened
 * sessions, served catalogues and balance reads show work that must happen exactly once or not at
 * all.
 */
#include "copilot_fixture.h"
#include "account_routes.h"
#include "data/repositories/user/user_profile_store.h"
#include "resume_routes.h"

#include <QSignalSpy>

using Level = InterviewLowBalanceLevel;


class TestCopilotViewModel : public QObject {
    Q_OBJECT
private slots:
    // The load runs several loaders and reports one error, chosen by their fixed order and not by
    // which failed first in time. Each scope has its own copilot, destroyed before the next is
    // built.
    void loadReportsTheFirstFailureInOrder()
    {
        {
            Copilot c(/*brokenPreferences=*/true);
            // Both sources are broken here. The storage error must win over the format error that
            // the model tiers alone produce in the next block.
            c.h.service.brokenModelTiers = true;
            QVERIFY(c.waitForLoad());
            // The answer instructions come before the model tiers.
            QVERIFY(c.vm->loadCommand()->failed());
            QVERIFY(c.vm->loadCommand()->result()->errorAs<StorageException>());
        }
        {
            Copilot c;
            c.h.service.brokenModelTiers = true;
            QVERIFY(c.waitForLoad());
            QVERIFY(c.vm->loadCommand()->failed());
            QVERIFY(c.vm->loadCommand()->result()->errorAs<FormatException>());
            QVERIFY(c.vm->resumesLoaded()); // the other loaders still ran
        }
        {
            Copilot c;
            QVERIFY(c.waitForLoad());
            QVERIFY(c.vm->loadCommand()->succeeded());
            QVERIFY(c.vm->sessionSettings().modelTier);
            QVERIFY(c.vm->canStartWithInterviewLanguages());
            // Read from the store rather than the view model, to show that after a clean load the
            // value is really there under its key.
            QCOMPARE(c.store->getInt(InterviewSharedPreferencesRepository::kSilenceTimeoutKey), std::optional<qint64>(800));
        }
    }

    void resumePagesAndSelection()
    {
        Copilot c;
        auto &resumes = resumeRoutesState(c.h.fixture.service());
        // Three records at two a page give a full first page and a second page with one, enough to
        // test both values of hasMoreResumes.
        resumes.pageSize = 2;
        for (int i = 0; i < 3; ++i)
            resumes.records.append({101 + i, QStringLiteral("CV %1").arg(i), 0, QJsonValue()});
        // Loading started in the constructor, before the records existed: load the first page again.
        QVERIFY(c.waitForLoad());
        awaitTask(c.vm->listResumesCommand()->execute(1));
        QCOMPARE(c.vm->resumes().size(), 2);
        QVERIFY(c.vm->hasMoreResumes());
        QCOMPARE(c.vm->sessionSettings().resume->id, c.vm->resumes().first().id); // nothing chosen: the first
        // Returns nothing to await, so the third resume is polled for. It is appended to the first
        // page, not put in its place.
        c.vm->loadMoreResumes();
        QTRY_COMPARE(c.vm->resumes().size(), 3);
        QVERIFY(!c.vm->hasMoreResumes());
        // Chooses the resume from the second page. Loading page one again replaces the whole list,
        // so this choice is no longer in it and falls back to the first entry.
        c.vm->setInterviewResume(c.vm->resumes().last());
        awaitTask(c.vm->listResumesCommand()->execute(1));
        QCOMPARE(c.vm->sessionSettings().resume->id, c.vm->resumes().first().id); // gone from the page
        resumes.records.clear();
        awaitTask(c.vm->listResumesCommand()->execute(1));
        QVERIFY(c.vm->resumes().isEmpty());
        QVERIFY(!c.vm->sessionSettings().resume); // an empty page clears the choice
        QVERIFY(c.vm->resumesLoaded() && !c.vm->resumesLoadFailed());
    }

    // While one start is still opening its session, another must end at once as rejected and open
    // nothing.
    void secondStartWhileOneRunsIsRejected()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        // Keeps the first start suspended inside the open, which gives the second call a running
        // start to meet.
        c.repository.hold = Completion::create();
        std::optional<Result<InterviewSessionStartOutcome>> first;
        // The state comes in as parameters: captures would die with the temporary closure
        // while the coroutine still runs.
        auto running = [](CopilotViewModel *vm, std::optional<Result<InterviewSessionStartOutcome>> &out)
            -> QCoro::Task<> { out = co_await vm->startInterviewCopilotSession(); }(c.vm.get(), first);
        QTRY_COMPARE(c.repository.sessionOpens, 1);
        const auto second = c.start();
        QVERIFY(second.isOk());
        // A rejected start is a successful result with its own outcome, not an error, hence the
        // isOk check before it.
        QCOMPARE(toString(second.value()), toString(Outcome::rejected));
        c.repository.hold->complete();
        c.repository.hold.reset();
        // The coroutine writes through a reference to this local variable, so it has to finish
        // before the test returns.
        QTRY_VERIFY(first.has_value());
        QCOMPARE(toString(first->value()), toString(Outcome::started));
        // Still one: the second call neither opened a session nor queued one for later.
        QCOMPARE(c.repository.sessionOpens, 1);
        QVERIFY(c.vm->isConnected());
        QVERIFY(c.vm->isRecording());
    }

    void unavailableNodeOpensNoSocket_data()
    {
        QTest::addColumn<bool>("gone"); // else no longer ready
        QTest::newRow("not ready") << false;
        QTest::newRow("gone") << true;
    }
    // A chosen node that vanishes or stops being ready must block the start before a session is
    // opened. The choice itself stays, and the user is told to pick again.
    void unavailableNodeOpensNoSocket()
    {
        QFETCH(bool, gone);
        Copilot c;
        QVERIFY(c.waitForLoad());
        QVERIFY(c.vm->selectInterviewEdgeNode(std::pair(QString("edge-sh-1"), QString("cn-shanghai"))));
        // Loads the node's catalogue first, so that the languages are in order and only the node
        // can stop the start.
        QVERIFY(awaitTask(c.vm->reloadInterviewLanguages()).isOk());
        (gone ? c.h.service.hiddenEdgeNodes : c.h.service.unreadyEdgeNodes) << QStringLiteral("edge-sh-1");
        QVERIFY(awaitTask(c.vm->reloadInterviewEdgeNodes()).isOk());
        QCOMPARE(c.vm->sessionSettings().selectedEdgeNodeId, std::optional<QString>("edge-sh-1")); // stays chosen
        QVERIFY(c.vm->canStartWithInterviewLanguages());
        const auto result = c.start();
        QCOMPARE(errorText(result), CopilotViewModel::edgeNodeUnavailableText());
        QCOMPARE(c.repository.sessionOpens, 0);
        // A node problem must not send the user to the language settings, which are kept for
        // language refusals.
        QVERIFY(!c.vm->returnToLanguageSettings());
        // Pins the wording itself, since the comparison above uses the same function on both
        // sides.
        QCOMPARE(CopilotViewModel::edgeNodeUnavailableText(), QString("The selected processing node is no longer available. Please choose again."));
    }

    // The service refuses the language pair after the session is up. The view model must
    // disconnect, ask for a return to the language choice and reload the catalogue once.
    void languageRefusalSendsBackToTheLanguageChoice()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QVERIFY(c.start().isOk());
        // Counted after the start, so the difference below holds only the reload that the refusal
        // causes.
        const int catalogsBefore = c.h.service.languagesServed;
        c.h.service.sendToSessions(
            interview_frames::error(QStringLiteral("unsupported_translation_pair"), QStringLiteral("no route")));
        QTRY_VERIFY(c.vm->returnToLanguageSettings());
        QTRY_COMPARE(c.vm->languageNotice(), CopilotViewModel::languageRejectedNoticeText().text());
        QVERIFY(!c.vm->isConnected());
        QCOMPARE(c.h.service.languagesServed, catalogsBefore + 1); // the catalogue was reloaded
        QCOMPARE(c.h.durations.size(), 0);
        // The next start clears the flag.
        QVERIFY(c.start().isOk());
        QVERIFY(!c.vm->returnToLanguageSettings());
    }

    // The same refusal, but met while the session is being prepared on a node. It comes back as
    // the error of the start, and no session socket is left open.
    void languageRefusedAtTheStart()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QVERIFY(c.vm->selectInterviewEdgeNode(std::pair(QString("edge-sh-1"), QString("cn-shanghai"))));
        QVERIFY(awaitTask(c.vm->reloadInterviewLanguages()).isOk());
        c.h.service.edgePrepareMode = InterviewRoutesState::EdgePrepareMode::LanguageRejected;
        const int catalogsBefore = c.h.service.languagesServed;
        const auto result = c.start();
        QVERIFY(result.isError());
        QVERIFY(result.errorAs<InterviewLanguageRejectedException>());
        // Checked without polling: the flag, the notice and the reload must all be complete when
        // the start returns.
        QVERIFY(c.vm->returnToLanguageSettings());
        QCOMPARE(c.vm->languageNotice(), CopilotViewModel::languageRejectedNoticeText().text());
        QCOMPARE(c.h.service.languagesServed, catalogsBefore + 1);
        QVERIFY(!c.vm->isConnected());
        QCOMPARE(c.h.service.openSessionSockets, 0);
    }

    // Every update of a message raises the revision, but a question counts as new only once, when
    // it first has an answer. The three frames share one id, so they change a single message.
    void messagesBumpTheRevisionAndRaiseNewQuestions()
    {
        Copilot c;
        QVERIFY(c.waitForLoad());
        QVERIFY(c.start().isOk());
        QSignalSpy newQuestions(c.vm.get(), &CopilotViewModel::newQuestionChanged);
        // The last argument is the answer. It is empty here, so the revision moves to 1 while no
        // new question is announced.
        c.h.service.sendToSessions(interview_frames::message("m-1", "Tell me about you", ""));
        QTRY_COMPARE(c.vm->messagesRevision(), 1);
        QCOMPARE(c.vm->currentQuestionIndex(), 0);
        QCOMPARE(newQuestions.size(), 0);
        c.h.service.sendToSessions(interview_frames::message("m-1", "Tell me about you", "Five years of backend."));
        QTRY_COMPARE(c.vm->messagesRevision(), 2);
        QCOMPARE(newQuestions.size(), 1);
        QCOMPARE(c.vm->newQuestionId(), QString("m-1"));
        const auto firstSeen = c.vm->messageFirstSeenAt("m-1");
        QVERIFY(firstSeen);
        // Out of range with a single message. The next update brings it back to 0, the last valid
        // index.
        c.vm->setCurrentQuestionIndex(7);
        c.h.service.sendToSessions(interview_frames::message("m-1", "Tell me about you", "Five years of backend work."));
        QTRY_COMPARE(c.vm->messagesRevision(), 3);
        QCOMPARE(c.vm->currentQuestionIndex(), 0); // clamped into range
        QCOMPARE(newQuestions.size(), 1);
        // Later updates of the same message keep the time recorded for its first appearance.
        QCOMPARE(c.vm->messageFirstSeenAt("m-1"), firstSeen);
        // With no messages left the index becomes -1, the value for no current question.
        c.vm->resetInterview();
        QCOMPARE(c.vm->currentQuestionIndex(), -1);
        QCOMPARE(c.vm->newQuestionId(), QString());
    }

    // The live session's balance reads are the balance every screen shows (the sidebar, the
    // settings page): they land in the profile store, and a read elsewhere reaches the session.
    void liveBalanceIsTheOneEveryScreenShows()
    {
        Copilot c;
        AccountStandIn *accounts = accountStandIn(c.h.fixture.service());
        // The session's balance reads need a signed-in account, so the token is set before the
        // load and the start.
        c.h.api.credentials.setToken(accounts->signIn("live", "13800000001", QString()));
        UserProfileStore profiles;
        UserProfile known; // the sidebar's read before the session
        known.point = 4500;
        profiles.record(known);
        // Following takes over the stored 4500 at once, before any session has read a balance.
        c.vm->followUserProfiles(&profiles);
        QCOMPARE(c.vm->pointsBalance(), std::optional<qint64>(4500));
        QVERIFY(c.waitForLoad());
        // Changed only on the service, so 4250 can reach the store and the view model only through
        // the session's own read.
        accounts->account("live")->points = 4250;
        QVERIFY(c.start().isOk());
        QTRY_COMPARE(profiles.points(), std::optional<qint64>(4250));
        QCOMPARE(c.vm->pointsBalance(), std::optional<qint64>(4250));

        // Attached after the session's read has landed, so exactly one signal is expected, the one
        // for 4750.
        QSignalSpy changed(c.vm.get(), &CopilotViewModel::pointsBalanceChanged);
        profiles.recordPoints(4750); // a redeem code on the settings page, read there
        QCOMPARE(c.vm->pointsBalance(), std::optional<qint64>(4750));
        QCOMPARE(changed.count(), 1);
    }

    void lowBalanceWarningsAndExhaustion()
    {
        Copilot c;
        // A signed-in account on the stand-in whose points the service bills at 10 a minute.
        AccountStandIn *accounts = accountStandIn(c.h.fixture.service());
        c.h.api.credentials.setToken(accounts->signIn("low", "13800000000", QString()));
        // At 10 points a minute, 25 points last two and a half minutes, or 150 seconds.
        accounts->account("low")->points = 25;
        QVERIFY(c.waitForLoad());
        // Taken before the start, so that the warning times below count from the beginning of the
        // session.
        const qint64 startedAt = c.h.clock.nowMs();
        QVERIFY(c.start().isOk());
        QTRY_COMPARE(c.vm->pointsBalance(), std::optional<qint64>(25));
        QCOMPARE(c.vm->currentInterviewPointsPerMinute(), 10);
        QList<QPair<qint64, int>> warnings; // elapsed seconds, minutes
        QObject::connect(c.vm.get(), &CopilotViewModel::lowBalanceWarningChanged, c.vm.get(), [&] {
            // Clearing sets the minutes back to zero and may signal again; the guard keeps such a
            // signal out of the list and from clearing twice.
            if (c.vm->lowBalanceWarningMinutes() > 0) {
                warnings.append({(c.h.clock.nowMs() - startedAt) / 1000, c.vm->lowBalanceWarningMinutes()});
                c.vm->clearLowBalanceWarning(); // the consumer takes it
            }
        });
        for (int second = 1; second <= 100; ++second) {
            // Integer division gives whole points: 20 after 30 seconds, 15 after 60 and 9 after
            // 100.
            accounts->account("low")->points = std::max(0, 25 - second * 10 / 60);
            QVERIFY(c.advance(1'000));
        }
        QCOMPARE(c.vm->pointsBalance(), std::optional<qint64>(15)); // the read at 60 s
        // At 30 seconds 25 points have shrunk to 20, two minutes' worth. At 90 seconds the 15 read
        // at 60 seconds less 5 leaves 10, one minute's worth. No read happens at either moment, so
        // the view model estimates the use between reads, and each level warns once.
        QCOMPARE(warnings, (QList<QPair<qint64, int>>{{30, 2}, {90, 1}}));
        QVERIFY(c.vm->isConnected());
        // Exhaustion has a state of its own, so the text in this envelope must not show up as an
        // error message.
        c.h.service.sendToSessions(interview_frames::envelope(407002, QStringLiteral("not shown")));
        QTRY_VERIFY(c.vm->balanceExhausted());
        QCOMPARE(c.vm->errorMessage(), QString());
        const int reads = c.repository.reads;
        // Twice the 60 seconds at which the earlier read came, so a monitor still running would
        // have read again.
        QVERIFY(c.advance(120'000));
        QCOMPARE(c.repository.reads, reads); // the monitor stopped
    }

    // Disposal runs several steps, and one that fails must not keep the later ones from stopping
    // the capture and closing the socket.
    void disposeStopsCaptureAndSocketWhenAStepFails()
    {
        Copilot c(false, /*failingDispose=*/true);
        QVERIFY(c.waitForLoad());
        QVERIFY(c.start().isOk());
        QTRY_COMPARE(c.h.service.openSessionSockets, 1);
        // Removes the calls made by the start, so a "stop" found later can only come from the
        // disposal.
        c.h.capture.calls.clear();
        // Started but not yet awaited: the clock has to move while disposal is pending, so that
        // waits timed by it can run out. Awaiting first could block for good.
        auto disposing = c.vm->dispose();
        c.h.clock.advance(10'000);
        awaitTask(std::move(disposing));
        QVERIFY(c.h.capture.calls.contains(QStringLiteral("stop")));
        QTRY_COMPARE(c.h.service.openSessionSockets, 0);
        QVERIFY(!c.vm->isRecording());
        // Reports after disposal change nothing.
        const int revision = c.vm->messagesRevision();
        c.h.service.sendToSessions(interview_frames::message("m-9", "Q", "A"));
        // A message still being handled would arrive through the event loop, so the loop runs for
        // a moment before the revision is compared.
        QTest::qWait(50);
        QCOMPARE(c.vm->messagesRevision(), revision);
    }
};

// Runs the slots under an event loop without a GUI, which the polling macros and the coroutines
// rely on.
QTEST_GUILESS_MAIN(TestCopilotViewModel)
#include "tst_copilot_view_model.moc"
