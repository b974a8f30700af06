/*
 * Checks the status texts, action texts and tones shown for a resume's analysis at three levels. A
 * data table drives the plain copy function in English and Chinese, a small QML scene exercises
 * the control that displays such a copy, and a status source is followed through a failed load, a
 * refresh and a change of resume. The last test uses the fake repository, whose latch keeps the
 * first load open long enough to observe the busy state.
 */
#include "ui/resume_analysis/view_models/resume_analysis_status_labels.h"

#include "resume_analysis_fakes.h"
#include "coro_wait.h"
#include "screen_checks.h"
#include "ui/resume_analysis/view_models/resume_analysis_summary_coordinator.h"
#include "test_environment.h"
#include "ui/qml_text_scene.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

using Status = ResumeAnalysisResumeStatus;
// Makes the enum known to Qt's meta-type system, through which the test table stores and fetches
// its values.
Q_DECLARE_METATYPE(ResumeAnalysisResumeStatus)

// The one table of the analysis status texts and tones, in both languages.
class TestResumeAnalysisStatusLabels : public QObject {
    Q_OBJECT
private slots:
    void sourceFollowsTheSummaries();
    // Qt Test pairs this with followsTheTable by the _data suffix and runs that test once for each
    // row. Column names and types must match the QFETCH lines there.
    void followsTheTable_data()
    {
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("actionText");
        QTest::addColumn<QString>("visual");
        QTest::addColumn<QString>("chineseStatus");
        QTest::addColumn<QString>("chineseAction");
        QTest::newRow("running") << Status::running << false << QStringLiteral(u"Analyzing") << QStringLiteral("View progress")
            << QStringLiteral("live") << QStringLiteral(u"\u5206\u6790\u4e2d") << QStringLiteral(u"\u67e5\u770b\u8fdb\u5ea6");
        QTest::newRow("updating") << Status::updating << false << QStringLiteral(u"Updating report") << QStringLiteral("View progress")
            << QStringLiteral("live") << QStringLiteral(u"\u6b63\u5728\u66f4\u65b0\u62a5\u544a") << QStringLiteral(u"\u67e5\u770b\u8fdb\u5ea6");
        QTest::newRow("ready") << Status::ready << false << QStringLiteral(u"Report ready") << QStringLiteral("View report")
            << QStringLiteral("success") << QStringLiteral(u"\u5df2\u6709\u62a5\u544a") << QStringLiteral(u"\u67e5\u770b\u62a5\u544a");
        // Shares its action with the ready row but its tone with the failed row: a report can be
        // opened although the last update did not finish.
        QTest::newRow("ready, latest update failed") << Status::readyUpdateFailed << false << QStringLiteral(u"Report ready \u00b7 latest update incomplete") << QStringLiteral("View report")
            << QStringLiteral("warning") << QStringLiteral(u"\u5df2\u6709\u62a5\u544a \u00b7 \u6700\u8fd1\u66f4\u65b0\u672a\u5b8c\u6210") << QStringLiteral(u"\u67e5\u770b\u62a5\u544a");
        QTest::newRow("failed") << Status::failed << false << QStringLiteral(u"Analysis incomplete") << QStringLiteral("View and retry")
            << QStringLiteral("warning") << QStringLiteral(u"\u5206\u6790\u672a\u5b8c\u6210") << QStringLiteral(u"\u67e5\u770b\u5e76\u91cd\u8bd5");
        QTest::newRow("none") << Status::none << false << QStringLiteral(u"Not analyzed") << QStringLiteral("Start analysis")
            << QStringLiteral("neutral") << QStringLiteral(u"\u5c1a\u672a\u5206\u6790") << QStringLiteral(u"\u5f00\u59cb\u5206\u6790");
        QTest::newRow("unavailable") << Status::unavailable << false << QStringLiteral(u"Status unavailable") << QStringLiteral("Open")
            << QStringLiteral("neutral") << QStringLiteral(u"\u72b6\u6001\u6682\u4e0d\u53ef\u7528") << QStringLiteral(u"\u6253\u5f00");
        // Ready alone would give "View report" in the success tone; the expected "Open" in neutral
        // shows that busy overrides the status.
        QTest::newRow("busy, whatever the status") << Status::ready << true << QStringLiteral(u"Preparing analysis options\u2026") << QStringLiteral("Open")
            << QStringLiteral("neutral") << QStringLiteral(u"\u6b63\u5728\u51c6\u5907\u5206\u6790\u65b9\u5f0f\u2026") << QStringLiteral(u"\u6253\u5f00");
    }
    void controlDropsItsChevronWhenNarrow();
    void followsTheTable()
    {
        QFETCH(Status, status);
        QFETCH(bool, busy);
        QFETCH(QString, statusText);
        QFETCH(QString, actionText);
        QFETCH(QString, visual);
        QFETCH(QString, chineseStatus);
        QFETCH(QString, chineseAction);

        // No translator is installed yet, so the texts come back in English, the source language.
        const ResumeAnalysisStatusCopy copy = resumeAnalysisStatusCopy(status, busy);
        QCOMPARE(copy.statusText, statusText);
        QCOMPARE(copy.actionText, actionText);
        QCOMPARE(copy.visual, visual);
        QCOMPARE(copy.busy, busy);
        // The two label functions take no busy flag, so for the busy row they would give the text
        // of the ready status and could not match.
        if (!busy) {
            // The analysis tab's label is the same text.
            QCOMPARE(resumeAnalysisStatusLabel(status), statusText);
            QCOMPARE(resumeAnalysisActionLabel(status), actionText);
        }

        QTranslator chinese;
        // Stops here if the translation cannot be loaded, instead of failing later on texts left
        // in English.
        QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        QCoreApplication::installTranslator(&chinese);
        // The texts are looked up during this call, so the translator has to be installed around
        // it and is no longer needed for the comparisons.
        const ResumeAnalysisStatusCopy zh = resumeAnalysisStatusCopy(status, busy);
        // Removed before the comparisons because a failing QCOMPARE returns from the function at
        // once.
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(zh.statusText, chineseStatus);
        QCOMPARE(zh.actionText, chineseAction);
    }
};


void TestResumeAnalysisStatusLabels::controlDropsItsChevronWhenNarrow()
{
    testsupport::failOnQmlWarnings();
    // The copy property is required, so the scene must be given one when it is created. The action
    // has no width or height here and therefore takes its own size; taps counts its clicks.
    const char *scene = "\n"
                        "import QtQuick\n"
                        "import Kestrova\n"
                        "Item {\n"
                        "    id: root\n"
                        "    width: 400\n"
                        "    height: 100\n"
                        "    required property resumeAnalysisStatusCopy copy\n"
                        "    property int taps: 0\n"
                        "    ResumeAnalysisStatusAction { objectName: \"action\"; copy: root.copy; onClicked: root.taps++ }\n"
                        "}\n";
    QTemporaryDir dir;
    QQuickView view;
    // This status has the longest text in the table, which makes it the demanding case for the
    // width checks below.
    const auto copy = resumeAnalysisStatusCopy(Status::readyUpdateFailed, false);
    QVERIFY(showQmlTextScene(view, dir, scene, {{QStringLiteral("copy"), QVariant::fromValue(copy)}}));
    auto *action = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("action"));
    QVERIFY(action);
    // The parts are found by object name; a renamed part gives null and is caught by the check
    // before it is used.
    auto *chevron = action->findChild<QQuickItem *>(QStringLiteral("resumeAnalysisStatusActionChevron"));
    auto *status = action->findChild<QQuickItem *>(QStringLiteral("resumeAnalysisStatusActionStatus"));
    auto *label = action->findChild<QQuickItem *>(QStringLiteral("resumeAnalysisStatusActionLabel"));
    QVERIFY(chevron && status && label);
    // Measured before the test sets a width, so this is the size the control chooses for itself.
    QVERIFY(action->width() >= 140 && action->width() <= 180);
    QVERIFY(action->height() >= 48);
    QVERIFY(chevron->isVisible());
    // The control's text property joins both visible texts with a comma.
    QCOMPARE(action->property("text").toString(),
             QStringLiteral("Report ready \u00b7 latest update incomplete, View report"));

    // 103 inside the 8 + 8 margins: the chevron goes, both texts stay.
    action->setWidth(119);
    // The QTRY checks keep processing events until the condition holds or time runs out, since the
    // layout may settle only after the width is set.
    QTRY_VERIFY(!chevron->isVisible());
    QVERIFY(status->isVisible() && label->isVisible());
    // One more pixel leaves 120 - 16 = 104 inside the margins, which is enough for the chevron, so
    // the two widths pin the exact switching point.
    action->setWidth(120);
    QTRY_VERIFY(chevron->isVisible());

    // A tap opens the resume also while the summaries load.
    view.rootObject()->setProperty("copy", QVariant::fromValue(resumeAnalysisStatusCopy(Status::none, true)));
    // Waits until the new copy has reached the control through its binding, so that the click
    // lands on the busy state.
    QTRY_VERIFY(action->findChild<QQuickItem *>(QStringLiteral("resumeAnalysisStatusActionBusy"))->isVisible());
    // The click is sent to the window, so the control's centre is converted from its own
    // coordinates to those of the scene.
    const QPointF centre = action->mapToScene(QPointF(action->width() / 2, action->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    QTRY_COMPARE(view.rootObject()->property("taps").toInt(), 1);
}

// The control of one resume follows the list's summaries: preparing until the first load
// ends, then the resume's own status; a failed first load is "Status unavailable".
void TestResumeAnalysisStatusLabels::sourceFollowsTheSummaries()
{
    FakeResumeAnalysisRepository repository;
    // Resume 7 has a finished attempt followed by a later failed one, which should read as a ready
    // report with an incomplete update.
    repository.all = {attemptOf(1, ResumeAnalysisAttemptStatus::succeeded, 7, 1000),
                      attemptOf(2, ResumeAnalysisAttemptStatus::failed, 7, 2000)};
    // The answer set for page 1 takes precedence over the attempts above, so the first load fails
    // although they exist.
    repository.pageAnswers.emplace(1, Result<ResumeAnalysisAttemptList>::error(NetworkException(QStringLiteral("down"))));
    // Holds the list request open; without it the load could end before the busy state is checked.
    repository.holdLists = std::make_shared<Latch>();
    FakeClock clock;
    ResumeAnalysisSummaryCoordinator summaries(&repository, &clock);
    ResumeAnalysisStatusSource source;
    source.setSummaries(&summaries);
    source.setResumeId(QStringLiteral("7"));
    // Created after the source is set up, so it counts only the signals sent from the load
    // onwards.
    QSignalSpy changed(&source, &ResumeAnalysisStatusSource::changed);
    // The task is kept rather than awaited, because it cannot finish until the latch opens.
    auto loading = summaries.load();
    QVERIFY(source.copy().busy);
    QCOMPARE(source.copy().statusText, QStringLiteral("Preparing analysis options\u2026"));
    QCOMPARE(source.copy().actionText, QStringLiteral("Open"));
    // Must come before the wait below, which would otherwise wait for a request that is still
    // held.
    repository.holdLists->open();
    testsupport::awaitTask(std::move(loading));
    QVERIFY(changed.count() > 0);
    // Comparing the whole copy also covers the action and the busy flag, which has to be off again
    // after a failure.
    QCOMPARE(source.copy(), resumeAnalysisStatusCopy(Status::unavailable, false));
    QCOMPARE(source.copy().visual, QStringLiteral("neutral"));

    // With the set answer gone, page 1 is cut from the attempts again.
    repository.pageAnswers.clear();
    // A null latch lets the refresh be answered without waiting.
    repository.holdLists.reset();
    testsupport::awaitTask(summaries.refresh());
    QCOMPARE(source.copy().statusText, QStringLiteral("Report ready \u00b7 latest update incomplete"));
    QCOMPARE(source.copy().visual, QStringLiteral("warning"));
    // No attempt belongs to resume 8. The new status is expected directly after the change, with
    // no further load.
    source.setResumeId(QStringLiteral("8"));
    QCOMPARE(source.copy().statusText, QStringLiteral("Not analyzed"));
    // Called while the source, the clock and the repository still exist.
    summaries.dispose();
}

// The test class is declared in this .cpp file, so the moc output included below has to come after
// it.
KESTROVA_GUI_TEST_MAIN(TestResumeAnalysisStatusLabels)
#include "tst_resume_analysis_status_labels.moc"
