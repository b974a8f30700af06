#include "ui/onboarding/view_models/onboarding_flow_view_model.h"
#include "ui/onboarding/view_models/onboarding_page.h"
#include "platform/app_lifecycle.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"

#include "jd_analysis_routes.h"
#include "mock_interview_plan_routes.h"
#include "onboarding_routes.h"
#include "resume_analysis_routes.h"
#include "ui/onboarding/onboarding_stand_in.h"

#include <QJsonArray>
#include "l10n/app_translator.h"
#include "test_environment.h"

#include <QtTest>

namespace {

const QString kScope = QStringLiteral("account:user-7");

// Reads as if no default job were set and keeps what is written.
class RecordingDefaultJd : public InterviewDefaultJdStore {
public:
    // Holds one entry per write call, an empty attachment included, so its size is the number of
    // writes.
    QList<std::optional<InterviewJdAttachment>> written;
    QCoro::Task<std::optional<InterviewJdAttachment>> read() override { co_return std::nullopt; }
    QCoro::Task<> write(std::optional<InterviewJdAttachment> attachment) override
    {
        written << attachment;
        co_return;
    }
};

// Keeps the properties of each tracked event in call order, so tests can compare the whole
// sequence.
class RecordingAnalytics : public AppAnalyticsService {
public:
    // The event name passed to track() is dropped; tests tell events apart by their screen and
    // action properties.
    QList<AnalyticsProperties> events;
    QCoro::Task<bool> track(QString, AnalyticsProperties properties) override
    {
        events << properties;
        co_return true;
    }
    // "screen action" of each event, with the extras after them.
    QStringList lines() const
    {
        // Screen and action are printed as bare values and other properties as key=value, in the
        // order they were given. A submitted job text thus reads "onboarding_target_job
        // jd_submitted jd_source=text image_count=0".
        QStringList out;
        for (const auto &event : events) {
            QStringList parts;
            for (const auto &[key, value] : event)
                parts << (key == QLatin1String("screen") || key == QLatin1String("action")
                              ? value.toString()
                              : key + QLatin1Char('=') + value.toString());
            out << parts.join(QLatin1Char(' '));
        }
        return out;
    }
    int count(const QString &action) const
    {
        // Relies on the action being the second property of an event. For a shorter event value(1)
        // yields a default pair whose text is empty, so it does not match a named action.
        int n = 0;
        for (const auto &event : events)
            n += event.value(1).second.toString() == action;
        return n;
    }
};

// The view model against the stand-in: the real resume import coordinator, the analyses, the
// interview plans and the onboarding state, with the clock in the test's hand.
struct Rig : OnboardingStandIn {
    RecordingAnalytics analytics;
    RecordingDefaultJd defaultJd;
    // Set this before make() or started(), since services() copies the pointer when the view model
    // is built. Left null, the flow runs without a lifecycle.
    AppLifecycle *lifecycle = nullptr;
    int uuids = 0;
    // Declared last so that it is destroyed first: the view model holds pointers to the doubles
    // above, and its uuid function counts in this object.
    std::unique_ptr<OnboardingFlowViewModel> vm;

    Rig() : OnboardingStandIn(kScope, QStringLiteral("+8613800000077"))
    {
        // Ten minutes, far beyond the 30 seconds a test advances to let an import finish, so this
        // delay does not come due in that step.
        state.pollAfterMs = 600'000;
        state.streamScript = {ResumeRoutesState::kStreamSilent, ResumeRoutesState::kStreamSilent};
        // Awaited here so that the coordinator has handled the sign-in before a view model is
        // built on it.
        testsupport::awaitTask(coordinator->onAuthenticationChanged(true));
    }
    JdAnalysisRoutesState &jdState() { return jdAnalysisRoutesState(service()); }
    OnboardingRoutesState &onboarding() { return onboardingRoutesState(service()); }

    OnboardingFlowViewModel::Services services()
    {
        OnboardingFlowViewModel::Services s = flowServices();
        s.analytics = &analytics;
        s.defaultJd = &defaultJd;
        // Counts up before use, so the first id drawn is "uuid-1". Predictable ids let a test tell
        // a repeated request from a new one.
        s.uuid = [this] { return QStringLiteral("uuid-%1").arg(++uuids); };
        s.lifecycle = lifecycle;
        return s;
    }
    OnboardingFlowViewModel *make()
    {
        vm = std::make_unique<OnboardingFlowViewModel>(services());
        return vm.get();
    }
    OnboardingFlowViewModel *started(std::optional<OnboardingProgress> stored = std::nullopt)
    {
        // The record has to be in the store before start() reads it. Without an argument the flow
        // begins with no record, as on a first launch. A failed write aborts the run, because the
        // test would otherwise check a fresh flow by mistake.
        if (stored && !testsupport::awaitTask(progress.write(*stored)).isOk())
            qFatal("cannot store the record");
        make();
        testsupport::awaitTask(vm->start());
        return vm.get();
    }
    // Needs an existing record, since the optional is dereferenced unchecked. Tests that expect
    // the record to be gone read the store directly instead.
    OnboardingProgress stored() { return *testsupport::awaitTask(progress.read(kScope)).value(); }
    QList<QJsonObject> bodiesTo(const char *path)
    {
        // Matches the path exactly and keeps the order of sending, so repeated submissions can be
        // compared one by one.
        QList<QJsonObject> out;
        for (const auto &request : service().requests()) {
            if (request.path == QLatin1String(path))
                out << request.jsonBody();
        }
        return out;
    }
    int readsOf(const QString &prefix)
    {
        // Matches by prefix because the attempt id follows in the path. Only GET requests count,
        // so creating an attempt is not taken for a read of it.
        int n = 0;
        for (const auto &request : service().requests())
            n += request.method == "GET" && request.path.startsWith(prefix);
        return n;
    }
    QStringList paths()
    {
        QStringList out;
        for (const auto &request : service().requests())
            out << request.path;
        return out;
    }
    // Fires what the poll timer has due and waits for the poll that it started.
    void pollNow(qint64 after = 0)
    {
        // Zero is enough for the first poll, which is armed without delay at the start. Later
        // polls need the full 3'000 ms. If nothing is due, the wait below ends at once.
        clock.advance(after);
        QTRY_VERIFY(!vm->polling());
    }
    // A finished attempt of each analysis on the stand-in; their ids.
    qint64 jdAttempt(int activeReads, const QString &finalStatus = QStringLiteral("succeeded"))
    {
        // The number of reads that still report the attempt as running: with 2, the first and
        // second read say running and the third gives finalStatus. With 0 the first read already
        // gives it.
        jdState().activeReads = activeReads;
        jdState().finalStatus = finalStatus;
        // Goes through the real repository, so the creation is itself logged as a request. Tests
        // that look at the order or number of requests clear the log afterwards.
        const auto created = testsupport::awaitTask(jd.createAnalysis(QStringLiteral("JD"), QStringLiteral("seed-jd"),
                                                                      QStringLiteral("general"), {}));
        return created.value().attemptId;
    }
    qint64 resumeAttempt(qint64 resumeId, int activeReads)
    {
        // Counts the same way as in jdAttempt(), but in the separate state of the resume analysis
        // routes.
        resumeAnalysisRoutesState(service()).activeReads = activeReads;
        const auto created = testsupport::awaitTask(
            resumeAnalysis.createAnalysis(resumeId, QStringLiteral("seed-resume"), QStringLiteral("general")));
        return created.value().attemptId;
    }
    OnboardingProgress record(OnboardingStep step)
    {
        // Stamped with the fake clock, so the record's age is measured on the same time as the
        // flow's timers.
        OnboardingProgress p = OnboardingProgress::fresh(kScope, clock.nowMs());
        p.step = step;
        return p;
    }
    QString writeFile(const QString &name)
    {
        // The file is closed when f goes out of scope on return, so the caller gets the path of a
        // completely written file.
        QFile f(files.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(4096, 'x')) != 4096)
            qFatal("cannot write the file");
        return f.fileName();
    }
};

} // namespace

// Each test builds its own Rig, so stored records, requests, events and the id counter start anew.
class TestOnboardingFlowViewModel : public QObject {
    Q_OBJECT
    // The texts the flow shows, in the default language.
    AppTranslator m_chinese{nullptr};
private slots:
    void freshStartWritesTheRecordFirst()
    {
        Rig r;
        // No stored record is passed, so start() has to create one. The whole event list is
        // compared: an extra event, or flow_resumed in place of flow_started, would fail.
        OnboardingFlowViewModel *vm = r.started();
        QVERIFY(!vm->loading());
        QCOMPARE(r.stored().step, OnboardingStep::importResume);
        QCOMPARE(r.analytics.lines(), (QStringList{"onboarding_import_resume flow_started",
                                                   "onboarding_import_resume page_viewed"}));
    }

    // Importing moves on to the target job at once; the finished import stores the resume
    // and starts its analysis.
    void importMovesOnToTheTargetJob()
    {
        Rig r;
        OnboardingFlowViewModel *vm = r.started();
        // This returns while the import is still running. The step, the file name and the import
        // request id are already stored by then, so a restart could pick the import up.
        testsupport::awaitTask(vm->importResume(r.writeFile(QStringLiteral("cv.pdf")), QStringLiteral("cv.pdf")));
        QCOMPARE(vm->step(), OnboardingStep::targetJob);
        OnboardingProgress p = r.stored();
        QCOMPARE(p.step, OnboardingStep::targetJob);
        QCOMPARE(p.resumeFileName, std::optional<QString>(QStringLiteral("cv.pdf")));
        QVERIFY(p.resumeImportRequestId);
        QVERIFY(r.analytics.lines().contains("onboarding_import_resume resume_import_started"));
        QVERIFY(r.analytics.lines().contains("onboarding_target_job page_viewed"));

        // Another import while this one runs just shows the target step again.
        QTRY_VERIFY(!r.state.jobs.isEmpty());
        const qint64 resumeId = r.addRecord();
        ResumeRoutesState::Job &job = r.state.jobs.last();
        job.status = QStringLiteral("succeeded");
        job.resumeId = resumeId;
        job.version += 1;
        job.updatedAt += 1;
        // Lets the coordinator's waiting timers run so that it notices the finished job.
        r.clock.advance(30'000);
        // The resume id, the analysis attempt and the summary arrive through separate replies, so
        // each is waited for on its own.
        QTRY_COMPARE(r.stored().resumeId, std::optional<qint64>(resumeId));
        QTRY_VERIFY(r.stored().resumeAnalysisAttemptId.has_value());
        QCOMPARE(vm->resumeAnalysisStatus(), OnboardingTaskStatus::running);
        QTRY_VERIFY(vm->resumeSummary().has_value());
        QCOMPARE(r.analytics.count(QStringLiteral("resume_import_result")), 1);
    }

    void anotherImportIsRefused()
    {
        Rig r;
        // Started on the coordinator directly, so the running import belongs to something other
        // than the flow. The flow must then show the message and stay on its step.
        r.coordinator->beginImport(r.writeFile(QStringLiteral("other.pdf")));
        OnboardingFlowViewModel *vm = r.started();
        testsupport::awaitTask(vm->importResume(r.writeFile(QStringLiteral("cv.pdf")), QStringLiteral("cv.pdf")));
        QCOMPARE(vm->importError(), std::optional<QString>(QStringLiteral("已有一份简历正在导入，请稍候再试")));
        QCOMPARE(vm->step(), OnboardingStep::importResume);
    }

    // A creation lost in transport is sent again with the same request id; one changed
    // character is a new request.
    void jdRequestIdSurvivesALostAnswer()
    {
        Rig r;
        OnboardingFlowViewModel *vm = r.started(r.record(OnboardingStep::targetJob));
        // A lone brace is not valid JSON, so the answer cannot be parsed and the flow cannot know
        // whether the analysis was created. It reports this as a network problem.
        r.jdState().rawData.insert(QStringLiteral("/api/jd-analysis/analyze"), "{");
        vm->updateJdDraft(QStringLiteral("  Backend engineer, Go and MySQL  "));
        testsupport::awaitTask(vm->submitJd());
        QCOMPARE(vm->jdError(), std::optional<QString>(QStringLiteral("网络不太稳定，请稍后重试")));
        // The id is stored as pending although the submission failed; that is what lets the next
        // one reuse it. The stored text has lost the spaces around it.
        QCOMPARE(r.stored().jdPendingRequestId, std::optional<QString>(QStringLiteral("uuid-1")));
        QCOMPARE(r.stored().jdText, std::optional<QString>(QStringLiteral("Backend engineer, Go and MySQL")));
        // Same text, so "uuid-1" goes out again. After the edit below the next submission draws
        // "uuid-2".
        testsupport::awaitTask(vm->submitJd());
        vm->updateJdDraft(QStringLiteral("Backend engineer, Go and MySQL!"));
        testsupport::awaitTask(vm->submitJd());

        r.jdState().rawData.clear();
        testsupport::awaitTask(vm->submitJd());
        QStringList ids;
        for (const QJsonObject &body : r.bodiesTo("/api/jd-analysis/analyze"))
            ids << body.value(QStringLiteral("request_id")).toString();
        QCOMPARE(ids, (QStringList{"uuid-1", "uuid-1", "uuid-2", "uuid-2"}));
        QCOMPARE(vm->step(), OnboardingStep::analysis);
        const OnboardingProgress p = r.stored();
        // On success the id moves from the pending field to the final one. A pending id left
        // behind would make a finished submission look unanswered.
        QCOMPARE(p.jdRequestId, std::optional<QString>(QStringLiteral("uuid-2")));
        QVERIFY(!p.jdPendingRequestId);
        QVERIFY(p.jdAttemptId);
        QCOMPARE(p.jdSource, std::optional(OnboardingJdSource::text));
        QVERIFY(r.analytics.lines().contains("onboarding_target_job jd_submitted jd_source=text image_count=0"));
    }

    // The tier sent: free while the quota lasts, else general, else the first listed.
    void tierChoice_data()
    {
        QTest::addColumn<QStringList>("tiers");
        QTest::addColumn<bool>("quotaUsed");
        QTest::addColumn<QString>("sent"); // empty: no tier member
        // Free is listed and the quota is left, so it wins. In the next row the used quota rules
        // it out and general is taken. With only good and best listed, neither preference exists
        // and the first entry, good, is sent.
        QTest::newRow("free offered") << QStringList{"free", "general", "best"} << false << "free";
        QTest::newRow("quota used") << QStringList{"free", "general", "best"} << true << "general";
        QTest::newRow("only good and best") << QStringList{"good", "best"} << false << "good";
        QTest::newRow("no tiers") << QStringList{} << false << "";
    }
    void tierChoice()
    {
        QFETCH(QStringList, tiers);
        QFETCH(bool, quotaUsed);
        QFETCH(QString, sent);
        Rig r;
        r.jdState().tiers.clear();
        for (const QString &id : tiers)
            r.jdState().tiers.append({id, id, 0, id == QLatin1String("free")});
        r.jdState().freeQuotaUsed = quotaUsed;
        OnboardingFlowViewModel *vm = r.started(r.record(OnboardingStep::targetJob));
        vm->updateJdDraft(QStringLiteral("JD"));
        testsupport::awaitTask(vm->submitJd());
        const QList<QJsonObject> bodies = r.bodiesTo("/api/jd-analysis/analyze");
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(QStringLiteral("tier")).toString(), sent);
        // A missing member also reads as an empty string, so the comparison above cannot tell "no
        // tier" from an empty one. This one can.
        QCOMPARE(bodies.first().contains(QStringLiteral("tier")), !sent.isEmpty());
    }

    // One poll every 3 seconds while a task runs, the next one armed only once the last has
    // ended; polling stops once nothing runs.
    void pollEveryThreeSecondsOneAtATime()
    {
        Rig r;
        OnboardingProgress p = r.record(OnboardingStep::analysis);
        // Two reads report running and the third succeeds, so exactly three polls are expected.
        p.jdAttemptId = r.jdAttempt(2);
        OnboardingFlowViewModel *vm = r.started(p);
        const QString attemptPath = QStringLiteral("/api/jd-analysis/attempts/");
        // start() arms the first poll but sends no read itself; the read goes out once the clock
        // is advanced, even by zero.
        QCOMPARE(r.readsOf(attemptPath), 0);
        QVERIFY(vm->pollScheduled());
        r.clock.advance(0);
        QVERIFY(vm->polling());
        QVERIFY(!vm->pollScheduled()); // nothing else is armed while it waits
        QTRY_VERIFY(!vm->polling());
        QVERIFY(vm->pollScheduled());
        QCOMPARE(r.readsOf(attemptPath), 1);
        // One millisecond short of the interval nothing is sent. The extra 1 ms completes the
        // 3'000 and brings the second read. The interval counts from the end of the previous poll,
        // as only then is the timer armed.
        r.pollNow(2'999);
        QCOMPARE(r.readsOf(attemptPath), 1);
        r.pollNow(1);
        QCOMPARE(r.readsOf(attemptPath), 2);
        r.pollNow(3'000);
        QCOMPARE(r.readsOf(attemptPath), 3);
        QCOMPARE(vm->jdAnalysisStatus(), OnboardingTaskStatus::succeeded);
        // The job analysis was the only task in the record, so its success leaves nothing to poll
        // for.
        QVERIFY(!vm->pollScheduled());
    }

    // Behind the window nothing is polled; back in front the poll that came due runs at once.
    void pollWaitsBehindTheWindow()
    {
        Rig r;
        AppLifecycle lifecycle;
        r.lifecycle = &lifecycle;
        OnboardingProgress p = r.record(OnboardingStep::analysis);
        // Three running reads are more than the two this test makes, so the task is still running
        // at the end and the timer must be armed again.
        p.jdAttemptId = r.jdAttempt(3);
        OnboardingFlowViewModel *vm = r.started(p);
        const QString attemptPath = QStringLiteral("/api/jd-analysis/attempts/");
        r.pollNow();
        QCOMPARE(r.readsOf(attemptPath), 1);
        lifecycle.setState(Qt::ApplicationHidden);
        // Hiding the window disarms the timer instead of letting it fire and be ignored, so even a
        // minute on the clock brings no read.
        QVERIFY(!vm->pollScheduled());
        r.pollNow(60'000);
        QCOMPARE(r.readsOf(attemptPath), 1);
        lifecycle.setState(Qt::ApplicationActive);
        // The clock is not advanced here: becoming active alone starts the overdue poll.
        QTRY_COMPARE(r.readsOf(attemptPath), 2);
        QTRY_VERIFY(!vm->polling());
        QVERIFY(vm->pollScheduled());
        QCOMPARE(vm->jdAnalysisStatus(), OnboardingTaskStatus::running);
    }

    // Both analyses succeed in one poll: the preparation starts in that poll, after the reads.
    void preparationStartsInThePollWhereBothSucceed()
    {
        Rig r;
        OnboardingProgress p = r.record(OnboardingStep::analysis);
        p.resumeId = r.addRecord();
        p.resumeAnalysisAttemptId = r.resumeAttempt(*p.resumeId, 0);
        p.jdAttemptId = r.jdAttempt(0);
        OnboardingFlowViewModel *vm = r.started(p);
        // Removes the requests that created the attempts and started the flow, so that positions
        // in the path list describe this poll only.
        r.service().clearRequests();
        r.pollNow();
        QCOMPARE(vm->resumeAnalysisStatus(), OnboardingTaskStatus::succeeded);
        QCOMPARE(vm->jdAnalysisStatus(), OnboardingTaskStatus::succeeded);
        const QStringList paths = r.paths();
        const qsizetype ensure = paths.indexOf(QStringLiteral("/api/prep/ensure"));
        // Position 0 would mean the preparation was asked for before the reads, and -1 that it was
        // not asked for at all.
        QVERIFY2(ensure > 0, qPrintable(paths.join(' ')));
        QVERIFY(paths.indexOf(QRegularExpression(QStringLiteral("^/api/jd-analysis/attempts/"))) < ensure);
        QVERIFY(paths.indexOf(QRegularExpression(QStringLiteral("^/api/resume-analysis/attempts/"))) < ensure);
        QCOMPARE(vm->prepStatus(), OnboardingTaskStatus::running);
        // The preparation's attempt id is already stored, so a restart could go on following it.
        QVERIFY(r.stored().fitAttemptId);
        QVERIFY(vm->pollScheduled()); // polling goes on for the preparation
        QCOMPARE(r.bodiesTo("/api/prep/ensure").first().value(QStringLiteral("tier")).toString(),
                 QStringLiteral("free"));
    }

    // A restart shows the restored tasks as running until the first poll, which reports only
    // the outcomes not reported before.
    void restartRestoresRunningTasks()
    {
        Rig r;
        OnboardingProgress p = r.record(OnboardingStep::analysis);
        p.resumeId = r.addRecord();
        p.resumeAnalysisAttemptId = r.resumeAttempt(*p.resumeId, 0);
        p.jdAttemptId = r.jdAttempt(0);
        // Outcomes already reported are kept as "event:attempt id". This entry marks the job
        // analysis as reported, so the poll may only report the resume analysis.
        p.reportedEvents = {QStringLiteral("jd_analysis_ready:%1").arg(*p.jdAttemptId)};
        OnboardingFlowViewModel *vm = r.started(p);
        // Both attempts would answer succeeded on the first read, but start() does not read them,
        // so the flow shows running until the poll.
        QCOMPARE(vm->resumeAnalysisStatus(), OnboardingTaskStatus::running);
        QCOMPARE(vm->jdAnalysisStatus(), OnboardingTaskStatus::running);
        QCOMPARE(vm->prepStatus(), OnboardingTaskStatus::idle);
        QVERIFY(r.analytics.lines().contains("onboarding_analysis flow_resumed"));
        r.pollNow();
        QCOMPARE(r.analytics.count(QStringLiteral("jd_analysis_ready")), 0);
        QCOMPARE(r.analytics.count(QStringLiteral("resume_analysis_ready")), 1);
        // The recorded lines contain each property name, so this search covers all events of the
        // resumed flow.
        QVERIFY(!r.analytics.lines().join('\n').contains(QLatin1String("elapsed_seconds")));
        // The seeded entry plus the one for the resume analysis. The entry may be written after
        // the poll has ended, hence the wait.
        QTRY_COMPARE(r.stored().reportedEvents.size(), 2);
    }

    // The trial's end: counted (finished), not counted (ids cleared, ask to start again), or
    // the service unreachable three times (kept pending for the next start).
    void trialSettles_data()
    {
        QTest::addColumn<int>("failingReads");
        QTest::addColumn<bool>("show");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("idsKept");
        QTest::addColumn<bool>("pending");
        // showOnboarding is the service's answer: false means the trial counted and the flow
        // finishes, true means it did not and the user has to start again.
        QTest::newRow("counted") << 0 << false << int(OnboardingStep::finished) << "" << true << false;
        QTest::newRow("not counted") << 0 << true << int(OnboardingStep::ready) << "面试官没能接通，请再点一次开始"
                                     << false << false;
        QTest::newRow("counted after two failures") << 2 << false << int(OnboardingStep::finished) << "" << true
                                                    << false;
        QTest::newRow("three failures") << 3 << false << int(OnboardingStep::ready) << "网络不太稳定，请再点一次开始"
                                        << true << true;
    }
    void trialSettles()
    {
        QFETCH(int, failingReads);
        QFETCH(bool, show);
        QFETCH(int, step);
        QFETCH(QString, error);
        QFETCH(bool, idsKept);
        QFETCH(bool, pending);
        Rig r;
        OnboardingProgress p = r.record(OnboardingStep::ready);
        p.mockRequestId = QStringLiteral("mock-request");
        p.mockSessionId = 301;
        OnboardingFlowViewModel *vm = r.started(p);
        // Set after the start, so these answers affect only the reads made when the trial closes.
        // Clearing the log keeps earlier requests out of the count below.
        r.onboarding().showOnboarding = show;
        r.onboarding().failingStateReads = failingReads;
        r.service().clearRequests();

        // Kept instead of awaited: after a failed read the task waits for the clock, which only
        // this test moves, so awaiting it here would block those rows.
        auto settling = vm->onMockClosed(QStringLiteral("completed"));
        QTRY_VERIFY(vm->closingMock());
        // A failed read waits on the clock before the next; the clock moves once that wait is
        // armed, which is only after the failure has come back over the socket.
        for (int i = 0; i < 10 && vm->closingMock(); ++i) {
            // Also passes once closing has ended, because no further timer is armed then. The
            // limit of ten rounds keeps a flow that does not settle from looping forever; the
            // check after the loop reports it.
            QTRY_VERIFY(!vm->closingMock() || r.clock.hasTimerDueIn(OnboardingFlowViewModel::kPollIntervalMs));
            if (vm->closingMock())
                r.clock.advance(OnboardingFlowViewModel::kPollIntervalMs);
        }
        QVERIFY(!vm->closingMock());
        // One read more than the failures, but at most three: 0 failures give 1 read, 2 give 3,
        // and 3 give 3 because the flow gives up.
        QCOMPARE(r.paths().count(QStringLiteral("/api/onboarding/state")), qMin(failingReads + 1, 3));
        QCOMPARE(int(vm->step()), step);
        QCOMPARE(vm->mockError().value_or(QString()), error);
        // The ids are dropped only when the service says the trial did not count. After three
        // failures they stay, since the next start needs them to settle the trial.
        QCOMPARE(r.stored().mockSessionId.has_value(), idsKept);
        QCOMPARE(r.stored().mockRequestId.has_value(), idsKept);
        QCOMPARE(vm->hasPendingMockEnd(), pending);
        if (step == int(OnboardingStep::finished))
            QVERIFY(r.analytics.lines().contains("onboarding_mock mock_finished end_reason=completed"));
    }

    // A record restored at the last step (the app stopped between the trial's end and the
    // clearing) completes once, however often the flow notifies: the JD attempt is fetched
    // for the hand-over, the paywall is asked, and the screen is told to leave.
    void restoredFinishCompletesOnce()
    {
        Rig r;
        const qint64 attemptId = r.jdState().addFinishedAttempt(QStringLiteral("Backend engineer"),
                                                                JdAnalysisRoutesState::ReportLayout::V2);
        OnboardingProgress p = r.record(OnboardingStep::finished);
        p.jdAttemptId = attemptId;
        QVERIFY(testsupport::awaitTask(r.progress.write(p)).isOk());
        // Built by hand because started() would run the flow before the page and the spy were
        // connected. Opening the page is what sets it going here.
        auto *flow = new OnboardingFlowViewModel(r.services());
        OnboardingPage page(flow, {});
        QSignalSpy leaving(&page, &OnboardingPage::leaveRequested);
        page.open();
        QTRY_COMPARE(leaving.size(), 1);
        // An additional notification with the flow still at its last step. The short real wait
        // gives a second completion time to show up before the counts are checked.
        emit flow->changed();
        QTest::qWait(20);
        QCOMPARE(leaving.size(), 1);
        QCOMPARE(r.analytics.count(QStringLiteral("completed")), 1);
        QCOMPARE(r.defaultJd.written.size(), 1);
        QCOMPARE(r.defaultJd.written.first()->attemptId, attemptId);
        QVERIFY(!r.defaultJd.written.first()->title.isEmpty());
        // The read itself succeeds and holds no record, so the next start begins a fresh flow.
        QVERIFY(!testsupport::awaitTask(r.progress.read(kScope)).value().has_value());
    }

    // A failed dismissal changes nothing; an accepted one clears the record.
    void skipNeedsTheService()
    {
        Rig r;
        OnboardingFlowViewModel *vm = r.started(r.record(OnboardingStep::targetJob));
        r.onboarding().failDismiss = true;
        // skip() returns whether the service accepted the dismissal. After a refusal the record is
        // still there, so the same call can be repeated and succeeds once the service answers.
        QVERIFY(!testsupport::awaitTask(vm->skip(QStringLiteral("user"))));
        QVERIFY(testsupport::awaitTask(r.progress.read(kScope)).value().has_value());
        r.onboarding().failDismiss = false;
        QVERIFY(testsupport::awaitTask(vm->skip(QStringLiteral("user"))));
        QVERIFY(!testsupport::awaitTask(r.progress.read(kScope)).value().has_value());
        QVERIFY(r.analytics.lines().contains("onboarding_target_job skipped reason=user"));
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// here, after the class, for the test to link.
KESTROVA_GUI_TEST_MAIN(TestOnboardingFlowViewModel)
#include "tst_onboarding_flow_view_model.moc"
