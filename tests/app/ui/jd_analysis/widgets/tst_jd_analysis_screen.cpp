/*
 * Runs the job analysis screen inside a whole app and checks what a user would see and what the
 * stub server received. Each test builds its own scene with a window size and language, puts
 * attempts or failures into the stub's state, signs in and routes to the screen. It then finds
 * controls by object name, clicks or reads them, and waits for results instead of assuming them.
 * Seeding has to come before the read it should affect, so most of it precedes opening the screen.
 * Accessibility and hover settings are made once for the whole run, while the scene is new for
 * each data row.
 */
#include "jd_analysis_routes.h"
#include "platform/app_lifecycle.h"
#include "routing/route_extras.h"
#include "accessible_press.h"
#include "ui/app_scene.h"
#include "ui/core/utils/accessible_press.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "ui/jd_analysis/view_models/jd_analysis_page.h"
#include "ui/jd_analysis/view_models/jd_analysis_view_model.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QStyleHints>
#include <QTemporaryDir>

// The jobs screen as a signed-in user meets it, against the local stand-in of the service:
// its three layouts, a create followed to its report, use-for-interview in pick mode, the
// second report layout's parts and first topic, and an unreadable screenshot.
namespace {

using Layout = JdAnalysisRoutesState::ReportLayout;

// One app with its stub, living as long as the test row that declares it. Helpers that can fail
// return bool so that the caller wraps them in QVERIFY; a QVERIFY inside a helper would leave only
// the helper, not the test.
struct JdScene {
    AppScene app;
    explicit JdScene(int width, const QString &language = QStringLiteral("en"), int height = 900)
        : app(QSize(width, height), language)
    {
    }
    // This is a reference to the stub's live state, so a test can also change the answers midway,
    // as layoutCheck does when it makes uploads fail after the form is already open.
    JdAnalysisRoutesState &state() { return jdAnalysisRoutesState(app.stub()); }
    bool signedIn()
    {
        // The order matters: signing in is tried only on an app that started. Waiting for the home
        // location afterwards means that a test's own navigation starts from home and not in the
        // middle of the sign-in.
        if (!app.start() || !app.signIn())
            return false;
        return QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs);
    }
    bool open(const QString &location, const QVariant &extra = {})
    {
        // Signs in by itself, so a test calls either open() or signedIn(), not both. Tests that
        // must do something between the two steps, such as arming a failure or asking for a
        // result, call signedIn() and route on their own. Success means that the screen exists;
        // its data may still be on the way, which is what loaded() waits for.
        if (!signedIn())
            return false;
        app.mainApp->router()->push(location, extra);
        return shows(QStringLiteral("jdAnalysisScreen"));
    }
    bool shows(const QString &name, int ms = testsupport::kEventWaitMs)
    {
        // The condition is tried before any waiting, so an item that is already there returns at
        // once, and a timeout of 0 asks whether it is there now.
        return QTest::qWaitFor([&] { return app.item(name) != nullptr; }, ms);
    }
    JdAnalysisPage *page()
    {
        // Looked up anew on each call, so that no pointer is kept to a screen that routing has
        // since replaced. It gives null while there is no screen, and callers that use the result
        // directly must have seen the screen first.
        QQuickItem *screen = app.item(QStringLiteral("jdAnalysisScreen"));
        return screen ? screen->property("viewModel").value<JdAnalysisPage *>() : nullptr;
    }
    // Loaded: configuration and attempts read.
    bool loaded()
    {
        // True once the page exists and none of the three reads is running. It says that reading
        // has ended, not that it succeeded: aFailedReadIsToldAndReadAgain gets past this with a
        // read that was answered with an error.
        return QTest::qWaitFor([&] {
            JdAnalysisPage *p = page();
            return p && !p->analysis()->isLoadingConfig() && !p->analysis()->isLoadingAttempts()
                && !p->analysis()->isLoadingAttempt();
        }, testsupport::kEventWaitMs);
    }
    // Presses the named control the way assistive technology does, once it answers to that
    // accessible name.
    bool pressAccessible(const QString &objectName, const QString &accessibleName)
    {
        // The wait stands on the left of the && so that the item is looked up for the press only
        // after it is known to exist.
        return shows(objectName) && testsupport::pressByAccessibleName(app.item(objectName), accessibleName);
    }
    void typeDraft(const QString &text)
    {
        // Sets the field's text in one step without key events. If the field is missing, the test
        // is marked as failed but only this helper returns, and the caller's next line still runs;
        // tests therefore wait for the draft field first where it may be slow to appear.
        QQuickItem *draft = app.item(QStringLiteral("jd-analysis-draft"));
        QVERIFY(draft);
        draft->setProperty("text", text);
    }
};

} // namespace

class TestJdAnalysisScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As when a screen reader is attached, with the app's press handling.
        installAccessiblePressForwarding();
        QAccessible::setActive(true);
        // Fixes the hover hint for the run, so the result does not depend on the platform's own
        // default.
        QGuiApplication::styleHints()->setUseHoverEffects(true);
        qRegisterMetaType<InterviewJdAttachment>();
    }
    // Qt Test calls init() before every data row, not once per test function, so the setting is
    // made again for each new scene.
    void init() { testsupport::failOnQmlWarnings(); }

    // Below 700 the screen has its own app bar; from 700 the compact pages carry titles; from
    // 980 the workspace and the rail.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("appBar");
        QTest::addColumn<bool>("pageTitle");
        QTest::addColumn<bool>("expanded");
        // The rows stand on the edges themselves: 699 is the last width with the app bar, 700 the
        // first without it, and 980 the first with the wide layout. The test expects the compact
        // item wherever the wide one is absent, so the 700 row wants a page title, no app bar, no
        // wide layout and the compact item.
        QTest::newRow("699") << 699 << true << false << false;
        QTest::newRow("700") << 700 << false << true << false;
        QTest::newRow("980") << 980 << false << false << true;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, appBar);
        QFETCH(bool, pageTitle);
        QFETCH(bool, expanded);
        JdScene s(width);
        s.state().addFinishedAttempt(QStringLiteral("Platform engineer"), Layout::V2);
        QVERIFY(s.open(QStringLiteral("/jd-analysis")));
        QVERIFY(s.loaded());
        // Comparing presence with the column's bool lets the same line demand the item in one row
        // and its absence in another.
        QCOMPARE(s.app.item(QStringLiteral("jd-analysis-app-bar")) != nullptr, appBar);
        QCOMPARE(s.app.item(QStringLiteral("jd-analysis-page-title")) != nullptr, pageTitle);
        QCOMPARE(s.app.item(QStringLiteral("jd-analysis-expanded")) != nullptr, expanded);
        QCOMPARE(s.app.item(QStringLiteral("jd-analysis-compact")) != nullptr, !expanded);
        // The bare location's dashboard has no back action.
        if (appBar)
            QVERIFY(!s.app.item(QStringLiteral("jd-analysis-app-bar"))->property("showBack").toBool());
        // 101 is the id the stub is expected to give the first attempt added to a new scene; other
        // tests use the id returned by addFinishedAttempt instead.
        QVERIFY(s.shows(QStringLiteral("jd-analysis-attempt-101")));
        QVERIFY(s.app.checkLayout());
    }

    // A failed analysis reads in the warning colour, in the jobs rail and in the materials
    // hub's jobs section; the others in the muted one.
    void failedRowReadsAsAWarning_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("rowName");
        QTest::newRow("jobs rail") << "/jd-analysis" << "jd-analysis-attempt-%1";
        QTest::newRow("materials") << "/resumes" << "materials-jd-%1";
    }
    void failedRowReadsAsAWarning()
    {
        QFETCH(QString, location);
        QFETCH(QString, rowName);
        JdScene s(1200);
        const qint64 done = s.state().addFinishedAttempt(QStringLiteral("Ready"), Layout::V2);
        const qint64 failed = s.state().addFinishedAttempt(QStringLiteral("Broken"), Layout::V2);
        // The newest attempt is at the front of the list, so this marks "Broken" although it was
        // added second. Adding the two in the other order would fail the wrong job.
        s.state().attempts.first().finalStatus = QStringLiteral("failed");
        // open() does not fit here, because it waits for the jobs screen and one of the two rows
        // goes to the materials hub, which is another screen.
        QVERIFY(s.signedIn());
        s.app.mainApp->router()->go(location);
        const QString failedRow = rowName.arg(failed);
        const QString doneRow = rowName.arg(done);
        QVERIFY(s.shows(failedRow));
        QVERIFY(s.shows(doneRow));
        const QColor warning = s.app.item(failedRow)->property("subtitleColor").value<QColor>();
        const QColor muted = s.app.item(doneRow)->property("subtitleColor").value<QColor>();
        // The warning colour is pinned exactly, as red 160, green 71, blue 10, while the muted one
        // only has to differ from it. A new warning shade therefore needs a change here, a new
        // muted shade does not.
        QCOMPARE(warning, QColor(0xA0, 0x47, 0x0A));
        QVERIFY(muted != warning);
        // The replacement runs over the finished name, so the tag "jobs rail" is saved as
        // failed-row-jobs-rail.
        QVERIFY(testsupport::savePicture(s.app.picture(), QStringLiteral("jd_analysis_pictures"),
                                         QStringLiteral("failed-row-%1").arg(QTest::currentDataTag()).replace(' ', '-')));
    }

    // Choosing another job in the wide layout shows its title and status over a spinner until
    // its report has loaded.
    void choosingAJobShowsItsHeaderWhileLoading()
    {
        JdScene s(1200);
        // Two jobs are needed so that the click changes the selection; choosing a job that was
        // already open would start no load and show no loading header.
        const qint64 older = s.state().addFinishedAttempt(QStringLiteral("Older job"), Layout::V1);
        s.state().addFinishedAttempt(QStringLiteral("Newer job"), Layout::V2);
        QVERIFY(s.open(QStringLiteral("/jd-analysis")));
        QVERIFY(s.loaded());
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-attempt-%1").arg(older)));
        // The timeout of 0 is the point of this check: the header has to be up right after the
        // click. With the usual timeout, a header that came late would pass as well.
        QVERIFY(s.shows(QStringLiteral("jd-analysis-report-loading-header"), 0));
        QCOMPARE(s.app.text(QStringLiteral("jd-analysis-report-loading-title")), QStringLiteral("Older job"));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-report-header")));
        // The loading header may go a moment after the report's header comes, so its absence is
        // retried and not read once.
        QTRY_VERIFY(!s.app.item(QStringLiteral("jd-analysis-report-loading-header")));
    }

    // Pasted text, then start: the page follows the new attempt from its progress header to
    // the report by polling, with the text sent as it was typed.
    void createFollowsToTheReport_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("location");
        QTest::newRow("expanded") << 1200 << "/jd-analysis";
        QTest::newRow("compact create page") << 600 << "/jd-analysis?view=create";
    }
    void createFollowsToTheReport()
    {
        QFETCH(int, width);
        QFETCH(QString, location);
        JdScene s(width);
        // Keeps the new attempt running for its first reads, so there is a progress header to find
        // before the report. With none, the report could arrive before the test looks.
        s.state().activeReads = 2;
        QVERIFY(s.open(location));
        QVERIFY(s.loaded());
        QVERIFY(s.shows(QStringLiteral("jd-analysis-draft")));
        s.typeDraft(QStringLiteral("Senior Backend Engineer\nOwn the order service."));
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-submit")));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-progress")));
        QVERIFY(!s.app.item(QStringLiteral("jd-analysis-v2-summary")));
        // The report comes only after several polls, so this wait is longer than the usual one.
        QVERIFY(s.shows(QStringLiteral("jd-analysis-v2-summary"), 10000));
        QVERIFY(!s.app.item(QStringLiteral("jd-analysis-progress")));
        const QList<QJsonObject> bodies = s.app.bodies("/api/jd-analysis/analyze");
        // Exactly one body shows that neither the click nor the polling sent the analysis again.
        // The line break inside the text has to survive as well, which is why the draft has two
        // lines.
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value("jd_text").toString(),
                 QStringLiteral("Senior Backend Engineer\nOwn the order service."));
    }

    // Another app in front while the window stays on screen: the new analysis still turns
    // into its report. Minimised, the screen stops asking until it is shown again.
    void followsTheReportBesideAnotherApp()
    {
        JdScene s(1200);
        s.state().activeReads = 2;
        QVERIFY(s.open(QStringLiteral("/jd-analysis")));
        QVERIFY(s.loaded());
        AppLifecycle *lifecycle = s.app.container->read<AppLifecycle>();
        QVERIFY(lifecycle->isWindowShown());
        // Inactive is the state Qt reports when the app's window has lost focus but may still be
        // visible. With the window shown, that has to count as foreground, and polling must go on;
        // the whole create and follow sequence below runs in this state.
        lifecycle->setState(Qt::ApplicationInactive);
        QVERIFY(lifecycle->isForeground());
        QVERIFY(!s.page()->analysis()->isPollingPaused());
        s.typeDraft(QStringLiteral("Senior Backend Engineer"));
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-submit")));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-progress")));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-v2-summary"), 10000));

        // The report is complete by now, so these lines read the pause flag itself and do not
        // watch whether requests stop. Showing the window again has to clear the flag without any
        // other action.
        lifecycle->setWindowShown(false);
        QVERIFY(s.page()->analysis()->isPollingPaused());
        lifecycle->setWindowShown(true);
        QVERIFY(!s.page()->analysis()->isPollingPaused());
    }

    // Where use-for-interview shows, and that in pick mode it ends the picker with the chosen
    // JD as an InterviewJdAttachment.
    void useForInterview_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        // The button's place depends on both columns. The second report layout carries its own
        // action at both widths, while the first relies on what surrounds it: the app bar at 600
        // and the report header at 1200.
        QTest::newRow("compact, second layout: the report's own action")
            << 600 << int(Layout::V2) << "jd-analysis-v2-use-for-interview" << "Senior Backend Engineer";
        QTest::newRow("compact, first layout: the app bar") << 600 << int(Layout::V1) << "jd-analysis-app-bar-use"
                                                            << "Senior Backend Engineer";
        QTest::newRow("expanded, first layout: the header")
            << 1200 << int(Layout::V1) << "jd-analysis-use-for-interview" << "Senior Backend Engineer";
        QTest::newRow("expanded, second layout") << 1200 << int(Layout::V2) << "jd-analysis-v2-use-for-interview"
                                                 << "Senior Backend Engineer";
    }
    void useForInterview()
    {
        QFETCH(int, width);
        QFETCH(int, layout);
        QFETCH(QString, button);
        QFETCH(QString, title);
        JdScene s(width);
        const qint64 id = s.state().addFinishedAttempt(QStringLiteral("Backend"), Layout(layout));
        QVERIFY(s.signedIn());
        AppRouter *router = s.app.mainApp->router();
        const JdAnalysisRouteExtra pick{true, JdAnalysisCompactMode::detail, false};
        // Routes with pushForResult because the test needs the value the picker ends with, which
        // open() would not give back. Pick mode travels in the extra; the location carries the
        // page and the attempt's id.
        auto result = router->pushForResult(jdAnalysisLocation(JdAnalysisCompactMode::detail, id),
                                            QVariant::fromValue(pick));
        QVERIFY(s.shows(QStringLiteral("jdAnalysisScreen")));
        QVERIFY(s.loaded());
        // From 980 there is a rail, and the job is chosen there. Below that the detail location
        // already shows the report, and there is no rail beside it to click.
        if (width >= 980)
            QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-attempt-%1").arg(id)));
        QVERIFY(s.shows(button));
        QVERIFY(s.app.clickNamed(button));
        // Runs the event loop until the picker has ended, so the click must come before it. The
        // task is moved in because it can't be copied, and it is not usable afterwards.
        const QVariant chosen = QCoro::waitFor(std::move(result));
        // The attempt was added with the text "Backend", yet the expected title is "Senior Backend
        // Engineer". The attachment's title is thus not that text, and a picker that handed the
        // raw text on would fail here.
        QCOMPARE(chosen.value<InterviewJdAttachment>(), (InterviewJdAttachment{id, title}));
    }

    // The interview's job picker: "Create JD analysis" in the home's job dialog opens this
    // screen in pick mode on its create page; the analysis made there comes back to the home
    // as the interview's job, and the picker's back leaves the job as it was.
    void homeJobPickerReturnsTheNewJob_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("create");
        QTest::addColumn<qint64>("newId"); // ids of their own: a job kept from a row before differs
        QTest::newRow("compact, created") << 600 << true << qint64(501);
        QTest::newRow("expanded, created") << 1200 << true << qint64(502);
        QTest::newRow("compact, back") << 600 << false << qint64(503);
        QTest::newRow("expanded, back") << 1200 << false << qint64(504);
    }
    void homeJobPickerReturnsTheNewJob()
    {
        QFETCH(int, width);
        QFETCH(bool, create);
        QFETCH(qint64, newId);
        JdScene s(width);
        s.state().activeReads = 1;
        // Sets the id that the analysis created in this row will get, so the job kept at the end
        // can be matched to this very row.
        s.state().nextAttemptId = newId;
        QVERIFY(s.signedIn());
        // The interview's job as the home keeps it for the account.
        const auto job = [&]() {
            // Reads the store anew on each call and reduces the kept job to its id; no kept job
            // gives an empty optional.
            const auto kept = testsupport::awaitTask(s.app.container->read<InterviewDefaultJdStore>()->read());
            return kept ? std::optional<qint64>(kept->attemptId) : std::nullopt;
        };
        QVERIFY(s.shows(QStringLiteral("jobRow")));
        const std::optional<qint64> before = job();
        // An empty optional also counts as different, so a home without a job passes. Only a job
        // that already has this row's id would fail, as the check at the end would then prove
        // nothing.
        QVERIFY(before != newId);
        // The action is looked for inside the job row, so an item of the same name elsewhere on
        // the home can't be clicked by mistake.
        s.app.click(testsupport::findShownItem(s.app.item(QStringLiteral("jobRow")), QStringLiteral("rowAction")));
        QVERIFY(s.app.clickNamed(QStringLiteral("jdCreate")));
        QVERIFY(s.shows(QStringLiteral("jdAnalysisScreen")));
        // The picker has a location of its own under the interview, though it shows the same
        // screen as /jd-analysis.
        QCOMPARE(s.app.location(), QStringLiteral("/copilot/interview/jd-picker"));
        QVERIFY(s.loaded());
        QVERIFY(s.page()->picking());
        QVERIFY(s.shows(QStringLiteral("jd-analysis-draft")));
        if (width < 700) {
            // In pick mode the app bar has a back action, unlike the plain dashboard in
            // layoutByWidth, since there is a home to return to without a choice.
            QQuickItem *bar = s.app.item(QStringLiteral("jd-analysis-app-bar"));
            QCOMPARE(bar->property("title").toString(), QStringLiteral("Add job"));
            QVERIFY(bar->property("showBack").toBool());
        }
        // Leaving without a choice: the app bar's back on the narrow layout, a cancel button on
        // the wide one. The job is compared with what was kept before and not with nothing,
        // because an earlier row may have left one, such as 502. No analysis may have been sent
        // either.
        if (!create) {
            QVERIFY(s.app.clickNamed(QString::fromLatin1(width < 700 ? "appBarBack" : "jd-analysis-cancel-pick")));
            QVERIFY(QTest::qWaitFor([&] { return s.app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs));
            QVERIFY(s.shows(QStringLiteral("jobRow")));
            QCOMPARE(job(), before);
            QVERIFY(s.app.bodies("/api/jd-analysis/analyze").isEmpty());
            return;
        }
        s.typeDraft(QStringLiteral("Senior Backend Engineer\nOwn the order service."));
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-submit")));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-v2-use-for-interview"), 10000));
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-v2-use-for-interview")));
        QVERIFY(QTest::qWaitFor([&] { return s.app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs));
        QVERIFY(s.shows(QStringLiteral("jobRow")));
        // Retried because the home can be showing again before the new job has reached the store.
        QTRY_COMPARE(job(), std::optional<qint64>(newId));
        QQuickItem *row = s.app.item(QStringLiteral("jobRow"));
        QVERIFY(!row->property("placeholder").toBool());
        QCOMPARE(row->property("text").toString(), QStringLiteral("Senior Backend Engineer"));
    }

    // No use-for-interview for a running attempt, nor for a first-layout report at medium
    // width (no app bar there).
    void useForInterviewHidden_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("running");
        QTest::newRow("running, compact") << 600 << true;
        QTest::newRow("running, expanded") << 1200 << true;
        QTest::newRow("first layout, medium") << 800 << false;
    }
    void useForInterviewHidden()
    {
        QFETCH(int, width);
        QFETCH(bool, running);
        JdScene s(width);
        qint64 id = s.state().addFinishedAttempt(QStringLiteral("Backend"), Layout::V1);
        if (running) {
            // The attempt is told how it will end and how many reads it stays active for. 1000 is
            // far more than this test makes, so it keeps running to the end of the test.
            s.state().attempts.first().finalStatus = QStringLiteral("succeeded");
            s.state().attempts.first().activeReads = 1000;
        }
        QVERIFY(s.open(jdAnalysisLocation(JdAnalysisCompactMode::detail, id)));
        QVERIFY(s.loaded());
        QVERIFY(s.shows(QStringLiteral("jd-analysis-report-header")));
        QVERIFY(!s.app.item(QStringLiteral("jd-analysis-app-bar-use")));
        QVERIFY(!s.app.item(QStringLiteral("jd-analysis-use-for-interview")));
        QVERIFY(!s.app.item(QStringLiteral("jd-analysis-v2-use-for-interview")));
        // Also confirms the setup: the progress item must be there in the running rows and missing
        // in the finished one, so the button isn't found absent for the wrong reason.
        QCOMPARE(s.app.item(QStringLiteral("jd-analysis-progress")) != nullptr, running);
    }

    // The second layout's parts carry their keys; the route's topic is scrolled to once.
    void secondLayoutKeysAndFirstTopic()
    {
        // The window is only 520 high, so that the report is longer than the view and there is
        // something to scroll.
        JdScene s(600, QStringLiteral("en"), 520);
        const qint64 id = s.state().addFinishedAttempt(QStringLiteral("Backend"), Layout::V2);
        QVERIFY(s.open(jdAnalysisLocation(JdAnalysisCompactMode::detail, id, 1)));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-v2-summary")));
        const QStringList keys{"jd-analysis-v2-role", "jd-analysis-v2-conclusion", "jd-analysis-v2-first-question-0",
                               "jd-analysis-v2-first-question-1", "jd-analysis-v2-requirements",
                               "jd-analysis-v2-requirements-required", "jd-analysis-v2-requirements-bonus",
                               "jd-analysis-v2-topic-0", "jd-analysis-v2-topic-0-why", "jd-analysis-v2-topic-0-evidence",
                               "jd-analysis-v2-topic-1", "jd-analysis-v2-checklist", "jd-analysis-v2-ask-employer",
                               "jd-analysis-v2-original-jd", "jd-analysis-v2-original-jd-toggle",
                               "jd-analysis-v2-disclaimer"};
        for (const QString &key : keys)
            QVERIFY2(s.app.item(key), qPrintable(key));
        // These items must be absent at first: the notice for a report without topics, an evidence
        // toggle on topic 1, which has no JD lines here, and the original text, which is created
        // only when opened.
        QVERIFY(!s.app.item(QStringLiteral("jd-analysis-v2-no-topics")));
        QVERIFY(!s.app.item(QStringLiteral("jd-analysis-v2-topic-1-evidence")));
        QVERIFY(!s.app.item(QStringLiteral("jd-analysis-v2-original-jd-text")));

        // The route's topic 1: its card is brought to the top of the view.
        QQuickItem *scroller = s.app.item(QStringLiteral("jd-analysis-compact"));
        QQuickItem *card = s.app.item(QStringLiteral("jd-analysis-v2-topic-1"));
        QTRY_VERIFY(scroller->property("contentY").toDouble() > 0);
        // Two resting places are right. Either the card's top is within a pixel of the view's top,
        // or the view is scrolled to its end because too little follows the card to lift it
        // further. With content 2000 high in a view of 456, the end is 1544; a card at 1700 then
        // stops at 156, which is accepted.
        const auto atTopOrEnd = [&]() {
            const double top = card->mapToItem(scroller, QPointF()).y();
            const double end = scroller->property("contentHeight").toDouble() - scroller->height();
            return qAbs(top) < 1 || qAbs(scroller->property("contentY").toDouble() - end) < 1;
        };
        QTRY_VERIFY(atTopOrEnd());
        // Needed for the second case above: at the end of the content the card must still begin
        // within the view.
        QVERIFY(card->mapToItem(scroller, QPointF()).y() < scroller->height());
        // The page has already taken the topic, and asking again gives -1. Later updates of the
        // same report therefore do not pull the reader back to it.
        QCOMPARE(s.page()->analysis()->takeInitialTopic(id), -1);

        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-v2-original-jd-toggle")));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-v2-original-jd-text")));
        QCOMPARE(s.app.text(QStringLiteral("jd-analysis-v2-original-jd-text")), QStringLiteral("Backend"));

        // A topic's JD lines open below their toggle and close again.
        const QString quotes = QStringLiteral("jd-analysis-v2-topic-0-evidence-quotes");
        QVERIFY(!s.app.item(quotes));
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-v2-topic-0-evidence")));
        QVERIFY(s.shows(quotes));
        // Being there is not enough: an item that exists but stays collapsed would fail this. The
        // height is retried so that the opening has time to finish.
        QTRY_VERIFY(s.app.item(quotes)->height() >= 20);
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-v2-topic-0-evidence")));
        QTRY_VERIFY(!s.app.item(quotes));
    }

    // A picked file that is not an image: the read error shows and the draft stays as it was.
    void unreadableScreenshot()
    {
        JdScene s(1200);
        QVERIFY(s.open(QStringLiteral("/jd-analysis")));
        QVERIFY(s.loaded());
        s.typeDraft(QStringLiteral("Keep me"));
        QTemporaryDir dir;
        // The name ends in .png but the content is plain text, so the failure has to come from
        // reading the pixels, not from the file's extension. The file is closed before the command
        // runs so that its bytes are on disk.
        const QString path = dir.filePath(QStringLiteral("notes.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("these are not pixels");
        file.close();
        // Hands the command a file address directly, so no file dialog is involved.
        s.page()->pickImageCommand()->trigger(QVariant(QUrl::fromLocalFile(path)));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-snack")));
        QCOMPARE(s.app.text(QStringLiteral("jd-analysis-snack")),
                 QStringLiteral("This image could not be read. Try another screenshot."));
        QCOMPARE(s.page()->analysis()->draftText(), QStringLiteral("Keep me"));
        // An unreadable file must leave nothing behind: no image in the form and no upload sent to
        // the server.
        QVERIFY(s.page()->analysis()->imageList().isEmpty());
        QVERIFY(s.app.bodies("/api/jd-analysis/images").isEmpty());
    }

    // One read answered 503 by a proxy, everything else as usual: the page says that it could
    // not load, never that there is nothing, and its retry (pressed by name, as assistive
    // technology does) brings the jobs or the tiers. The list fails beside the job's report in
    // the wide layout and on the narrow list; the tiers on the form.
    void aFailedReadIsToldAndReadAgain_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("tiers"); // else the list
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QString>("retry");
        const struct {
            const char *language;
            QString listFailure, tiersFailure, none, retry;
        } languages[] = {{"en", QStringLiteral("Jobs could not be loaded"),
                          QStringLiteral("Analysis tiers could not be loaded"), QStringLiteral("No job analyses yet"),
                          QStringLiteral("Retry")},
                         {"zh_CN", QStringLiteral(u"\u5c97\u4f4d\u52a0\u8f7d\u5931\u8d25"),
                          QStringLiteral(u"\u5206\u6790\u6863\u4f4d\u52a0\u8f7d\u5931\u8d25"),
                          QStringLiteral(u"\u8fd8\u6ca1\u6709\u5c97\u4f4d\u5206\u6790"),
                          QStringLiteral(u"\u91cd\u8bd5")}};
        for (const auto &l : languages) {
            // Makes tags such as "list en 600", which also name the saved pictures and so must
            // differ between rows. The returned bytes last until the end of the statement that
            // uses them, which is enough because newRow copies the tag.
            const auto row = [&](const char *what, int width) {
                return QStringLiteral("%1 %2 %3").arg(QLatin1String(what), QLatin1String(l.language)).arg(width).toUtf8();
            };
            // Narrow: the jobs list is the dashboard's; wide: the rail beside the job's report.
            QTest::newRow(row("list", 600).constData())
                << 600 << l.language << false << "dashboard" << l.listFailure << l.none << l.retry;
            for (int width : {1000, 1440})
                QTest::newRow(row("list beside the report", width).constData())
                    << width << l.language << false << "report" << l.listFailure << l.none << l.retry;
            for (int width : {600, 1440})
                QTest::newRow(row("tiers", width).constData())
                    << width << l.language << true << "create" << l.tiersFailure << QString() << l.retry;
        }
    }
    void aFailedReadIsToldAndReadAgain()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        QFETCH(bool, tiers);
        QFETCH(QString, location);
        QFETCH(QString, failure);
        QFETCH(QString, none);
        QFETCH(QString, retry);
        JdScene s(width, language);
        const qint64 job = s.state().addFinishedAttempt(QStringLiteral("Platform engineer"), Layout::V2);
        QVERIFY(s.signedIn());
        (tiers ? s.state().failingConfigReads : s.state().failingListReads) = 1;
        // The rows hold a word and not a path, because the report's path needs the id of a job
        // that is added only when the row runs.
        const QString at = location == QLatin1String("report") ? jdAnalysisLocation(JdAnalysisCompactMode::detail, job)
                           : location == QLatin1String("create") ? QStringLiteral("/jd-analysis?view=create")
                                                                 : QStringLiteral("/jd-analysis");
        s.app.mainApp->router()->push(at);
        QVERIFY(s.shows(QStringLiteral("jdAnalysisScreen")));
        QVERIFY(s.loaded());
        if (location == QLatin1String("report"))
            QVERIFY(s.shows(QStringLiteral("jd-analysis-v2-summary")));
        const QString failed = QString::fromLatin1(tiers ? "jd-analysis-tiers-failed" : "jd-analysis-jobs-failed");
        QVERIFY(s.shows(failed));
        // Checks what assistive technology is told, not just that an item exists. The tiers rows
        // have no "nothing here" phrase, so the second check is skipped for them.
        const QStringList said = s.app.spokenTexts();
        QVERIFY2(said.contains(failure), qPrintable(said.join(QStringLiteral(" | "))));
        if (!none.isEmpty())
            QVERIFY2(!said.contains(none), qPrintable(said.join(QStringLiteral(" | "))));
        // Neither tiers nor jobs may be there yet; when they appear below, it is the retry that
        // brought them.
        if (tiers)
            QVERIFY(!s.app.item(QStringLiteral("jd-analysis-tier-free")));
        else
            QVERIFY(!s.app.item(QStringLiteral("jd-analysis-attempt-%1").arg(job)));
        QVERIFY(testsupport::savePicture(s.app.picture(), QStringLiteral("jd_analysis_pictures"),
                                         QStringLiteral("failed-read-%1").arg(QTest::currentDataTag()).replace(' ', '-')));

        const QString retryName = QString::fromLatin1(tiers ? "jd-analysis-tiers-retry" : "jd-analysis-jobs-retry");
        QVERIFY(s.pressAccessible(retryName, retry));
        if (tiers) {
            QVERIFY(s.shows(QStringLiteral("jd-analysis-tier-free")));
            // Reading the tiers again must also select one, as the first read would have;
            // otherwise the form would list tiers with none chosen.
            QCOMPARE(s.page()->analysis()->selectedTierId(), std::optional<QString>(QStringLiteral("free")));
        } else {
            QVERIFY(s.shows(QStringLiteral("jd-analysis-attempt-%1").arg(job)));
        }
        QTRY_VERIFY(!s.app.item(failed));
        QVERIFY(s.app.checkLayout());
    }

    // The form and both report layouts at the shared widths, in both languages.
    void layoutCheck_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "zh_CN"}) {
            for (int width : {600, 1000, 1440})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(language).arg(width))) << width << language;
        }
    }
    void layoutCheck()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        JdScene s(width, language);
        const qint64 v1 = s.state().addFinishedAttempt(QStringLiteral("First layout"), Layout::V1);
        const qint64 v2 = s.state().addFinishedAttempt(QStringLiteral("Second layout"), Layout::V2);
        QVERIFY(s.open(QStringLiteral("/jd-analysis?view=create")));
        QVERIFY(s.loaded());
        QVERIFY(s.shows(QStringLiteral("jd-analysis-draft")));
        // Saved for looking at (into KESTROVA_SHOTS_DIR when it is set).
        const auto keep = [&](const QImage &picture, const char *what) {
            QVERIFY(!picture.isNull());
            QVERIFY(testsupport::savePicture(picture, QStringLiteral("jd_analysis_pictures"),
                                             QStringLiteral("%1-%2-%3").arg(QLatin1String(what), language).arg(width)));
        };
        keep(s.app.picture(), "form");
        // A screenshot whose upload failed: its chip and the error line in the warning colour.
        s.state().uploadStatus = 500;
        QTemporaryDir dir;
        QImage pixels(64, 40, QImage::Format_RGB32);
        pixels.fill(Qt::darkCyan);
        const QString path = dir.filePath(QStringLiteral("job-posting-screenshot.png"));
        QVERIFY(pixels.save(path));
        s.page()->pickImageCommand()->trigger(QVariant(QUrl::fromLocalFile(path)));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-error")));
        // Waits until no upload is running, so that the picture shows the failed chip and not one
        // still in progress.
        QTRY_VERIFY(!s.page()->analysis()->hasUploadingImages());
        keep(s.app.picture(), "form-failed-image");
        // The second layout has to come last, because everything after the loop works on its
        // topics and its original JD.
        for (const qint64 id : {v1, v2}) {
            s.app.mainApp->router()->push(jdAnalysisLocation(JdAnalysisCompactMode::detail, id));
            // Waits for the attempt's id, because a jobs screen is already up from the step before
            // and finding one would prove nothing about which report it holds.
            QVERIFY(QTest::qWaitFor([&] { return s.page() && s.page()->analysis()->selectedAttempt()
                                                 && s.page()->analysis()->selectedAttempt()->attemptId == id; },
                                    testsupport::kEventWaitMs));
            QVERIFY(s.shows(QString::fromLatin1(id == v1 ? "jd-analysis-report-header" : "jd-analysis-v2-summary")));
            keep(s.app.picture(), id == v1 ? "report-v1" : "report-v2");
        }
        // The second layout's first topic with its JD lines open.
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-v2-topic-0-evidence")));
        QQuickItem *topic = s.app.item(QStringLiteral("jd-analysis-v2-topic-0"));
        // The scrolling item differs by layout: the compact page at 600, the workspace at 1000 and
        // 1440.
        QQuickItem *scroller = s.app.item(QString::fromLatin1(width >= 980 ? "jd-analysis-workspace" : "jd-analysis-compact"));
        QVERIFY(topic && scroller);
        // Gives the opened lines time to settle. Positions read while the topic is still growing
        // would place the view wrongly.
        QTest::qWait(400);
        // Measured against the content item, the topic's position does not depend on how far the
        // view is scrolled already. The 16 leaves a small gap above: a topic at 900 puts the view
        // at 884.
        scroller->setProperty("contentY", topic->mapToItem(scroller->property("contentItem").value<QQuickItem *>(),
                                                           QPointF()).y() - 16);
        keep(s.app.picture(), "report-v2-topics");
        // Its end: what to ask, the original JD opened, the disclaimer and the AI notice.
        QVERIFY(s.app.clickNamed(QStringLiteral("jd-analysis-v2-original-jd-toggle")));
        QVERIFY(s.shows(QStringLiteral("jd-analysis-v2-original-jd-text")));
        QTest::qWait(400);
        // The end is the content's height less the view's, so 2000 in a view of 900 gives 1100.
        // Content shorter than the view would give a negative number, which is held at 0.
        scroller->setProperty("contentY", qMax(0.0, scroller->property("contentHeight").toDouble() - scroller->height()));
        keep(s.app.picture(), "report-v2-end");
    }
};

KESTROVA_GUI_TEST_MAIN(TestJdAnalysisScreen)
#include "tst_jd_analysis_screen.moc"
