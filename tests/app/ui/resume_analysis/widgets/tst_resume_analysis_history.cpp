/*
 * Checks the history of one resume's analysis attempts at three levels: the resume_history helpers
 * for label, tone, time and order, the QML screen, and the route that opens it. Fake services feed
 * a ResumeAnalysisViewModel, a ResumeAnalysisHistoryModel wraps that, and the screen draws the
 * model's rows. A screen test fills the fake repository, shows the scene, runs the analysis view
 * model's load, and then looks for items by object name. The translator goes in only after the
 * English checks.
 */
#include "ui/resume_analysis/view_models/resume_analysis_history_model.h"
#include "routing/resume_route_extras.h"

#include "../view_models/resume_analysis_fakes.h"
#include "config/service_container.h"
#include "coro_wait.h"
#include "routing/app_router.h"
#include "ui/core/theme/app_theme.h"
#include "routing/resume_analysis_route_factories.h"
#include "routing/route_table.h"
#include "quick_item_search.h"
#include "screen_checks.h"
#include "test_environment.h"
#include "ui/qml_text_scene.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

using S = ResumeAnalysisAttemptStatus;

namespace {

constexpr qint64 kResumeId = 7;
// 2026-03-01 08:05 UTC.
constexpr qint64 kMarch = 1'772'352'300'000;

// Both required properties must be handed over when the root is created, under exactly these
// names; load() does so. The size matches the 600 by 700 view.
const char *kScene = "\n"
                     "import QtQuick\n"
                     "import Kestrova\n"
                     "Item {\n"
                     "    id: root\n"
                     "    width: 600\n"
                     "    height: 700\n"
                     "    required property ResumeAnalysisHistoryModel model\n"
                     "    required property AppRouter router\n"
                     "    ResumeAnalysisHistoryScreen { anchors.fill: parent; viewModel: root.model; router: root.router }\n"
                     "}\n";

// Keeps the Chinese texts installed for as long as the object lives. A failed comparison returns
// early from the test, and the destructor still takes the translator out, so the next test starts
// in English.
struct Chinese {
    QTranslator translator;
    Chinese()
    {
        // If the file can't be loaded nothing is installed, the texts stay English, and the
        // Chinese comparison that follows fails.
        if (translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")))
            QCoreApplication::installTranslator(&translator);
    }
    ~Chinese() { QCoreApplication::removeTranslator(&translator); }
};

// Member order matters twice: services must exist before analysis is made from it, and destruction
// runs backwards, so the model goes before the analysis it points to and the services outlast
// both.
struct Scene {
    QTemporaryDir dir;
    FakeResumeAnalysisServices services;
    std::unique_ptr<ResumeAnalysisViewModel> analysis{services.make(QString::number(kResumeId), nullptr)};
    std::unique_ptr<ResumeAnalysisHistoryModel> model;
    AppRouter router{nullptr};
    // Goes first, while what it shows still stands.
    QQuickView view;

    // Runs before any member is destroyed, so dispose() still finds the view, the model and the
    // services in place.
    ~Scene() { analysis->dispose(); }
    // Shows the screen but fetches no attempts; tests call analysis->load() afterwards. The
    // repository can therefore be filled or held before this call, and the state before the list
    // arrives can be seen.
    bool load()
    {
        model = std::make_unique<ResumeAnalysisHistoryModel>(analysis.get());
        view.resize(600, 700);
        return showQmlTextScene(view, dir, kScene,
                                {{QStringLiteral("model"), QVariant::fromValue(model.get())},
                                 {QStringLiteral("router"), QVariant::fromValue(&router)}});
    }
    // The unnamed argument makes the caller own a Chinese object first. Retranslating refreshes
    // the bindings of a scene that is already open.
    void chinese(Chinese &) { view.engine()->retranslate(); }
    QQuickItem *item(const QString &name) const { return find(view.rootObject(), name); }
    static QQuickItem *find(QQuickItem *from, const QString &name) { return testsupport::findShownItem(from, name); }
    QString textIn(const QString &row, const QString &name) const
    {
        QQuickItem *r = item(row);
        QQuickItem *t = r ? find(r, name) : nullptr;
        return t ? t->property("text").toString() : QStringLiteral("<none>");
    }
    // Clicks the middle of the item in window coordinates. Nothing is scrolled, so the row must
    // already lie inside the window; false means there is no such item.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        return true;
    }
};

} // namespace

class TestResumeAnalysisHistory : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so the check is armed anew
    // each time.
    void init() { testsupport::failOnQmlWarnings(); }

    void statusTable_data();
    void statusTable();
    void rowsNewestFirstWithTheirTexts();
    void loadingThenEmpty();
    void choosingARowShowsItAndLeaves();
    void routeTakesTheDetailsAnalysis();
};

void TestResumeAnalysisHistory::statusTable_data()
{
    // Five statuses share three labels and three tones. Queued and running look the same to the
    // user, as do failed and abandoned.
    QTest::addColumn<S>("status");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<int>("tone");
    const QString analyzing = QStringLiteral(u"\u5206\u6790\u4e2d");
    const QString ready = QStringLiteral(u"\u5df2\u6709\u62a5\u544a");
    const QString incomplete = QStringLiteral(u"\u5206\u6790\u672a\u5b8c\u6210");
    QTest::newRow("queued") << S::queued << "Analyzing" << analyzing << int(AppTheme::BadgeWarning);
    QTest::newRow("running") << S::running << "Analyzing" << analyzing << int(AppTheme::BadgeWarning);
    QTest::newRow("succeeded") << S::succeeded << "Report ready" << ready << int(AppTheme::BadgeSuccess);
    QTest::newRow("failed") << S::failed << "Analysis incomplete" << incomplete << int(AppTheme::BadgeDanger);
    QTest::newRow("abandoned") << S::abandoned << "Analysis incomplete" << incomplete << int(AppTheme::BadgeDanger);
}

void TestResumeAnalysisHistory::statusTable()
{
    QFETCH(S, status);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    QFETCH(int, tone);
    QCOMPARE(resume_history::statusLabel(status), english);
    QCOMPARE(resume_history::statusTone(status), tone);
    // Installed between the two label checks, so the same call must give English before and
    // Chinese after. The label is therefore looked up at each call, not stored.
    Chinese zh;
    QCOMPARE(resume_history::statusLabel(status), chinese);
}

void TestResumeAnalysisHistory::rowsNewestFirstWithTheirTexts()
{
    // One moment in two zones: 08:05 UTC is 16:05 with an offset of 8 * 3600 seconds.
    QCOMPARE(resume_history::timeText(kMarch, QTimeZone::utc()), QStringLiteral("2026-03-01 08:05"));
    QCOMPARE(resume_history::timeText(kMarch, QTimeZone(8 * 3600)), QStringLiteral("2026-03-01 16:05"));

    Scene scene;
    // Service order: not by time. Equal times keep that order.
    scene.services.repository.all = {attemptOf(1, S::succeeded, kResumeId, kMarch),
                                     attemptOf(3, S::failed, kResumeId, kMarch + 60'000),
                                     attemptOf(2, S::running, kResumeId, kMarch + 120'000),
                                     attemptOf(4, S::failed, kResumeId, kMarch - 60'000)};
    // Index 3 is attempt 4. Three spaces test that a title of blanks counts as no title, not just
    // an empty one.
    scene.services.repository.all[3].title = QStringLiteral("   ");
    QVERIFY(scene.load());
    // Attached while the list is still empty, so it watches the rows arrive. The model is its
    // parent and deletes it.
    new QAbstractItemModelTester(scene.model->attemptRows(), QAbstractItemModelTester::FailureReportingMode::QtTest, scene.model.get());
    testsupport::awaitTask(scene.analysis->load());
    RowListModel *rows = scene.model->attemptRows();
    QTRY_COMPARE(rows->count(), 4);
    QList<qint64> order;
    for (int i = 0; i < rows->count(); ++i)
        order << rows->value(i, "attemptId").toLongLong();
    // Offsets from kMarch in ms: attempt 2 has +120'000, 3 has +60'000, 1 has 0 and 4 has -60'000.
    QCOMPARE(order, (QList<qint64>{2, 3, 1, 4}));
    // A blank title is the interviewer view; the shown attempt carries the check.
    // createdAt alone decides; equal times keep the order they came in.
    const auto tied = resume_history::newestFirst({attemptOf(5, S::failed, kResumeId, kMarch), attemptOf(9, S::failed, kResumeId, kMarch),
                                                   attemptOf(6, S::failed, kResumeId, kMarch + 1)});
    // Attempt 6 is one millisecond newer and leads. 5 and 9 tie, and 5 stays ahead because it was
    // passed in first, as a stable sort would leave it.
    QCOMPARE(tied.at(0).attemptId, 6);
    QCOMPARE(tied.at(1).attemptId, 5);
    QCOMPARE(tied.at(2).attemptId, 9);
    // The rows are in the model by now, but their items may appear a little later, hence the wait.
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-history-row-4")));
    QCOMPARE(scene.textIn(QStringLiteral("resume-analysis-history-row-4"), QStringLiteral("resume-analysis-history-title")),
             QStringLiteral("Interviewer view"));
    QCOMPARE(scene.textIn(QStringLiteral("resume-analysis-history-row-1"), QStringLiteral("resume-analysis-history-title")),
             QStringLiteral("Attempt 1"));
    QCOMPARE(scene.textIn(QStringLiteral("resume-analysis-history-row-1"), QStringLiteral("resume-analysis-history-subtitle")),
             QStringLiteral("Report ready \u00b7 ") + resume_history::timeText(kMarch));
    const auto selected = scene.analysis->selectedAttempt();
    QVERIFY(selected);
    const QString selectedRow = QStringLiteral("resume-analysis-history-row-%1").arg(selected->attemptId);
    QVERIFY(Scene::find(scene.item(selectedRow), QStringLiteral("resume-analysis-history-check")));
    // The row's own text joins title, status and time in one line. For attempt 2 the time is
    // kMarch plus 120'000 ms, two minutes later.
    QCOMPARE(scene.item(selectedRow)->property("text").toString(),
             QStringLiteral("Attempt %1, %2, %3")
                 .arg(selected->attemptId)
                 .arg(resume_history::statusLabel(selected->status))
                 .arg(resume_history::timeText(kMarch + (selected->attemptId == 2 ? 120'000 : 0))));
    QCOMPARE(selected->attemptId, 2);

    Chinese zh;
    scene.chinese(zh);
    QTRY_COMPARE(scene.textIn(QStringLiteral("resume-analysis-history-row-4"), QStringLiteral("resume-analysis-history-title")),
                 QStringLiteral(u"\u9762\u8bd5\u5b98\u89c6\u89d2"));
}

void TestResumeAnalysisHistory::loadingThenEmpty()
{
    Scene scene;
    // Must be set before the load starts; it keeps the list request pending so that the loading
    // state lasts long enough to be seen.
    scene.services.repository.holdLists = std::make_shared<Latch>();
    QVERIFY(scene.load());
    auto task = scene.analysis->load();
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-history-loading")));
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-history-empty")));
    // Has to open before the wait below, or the load would have nothing to let it finish.
    scene.services.repository.holdLists->open();
    testsupport::awaitTask(std::move(task));
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-history-empty")));
    QVERIFY(!scene.item(QStringLiteral("resume-analysis-history-loading")));
    QCOMPARE(scene.item(QStringLiteral("resume-analysis-history-empty"))->property("text").toString(),
             QStringLiteral("No analysis history yet"));
    Chinese zh;
    scene.chinese(zh);
    QTRY_COMPARE(scene.item(QStringLiteral("resume-analysis-history-empty"))->property("text").toString(),
                 QStringLiteral(u"\u8fd8\u6ca1\u6709\u5206\u6790\u8bb0\u5f55"));
}

void TestResumeAnalysisHistory::choosingARowShowsItAndLeaves()
{
    Scene scene;
    scene.services.repository.all = {attemptOf(1, S::succeeded, kResumeId, kMarch),
                                     attemptOf(2, S::failed, kResumeId, kMarch + 60'000)};
    QVERIFY(scene.load());
    testsupport::awaitTask(scene.analysis->load());
    QTRY_VERIFY(scene.item(QStringLiteral("resume-analysis-history-row-1")));
    // Takes whichever attempt is not selected, so the click is a real change whatever the default
    // choice is.
    const qint64 other = scene.analysis->selectedAttempt()->attemptId == 1 ? 2 : 1;
    QSignalSpy closing(scene.model.get(), &ResumeAnalysisHistoryModel::closeRequested);
    // Drops the calls made by the first load, so that "attempt N" found below can only come from
    // the click.
    scene.services.repository.calls.clear();
    QVERIFY(scene.click(QStringLiteral("resume-analysis-history-row-%1").arg(other)));
    QTRY_COMPARE(closing.size(), 1);
    QVERIFY(scene.services.repository.calls.contains(QStringLiteral("attempt %1").arg(other)));
    QCOMPARE(scene.analysis->selectedAttempt()->attemptId, other);
    QTRY_VERIFY(Scene::find(scene.item(QStringLiteral("resume-analysis-history-row-%1").arg(other)),
                            QStringLiteral("resume-analysis-history-check")));
}

void TestResumeAnalysisHistory::routeTakesTheDetailsAnalysis()
{
    FakeResumeAnalysisServices services;
    ResumeAnalysisViewModel *analysis = services.make(QString::number(kResumeId), nullptr);
    const QVariant extra = QVariant::fromValue(ResumeAnalysisHistoryRouteExtra{analysis});
    // Without an analysis in the extra the page has nothing to show and the router sends the user
    // to the resume list. With one there is no redirect.
    QCOMPARE(AppRouter::routeRedirect(QStringLiteral("/resumes/analysis-history"), QVariant()),
             std::optional<QString>(QStringLiteral("/resumes")));
    QCOMPARE(AppRouter::routeRedirect(QStringLiteral("/resumes/analysis-history"), extra), std::nullopt);
    QCOMPARE(appRoutes().analyticsScreen(QStringLiteral("/resumes/analysis-history")),
             std::optional<QString>(QStringLiteral("resume_analysis_history")));
    const RoutePage page = AppRouter::buildPage(QStringLiteral("/resumes/analysis-history"), extra);
    QCOMPARE(page.screen, QStringLiteral("ResumeAnalysisHistoryScreen"));
    QVERIFY(page.viewModel);
    // The factory wraps the detail's analysis in a model of its own; the analysis stays the detail's.
    ServiceContainer container;
    std::unique_ptr<QObject> made(page.viewModel(container, page));
    QVERIFY(qobject_cast<ResumeAnalysisHistoryModel *>(made.get()));
    // No parent means the caller owns the new model, here through the unique_ptr.
    QVERIFY(!made->parent());
    // Destroying the model first shows that it doesn't take the analysis with it: the parent
    // check, dispose() and delete below still use the analysis.
    made.reset();
    QVERIFY(analysis->parent() == nullptr);
    analysis->dispose();
    delete analysis;
}

// The Q_OBJECT class is defined in a .cpp, so its moc file has to be included after it.
KESTROVA_GUI_TEST_MAIN(TestResumeAnalysisHistory)
#include "tst_resume_analysis_history.moc"
