/*
 * Checks the bar, tabs, summary card and operations of OnboardingAnalysisModel against a scripted
 * source and a fake clock. Slots ending in _data supply table rows, and Qt Test runs the slot of
 * the same name once per row. The tests fill the source's state before they build the model, then
 * read its getters; later changes go through change(), so that the signal is emitted. Where work
 * ends in the event loop, the test calls processEvents() before it looks. The fake clock makes
 * elapsed time exact without real waiting.
 */
#include "ui/onboarding/view_models/onboarding_analysis_model.h"

#include "coro_wait.h"
#include "fake_clock.h"
#include "l10n/app_translator.h"
#include "test_environment.h"
#include "scripted_analysis_source.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

namespace {

using Status = OnboardingTaskStatus;

// A name that is not listed gives idle, so a typing mistake in a row shows up as an idle status
// and not as an error.
Status statusNamed(const QString &name)
{
    if (name == QLatin1String("running"))
        return Status::running;
    if (name == QLatin1String("succeeded"))
        return Status::succeeded;
    if (name == QLatin1String("failed"))
        return Status::failed;
    return Status::idle;
}

// The report has an impression but no topics and no checklist, which is enough for the model to
// treat it as a v5 report in tabFaces().
ResumeAnalysisAttemptDetail resumeAttempt()
{
    ResumeAnalysisAttemptDetail attempt;
    attempt.attemptId = 7;
    attempt.status = ResumeAnalysisAttemptStatus::succeeded;
    attempt.reportV5 = ResumeAnalysisReportV5{QStringLiteral("A builder"), {}, {}};
    return attempt;
}

} // namespace

// The translator is a member, so it is in place before the first slot runs. The expected texts
// below are the Chinese ones.
class TestOnboardingAnalysisModel : public QObject {
    Q_OBJECT
    // The page's texts in the default language.
    AppTranslator m_chinese{nullptr};

private slots:
    // The bar follows the first rule that applies: ready, then the failures in the order
    // import, resume, JD, preparation, then the preparing texts with their estimates.
    void bar_data()
    {
        QTest::addColumn<QString>("resume");
        QTest::addColumn<QString>("jd");
        QTest::addColumn<QString>("prep");
        QTest::addColumn<QString>("errors");    // "import", "jd", "both" or ""
        QTest::addColumn<int>("resumeAgo");     // seconds since the resume analysis started; -1 none
        QTest::addColumn<int>("prepAgo");       // seconds since the preparation started; -1 none
        QTest::addColumn<bool>("plan");         // the prepared plan is there
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("progress");

        // A start 0 seconds ago gives the longest estimate, about 4 minutes for the whole wait.
        QTest::newRow("fresh start") << "running" << "running" << "idle" << "" << 0 << -1 << false << "preparing"
                                     << "正在分析简历和岗位" << "之后 AI 面试官出题 · 共约 4 分钟" << "" << 0.1;
        // Without a start time the estimate is 3 minutes, not the 4 of a fresh start.
        QTest::newRow("restored, no start time")
            << "running" << "running" << "idle" << "" << -1 << -1 << false << "preparing" << "正在分析简历和岗位"
            << "之后 AI 面试官出题 · 共约 3 分钟" << "" << 0.1;
        // An idle resume analysis with no import error means that the import is still under way,
        // so the bar shows progress and not a failure.
        QTest::newRow("import still running") << "idle" << "running" << "idle" << "" << -1 << -1 << false
                                              << "preparing" << "正在分析简历和岗位"
                                              << "之后 AI 面试官出题 · 共约 3 分钟" << "" << 0.1;
        // The next three rows let the resume analysis age: 30 s leaves about 2 minutes, 100 s
        // about 1.
        QTest::newRow("JD done, resume at 30 s") << "running" << "succeeded" << "idle" << "" << 30 << -1 << false
                                                 << "preparing" << "等待简历分析"
                                                 << "约 2 分钟，之后 AI 面试官开始出题" << "" << 0.35;
        QTest::newRow("JD done, resume at 100 s") << "running" << "succeeded" << "idle" << "" << 100 << -1 << false
                                                  << "preparing" << "等待简历分析"
                                                  << "约 1 分钟，之后 AI 面试官开始出题" << "" << 0.35;
        // Far past the expected time the text stays at 1 minute and never reaches 0.
        QTest::newRow("JD done, resume at 400 s") << "running" << "succeeded" << "idle" << "" << 400 << -1 << false
                                                  << "preparing" << "等待简历分析"
                                                  << "约 1 分钟，之后 AI 面试官开始出题" << "" << 0.35;
        // The mirror case: one analysis is done, so progress is 0.35 again, but the title now
        // names the JD as the one waited for.
        QTest::newRow("resume done, JD running") << "succeeded" << "running" << "idle" << "" << 10 << -1 << false
                                                 << "preparing" << "等待岗位分析"
                                                 << "约 1 分钟，之后 AI 面试官开始出题" << "" << 0.35;
        // With both analyses done, an idle preparation already reads as the interviewer writing
        // questions, so the bar has no gap before the preparation starts.
        QTest::newRow("both done, preparation not started")
            << "succeeded" << "succeeded" << "idle" << "" << 10 << -1 << false << "preparing"
            << "AI 面试官正在出题" << "约 2 分钟 · 好了会在这里叫你" << "" << 0.6;
        // Progress grows with the age of the preparation: 0.6 at the start, 0.75 at 60 s and 0.9
        // at 120 s.
        QTest::newRow("preparation at 60 s") << "succeeded" << "succeeded" << "running" << "" << 10 << 60 << false
                                             << "preparing" << "AI 面试官正在出题" << "约 1 分钟 · 好了会在这里叫你"
                                             << "" << 0.75;
        QTest::newRow("preparation at 120 s") << "succeeded" << "succeeded" << "running" << "" << 10 << 120 << false
                                              << "preparing" << "AI 面试官正在出题"
                                              << "约 1 分钟 · 好了会在这里叫你" << "" << 0.9;
        // Progress stops at 0.9 however long the preparation takes, and the estimate stays at 1
        // minute.
        QTest::newRow("preparation at 500 s") << "succeeded" << "succeeded" << "running" << "" << 10 << 500 << false
                                              << "preparing" << "AI 面试官正在出题"
                                              << "约 1 分钟 · 好了会在这里叫你" << "" << 0.9;
        // The one row with the plan present. Progress is back at 0.6, even though the preparation
        // started 90 s ago.
        QTest::newRow("ready") << "succeeded" << "succeeded" << "succeeded" << "" << 10 << 90 << true << "ready"
                               << "可以开始模拟面试了" << "" << "开始" << 0.6;
        QTest::newRow("import failed") << "idle" << "running" << "idle" << "import" << -1 << -1 << false
                                       << "import-failed" << "简历导入没成功" << "" << "重新导入" << 0.1;
        // The resume failure is shown first; the JD failure has to wait its turn.
        QTest::newRow("both failed") << "failed" << "failed" << "idle" << "" << 10 << -1 << false << "resume-failed"
                                     << "简历分析没成功" << "" << "重试" << 0.1;
        // A failure outranks work in progress: the resume analysis is running again, yet the bar
        // reports the JD.
        QTest::newRow("resume retry running, JD failed") << "running" << "failed" << "idle" << "" << 0 << -1 << false
                                                         << "jd-failed" << "岗位分析没成功" << "" << "重试" << 0.1;
        // An idle JD analysis counts as failed once there is an error for it, because it was never
        // started.
        QTest::newRow("JD never started") << "running" << "idle" << "idle" << "jd" << 0 << -1 << false
                                          << "jd-failed" << "岗位分析没成功" << "" << "重试" << 0.1;
        QTest::newRow("import and JD failed") << "idle" << "idle" << "idle" << "both" << -1 << -1 << false
                                              << "import-failed" << "简历导入没成功" << "" << "重新导入" << 0.1;
        // The start time is 30 s back, but a failed preparation does not move progress past 0.6.
        QTest::newRow("preparation failed") << "succeeded" << "succeeded" << "failed" << "" << 10 << 30 << false
                                            << "prep-failed" << "面试官出题失败" << "" << "重试" << 0.6;
    }
    void bar()
    {
        QFETCH(QString, resume);
        QFETCH(QString, jd);
        QFETCH(QString, prep);
        QFETCH(QString, errors);
        QFETCH(int, resumeAgo);
        QFETCH(int, prepAgo);
        QFETCH(bool, plan);
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        OnboardingAnalysisState &s = source->state;
        // The state is complete before the model is built, so the getters are tested on what the
        // model finds at construction, with no change signal involved.
        s.resumeAnalysisStatus = statusNamed(resume);
        s.jdAnalysisStatus = statusNamed(jd);
        s.prepStatus = statusNamed(prep);
        if (errors == QLatin1String("import") || errors == QLatin1String("both"))
            s.importError = QStringLiteral("The file could not be read");
        if (errors == QLatin1String("jd") || errors == QLatin1String("both"))
            s.jdError = QStringLiteral("Network");
        // The extra 400 ms checks that part seconds are dropped. At 60 s the bar must be 0.75; on
        // a straight line from 0.6 to 0.9 over 120 s, 60.4 s would give 0.751 and fail the
        // comparison below.
        const auto ago = [&](int seconds) { return QDateTime::fromMSecsSinceEpoch(clock.nowMs() - seconds * 1000 - 400); };
        // A row with -1 leaves the start time unset, which is a different case from 0 seconds ago.
        if (resumeAgo >= 0)
            s.resumeAnalysisStartedAt = ago(resumeAgo);
        if (prepAgo >= 0)
            s.prepStartedAt = ago(prepAgo);
        s.hasProtocolStatus = plan;
        OnboardingAnalysisModel model(source);
        QTEST(model.barKey(), "key");
        // The kind folds the failure keys into one: "jd-failed" and "prep-failed" both give
        // "failed", while "ready" and "preparing" are their own kind.
        QCOMPARE(model.barKind(), model.barKey().endsWith(QLatin1String("-failed")) ? QStringLiteral("failed")
                                                                                      : model.barKey());
        QTEST(model.barTitle(), "title");
        QTEST(model.barSubtitle(), "subtitle");
        QTEST(model.barButton(), "button");
        QFETCH(double, progress);
        // Compared with a small tolerance because progress is a computed double; the message
        // prints the actual value when the check fails.
        QVERIFY2(qAbs(model.barProgress() - progress) < 1e-9, qPrintable(QString::number(model.barProgress())));
    }

    // Each bar runs its own operation; a tap while one runs is swallowed, and an operation
    // that throws frees the bar for the next tap.
    void barTapsRunTheirOperationOnce_data()
    {
        QTest::addColumn<QString>("resume");
        QTest::addColumn<QString>("jd");
        QTest::addColumn<QString>("prep");
        QTest::addColumn<bool>("importError");
        QTest::addColumn<QString>("operation");
        // One row for each bar that has a button, with the operation its tap must start.
        QTest::newRow("ready") << "succeeded" << "succeeded" << "succeeded" << false << "openInterviewer";
        QTest::newRow("import failed") << "idle" << "running" << "idle" << true << "restartImport";
        QTest::newRow("resume failed") << "failed" << "running" << "idle" << false << "retryResumeAnalysis";
        QTest::newRow("JD failed") << "running" << "failed" << "idle" << false << "retryJdAnalysis";
        QTest::newRow("preparation failed") << "succeeded" << "succeeded" << "failed" << false << "retryPrep";
    }
    void barTapsRunTheirOperationOnce()
    {
        QFETCH(QString, resume);
        QFETCH(QString, jd);
        QFETCH(QString, prep);
        QFETCH(bool, importError);
        QFETCH(QString, operation);
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        source->state.resumeAnalysisStatus = statusNamed(resume);
        source->state.jdAnalysisStatus = statusNamed(jd);
        source->state.prepStatus = statusNamed(prep);
        // The ready bar needs the plan as well as the succeeded status, so the flag is set for
        // that row alone.
        source->state.hasProtocolStatus = prep == QLatin1String("succeeded");
        if (importError)
            source->state.importError = QStringLiteral("broken");
        OnboardingAnalysisModel model(source);
        // With a succeeded resume analysis the model may report the insight from the event loop.
        // Letting that happen now keeps it out of the counts below.
        QCoreApplication::processEvents();
        source->calls.clear(); // the insight report is not a tap

        // The latch keeps the first operation running, so the second tap arrives while the bar is
        // busy.
        source->hold = std::make_shared<Latch>();
        model.barAction();
        model.barAction();
        // Two taps but one call: the second was swallowed, not queued.
        QCOMPARE(source->calls.value(operation), 1);
        source->hold->open();
        QCoreApplication::processEvents();
        // The first operation has ended, so this tap must go through and bring the count to 2.
        model.barAction();
        QCOMPARE(source->calls.value(operation), 2);

        source->hold = std::make_shared<Latch>();
        // The next operation waits on a new latch and then throws, which puts the failure after a
        // suspension and not inside the tap itself.
        source->throwNext = true;
        model.barAction();
        // Registered before the latch opens, because the warning is logged once the exception is
        // caught. Qt Test also fails the test if the expected message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("onboarding analysis bar action"));
        source->hold->open();
        QCoreApplication::processEvents();
        model.barAction();
        // Two earlier calls, the one that threw and the one after it. If the exception had left
        // the bar busy, the last tap would be swallowed and the count would be 3.
        QCOMPARE(source->calls.value(operation), 4);
        // One key means that no other operation ran. value() above does not insert missing names,
        // so the lookups cannot change this size.
        QCOMPARE(source->calls.size(), 1);
    }

    // The page opens on the resume tab, moves to whichever analysis finishes first, and then
    // only the user changes it. The insight is reported once, and only while the finished
    // resume analysis is the tab in front.
    void currentTabAndInsight_data()
    {
        QTest::addColumn<QStringList>("events"); // "resume" or "jd" succeeds, "tap:resume", "tap:jd"
        QTest::addColumn<QString>("tabs");       // the tab after each event
        QTest::addColumn<int>("insightAfter");   // the event after which the insight is reported; -1 never
        // The JD takes the front tab, and the resume finishing second does not take it back, so
        // the insight is never reported.
        QTest::newRow("JD first, then resume") << QStringList{"jd", "resume"} << "jd jd" << -1;
        // The same start, but the tap at index 2 brings the finished resume analysis to the front,
        // and the report follows that event.
        QTest::newRow("JD first, then the user looks")
            << QStringList{"jd", "resume", "tap:resume"} << "jd jd resume" << 2;
        QTest::newRow("resume first") << QStringList{"resume", "jd"} << "resume resume" << 0;
        // The tap to the JD tab comes before the resume finishes, so the automatic move no longer
        // applies and the insight stays unreported.
        QTest::newRow("a tap wins") << QStringList{"tap:jd", "resume", "jd"} << "jd jd jd" << -1;
        // The insight is reported at event 0; returning to the resume tab at events 2 and 4 must
        // not report it again.
        QTest::newRow("back and forth") << QStringList{"resume", "tap:jd", "tap:resume", "tap:jd", "tap:resume"}
                                        << "resume jd resume jd resume" << 0;
        // Seeing the resume tab while its analysis still runs does not count. The JD finishing at
        // event 2 does not move the tab either, since the user has chosen, and the report comes
        // with event 3.
        QTest::newRow("looking at the running resume tab")
            << QStringList{"tap:jd", "tap:resume", "jd", "resume"} << "jd resume resume resume" << 3;
    }
    void currentTabAndInsight()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, tabs);
        QFETCH(int, insightAfter);
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        // Both analyses are still running, so neither has finished first and the model must open
        // on the resume tab.
        source->state.resumeAnalysisStatus = Status::running;
        source->state.jdAnalysisStatus = Status::running;
        OnboardingAnalysisModel model(source);
        QCOMPARE(model.currentTab(), OnboardingAnalysisModel::ResumeTab);
        QStringList seen;
        for (int i = 0; i < events.size(); ++i) {
            const QString &event = events.at(i);
            if (event == QLatin1String("tap:resume"))
                model.chooseTab(OnboardingAnalysisModel::ResumeTab);
            else if (event == QLatin1String("tap:jd"))
                model.chooseTab(OnboardingAnalysisModel::JdTab);
            else if (event == QLatin1String("resume"))
                source->change([](OnboardingAnalysisState &s) {
                    s.resumeAnalysisStatus = Status::succeeded;
                    s.resumeAnalysis = resumeAttempt();
                });
            else
                source->change([](OnboardingAnalysisState &s) { s.jdAnalysisStatus = Status::succeeded; });
            QCoreApplication::processEvents(); // the report goes after the frame
            seen << (model.currentTab() == OnboardingAnalysisModel::ResumeTab ? "resume" : "jd");
            // The count is checked after each event, not just at the end. With insightAfter at 2,
            // events 0 and 1 expect 0 and event 2 expects 1; with -1 the count stays 0 throughout.
            const int expected = insightAfter >= 0 && i >= insightAfter ? 1 : 0;
            // The message names the event, because the line number alone does not say which pass
            // of the loop failed.
            QVERIFY2(source->calls.value(QStringLiteral("markResumeInsightSeen")) == expected,
                     qPrintable(QStringLiteral("after event %1").arg(i)));
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), tabs);
    }

    // The estimates move every 10 seconds while the resume analysis or the preparation runs;
    // with nothing running no timer is left.
    void tickerMovesTheEstimatesWhileSomethingRuns()
    {
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        source->state.resumeAnalysisStatus = Status::running;
        source->state.jdAnalysisStatus = Status::running;
        // Starts at exactly the current time, so the ticks below can be counted in whole steps of
        // 10 seconds.
        source->state.resumeAnalysisStartedAt = QDateTime::fromMSecsSinceEpoch(clock.nowMs());
        OnboardingAnalysisModel model(source);
        // Attached after construction, so signals sent while the model is being built are not
        // counted.
        QSignalSpy changes(&model, &OnboardingAnalysisModel::changed);
        QCOMPARE(model.barSubtitle(), QStringLiteral("之后 AI 面试官出题 · 共约 4 分钟"));
        // One millisecond short of 40 s there have been ticks at 10, 20 and 30 s, which makes 3
        // changes, and the text still says 4 minutes.
        clock.advance(39'999);
        QCOMPARE(changes.size(), 3);
        QCOMPARE(model.barSubtitle(), QStringLiteral("之后 AI 面试官出题 · 共约 4 分钟"));
        // The last millisecond brings the fourth tick, and at 40 s the estimate drops to 3
        // minutes.
        clock.advance(1);
        QCOMPARE(changes.size(), 4);
        QCOMPARE(model.barSubtitle(), QStringLiteral("之后 AI 面试官出题 · 共约 3 分钟"));

        // Both analyses end in one change, so nothing is running when the signal arrives and the
        // timer must go.
        source->change([&](OnboardingAnalysisState &s) {
            s.resumeAnalysisStatus = Status::succeeded;
            s.jdAnalysisStatus = Status::succeeded;
        });
        QCOMPARE(clock.pendingTimers(), 0);
        // The state change above may have sent signals of its own; clearing leaves only what the
        // next minute produces.
        changes.clear();
        clock.advance(60'000);
        QCOMPARE(changes.size(), 0);

        // The ticker has to start again for the preparation, after it was stopped with nothing
        // running.
        source->change([&](OnboardingAnalysisState &s) {
            s.prepStatus = Status::running;
            s.prepStartedAt = QDateTime::fromMSecsSinceEpoch(clock.nowMs());
        });
        QCOMPARE(model.barProgress(), 0.6);
        // A minute of ticks moves progress from 0.6 to 0.75, the same value as the 60 s row in
        // bar_data().
        clock.advance(60'000);
        QCOMPARE(model.barProgress(), 0.75);
    }

    // What the tabs show besides the reports.
    void tabFaces_data()
    {
        QTest::addColumn<QString>("resume");
        QTest::addColumn<bool>("withReport");
        QTest::addColumn<QString>("importError");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("failedTitle");
        QTest::addColumn<QString>("failedDetail");
        // Success without a report gives the "empty" face. The failed title is filled in even when
        // the face is not "failed", so its default wording is expected here too.
        QTest::newRow("finished without a report") << "succeeded" << false << "" << "empty" << "简历分析没成功" << "";
        QTest::newRow("finished with a report") << "succeeded" << true << "" << "report" << "简历分析没成功" << "";
        // The import's error text is shown as the detail with the surrounding blanks and the line
        // break trimmed off.
        QTest::newRow("import failed") << "idle" << false << "  The file is damaged \n" << "failed" << "简历导入没成功"
                                       << "The file is damaged";
        // A failed analysis means that the import got through, so an error left over from it must
        // not appear in the title or the detail.
        QTest::newRow("analysis failed, old import error")
            << "failed" << false << "The file is damaged" << "failed" << "简历分析没成功" << "";
        QTest::newRow("analysis failed") << "failed" << false << "" << "failed" << "简历分析没成功" << "";
        // Idle without an error shows as running, in line with the bar's "import still running"
        // row.
        QTest::newRow("import running") << "idle" << false << "" << "running" << "简历分析没成功" << "";
    }
    void tabFaces()
    {
        QFETCH(QString, resume);
        QFETCH(bool, withReport);
        QFETCH(QString, importError);
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        source->state.resumeAnalysisStatus = statusNamed(resume);
        source->state.jdAnalysisStatus = Status::succeeded;
        if (withReport)
            source->state.resumeAnalysis = resumeAttempt();
        // A row without an error leaves the field at its default, as a flow without an import
        // failure would.
        if (!importError.isEmpty())
            source->state.importError = importError;
        OnboardingAnalysisModel model(source);
        QTEST(model.resumeFace(), "face");
        QTEST(model.resumeFailedTitle(), "failedTitle");
        QTEST(model.resumeFailedDetail(), "failedDetail");
        // The JD side is the same in each row: succeeded without a report, hence "empty". This
        // shows that the resume's state does not leak into the other tab.
        QCOMPARE(model.jdFace(), QStringLiteral("empty"));
        // Only the row with a report has a page to show; in the others the report object exists
        // but its page is empty.
        QCOMPARE(model.resumeReport()->page(), withReport ? QStringLiteral("v5") : QString());
    }

    void resumeWaitingMessage_data()
    {
        // The phase travels as an int so that -1 can stand for no import at all, which the enum
        // has no value for.
        QTest::addColumn<int>("phase"); // -1: none
        QTest::addColumn<QString>("message");
        const QString uploading = QStringLiteral("正在上传简历，上传完就开始分析");
        const QString reading = QStringLiteral("正在读取简历，读完就开始分析");
        const QString finding = QStringLiteral("正在找面试官最可能追问你的经历，大约还要 2 分钟");
        using P = ResumeImportClientPhase;
        // The message has three stages: the file is on its way up, then it is being read, and then
        // the analysis itself is at work.
        QTest::newRow("preparing") << int(P::preparing) << uploading;
        QTest::newRow("uploading") << int(P::uploading) << uploading;
        QTest::newRow("submitting") << int(P::submitting) << reading;
        QTest::newRow("queued") << int(P::queued) << reading;
        QTest::newRow("processing") << int(P::processing) << reading;
        QTest::newRow("loading the result") << int(P::loadingResult) << reading;
        // Once the import is over, whether completed, failed or absent, the message is about the
        // analysis, since that is what is running.
        QTest::newRow("completed") << int(P::completed) << finding;
        QTest::newRow("failed") << int(P::failed) << finding;
        QTest::newRow("import over") << -1 << finding;
    }
    void resumeWaitingMessage()
    {
        QFETCH(int, phase);
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        source->state.resumeAnalysisStatus = Status::running;
        // Fixed at 20 s so that the estimate in the analysis message is about 2 minutes in the
        // rows that show it.
        source->state.resumeAnalysisStartedAt = QDateTime::fromMSecsSinceEpoch(clock.nowMs() - 20'000);
        // For -1 the phase is left unset rather than cast to a value the enum does not have.
        if (phase >= 0)
            source->state.importPhase = ResumeImportClientPhase(phase);
        OnboardingAnalysisModel model(source);
        QTEST(model.resumeWaitingMessage(), "message");
        // The message changes with the phase, but the face stays "running" throughout.
        QCOMPARE(model.resumeFace(), QStringLiteral("running"));
    }

    // The summary card's identity line and facts.
    void summaryCard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("job"); // company, position, duration; empty: no experience
        QTest::addColumn<QList<int>>("counts"); // jobs, projects, schools
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("facts");
        // With neither a name nor a job both identity parts are empty. The job count of 0 is left
        // out of the facts, not written as zero.
        QTest::newRow("no name, no job") << "" << QStringList{} << QList<int>{0, 1, 2} << "" << ""
                                         << "1 个项目 · 2 段教育";
        // The parts are trimmed before they are joined: the name leads, company and position
        // follow, and the duration goes in front of the counts.
        QTest::newRow("name and job") << " Li Lei " << QStringList{"Acme", " Engineer ", " 2020 - 2023 "}
                                      << QList<int>{2, 1, 1} << "Li Lei" << "Acme · Engineer"
                                      << "2020 - 2023 · 2 段工作 · 1 个项目 · 1 段教育";
        // A name made of blanks counts as missing, so the first filled part of the job moves up to
        // lead and nothing remains for the rest. The empty duration leaves no separator behind.
        QTest::newRow("job without a name") << "  " << QStringList{"", "Engineer", ""} << QList<int>{1, 0, 0}
                                            << "Engineer" << "" << "1 段工作";
        QTest::newRow("name only") << "Li Lei" << QStringList{} << QList<int>{0, 0, 0} << "Li Lei" << "" << "";
        // A job whose texts are blank adds nothing to the identity line but is still counted in
        // the facts.
        QTest::newRow("name, blank job") << "Li Lei" << QStringList{" ", "", ""} << QList<int>{1, 0, 0} << "Li Lei"
                                         << "" << "1 段工作";
    }
    void summaryCard()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, job);
        QFETCH(QList<int>, counts);
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        OnboardingResumeSummary summary;
        summary.name = name;
        // An empty list leaves firstExperience unset, which is a different case from an experience
        // whose texts are all blank.
        if (!job.isEmpty())
            summary.firstExperience = ResumeExperienceItem{job.at(0), job.at(1), job.at(2), {}, {}};
        // The counts are set apart from firstExperience, so a row can combine them freely; the
        // third is the number of schools.
        summary.experienceCount = counts.at(0);
        summary.projectCount = counts.at(1);
        summary.educationCount = counts.at(2);
        source->state.resumeSummary = summary;
        OnboardingAnalysisModel model(source);
        QVERIFY(model.hasResumeSummary());
        QTEST(model.summaryIdentityLead(), "lead");
        QTEST(model.summaryIdentityRest(), "rest");
        // Joined here only to compare the list as one text; an empty list gives an empty text, as
        // in the "name only" row.
        QTEST(model.summaryFacts().join(QStringLiteral(" · ")), "facts");
    }
};

// Runs the tests under a QCoreApplication without a GUI, which provides the event loop that
// processEvents() needs. The moc output is included after it because the Q_OBJECT class is defined
// in this source and not in a header.
QTEST_GUILESS_MAIN(TestOnboardingAnalysisModel)
#include "tst_onboarding_analysis_model.moc"
