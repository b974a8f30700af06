/*
 * Puts hand-written analysis states behind the resume analysis tab and checks what its model and
 * QML view then show, enable and call. A test builds a ResumeAnalysisWorkspaceState and gives it
 * to a Scene, which joins the scripted source, the real model and a QQuickView; items are then
 * found by object name to be read, measured or clicked. A click travels from QML through the model
 * to the source, which logs the operation, and the test compares that log with the expected list.
 * The source announces no changes, so model.sync() has to run after a state is written and before
 * the view is read. Text rules and issue resolution are tested as plain functions without a scene,
 * and the last test saves pictures of the faces.
 */
#include "ui/resume_analysis/view_models/resume_analysis_workspace.h"

#include "../resume_analysis_report_fixtures.h"
#include "quick_item_search.h"
#include "screen_checks.h"
#include "test_environment.h"
#include "ui/core/utils/accessible_press.h"
#include "ui/qml_text_scene.h"
#include "utils/app_exception.h"

#include <QAccessible>
#include <QQuickItem>
#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTranslator>

using Face = ResumeAnalysisWorkspaceModel::Face;
using Kind = ResumeAnalysisIssueKind;
using S = ResumeAnalysisAttemptStatus;
using Tier = ResumeAnalysisDisplayTier;

// Makes the state known to Qt's metatype system, so that it can be a column type in the tables
// below and be read back with QFETCH.
Q_DECLARE_METATYPE(ResumeAnalysisWorkspaceState)

namespace {

// An analysis whose state the test writes; every operation is recorded.
class ScriptedSource : public ResumeAnalysisWorkspaceSource {
public:
    // Public so that a test can rewrite it at any time. The model sees a change only when it next
    // asks through workspaceState().
    ResumeAnalysisWorkspaceState state;
    // Entries stand in call order with their arguments in the text, so comparing the whole list
    // shows what ran, in which order, and that nothing else did.
    QStringList calls;
    // What a balance read leaves behind (the top-up reads the state again after it).
    std::function<void(ResumeAnalysisWorkspaceState &)> onBalance;

    // Returns a copy, so a later write to state does not reach a reader until it asks again.
    ResumeAnalysisWorkspaceState workspaceState() const override { return state; }
    // A QCoro task starts at once, and as nothing is awaited here the body ends within the call.
    // The entry is therefore in the log when the call returns.
    QCoro::Task<> refreshAttempts() override { calls << QStringLiteral("refreshAttempts"); co_return; }
    // Unlike the operations that are merely logged, this one also changes the state, so the next
    // sync() shows the new choice.
    void selectDisplayTier(Tier tier) override
    {
        calls << QStringLiteral("tier ") + resumeAnalysisDisplayTierName(tier);
        state.selectedDisplayTier = tier;
    }
    QCoro::Task<> createAnalysis() override { calls << QStringLiteral("create"); co_return; }
    QCoro::Task<> retryResumeSave() override { calls << QStringLiteral("retrySave"); co_return; }
    QCoro::Task<> refreshConfig() override { calls << QStringLiteral("refreshConfig"); co_return; }
    // The hook runs before the task finishes, so a caller that awaits this read already finds the
    // new balance in workspaceState(). Without a hook the balance stays as it was, as in a top-up
    // that was not paid.
    QCoro::Task<> refreshBalance() override
    {
        calls << QStringLiteral("refreshBalance");
        if (onBalance)
            onBalance(state);
        co_return;
    }
    void clearActionIssue() override { calls << QStringLiteral("clearActionIssue"); }
    void trackTopUpClicked() override { calls << QStringLiteral("topup_clicked"); }
    QCoro::Task<> retrySelectedAttempt() override { calls << QStringLiteral("retrySelected"); co_return; }
    // The id is logged but nothing is selected, so the tab stays on the same face after the click
    // and a test can go on using it.
    QCoro::Task<> selectAttempt(qint64 id) override { calls << QStringLiteral("select %1").arg(id); co_return; }
    void pollAttemptUntilTerminal(qint64 id) override { calls << QStringLiteral("poll %1").arg(id); }
    void startNew() override { calls << QStringLiteral("startNew"); }
};

// The name is left empty, so the tab falls back to the built-in one, as "Standard analysis" in
// setupBreakpoints. Points and the free flag go into the backend tier, the estimated seconds
// beside it.
ResumeAnalysisTierOption option(Tier tier, const char *id, qint64 points, qint64 seconds, bool freeQuota = false)
{
    return {tier, ResumeAnalysisTier{QString::fromLatin1(id), QString(), points, freeQuota}, seconds};
}

ResumeAnalysisAttemptSummary summaryOf(qint64 id, S status) { return {id, status, QString(), 7, id * 1000}; }

// The tier id "good" is the deep tier of setupState, with 180 seconds, while the tier chosen there
// is the standard one with 30. A test can thus tell an attempt's own tier from the chosen one:
// "About 3 min" against "About 30 sec".
ResumeAnalysisAttemptDetail detailOf(qint64 id, S status)
{
    ResumeAnalysisAttemptDetail d;
    d.attemptId = id;
    d.status = status;
    d.resumeId = 7;
    d.tierId = QStringLiteral("good");
    return d;
}

// An issue with a kind alone: no underlying error and no business code.
ResumeAnalysisIssue issueOf(Kind kind) { return {kind, nullptr, std::nullopt}; }

// A loaded setup: three tiers, 500 points, the standard tier chosen and affordable.
ResumeAnalysisWorkspaceState setupState()
{
    ResumeAnalysisWorkspaceState s;
    s.hasLoadedAttempts = true;
    s.isStartingNew = true;
    s.config = ResumeAnalysisConfig{{{QStringLiteral("general"), QString(), 20, false},
                                     {QStringLiteral("good"), QString(), 60, false},
                                     {QStringLiteral("best"), QString(), 120, false}}, true};
    // Each option repeats the id and price of its config entry above, 20, 60 and 120 points. The
    // two lists are written separately, so a change to one has to be made in the other.
    s.tierOptions = {option(Tier::standard, "general", 20, 30), option(Tier::deep, "good", 60, 180),
                     option(Tier::precision, "best", 120, 600)};
    // These values restate the first option by hand: cost 20 against a balance of 500, hence
    // affordable. The source recomputes none of them, so a test that alters the tier or the
    // balance also sets the cost and the affordable flag it needs.
    s.selectedTierOption = s.tierOptions.first();
    s.selectedTierCost = 20;
    s.selectedTierAffordable = true;
    s.balance = 500;
    s.canCreate = true;
    return s;
}

// Builds on setupState so that tiers and balance stay available, and turns isStartingNew off to
// leave the setup face. The id and the detail are set together; an id without a detail is how the
// tables describe an attempt that could not be read.
ResumeAnalysisWorkspaceState withSelected(ResumeAnalysisAttemptDetail detail)
{
    ResumeAnalysisWorkspaceState s = setupState();
    s.isStartingNew = false;
    s.selectedAttemptId = detail.attemptId;
    s.selectedAttempt = detail;
    return s;
}

// The tab on the resume page's background, for pictures.
const char *kPageScene = "\n"
                         "import QtQuick\n"
                         "import Kestrova\n"
                         "Rectangle {\n"
                         "    id: root\n"
                         "    width: 1000\n"
                         "    height: 900\n"
                         "    color: AppTheme.pageBackground\n"
                         "    required property ResumeAnalysisWorkspaceModel model\n"
                         "    ResumeAnalysisWorkspaceView { anchors.fill: parent; model: root.model; compact: root.width < 980 }\n"
                         "}\n";

// The scene for the checks. It gives the view no compact value, whereas kPageScene sets one from
// its width.
const char *kScene = "\n"
                     "import QtQuick\n"
                     "import Kestrova\n"
                     "Item {\n"
                     "    id: root\n"
                     "    width: 1000\n"
                     "    height: 900\n"
                     "    required property ResumeAnalysisWorkspaceModel model\n"
                     "    ResumeAnalysisWorkspaceView { objectName: \"workspace\"; anchors.fill: parent; model: root.model }\n"
                     "}\n";

// One tab with all it needs. The order of the members matters: the source exists before the model
// takes it, and as members are destroyed in reverse, the view and its QML go first, while the
// model they refer to is still alive.
struct Scene {
    QTemporaryDir dir;
    // Owned by the unique_ptr handed to the model on the next line. This raw pointer is kept to
    // reach the state and the log and must not be deleted here.
    ScriptedSource *source = new ScriptedSource;
    ResumeAnalysisWorkspaceModel model{std::unique_ptr<ResumeAnalysisWorkspaceSource>(source), nullptr};
    QQuickView view;

    // The model is built over an empty state, so the sync makes it read the given one. It is then
    // on the right face before any QML is loaded.
    explicit Scene(ResumeAnalysisWorkspaceState state) { source->state = std::move(state); model.sync(); }
    // Has to succeed before item(), text() or click() is used, since they search from the view's
    // root object. The result is false when the scene could not be shown.
    bool load(int width = 1000, int height = 900, const char *scene = kScene)
    {
        view.resize(width, height);
        if (!showQmlTextScene(view, dir, scene, {{QStringLiteral("model"), QVariant::fromValue(&model)}}))
            return false;
        // The scene declares its root as 1000 by 900, so the requested size is set on the root as
        // well. A load of 419 + 32 then lays the tab out at 451.
        view.rootObject()->setWidth(width);
        view.rootObject()->setHeight(height);
        return true;
    }
    // Replaces the whole state of a running scene without reloading it, so a test can watch the
    // same items change.
    void set(ResumeAnalysisWorkspaceState state)
    {
        source->state = std::move(state);
        model.sync();
    }
    // The shown item of that name.
    QQuickItem *item(const QString &name) const { return find(view.rootObject(), name); }
    static QQuickItem *find(QQuickItem *from, const QString &name) { return testsupport::findShownItem(from, name); }
    QString text(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }
    // Buttons carry their words in the property "label", so text() would not find them.
    QString buttonLabel(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("label").toString() : QStringLiteral("<none: %1>").arg(name);
    }
    // Sends a real mouse click to the item's centre, which must lie inside the window. True means
    // only that the item was found, not that it reacted, so callers go on to compare the log.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
};

// Installs the Chinese catalogue for the life of the object.
struct Chinese {
    QTranslator translator;
    Chinese()
    {
        // If the catalogue cannot be loaded nothing is installed, the texts stay English and the
        // comparisons with Chinese text fail. In a running scene the model also needs a sync()
        // before its texts change.
        if (translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")))
            QCoreApplication::installTranslator(&translator);
    }
    // Also runs when nothing was installed; removeTranslator then returns false and changes
    // nothing. Removal at the end of the scope keeps the next test in English.
    ~Chinese() { QCoreApplication::removeTranslator(&translator); }
};

} // namespace

// QtTest runs the private slots in the order declared. Scenes and translators are locals of their
// test, so no test hands a scene or a language on to the next.
class TestResumeAnalysisWorkspace : public QObject {
    Q_OBJECT
private slots:
    // Runs once, ahead of the tests. tiersAreRadioButtons makes use of it when it reads accessible
    // interfaces and presses through one.
    void initTestCase()
    {
        // As when a screen reader is attached, with the app's press handling.
        installAccessiblePressForwarding();
        QAccessible::setActive(true);
    }
    // QtTest calls init before each test function and again before each data row, so the rule is
    // set afresh every time.
    void init() { testsupport::failOnQmlWarnings(); }

    void textsFollowTheirRules();
    void setupIssueResolves_data();
    void setupIssueResolves();
    void facesShowTheirElements_data();
    void facesShowTheirElements();
    void failureActionsRunTheirOperation_data();
    void failureActionsRunTheirOperation();
    void startButtonEnabling_data();
    void startButtonEnabling();
    void setupBreakpoints_data();
    void setupBreakpoints();
    void failureButtonsStackBelow420();
    void progressShowsElapsedAndEstimate();
    void topUpReadsTheBalanceAndKeepsTheTier();
    void tiersAreRadioButtons();
    void reportFaceShowsTheReportAndItsUpdate();
    void pictures_data();
    void pictures();
};

void TestResumeAnalysisWorkspace::textsFollowTheirRules()
{
    // The hours appear only when there are some: 42,000 ms is 42 s and gives 00:42, while
    // 3,725,000 ms is 3,725 s, or 1 h 2 min 5 s, and gives 1:02:05.
    QCOMPARE(resumeAnalysisFormatElapsed(42'000), QStringLiteral("00:42"));
    QCOMPARE(resumeAnalysisFormatElapsed(3'725'000), QStringLiteral("1:02:05"));
    // A negative time, as a clock set back could yield, counts as zero.
    QCOMPARE(resumeAnalysisFormatElapsed(-5'000), QStringLiteral("00:00"));
    // Parts of a second are cut off, not rounded: 59,999 ms stays at 59 s and does not become a
    // minute.
    QCOMPARE(resumeAnalysisFormatElapsed(59'999), QStringLiteral("00:59"));
    // 90 seconds stays in seconds although it is more than a minute, so no half minute is rounded
    // away; 120 and 600 are whole minutes and are shown as such.
    QCOMPARE(resumeAnalysisDurationLabel(90), QStringLiteral("About 90 sec"));
    QCOMPARE(resumeAnalysisDurationLabel(59), QStringLiteral("About 59 sec"));
    QCOMPARE(resumeAnalysisDurationLabel(120), QStringLiteral("About 2 min"));
    QCOMPARE(resumeAnalysisDurationLabel(600), QStringLiteral("About 10 min"));

    // A label of spaces falls back to the built-in name; a free quota wins over a price.
    auto spaced = option(Tier::deep, "good", 60, 180);
    spaced.backendTier.label = QStringLiteral("   ");
    QCOMPARE(resumeAnalysisTierName(spaced), QStringLiteral("Deep analysis"));
    // Spaces around a real label are trimmed, while the words themselves are kept.
    spaced.backendTier.label = QStringLiteral(" Deeper ");
    QCOMPARE(resumeAnalysisTierName(spaced), QStringLiteral("Deeper"));
    // The option costs 20 points and is flagged free at the same time, so the check shows that the
    // flag wins over the price.
    const auto freeQuota = option(Tier::standard, "free", 20, 30, true);
    QCOMPARE(resumeAnalysisTierCostLabel(freeQuota), QStringLiteral("First one free"));
    QCOMPARE(resumeAnalysisTierCostLabel(option(Tier::precision, "best", 1200, 600)), QStringLiteral("1,200 points"));

    // These functions look up their text on each call, so the catalogue applies at once; with no
    // model involved, no sync() is needed.
    Chinese zh;
    QCOMPARE(resumeAnalysisDurationLabel(120), QStringLiteral(u"\u7ea6 2 \u5206\u949f"));
    QCOMPARE(resumeAnalysisDurationLabel(90), QStringLiteral(u"\u7ea6 90 \u79d2"));
    QCOMPARE(resumeAnalysisTierCostLabel(freeQuota), QStringLiteral(u"\u9996\u6b21\u514d\u8d39"));
}

// The columns are the arguments of the resolver. A cost of 0 stands for a free tier, and an empty
// expected name means that no issue results.
void TestResumeAnalysisWorkspace::setupIssueResolves_data()
{
    QTest::addColumn<std::optional<ResumeAnalysisIssue>>("given");
    QTest::addColumn<bool>("balanceFailed");
    QTest::addColumn<bool>("insufficient");
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<QString>("expected");
    const auto none = std::optional<ResumeAnalysisIssue>();
    // Everything is wrong at once here, and the issue already given still wins over both the
    // failed balance and the missing points.
    QTest::newRow("an issue stands") << std::optional(issueOf(Kind::createFailed)) << true << true << qint64(20) << "createFailed";
    // A changed free allowance is the exception: it gives way when the points do not suffice,
    // because the user then has to top up first. The next row shows that it stands otherwise, even
    // when the balance could not be read.
    QTest::newRow("free allowance changed, points short") << std::optional(issueOf(Kind::freeQuotaChanged)) << false << true << qint64(20) << "insufficientPoints";
    QTest::newRow("free allowance changed") << std::optional(issueOf(Kind::freeQuotaChanged)) << true << false << qint64(0) << "freeQuotaChanged";
    // A failed balance read matters only if the analysis costs something: with a cost of 20 it is
    // reported, with 0 in the next row it is not.
    QTest::newRow("balance failed, paid tier") << none << true << false << qint64(20) << "balanceLoadFailed";
    QTest::newRow("balance failed, free tier") << none << true << false << qint64(0) << "";
    QTest::newRow("nothing") << none << false << false << qint64(20) << "";
}

void TestResumeAnalysisWorkspace::setupIssueResolves()
{
    QFETCH(std::optional<ResumeAnalysisIssue>, given);
    QFETCH(bool, balanceFailed);
    QFETCH(bool, insufficient);
    QFETCH(qint64, cost);
    QFETCH(QString, expected);
    // Stays null when the balance was read without failure; the resolver takes the presence of an
    // error as the sign of one.
    std::shared_ptr<const AppException> error;
    if (balanceFailed)
        error = std::make_shared<NetworkException>(QStringLiteral("offline"));
    const auto resolved = resolveResumeAnalysisSetupIssue(given, error, insufficient, cost);
    // Comparing names instead of enum values lets an empty string stand for "no issue" and makes a
    // failed row readable.
    QCOMPARE(resolved ? resumeAnalysisIssueKindName(resolved->kind) : QString(), expected);
    // The given issue in that row had no business code, so the resolver has to supply this one
    // itself.
    if (resolved && resolved->kind == Kind::insufficientPoints)
        QCOMPARE(resolved->businessCode, std::optional<int>(410001));
}

// One state object is changed from row to row, and newRow copies it as it is at that point. Moving
// a row or an assignment therefore changes the rows that follow.
void TestResumeAnalysisWorkspace::facesShowTheirElements_data()
{
    QTest::addColumn<ResumeAnalysisWorkspaceState>("state");
    QTest::addColumn<int>("face");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");   // the failure title, or empty
    QTest::addColumn<QString>("titleZh");
    QTest::addColumn<QString>("retry");   // the failure's primary button
    QTest::addColumn<bool>("secondary");

    ResumeAnalysisWorkspaceState s;
    // Both flags are set on purpose: loading takes precedence, so an error does not show while a
    // first load is under way.
    s.isLoading = true;
    s.hasAttemptsError = true;
    QTest::newRow("1 first load, even with an error") << s << int(Face::LoadingFace) << "resume-analysis-loading" << "" << "" << "" << false;

    // Starts from a blank state to drop isLoading, which would otherwise keep the loading face.
    s = ResumeAnalysisWorkspaceState();
    s.hasAttemptsError = true;
    QTest::newRow("2 history failed") << s << int(Face::FailureFace) << "resume-analysis-failure"
        << "Analysis history could not be loaded" << QStringLiteral(u"\u5206\u6790\u8bb0\u5f55\u6682\u65f6\u52a0\u8f7d\u5931\u8d25") << "Try again" << false;

    QTest::newRow("3 setup") << setupState() << int(Face::SetupFace) << "resume-analysis-setup-scroll" << "" << "" << "" << false;

    s = setupState();
    s.isStartingNew = false;
    s.isLoadingSelectedAttempt = true;
    QTest::newRow("4 selected attempt loading") << s << int(Face::LoadingFace) << "resume-analysis-loading" << "" << "" << "" << false;

    // Goes on from the row before: the loading has ended, id 3 is selected, but no detail has
    // arrived. The last successful attempt is what gives this face its second button.
    s.isLoadingSelectedAttempt = false;
    s.selectedAttemptId = 3;
    s.issue = issueOf(Kind::attemptLoadFailed);
    s.summary.latestSuccessfulAttempt = summaryOf(2, S::succeeded);
    QTest::newRow("5 selected attempt unreadable") << s << int(Face::FailureFace) << "resume-analysis-failure"
        << "This report could not be loaded" << QStringLiteral(u"\u8fd9\u4efd\u5206\u6790\u62a5\u544a\u6682\u65f6\u52a0\u8f7d\u5931\u8d25") << "Try again" << true;

    // The attempt itself is still running, yet the polling issue outranks the progress face. With
    // no earlier success in the state there is no second button.
    s = withSelected(detailOf(3, S::running));
    s.pollingIssue = issueOf(Kind::pollingInterrupted);
    QTest::newRow("6 polling stopped") << s << int(Face::FailureFace) << "resume-analysis-failure"
        << "The latest progress is unavailable. Try again." << QStringLiteral(u"\u6682\u65f6\u65e0\u6cd5\u83b7\u53d6\u6700\u65b0\u8fdb\u5ea6\uff0c\u8bf7\u91cd\u8bd5") << "Analyze again" << false;

    s = withSelected(detailOf(3, S::queued));
    QTest::newRow("7 queued") << s << int(Face::ProgressFace) << "resume-analysis-progress-scroll" << "" << "" << "" << false;

    auto failed = detailOf(3, S::failed);
    // A message of nothing but spaces counts as no message, so the built-in title has to appear.
    failed.errorMessage = QStringLiteral("  ");
    s = withSelected(failed);
    QTest::newRow("8 failed, blank message") << s << int(Face::FailureFace) << "resume-analysis-failure"
        << "The latest analysis did not finish" << QStringLiteral(u"\u6700\u8fd1\u4e00\u6b21\u5206\u6790\u6ca1\u6709\u5b8c\u6210") << "Analyze again" << false;
    // Two additions to the failed state: the active attempt turns the primary button into "View
    // progress", and the successful one, held here in the state itself and not in its summary,
    // brings the second button.
    s.summary.activeAttempt = summaryOf(4, S::running);
    s.latestSuccessfulAttempt = summaryOf(2, S::succeeded);
    QTest::newRow("8 failed while another runs") << s << int(Face::FailureFace) << "resume-analysis-failure"
        << "The latest analysis did not finish" << QStringLiteral(u"\u6700\u8fd1\u4e00\u6b21\u5206\u6790\u6ca1\u6709\u5b8c\u6210") << "View progress" << true;

    // The succeeded status is enough to choose the report face, as detailOf fills in no report
    // body.
    s = withSelected(detailOf(3, S::succeeded));
    QTest::newRow("9 report") << s << int(Face::ReportFace) << "resume-analysis-report-scroll" << "" << "" << "" << false;
}

void TestResumeAnalysisWorkspace::facesShowTheirElements()
{
    QFETCH(ResumeAnalysisWorkspaceState, state);
    QFETCH(int, face);
    QFETCH(QString, key);
    QFETCH(QString, title);
    QFETCH(QString, titleZh);
    QFETCH(QString, retry);
    QFETCH(bool, secondary);

    Scene scene(state);
    // The model settles the face without a view, so a wrong choice shows up here, before QML can
    // confuse the matter.
    QCOMPARE(int(scene.model.face()), face);
    QVERIFY(scene.load());
    QTRY_VERIFY2(scene.item(key), qPrintable(key));
    // Only the face's own scroll area is there.
    for (const char *other : {"resume-analysis-setup-scroll", "resume-analysis-progress-scroll",
                              "resume-analysis-failure-scroll", "resume-analysis-report-scroll"}) {
        // The failure rows are keyed by the content and not by its scroll area, so that area is
        // allowed for them. For the loading rows none of the four may be shown.
        if (key != QLatin1String(other) && !(key == QLatin1String("resume-analysis-failure") && QLatin1String(other) == QLatin1String("resume-analysis-failure-scroll")))
            QVERIFY2(!scene.item(QLatin1String(other)), other);
    }
    if (!title.isEmpty()) {
        QCOMPARE(scene.text(QStringLiteral("resume-analysis-failure-title")), title);
        QCOMPARE(scene.buttonLabel(QStringLiteral("resume-analysis-retry")), retry);
        // The second button must be present or absent exactly as the row says.
        QCOMPARE(scene.item(QStringLiteral("resume-analysis-previous-report")) != nullptr, secondary);
        Chinese zh;
        // The installed catalogue does not alter texts the model has already given out; the sync
        // makes the view take them again.
        scene.model.sync();
        QCOMPARE(scene.text(QStringLiteral("resume-analysis-failure-title")), titleZh);
    }
}

// The lists are complete, not excerpts: a row also fails when an operation beyond the expected one
// runs.
void TestResumeAnalysisWorkspace::failureActionsRunTheirOperation_data()
{
    QTest::addColumn<ResumeAnalysisWorkspaceState>("state");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("calls");

    ResumeAnalysisWorkspaceState s;
    s.hasAttemptsError = true;
    QTest::newRow("history: reload") << s << "resume-analysis-retry" << QStringList{"refreshAttempts"};

    // Id 3 is selected without a detail and, unlike in the faces table, without an issue. That
    // alone makes the attempt unreadable.
    s = setupState();
    s.isStartingNew = false;
    s.selectedAttemptId = 3;
    s.summary.latestSuccessfulAttempt = summaryOf(2, S::succeeded);
    QTest::newRow("unreadable: retry it") << s << "resume-analysis-retry" << QStringList{"retrySelected"};
    QTest::newRow("unreadable: open the last report") << s << "resume-analysis-previous-report" << QStringList{"select 2"};

    s = withSelected(detailOf(3, S::running));
    s.pollingIssue = issueOf(Kind::pollingTimedOut);
    s.previousSuccessfulAttempt = summaryOf(2, S::succeeded);
    QTest::newRow("polling: the same attempt again, nothing created") << s << "resume-analysis-retry" << QStringList{"poll 3"};
    QTest::newRow("polling: previous report") << s << "resume-analysis-previous-report" << QStringList{"select 2"};

    s = withSelected(detailOf(3, S::failed));
    QTest::newRow("failed: analyze again") << s << "resume-analysis-retry" << QStringList{"startNew"};
    // The same button changes its target: with attempt 4 waiting it opens that one and no longer
    // starts another, so no second analysis is begun beside it.
    s.summary.activeAttempt = summaryOf(4, S::queued);
    QTest::newRow("failed while another runs: its progress") << s << "resume-analysis-retry" << QStringList{"select 4"};
}

void TestResumeAnalysisWorkspace::failureActionsRunTheirOperation()
{
    QFETCH(ResumeAnalysisWorkspaceState, state);
    QFETCH(QString, button);
    QFETCH(QStringList, calls);
    Scene scene(state);
    QVERIFY(scene.load());
    QVERIFY(scene.click(button));
    // As the list has to match exactly, this also shows that loading the tab calls no operation by
    // itself. The wait allows for an operation that runs after the click has returned.
    QTRY_COMPARE(scene.source->calls, calls);
}

// Apart from the first, each row changes the ready state in one respect, so a failing row points
// at its own condition.
void TestResumeAnalysisWorkspace::startButtonEnabling_data()
{
    QTest::addColumn<ResumeAnalysisWorkspaceState>("state");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("label");

    auto s = setupState();
    QTest::newRow("ready") << s << true << "Start analysis";
    s.isLoadingConfig = true;
    QTest::newRow("tiers loading") << s << false << "Start analysis";
    s = setupState();
    s.hasConfigError = true;
    QTest::newRow("tiers failed") << s << false << "Start analysis";
    s = setupState();
    s.tierOptions.clear();
    QTest::newRow("no tiers, no error") << s << false << "Start analysis";
    s = setupState();
    // The choice is precision, but its option, the last in the list, is taken away. canCreate is
    // still true, so the button has to be held back by the list of tiers.
    s.selectedDisplayTier = Tier::precision;
    s.tierOptions.removeLast();
    QTest::newRow("chosen tier not offered") << s << false << "Start analysis";
    s = setupState();
    // The tiers and the balance are in order here; the analysis's own refusal is enough to disable
    // the button.
    s.canCreate = false;
    QTest::newRow("analysis refuses") << s << false << "Start analysis";
    s = setupState();
    s.isCreating = true;
    QTest::newRow("creating") << s << false << "Start analysis";
    s = setupState();
    s.resumeSaveStatus = ResumeViewModel::SaveStatus::saving;
    QTest::newRow("saving") << s << false << "Saving your latest resume\u2026";
    s = setupState();
    s.resumeSaveStatus = ResumeViewModel::SaveStatus::error;
    QTest::newRow("save failed") << s << false << "Start analysis";
    s = setupState();
    s.actionIssue = issueOf(Kind::createFailed);
    QTest::newRow("an issue leaves it to the analysis") << s << true << "Start analysis";
    s = setupState();
    s.tierOptions.first() = option(Tier::standard, "free", 20, 30, true);
    QTest::newRow("free quota") << s << true << "Start free analysis";
}

void TestResumeAnalysisWorkspace::startButtonEnabling()
{
    QFETCH(ResumeAnalysisWorkspaceState, state);
    QFETCH(bool, enabled);
    QFETCH(QString, label);
    Scene scene(state);
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-start")));
    QQuickItem *start = scene.item(QStringLiteral("resume-analysis-start"));
    // A button that shows its loading state cannot be pressed even if "enabled" is true, so both
    // properties make up the expected value.
    QCOMPARE(start->property("enabled").toBool() && !start->property("loading").toBool(), enabled);
    // The words are not compared while an analysis is being created.
    if (!state.isCreating)
        QCOMPARE(start->property("label").toString(), label);
    // A button that can be pressed must lead to exactly one create call.
    if (enabled) {
        QVERIFY(scene.click(QStringLiteral("resume-analysis-start")));
        QTRY_COMPARE(scene.source->calls, QStringList{QStringLiteral("create")});
    }
}

void TestResumeAnalysisWorkspace::setupBreakpoints_data()
{
    // The setup column is the view's width less 32; the footer and the tier rows take it all,
    // a tier row less its border.
    QTest::addColumn<int>("footerWidth");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("519") << 519 << true;
    QTest::newRow("520") << 520 << false;
}

// Checks both sides of each limit: the footer at 519 and 520, then the tier rows at 499 and 500.
void TestResumeAnalysisWorkspace::setupBreakpoints()
{
    QFETCH(int, footerWidth);
    QFETCH(bool, stacked);
    Scene scene(setupState());
    QVERIFY(scene.load(footerWidth + 32));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-footer")));
    QCOMPARE(int(scene.item(QStringLiteral("resume-analysis-footer"))->width()), footerWidth);
    QQuickItem *start = scene.item(QStringLiteral("resume-analysis-start"));
    QQuickItem *summary = scene.item(QStringLiteral("resume-analysis-selected-summary"));
    QVERIFY(start && summary);
    // Stacked, the button fills the footer; side by side it is narrower. Each comparison must
    // equal the flag, so the two rows of the table check opposite layouts.
    QCOMPARE(qFuzzyCompare(start->width(), qreal(footerWidth)), stacked);
    // The button counts as below when its top lies past the bottom of the summary, with one pixel
    // allowed for rounding.
    QCOMPARE(start->mapToScene({0, 0}).y() > summary->mapToScene({0, 0}).y() + summary->height() - 1, stacked);
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-balance")), QStringLiteral("Balance: 500 points"));
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-selected-summary")),
             QStringLiteral("Standard analysis \u00b7 20 points \u00b7 About 30 sec"));

    // Tier rows: the cost under the description below 500, at the row's end from 500 on.
    for (const int rowWidth : {499, 500}) {
        // Resizes the running scene to 531 and then 532, so the rows have to follow a change of
        // width without being loaded again.
        scene.view.rootObject()->setWidth(rowWidth + 32);
        QQuickItem *row = scene.item(QStringLiteral("resume-analysis-tier-deep"));
        QTRY_COMPARE(int(row->width()), rowWidth);
        QCOMPARE(row->property("narrow").toBool(), rowWidth < 500);
    }
    Chinese zh;
    scene.model.sync();
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-balance")), QStringLiteral(u"\u4f59\u989d 500 Kestrova\u70b9"));
}

void TestResumeAnalysisWorkspace::failureButtonsStackBelow420()
{
    auto s = withSelected(detailOf(3, S::failed));
    // Without an earlier success there would be only one button and nothing to stack.
    s.latestSuccessfulAttempt = summaryOf(2, S::succeeded);
    Scene scene(s);
    QVERIFY(scene.load(419 + 32));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-previous-report")));
    QQuickItem *retry = scene.item(QStringLiteral("resume-analysis-retry"));
    QQuickItem *previous = scene.item(QStringLiteral("resume-analysis-previous-report"));
    QCOMPARE(int(retry->width()), 419);
    QVERIFY(previous->mapToScene({0, 0}).y() > retry->mapToScene({0, 0}).y());
    scene.view.rootObject()->setWidth(420 + 32);
    // Waits until the new layout has taken hold; reading the positions earlier could still give
    // the stacked ones.
    QTRY_VERIFY(retry->width() < 420);
    QCOMPARE(previous->mapToScene({0, 0}).y(), retry->mapToScene({0, 0}).y());
    QVERIFY(previous->mapToScene({0, 0}).x() > retry->mapToScene({0, 0}).x());
}

void TestResumeAnalysisWorkspace::progressShowsElapsedAndEstimate()
{
    auto s = withSelected(detailOf(3, S::running));
    s.pollElapsedMs = 42'000;
    s.previousSuccessfulAttempt = summaryOf(2, S::succeeded);
    Scene scene(s);
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-progress-timing")));
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-elapsed-text")), QStringLiteral("Elapsed 00:42"));
    // The attempt's own tier (deep) gives the estimate, not the chosen one.
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-estimate-text")), QStringLiteral("About 3 min"));
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-attempt-state-label")), QStringLiteral("Analyzing"));

    // The time moves on with each poll the analysis reports.
    s.pollElapsedMs = 3'725'000;
    // The same scene takes the new state, so the text has to change in place, as it would between
    // two polls.
    scene.set(s);
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-elapsed-text")), QStringLiteral("Elapsed 1:02:05"));
    QVERIFY(scene.click(QStringLiteral("resume-analysis-progress-previous-report")));
    QTRY_COMPARE(scene.source->calls, QStringList{QStringLiteral("select 2")});

    // A queued attempt has wording of its own for the time and for its state. The state is set
    // first and the catalogue installed afterwards, so the second sync is what brings the Chinese
    // texts.
    s.selectedAttempt->status = S::queued;
    s.pollElapsedMs = 42'000;
    scene.set(s);
    Chinese zh;
    scene.model.sync();
    QTRY_COMPARE(scene.text(QStringLiteral("resume-analysis-elapsed-text")), QStringLiteral(u"\u5df2\u7b49\u5f85 00:42"));
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-attempt-state-label")), QStringLiteral(u"\u6b63\u5728\u6392\u961f"));
}

// The tiers are a set of radio buttons to assistive technology, the chosen one checked; a
// press there chooses as a click does.
void TestResumeAnalysisWorkspace::tiersAreRadioButtons()
{
    auto s = setupState();
    s.selectedDisplayTier = Tier::standard;
    Scene scene(s);
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-tier-deep")));
    // Looks the item up anew on each call, so the later reads see the state after the press.
    const auto read = [&](const char *name) { return testsupport::accessibleRead(scene.item(QLatin1String(name))); };
    using Read = testsupport::AccessibleRead;
    QCOMPARE(read("resume-analysis-tier-standard"), Read(QAccessible::RadioButton, true));
    QCOMPARE(read("resume-analysis-tier-deep"), Read(QAccessible::RadioButton, false));
    QAccessibleInterface *deep = QAccessible::queryAccessibleInterface(scene.item(QStringLiteral("resume-analysis-tier-deep")));
    QVERIFY(deep->actionInterface());
    deep->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The source has already stored the new tier, but the model does not know of it until the sync
    // below.
    QTRY_COMPARE(scene.source->calls, QStringList{QStringLiteral("tier deep")});
    scene.model.sync(); // as the workspace does when its choice changes
    QTRY_COMPARE(read("resume-analysis-tier-deep"), Read(QAccessible::RadioButton, true));
    // Choosing one tier has to uncheck the other, or a screen reader would report two choices.
    QCOMPARE(read("resume-analysis-tier-standard"), Read(QAccessible::RadioButton, false));
}

void TestResumeAnalysisWorkspace::topUpReadsTheBalanceAndKeepsTheTier()
{
    auto s = setupState();
    s.selectedDisplayTier = Tier::precision;
    // Written to agree with each other: 120 points are needed and 50 are there. The given issue is
    // the changed free allowance, which yields to the missing points, as the setupIssueResolves
    // table has it.
    s.selectedTierCost = 120;
    s.balance = 50;
    s.selectedTierAffordable = false;
    s.hasKnownInsufficientPoints = true;
    s.actionIssue = issueOf(Kind::freeQuotaChanged);
    Scene scene(s);
    QVERIFY(scene.load());
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-action-issue")));
    QCOMPARE(scene.text(QStringLiteral("resume-analysis-action-issue")), QString());
    QVERIFY(scene.model.issueInsufficientPoints());
    QCOMPARE(scene.model.issueTitle(), QStringLiteral("Not enough points"));
    QCOMPARE(scene.buttonLabel(QStringLiteral("resume-analysis-action-issue-action")), QStringLiteral("Top up"));

    // Still short after the top-up: the notice stays.
    QVERIFY(scene.click(QStringLiteral("resume-analysis-action-issue-action")));
    // No hook is set yet, so the balance read changes nothing. The proof that the issue stays is
    // that clearActionIssue is absent from the list.
    QTRY_COMPARE(scene.source->calls, (QStringList{"topup_clicked", "refreshBalance"}));

    // Enough now: the issue clears, the tier stays.
    scene.source->calls.clear();
    // Runs inside refreshBalance. hasKnownInsufficientPoints is left true, so clearing the issue
    // has to follow from the new balance and affordability.
    scene.source->onBalance = [](ResumeAnalysisWorkspaceState &st) {
        st.balance = 500;
        st.selectedTierAffordable = true;
    };
    QVERIFY(scene.click(QStringLiteral("resume-analysis-action-issue-action")));
    QTRY_COMPARE(scene.source->calls, (QStringList{"topup_clicked", "refreshBalance", "clearActionIssue"}));
    // The complete list above holds no "tier" entry either, so the choice was neither changed nor
    // set again.
    QCOMPARE(scene.source->state.selectedDisplayTier, Tier::precision);
}

void TestResumeAnalysisWorkspace::reportFaceShowsTheReportAndItsUpdate()
{
    auto detail = report_fixtures::succeeded(3);
    detail.reportV5 = report_fixtures::currentReport();
    auto s = withSelected(detail);
    s.summary.activeAttempt = summaryOf(4, S::running);
    s.showingPreviousReportWhileActive = true;
    Scene scene(s);
    // Has to come before the load, because the view takes the topic when it opens.
    scene.model.setInitialTopicIndex(3);
    QVERIFY(scene.load(1000, 900));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-v5-summary")));
    QVERIFY(scene.item(QStringLiteral("resume-analysis-previous-report-notice")));
    // While another attempt runs, the update action opens its progress.
    QCOMPARE(scene.buttonLabel(QStringLiteral("resume-analysis-update-report")), QStringLiteral("View progress"));
    // The topic the tab was opened at comes to the top once.
    QQuickItem *scroll = scene.item(QStringLiteral("resume-analysis-report-scroll"));
    QTRY_VERIFY(scroll->property("contentY").toReal() > 0);
    // Taking the topic uses it up. The view has done so already, so -1 is left and a later visit
    // would not scroll again.
    QCOMPARE(scene.model.takeInitialTopic(), -1);
    // Scrolls back up, since click() aims at the item's place in the window and the update button
    // may have been moved out of it.
    scroll->setProperty("contentY", 0);
    QVERIFY(scene.click(QStringLiteral("resume-analysis-update-report")));
    QTRY_COMPARE(scene.source->calls, QStringList{QStringLiteral("select 4")});
}

void TestResumeAnalysisWorkspace::pictures_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("zh") << "zh";
}

// For each language five faces at three widths give 15 pictures, and the opened topics of the
// report three more.
void TestResumeAnalysisWorkspace::pictures()
{
    QFETCH(QString, language);
    const QString dir = testsupport::picturesDir(QStringLiteral("resume_analysis_pictures"));
    // Filled only for Chinese and declared outside the loops, so one catalogue serves all scenes
    // of the row and is removed when the row ends.
    std::optional<Chinese> zh;
    if (language == QLatin1String("zh"))
        zh.emplace();

    auto progress = withSelected(detailOf(3, S::running));
    progress.pollElapsedMs = 42'000;
    progress.previousSuccessfulAttempt = summaryOf(2, S::succeeded);
    auto current = report_fixtures::succeeded(3);
    current.reportV5 = report_fixtures::currentReport();
    auto legacy = report_fixtures::succeeded(2);
    legacy.report = report_fixtures::legacyReport();
    // Gets an error message and a code where the two before it get a report body.
    auto unreadable = report_fixtures::succeeded(5);
    unreadable.errorMessage = QStringLiteral("The report could not be parsed.");
    unreadable.errorCode = QStringLiteral("REPORT_PARSE_FAILED");
    const QList<std::pair<QString, ResumeAnalysisWorkspaceState>> faces = {
        {QStringLiteral("setup"), setupState()},
        {QStringLiteral("progress"), progress},
        {QStringLiteral("report"), withSelected(current)},
        {QStringLiteral("legacy-report"), withSelected(legacy)},
        {QStringLiteral("unreadable-report"), withSelected(unreadable)},
    };
    for (const auto &[name, state] : faces) {
        // Of these widths only 600 is below the 980 at which kPageScene turns the compact layout
        // on.
        for (const int width : {600, 1000, 1440}) {
            Scene scene(state);
            QVERIFY(scene.load(width, 900, kPageScene));
            // Two separate refreshes: the engine renews the texts translated in QML, the sync
            // those that come from the model.
            scene.view.engine()->retranslate();
            scene.model.sync();
            // A fixed pause, as there is no single condition to wait for; it gives the layout time
            // to come to rest before the picture.
            QTest::qWait(150);
            const QString where = QStringLiteral("%1 %2 %3").arg(name, language).arg(width);
            KESTROVA_VERIFY_LAYOUT(&scene.view, where);
            QVERIFY(scene.view.grabWindow().save(dir + QStringLiteral("/resume-analysis-%1-%2-%3.png").arg(name, language).arg(width)));
            if (name == QLatin1String("report")) {
                // Further down: the topics, with one evidence list open.
                QQuickItem *scroll = scene.item(QStringLiteral("resume-analysis-report-scroll"));
                QQuickItem *topic = scene.item(QStringLiteral("resume-analysis-v5-topic-1"));
                // The position is measured within the scrolled content, so it does not depend on
                // where the view stands. Taking 24 off leaves a gap above the topic: one at 700 is
                // scrolled to 676.
                scroll->setProperty("contentY", topic->mapToItem(scroll->property("contentItem").value<QQuickItem *>(), {0, 0}).y() - 24);
                QVERIFY(scene.click(QStringLiteral("resume-analysis-v5-topic-1-evidence-toggle")));
                // Longer than the first pause, because the evidence list has just been opened and
                // has to unfold before it is checked and saved.
                QTest::qWait(400);
                KESTROVA_VERIFY_LAYOUT(&scene.view, where + QStringLiteral(" topics"));
                QVERIFY(scene.view.grabWindow().save(dir + QStringLiteral("/resume-analysis-report-topics-%1-%2.png").arg(language).arg(width)));
            }
        }
    }
}

KESTROVA_GUI_TEST_MAIN(TestResumeAnalysisWorkspace)
#include "tst_resume_analysis_workspace.moc"
