/*
 * Drives the analysis step of the onboarding through QtTest. Most tests start a whole app scene,
 * shape a stub service through its route states, store a progress record and open the onboarding
 * so that the flow restores from it. They then steer progress by changing how many reads an
 * analysis stays active for, and check the view model, the items on screen and the accessibility
 * tree. The record is stored outside the scene, so each of these tests ends by clearing it while
 * the onboarding is still the visible route. The last two tests skip the app and show the page
 * alone over a scripted source whose state they edit directly.
 */
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/repositories/onboarding/onboarding_progress.h"
#include "data/repositories/resume/resume_import_coordinator.h"
#include "jd_analysis_routes.h"
#include "l10n/app_translator.h"
#include "mock_interview_plan_routes.h"
#include "onboarding_routes.h"
#include "resume_analysis_routes.h"
#include "resume_routes.h"
#include "scripted_analysis_source.h"
#include "ui/app_scene.h"
#include "ui/core/utils/accessible_press.h"
#include "ui/onboarding/view_models/onboarding_page.h"
#include "ui/qml_text_scene.h"

#include "screen_checks.h"

#include <QAccessibleInterface>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QQuickView>

namespace {

// How the stand-in holds the onboarding's tasks when the analysis page opens.
struct Tasks {
    // "new": the flow creates the resume analysis as it opens; "running", "succeeded",
    // "failed"; "lost import": the record names an import the app no longer knows.
    QString resume = QStringLiteral("new");
    QString jd = QStringLiteral("running"); // "running", "succeeded", "failed"
    bool planReady = false;                 // the interviewer is prepared at once
    QByteArray resumeJson = defaultImportedResumeJson();
};

// The first showing node with this role and name under root, as a screen reader finds it.
QAccessibleInterface *findShowing(QAccessibleInterface *root, QAccessible::Role role, const QString &name)
{
    // An invisible node ends the search for its whole subtree, so a match under a hidden parent is
    // not returned. The null check also covers a null child passed in by the recursion.
    if (!root || root->state().invisible)
        return nullptr;
    // The name must match in full, so callers build the complete spoken text, such as title, space
    // and subtitle for the status bar.
    if (root->role() == role && root->text(QAccessible::Name) == name)
        return root;
    // Depth first in child order: when several nodes match, the earliest in the tree wins.
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *found = findShowing(root->child(i), role, name))
            return found;
    }
    return nullptr;
}

QString accessibleName(QQuickItem *item)
{
    // A null item or one without an interface gives a null string, so a comparison with the
    // expected name fails as a normal test failure and no null pointer is followed.
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

// The onboarding's analysis step in the real onboarding screen, against the local stand-in.
class TestOnboardingAnalysisScreen : public QObject {
    Q_OBJECT

    // Signs in, puts the tasks on the stand-in and a record at the analysis step in the
    // preferences, and opens the onboarding, which restores them.
    static bool openAnalysis(AppScene &app, const Tasks &tasks)
    {
        // The conditions short-circuit in order: start, sign in, then arrival at the home route.
        // The account scope read next belongs to the signed-in account, so it cannot be asked for
        // earlier.
        if (!app.start() || !app.signIn() || !QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs))
            return false;
        const auto scope = testsupport::awaitTask(app.container->read<ResumeImportAccountScopeProvider>()->currentAccountScope());
        if (!scope.isOk())
            return false;
        LocalService &stub = app.stub();
        ResumeRoutesState &resumes = resumeRoutesState(stub);
        // The id is taken from the stub's own counter and the counter moves on, so a record
        // numbered from it later does not collide with this one.
        const qint64 resumeId = resumes.nextRecordId++;
        resumes.records << ResumeRoutesState::Record{resumeId, QStringLiteral("cv"), 1'700'000'000'000,
                                                     QJsonDocument::fromJson(tasks.resumeJson).object()};

        // The record is built up in memory and written only once its ids are known; the branches
        // below decide which of them it carries.
        OnboardingProgress record = OnboardingProgress::fresh(scope.value(), QDateTime::currentMSecsSinceEpoch());
        record.step = OnboardingStep::analysis;
        record.resumeFileName = QStringLiteral("cv.pdf");
        ResumeAnalysisRoutesState &resumeAnalyses = resumeAnalysisRoutesState(stub);
        if (tasks.resume == QLatin1String("lost import")) {
            // Only the import request id is set here. The resume added above stays on the stub,
            // but the record does not point to it, so the flow has just the unknown import to go
            // by.
            record.resumeImportRequestId = QStringLiteral("8a4f3c7e-0000-4000-8000-000000000001");
        } else {
            record.resumeId = resumeId;
            // No attempt id goes into the record, so the flow has to create the analysis itself.
            // The read count is therefore set on the route state and not on an attempt, since
            // there is none yet.
            if (tasks.resume == QLatin1String("new"))
                resumeAnalyses.activeReads = 100'000;
            else if (tasks.resume == QLatin1String("running"))
                record.resumeAnalysisAttemptId = resumeAnalyses.addAttempt(resumeId, QStringLiteral("succeeded"), 100'000);
            else
                record.resumeAnalysisAttemptId = resumeAnalyses.addAttempt(resumeId, tasks.resume, 0);
        }
        JdAnalysisRoutesState &jds = jdAnalysisRoutesState(stub);
        record.jdAttemptId = jds.addFinishedAttempt(QStringLiteral("Backend engineer"), JdAnalysisRoutesState::ReportLayout::V2);
        // The attempt was added as finished and is now turned back into a running one where
        // needed. This relies on first() being the attempt just added.
        jds.attempts.first().activeReads = tasks.jd == QLatin1String("running") ? 100'000 : 0;
        // "running" also gets the final status "succeeded", so a test that later drops activeReads
        // to 0 sees the job analysis succeed.
        jds.attempts.first().finalStatus = tasks.jd == QLatin1String("failed") ? QStringLiteral("failed")
                                                                                : QStringLiteral("succeeded");
        // Without planReady the interview plan stays active for the whole test, which keeps the
        // bar on "preparing" even after both analyses have succeeded.
        mockInterviewPlanRoutesState(stub).activeReads = tasks.planReady ? 0 : 100'000;
        // The write is awaited before navigating, because the onboarding restores from this record
        // as it opens; a later write would come too late for it.
        if (!testsupport::awaitTask(app.container->read<OnboardingProgressStore>()->write(record)).isOk())
            return false;

        onboardingRoutesState(stub).showOnboarding = true;
        app.mainApp->router()->go(QStringLiteral("/onboarding"));
        // Success means the page exists and has its model, so a test that has verified this call
        // uses model(app) without a null check.
        return QTest::qWaitFor([&] { return model(app) != nullptr; }, testsupport::kEventWaitMs);
    }
    static OnboardingAnalysisModel *model(AppScene &app)
    {
        // The model is reached through the page item's QML property, so the result is null until
        // the page has been created and again once it is gone.
        QQuickItem *page = app.item(QStringLiteral("onboardingAnalysisPage"));
        return page ? page->property("model").value<OnboardingAnalysisModel *>() : nullptr;
    }
    static OnboardingFlowViewModel *flow(AppScene &app)
    {
        // Works only while the onboarding is the visible route: for another page the cast gives
        // null, and so does this method.
        RouteEntry *entry = app.mainApp->router()->visibleEntry();
        auto *onboarding = entry ? qobject_cast<OnboardingPage *>(entry->viewModel()) : nullptr;
        return onboarding ? onboarding->flow() : nullptr;
    }
    // The preferences outlive the scene: the next test starts without this record.
    static bool forget(AppScene &app)
    {
        // The account scope needed for clearing comes from the live flow, so this has to run
        // before the onboarding is left. With no flow or no progress there is no scope to clear
        // by, and the call returns true.
        OnboardingFlowViewModel *vm = flow(app);
        if (!vm || !vm->progress())
            return true;
        const auto cleared =
            testsupport::awaitTask(app.container->read<OnboardingProgressStore>()->clear(vm->progress()->accountScope));
        if (!cleared.isOk())
            qWarning() << "cannot clear the record:" << cleared.error().what();
        return cleared.isOk();
    }

private slots:
    void initTestCase()
    {
        // As when a screen reader is attached, with the app's press handling.
        installAccessiblePressForwarding();
        QAccessible::setActive(true);
    }
    // QtTest runs init before each data row as well as each test, so the check on QML warnings is
    // in force for every row.
    void init() { testsupport::failOnQmlWarnings(); }

    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        const QList<QPair<int, int>> sizes{{600, 900}, {1000, 700}, {1440, 900}};
        // Five states, two languages and three sizes give 30 rows, tagged like "fresh-600-zh". The
        // height is left out of the tag because the three widths already differ. The tag also
        // names the saved picture, so it has to stay unique.
        for (const char *state : {"fresh", "jd-finished", "failed", "ready", "reports"})
            for (const char *language : {"zh", "en"})
                for (const auto &[width, height] : sizes)
                    QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3").arg(state).arg(width).arg(language)))
                        << width << height << language << state;
    }
    // The page in each of its main states at three widths in both languages; the bar, the
    // ring and the switcher's spoken names in each.
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, language);
        QFETCH(QString, state);
        const bool zh = language == QLatin1String("zh");
        // The defaults serve "fresh": the flow creates the resume analysis, the job analysis runs,
        // and the bar key is "preparing". "jd-finished" and "reports" keep that key too, because
        // one analysis or the plan is still going.
        Tasks tasks;
        QString key = QStringLiteral("preparing");
        if (state == QLatin1String("jd-finished")) {
            tasks.jd = QStringLiteral("succeeded");
        } else if (state == QLatin1String("failed")) {
            tasks.resume = tasks.jd = QStringLiteral("failed");
            key = QStringLiteral("resume-failed");
        } else if (state == QLatin1String("ready")) {
            tasks.resume = tasks.jd = QStringLiteral("succeeded");
            tasks.planReady = true;
            key = QStringLiteral("ready");
        } else if (state == QLatin1String("reports")) {
            tasks.resume = tasks.jd = QStringLiteral("succeeded");
        }
        AppScene app(QSize(width, height), language);
        QVERIFY(openAnalysis(app, tasks));
        OnboardingAnalysisModel *page = model(app);
        QTRY_COMPARE_WITH_TIMEOUT(page->barKey(), key, 10000);
        // The bar key is already "preparing" before the analyses finish, so the wait above can
        // pass at once in this state and the next one. These extra waits hold the test until the
        // state to be pictured is really there.
        if (state == QLatin1String("reports"))
            QTRY_COMPARE(flow(app)->prepStatus(), OnboardingTaskStatus::running);
        if (state == QLatin1String("jd-finished"))
            QTRY_COMPARE(page->jdStatus(), OnboardingAnalysisModel::Succeeded);
        QVERIFY(testsupport::waitUntilStill(&app.window)); // the fades and the ring have settled

        QQuickItem *resumeTab = app.item(QStringLiteral("onboarding-analysis-tab-resume"));
        QQuickItem *jdTab = app.item(QStringLiteral("onboarding-analysis-tab-jd"));
        QVERIFY(resumeTab && jdTab);
        if (state == QLatin1String("fresh")) {
            QCOMPARE(app.text(QStringLiteral("onboarding-analysis-bar-title")),
                     zh ? QStringLiteral("正在分析简历和岗位") : QStringLiteral("Analyzing resume and job"));
            QVERIFY2(app.text(QStringLiteral("onboarding-analysis-bar-subtitle"))
                         .endsWith(zh ? QStringLiteral("共约 4 分钟") : QStringLiteral("4 min in all")),
                     qPrintable(app.text(QStringLiteral("onboarding-analysis-bar-subtitle"))));
            // The ring eases to its value.
            QTRY_COMPARE(app.item(QStringLiteral("onboarding-analysis-ring"))->property("shown").toDouble(), 0.1);
            // The spoken name carries the status while an analysis runs or has failed. Once it has
            // succeeded, as in "jd-finished" below, the name is the bare label.
            QCOMPARE(accessibleName(resumeTab), zh ? QStringLiteral("简历分析，分析中") : QStringLiteral("Resume, analyzing"));
            QCOMPARE(accessibleName(jdTab), zh ? QStringLiteral("岗位分析，分析中") : QStringLiteral("Job, analyzing"));
            QTRY_VERIFY(app.item(QStringLiteral("onboarding-resume-summary")));
        } else if (state == QLatin1String("jd-finished")) {
            // The page opens on the resume tab; the job analysis succeeding first has moved it
            // here without a click.
            QCOMPARE(page->currentTab(), OnboardingAnalysisModel::JdTab);
            QCOMPARE(accessibleName(jdTab), zh ? QStringLiteral("岗位分析") : QStringLiteral("Job"));
            QVERIFY(QAccessible::queryAccessibleInterface(jdTab)->state().selected);
            QVERIFY(!QAccessible::queryAccessibleInterface(resumeTab)->state().selected);
            QCOMPARE(QAccessible::queryAccessibleInterface(resumeTab)->role(), QAccessible::PageTab);
            QCOMPARE(app.text(QStringLiteral("onboarding-analysis-bar-title")),
                     zh ? QStringLiteral("等待简历分析") : QStringLiteral("Waiting for the resume"));
            // The ring eases to its value.
            QTRY_COMPARE(app.item(QStringLiteral("onboarding-analysis-ring"))->property("shown").toDouble(), 0.35);
        } else if (state == QLatin1String("failed")) {
            // Both analyses have failed in this state, and the bar speaks of the resume. The order
            // of the two failures is followed further in failuresInOrderAndOneRetry.
            QCOMPARE(accessibleName(resumeTab), zh ? QStringLiteral("简历分析，失败") : QStringLiteral("Resume, failed"));
            QCOMPARE(app.text(QStringLiteral("onboarding-analysis-bar-title")),
                     zh ? QStringLiteral("简历分析没成功") : QStringLiteral("Resume analysis failed"));
            QCOMPARE(accessibleName(app.item(QStringLiteral("onboarding-analysis-bar-button"))),
                     zh ? QStringLiteral("重试") : QStringLiteral("Retry"));
        } else if (state == QLatin1String("ready")) {
            QCOMPARE(accessibleName(app.item(QStringLiteral("onboarding-analysis-ready"))),
                     zh ? QStringLiteral("可以开始模拟面试了") : QStringLiteral("Ready for your mock interview"));
        } else {
            // Both finish in one poll, in either order: the picture shows the resume.
            QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-tab-resume")));
            QTRY_VERIFY(app.item(QStringLiteral("resume-analysis-report")));
            QTRY_VERIFY(app.item(QStringLiteral("onboarding-resume-impression")));
            // The contents list belongs to the wide layout: of the widths used here, 600 must lack
            // it while 1000 and 1440 must show it.
            QCOMPARE(app.item(QStringLiteral("onboarding-contents-summary-0")) != nullptr, width >= 980);
        }
        const QImage image = app.picture();
        QVERIFY2(!image.isNull(), "the page drew next to nothing");
        QVERIFY(testsupport::savePicture(image, QStringLiteral("onboarding_pictures"),
                                         QStringLiteral("onboarding-analysis-%1").arg(QTest::currentDataTag())));
        // The press comes after the picture is saved, since it moves the flow on from the step
        // being pictured.
        if (state == QLatin1String("ready")) {
            QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-ready")));
            QTRY_COMPARE(flow(app)->step(), OnboardingStep::ready);
        }
        QVERIFY(forget(app));
    }

    // The JD analysis finishing first brings its tab to the front; the resume finishing
    // later does not take it back, and its insight is reported only once the user looks.
    void firstFinishedTabAndInsight()
    {
        AppScene app(QSize(700, 900), QStringLiteral("zh"));
        // The braces fill Tasks in member order, resume then jd; planReady and the resume JSON
        // keep their defaults.
        QVERIFY(openAnalysis(app, Tasks{QStringLiteral("running"), QStringLiteral("running")}));
        OnboardingAnalysisModel *page = model(app);
        QCOMPARE(page->currentTab(), OnboardingAnalysisModel::ResumeTab);
        QVERIFY(app.item(QStringLiteral("onboarding-analysis-resume-scroll")));

        // With no active reads left, the next poll reports the attempt's stored "succeeded". The
        // long timeout below leaves room for that poll to come round.
        jdAnalysisRoutesState(app.stub()).attempts.first().activeReads = 0;
        QTRY_COMPARE_WITH_TIMEOUT(page->currentTab(), OnboardingAnalysisModel::JdTab, 10000);
        // This pointer is used again after switching to the other tab and back, so the test
        // depends on a tab's view being kept while it is out of front. The lookup by name finds
        // only the view in front.
        QQuickItem *jdScroll = app.item(QStringLiteral("onboarding-analysis-jd-scroll"));
        QVERIFY(jdScroll);
        QVERIFY(!app.item(QStringLiteral("onboarding-analysis-resume-scroll")));

        // The switcher pins to the top once the JD report scrolls under it; each tab keeps
        // its own scroll position.
        QQuickItem *switcher = app.item(QStringLiteral("onboarding-analysis-switcher"));
        QVERIFY(switcher->y() > 0);
        QVERIFY(!switcher->property("pinned").toBool());
        // The report has to be more than 400 taller than the view before contentY is set; with
        // less, 400 would lie beyond the end of the scroll range.
        QTRY_VERIFY(jdScroll->property("contentHeight").toDouble() > jdScroll->height() + 400);
        jdScroll->setProperty("contentY", 400);
        app.settle();
        QCOMPARE(switcher->y(), 0.0);
        QVERIFY(switcher->property("pinned").toBool());
        // The resume view was never scrolled, so bringing it to the front unpins the switcher;
        // going back to the job tab must restore 400 and pin it again.
        QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-tab-resume")));
        QVERIFY(switcher->y() > 0);
        QVERIFY(!switcher->property("pinned").toBool());
        QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-tab-jd")));
        QTRY_COMPARE(jdScroll->property("contentY").toDouble(), 400.0);
        QVERIFY(switcher->property("pinned").toBool());
        QCOMPARE(app.bodies("/api/onboarding/value-seen").size(), 0); // the resume is still running

        resumeAnalysisRoutesState(app.stub()).attempts.first().activeReads = 0;
        QTRY_COMPARE_WITH_TIMEOUT(page->resumeStatus(), OnboardingAnalysisModel::Succeeded, 10000);
        // The check that follows is for something not happening, so it needs a pause: without it,
        // a report sent a moment after success would go unnoticed.
        QTest::qWait(100);
        QCOMPARE(page->currentTab(), OnboardingAnalysisModel::JdTab);
        QCOMPARE(app.bodies("/api/onboarding/value-seen").size(), 0);

        QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-tab-resume")));
        QCOMPARE(page->currentTab(), OnboardingAnalysisModel::ResumeTab);
        // Exactly one report is expected, and it follows from the click: the two earlier counts
        // were 0, while running and after finishing unseen.
        QTRY_COMPARE(app.bodies("/api/onboarding/value-seen").size(), 1);
        QVERIFY(app.item(QStringLiteral("resume-analysis-report")));
        QVERIFY(forget(app));
    }

    // In two columns the contents list follows the tab in front; an entry scrolls its
    // section into view, and each tab keeps its place and highlight.
    void twoColumnsContents()
    {
        // This width gives the two-column layout, where the scrolling views are the "-panel" items
        // and not the "-scroll" ones used at 700.
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openAnalysis(app, Tasks{QStringLiteral("succeeded"), QStringLiteral("succeeded")}));
        OnboardingAnalysisModel *page = model(app);
        QTRY_COMPARE(page->jdStatus(), OnboardingAnalysisModel::Succeeded);
        QTRY_COMPARE(page->resumeStatus(), OnboardingAnalysisModel::Succeeded);
        QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-tab-resume"))); // either may have come first
        QTRY_VERIFY(app.item(QStringLiteral("onboarding-resume-impression")));
        QVERIFY(app.item(QStringLiteral("onboarding-analysis-resume-panel")));
        QVERIFY(!app.item(QStringLiteral("onboarding-analysis-jd-panel")));

        QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-tab-jd")));
        QQuickItem *jdPanel = app.item(QStringLiteral("onboarding-analysis-jd-panel"));
        QVERIFY(jdPanel);
        QCOMPARE(jdPanel->property("contentY").toDouble(), 0.0);
        QVERIFY(app.clickNamed(QStringLiteral("onboarding-contents-topic-1")));
        QCOMPARE(page->jdContents()->selectedKind(), QStringLiteral("topic"));
        QCOMPARE(page->jdContents()->selectedIndex(), 1);
        // The click starts an animated scroll, so the position is polled. The selection above
        // changes at once and is compared directly.
        QTRY_VERIFY(jdPanel->property("contentY").toDouble() > 100);
        QTRY_COMPARE(jdPanel->property("jumpCount").toInt(), 0); // the jump has ended
        // Read only after the jump has ended; a position taken midway would not match the one the
        // tab is expected to return to.
        const double place = jdPanel->property("contentY").toDouble();
        // Each tab has its own contents model: choosing a topic in the job list must leave the
        // resume list on its summary.
        QCOMPARE(page->resumeContents()->selectedKind(), QStringLiteral("summary"));

        QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-tab-resume")));
        QVERIFY(!app.item(QStringLiteral("onboarding-analysis-jd-panel")));
        QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-tab-jd")));
        QTRY_COMPARE(jdPanel->property("contentY").toDouble(), place); // once the report has unfolded
        QCOMPARE(page->jdContents()->selectedIndex(), 1);
        QVERIFY(forget(app));
    }

    // The two analyses are tabs to assistive technology, the one in front selected; a press
    // there brings the other to the front as a click does.
    void tabsArePageTabs()
    {
        AppScene app(QSize(1200, 800), QStringLiteral("en"));
        QVERIFY(openAnalysis(app, Tasks{QStringLiteral("running"), QStringLiteral("running")}));
        OnboardingAnalysisModel *page = model(app);
        QTRY_VERIFY(app.item(QStringLiteral("onboarding-analysis-tab-jd")));
        // Reads role and selected state together, so each comparison below checks that the item is
        // still a page tab as well as whether it is in front.
        const auto read = [&](const char *name) { return testsupport::accessibleRead(app.item(QLatin1String(name)), true); };
        using Read = testsupport::AccessibleRead;
        QCOMPARE(page->currentTab(), OnboardingAnalysisModel::ResumeTab);
        QCOMPARE(read("onboarding-analysis-tab-resume"), Read(QAccessible::PageTab, true));
        QCOMPARE(read("onboarding-analysis-tab-jd"), Read(QAccessible::PageTab, false));
        QAccessibleInterface *jd = QAccessible::queryAccessibleInterface(app.item(QStringLiteral("onboarding-analysis-tab-jd")));
        QCOMPARE(jd->text(QAccessible::Name), QStringLiteral("Job, analyzing"));
        QVERIFY(jd->actionInterface());
        // The press goes through the accessibility action and not the mouse, which exercises the
        // press forwarding installed in initTestCase.
        jd->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(page->currentTab(), OnboardingAnalysisModel::JdTab);
        QTRY_COMPARE(read("onboarding-analysis-tab-jd"), Read(QAccessible::PageTab, true));
        QCOMPARE(read("onboarding-analysis-tab-resume"), Read(QAccessible::PageTab, false));
        QVERIFY(forget(app));
    }

    // Both analyses failed: the bar offers the resume retry first; two quick taps retry
    // once, and while that retry runs the bar offers the JD retry.
    void failuresInOrderAndOneRetry()
    {
        AppScene app(QSize(1200, 800), QStringLiteral("zh"));
        QVERIFY(openAnalysis(app, Tasks{QStringLiteral("failed"), QStringLiteral("failed")}));
        OnboardingAnalysisModel *page = model(app);
        QTRY_COMPARE_WITH_TIMEOUT(page->barKey(), QStringLiteral("resume-failed"), 10000);
        QVERIFY(testsupport::waitUntilStill(&app.window)); // the bar has faded to its new text
        QCOMPARE(app.text(QStringLiteral("onboarding-failed-title")), QStringLiteral("简历分析没成功"));
        ResumeAnalysisRoutesState &resumeAnalyses = resumeAnalysisRoutesState(app.stub());
        // Set before the retry, because it applies to attempts created from now on: the retried
        // analysis then stays running, which is what lets the bar move on to the job failure.
        resumeAnalyses.activeReads = 100'000;
        // Creations are compared with these baselines and not with fixed totals, so attempts made
        // while opening the page do not matter.
        const int created = resumeAnalyses.createdCount;
        const int jdCreated = jdAnalysisRoutesState(app.stub()).createdCount;

        QQuickItem *retry = app.item(QStringLiteral("onboarding-analysis-bar-button"));
        QVERIFY(retry);
        app.click(retry);
        // No wait stands between the clicks. The same button later offers the job retry, so the
        // second click must neither create a second resume analysis nor start a job one; the
        // counts below check both.
        app.click(retry);
        QTRY_COMPARE(page->barKey(), QStringLiteral("jd-failed"));
        QTRY_COMPARE(resumeAnalyses.createdCount, created + 1);
        QVERIFY(testsupport::waitUntilStill(&app.window));
        QCOMPARE(app.text(QStringLiteral("onboarding-analysis-bar-title")), QStringLiteral("岗位分析没成功"));
        // Repeated after the window has settled: the polled comparison above passes as soon as the
        // first creation arrives, and only this one would catch a late second.
        QCOMPARE(resumeAnalyses.createdCount, created + 1);
        QCOMPARE(jdAnalysisRoutesState(app.stub()).createdCount, jdCreated);
        QVERIFY(forget(app));
    }

    // An import that failed shows its own bar and notice; "Import again" goes back to the
    // import page with the reason.
    void importFailureGoesBackToTheImport()
    {
        AppScene app(QSize(700, 900), QStringLiteral("zh"));
        Tasks tasks;
        // The job analysis keeps its default and is still running, so this also shows that a
        // failed import takes the bar ahead of a running analysis.
        tasks.resume = QStringLiteral("lost import");
        QVERIFY(openAnalysis(app, tasks));
        OnboardingAnalysisModel *page = model(app);
        QTRY_COMPARE_WITH_TIMEOUT(page->barKey(), QStringLiteral("import-failed"), 10000);
        QVERIFY(testsupport::waitUntilStill(&app.window));
        QCOMPARE(app.text(QStringLiteral("onboarding-analysis-bar-title")), QStringLiteral("简历导入没成功"));
        QCOMPARE(accessibleName(app.item(QStringLiteral("onboarding-analysis-bar-button"))), QStringLiteral("重新导入"));
        QCOMPARE(app.text(QStringLiteral("onboarding-failed-title")), QStringLiteral("简历导入没成功"));
        QCOMPARE(app.text(QStringLiteral("onboarding-failed-detail")), QStringLiteral("简历导入中断了，请重新导入"));
        QVERIFY(app.clickNamed(QStringLiteral("onboarding-analysis-bar-button")));
        QTRY_VERIFY(app.item(QStringLiteral("onboardingImportPage")));
        QCOMPARE(flow(app)->step(), OnboardingStep::importResume);
        QVERIFY(forget(app));
    }

    // A screen reader hears the ready bar announced and presses the bar it finds by its name at
    // once, while the preparing bar still fades out: one press opens the interviewer.
    void readyBarTakesTheFirstPressAfterItsAnnouncement_data()
    {
        QTest::addColumn<int>("width");
        // The widths fall on either side of the column switch, as the page may build its bar
        // differently in each layout.
        QTest::newRow("one column") << 700;
        QTest::newRow("two columns") << 1200;
    }
    void readyBarTakesTheFirstPressAfterItsAnnouncement()
    {
        QFETCH(int, width);
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        // Both analyses are done and only the preparation runs, so the single change made later is
        // enough to turn the bar from preparing to ready.
        source->state.resumeAnalysisStatus = OnboardingTaskStatus::succeeded;
        source->state.jdAnalysisStatus = OnboardingTaskStatus::succeeded;
        source->state.prepStatus = OnboardingTaskStatus::running;
        OnboardingAnalysisModel model(source);
        AppTranslator chinese{nullptr};

        QTemporaryDir dir;
        // Locals are destroyed in reverse order, so the view and its page go before the model they
        // are bound to. Keep the view declared after the model.
        QQuickView view;
        view.resize(width, 900);
        QVERIFY(showQmlTextScene(view, dir, QStringLiteral(R"(
import QtQuick
import Kestrova
OnboardingAnalysisPage {
    width: %1
    height: 900
}
)").arg(width).toUtf8(),
                                 {{QStringLiteral("model"), QVariant::fromValue(&model)}}));
        QTRY_VERIFY(testsupport::findItem(view.rootObject(), QStringLiteral("onboarding-analysis-ring")));
        QVERIFY(testsupport::waitUntilStill(&view));
        // The reader has read the page once.
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(window);
        // The preparing bar is a status bar whose name joins title and subtitle with a space.
        // Finding it shows the tree is readable before the change.
        QVERIFY(findShowing(window, QAccessible::StatusBar, model.barTitle() + QLatin1Char(' ') + model.barSubtitle()));

        source->change([](OnboardingAnalysisState &s) {
            s.prepStatus = OnboardingTaskStatus::succeeded;
            s.hasProtocolStatus = true;
        });
        const QString title = QStringLiteral("可以开始模拟面试了");
        // The reader looks again as soon as the announcement is there.
        QElapsedTimer waited;
        waited.start();
        // A hand-written loop with slices of at most 5 ms, so the lookup follows the announcement
        // closely. A coarser wait could let the fade finish and miss the moment under test. It
        // also ends after 5 seconds, so the result is verified again below.
        while (!findShowing(window, QAccessible::AlertMessage, title) && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(findShowing(window, QAccessible::AlertMessage, title));
        // No event processing is asked for between seeing the announcement and pressing. The
        // button must already be visible under its final name and be the one that acts.
        QAccessibleInterface *bar = findShowing(window, QAccessible::Button, title);
        QVERIFY(bar);
        QVERIFY(bar->actionInterface());
        QVERIFY(bar->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        bar->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The value has to be 1: a lost press would leave it at 0, and a press handled twice would
        // make it 2.
        QTRY_COMPARE(source->calls.value(QStringLiteral("openInterviewer")), 1);
    }

    // The cards of the tabs over a scripted flow: the summary card without identity line,
    // the upload message, the finished analysis without a report.
    void cards()
    {
        FakeClock clock;
        auto *source = new ScriptedSource(&clock);
        source->state.resumeAnalysisStatus = OnboardingTaskStatus::idle;
        source->state.jdAnalysisStatus = OnboardingTaskStatus::succeeded;
        source->state.importPhase = ResumeImportClientPhase::uploading;
        OnboardingResumeSummary summary;
        summary.projectCount = 1;
        summary.educationCount = 2;
        source->state.resumeSummary = summary;
        OnboardingAnalysisModel model(source);
        // The job analysis has already succeeded, so the resume tab is chosen explicitly to put
        // the cards under test in front.
        model.chooseTab(OnboardingAnalysisModel::ResumeTab);
        AppTranslator chinese{nullptr};

        QTemporaryDir dir;
        QQuickView view;
        view.resize(700, 900);
        QVERIFY(showQmlTextScene(view, dir, R"(
import QtQuick
import Kestrova
OnboardingAnalysisPage {
    width: 700
    height: 900
}
)",
                                 {{QStringLiteral("model"), QVariant::fromValue(&model)}}));
        QQuickItem *root = view.rootObject();
        const auto find = [&](const char *name) { return testsupport::findItem(root, QLatin1String(name)); };
        const auto text = [&](const char *name) {
            // A missing item gives a marker text, so a failed comparison tells an absent item from
            // one with the wrong words.
            QQuickItem *item = find(name);
            return item ? item->property("text").toString() : QStringLiteral("<missing>");
        };
        QTRY_VERIFY(find("onboarding-resume-summary"));
        QVERIFY(find("onboarding-resume-summary")->isVisible());
        // The identity line exists but is hidden, as the summary has counts and no identity. This
        // lookup also returns hidden items, so presence and visibility are checked separately.
        QVERIFY(!find("onboarding-resume-summary-identity")->isVisible());
        // The facts line is built from the counts set above: projectCount 1 and educationCount 2
        // become the two parts, and nothing is said for fields left unset.
        QCOMPARE(accessibleName(find("onboarding-resume-summary-facts")), QStringLiteral("1 个项目 · 2 段教育"));
        QCOMPARE(text("onboarding-skeleton-message"), QStringLiteral("正在上传简历，上传完就开始分析"));

        // A finished analysis that came without its report.
        source->change([](OnboardingAnalysisState &s) { s.resumeAnalysisStatus = OnboardingTaskStatus::succeeded; });
        QTRY_VERIFY(find("onboarding-empty-report") && find("onboarding-empty-report")->isVisible());
        QCOMPARE(text("onboarding-empty-report"), QStringLiteral("分析已完成，报告暂时打不开"));
        // The summary is still in the source's state; the card goes because the analysis has
        // finished, even though no report takes its place.
        QTRY_VERIFY(!find("onboarding-resume-summary"));
        QVERIFY(!find("resume-analysis-report"));
    }
};

// Supplies the program's main for this test class. Since the Q_OBJECT class is defined in a source
// file, its moc output has to be included after it.
KESTROVA_WEB_VIEW_TEST_MAIN(TestOnboardingAnalysisScreen)
#include "tst_onboarding_analysis_screen.moc"
