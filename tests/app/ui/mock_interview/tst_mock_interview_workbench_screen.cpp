/*
 * Drives the mock interview workbench and its create screen as real QML scenes over fake services,
 * and checks what a user, a screen reader and the router get to see. Most tests fill the fakes
 * with answers, load a scene, act on it by click, accessibility press or view model call, and then
 * wait for the result. Latches hold an answer back so that the state in between can be looked at,
 * and a fake clock fires the polls without real waiting. Workbench, create dialog and create page
 * work on one shared view model, so that has to outlive each scene bound to it. Answers must be in
 * the fakes before the call that reads them.
 */
#include "ui/mock_interview/view_models/mock_interview_workbench_route_owner.h"

#include "coro_wait.h"
#include "quick_item_search.h"
#include "data/repositories/auth/auth_repository.h"
#include "routing/app_router.h"
#include "routing/route_extras.h"
#include "screen_checks.h"
#include "ui/mock_interview/view_models/mock_interview_live_callback.h"
#include "ui/mock_interview/workbench_fakes.h"
#include "ui/outside_text_checks.h"
#include "ui/qml_text_scene.h"

#include <QAccessible>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtQuickTest/quicktest.h>

namespace {

using VM = MockInterviewWorkbenchViewModel;
using Status = MockInterviewPrepStatus;

// The workbench page at pageWidth inside a window whose width sets the width class.
const char *kWorkbenchScene = "import QtQuick\n"
                              "import Kestrova\n"
                              "Item {\n"
                              "    id: scene\n"
                              "    required property MockInterviewWorkbenchRouteOwner owner\n"
                              "    required property AppRouter appRouter\n"
                              "    required property real pageWidth\n"
                              "    MockInterviewWorkbenchScreen {\n"
                              "        width: scene.pageWidth\n"
                              "        height: parent.height\n"
                              "        anchors.right: parent.right\n"
                              "        viewModel: scene.owner\n"
                              "        routeEntry: null\n"
                              "        router: scene.appRouter\n"
                              "    }\n"
                              "}\n";

// The create screen fills the whole window here, because it is a route of its own. Its page,
// router and entry are required properties, so each must be passed when the scene is loaded,
// though entry may be a null pointer, as in pictures().
const char *kCreateScene = "import QtQuick\n"
                           "import Kestrova\n"
                           "Item {\n"
                           "    id: scene\n"
                           "    required property MockInterviewCreatePage page\n"
                           "    required property AppRouter appRouter\n"
                           "    required property RouteEntry entry\n"
                           "    MockInterviewCreateScreen {\n"
                           "        anchors.fill: parent\n"
                           "        viewModel: scene.page\n"
                           "        routeEntry: scene.entry\n"
                           "        router: scene.appRouter\n"
                           "    }\n"
                           "}\n";

// Answers without suspending, so a router asking it never waits on a login. The router keeps being
// used while this object exists, so declare it before the router in each test.
class SignedInAuth : public AuthRepository {
public:
    QCoro::Task<bool> isAuthenticated() override { co_return true; }
};

// A router of a signed-in user, started at the workbench.
bool startAt(AppRouter &router, const QString &location)
{
    // Gives the router up to 100 rounds of events to build its first entry, so that go() starts
    // from a settled stack. If the stack is still empty after that, go() is called anyway and the
    // wait below decides the result.
    for (int i = 0; i < 100 && router.stack().isEmpty(); ++i)
        QCoreApplication::processEvents();
    // The location changes only some time after go(), so the caller gets true once it matches, or
    // false when the wait runs out.
    router.go(location);
    return QTest::qWaitFor([&] { return router.location() == location; }, testsupport::kEventWaitMs);
}

// One window with everything the page needs. Members are destroyed in reverse order, so the view
// goes first, then the router before the auth it points to, and the fake services last, after the
// view model that calls them.
struct Scene {
    WorkbenchServices services;
    SignedInAuth auth;
    AppRouter router{&auth};
    // Null until makeOwner() or show() has run, and deleted by this struct. vm() dereferences it
    // unchecked, so neither vm() nor a direct use of owner may come earlier.
    MockInterviewWorkbenchRouteOwner *owner = nullptr;
    QTemporaryDir dir;
    QQuickView view;

    Scene() { view.setResizeMode(QQuickView::SizeRootObjectToView); }
    ~Scene()
    {
        // An empty source destroys the QML root while the owner is still alive. The other way
        // round, bindings would be left looking at a deleted owner.
        view.setSource(QUrl());
        delete owner;
    }
    VM *vm() const { return owner->workbench(); }
    void makeOwner(std::optional<qint64> jdAttempt = std::nullopt)
    {
        // release() gives up the test's hold on the view model and passes the bare pointer on to
        // the route owner. Call this once for a scene, and before show() when the test needs a
        // particular attempt or has to wire the router first.
        owner = new MockInterviewWorkbenchRouteOwner(services.make().release(), jdAttempt);
    }
    // A pageWidth of 0 makes the page as wide as the window. Returns true only when the scene has
    // loaded and the data has settled, so a test can look up items straight away.
    bool show(int windowWidth, int pageWidth = 0)
    {
        // Tests that don't care about a preselected attempt get an owner without one.
        if (!owner)
            makeOwner();
        view.resize(windowWidth, 820);
        if (!showQmlTextScene(view, dir, kWorkbenchScene,
                              {{QStringLiteral("owner"), QVariant::fromValue(owner)},
                               {QStringLiteral("appRouter"), QVariant::fromValue(&router)},
                               {QStringLiteral("pageWidth"), pageWidth > 0 ? pageWidth : windowWidth}}))
            return false;
        // Besides the end of loading this asks for a sign that the resume read has answered,
        // either with attempts or with a failure. A successful but empty resume list satisfies
        // neither, so a test of that case has to load the scene itself.
        return QTest::qWaitFor([this] { return !vm()->isLoading() && (!vm()->resumeAttempts().isEmpty() || vm()->property("resumeAnalysesFailed").toBool()); },
                               testsupport::kEventWaitMs);
    }
    QQuickItem *item(const QString &name) const { return testsupport::findShownItem(view.contentItem(), name); }
    static QQuickItem *in(QQuickItem *from, const QString &name) { return testsupport::findShownItem(from, name); }
    QString label(QQuickItem *button) const
    {
        QQuickItem *text = button ? button->findChild<QQuickItem *>(QStringLiteral("buttonLabel")) : nullptr;
        return text ? text->property("text").toString() : QStringLiteral("<none>");
    }
    bool click(QQuickItem *target)
    {
        if (!target)
            return false;
        // The click goes to the window at the centre of the item, in scene coordinates, so it
        // passes through normal hit testing and an item lying on top would take it. The result
        // says that a click was sent, not that the target acted on it.
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        return true;
    }
    bool click(const QString &name)
    {
        // The item may still be on its way, for example in a dialog that is opening, so wait for
        // it before giving up.
        if (!QTest::qWaitFor([&] { return item(name) != nullptr; }, testsupport::kEventWaitMs))
            return false;
        // Layouts are settled during polish. Without this wait the centre could be computed from
        // an old position and the click would land beside the item. The item is looked up again
        // afterwards instead of being kept from before the wait.
        QQuickTest::qWaitForPolish(&view);
        return click(item(name));
    }
};

// The showing control assistive technology can press that has this name and description.
QAccessibleInterface *pressableNamed(QAccessibleInterface *node, const QString &name, const QString &description)
{
    // An invisible node ends the search for its whole subtree, so a control inside a hidden parent
    // is not found even if it matches itself.
    if (!node || node->state().invisible)
        return nullptr;
    const QAccessibleActionInterface *actions = node->actionInterface();
    if (actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction())
        && node->text(QAccessible::Name) == name && node->text(QAccessible::Description) == description)
        return node;
    // Depth first in child order: the first match wins, and null means that no showing control
    // fits. Name and description must both match, because several retry buttons may share the name
    // and differ only in the failure they describe.
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface *found = pressableNamed(node->child(i), name, description))
            return found;
    return nullptr;
}

// Installs the Chinese texts for as long as it lives. Declare it before the Scene, so that the
// page is built with the translator in place and is gone before the translator is removed.
struct Chinese {
    QTranslator translator;
    explicit Chinese(bool on)
    {
        // If the file does not load, nothing is installed and the page keeps its source texts,
        // which the comparisons with Chinese strings then report.
        if (on && translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")))
            QCoreApplication::installTranslator(&translator);
    }
    // Removing a translator that was never installed does nothing, so this also fits the case
    // where on is false.
    ~Chinese() { QCoreApplication::removeTranslator(&translator); }
};

} // namespace

class TestMockInterviewWorkbenchScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each of its data rows, so the
    // check is armed for every run.
    void init() { testsupport::failOnQmlWarnings(); }

    void layoutFollowsTheContentWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("twoColumns");
        // 899 and 900 lie on both sides of the page's threshold in an expanded window. The last
        // row has a page of 900 too but a window of only 900, which shows that page width alone is
        // not enough: the window's width class must be expanded as well.
        QTest::newRow("expanded, 899 wide") << 1200 << 899 << false;
        QTest::newRow("expanded, 900 wide") << 1200 << 900 << true;
        QTest::newRow("medium") << 900 << 900 << false;
    }
    void layoutFollowsTheContentWidth()
    {
        QFETCH(int, window);
        QFETCH(int, page);
        QFETCH(bool, twoColumns);
        Scene s;
        QVERIFY(s.show(window, page));
        // The rail and the entry button exclude each other: two columns show the form beside the
        // plans, one column offers a button that leads to it. The plan list is there either way.
        QCOMPARE(s.item(QStringLiteral("mock-interview-two-column")) != nullptr, twoColumns);
        QCOMPARE(s.item(QStringLiteral("mock-interview-create-rail")) != nullptr, twoColumns);
        QCOMPARE(s.item(QStringLiteral("mock-interview-create-entry")) != nullptr, !twoColumns);
        QVERIFY(s.item(QStringLiteral("mock-interview-plan-list")));
    }

    void theEntryOpensTheDialogOrTheRoute_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("expanded") << 1200 << true;
        QTest::newRow("medium") << 900 << false;
    }
    void theEntryOpensTheDialogOrTheRoute()
    {
        QFETCH(int, window);
        QFETCH(bool, dialog);
        Scene s;
        QVERIFY(startAt(s.router, QStringLiteral("/mock-interview")));
        // A page of 800 stays in one column in both windows, so the entry button is shown in both
        // rows and only the window width decides between dialog and route.
        QVERIFY(s.show(window, 800));
        // No route built this page, so the test does that wiring itself: the router first, then
        // pageMade(), so that the owner has a router by the time it is told of the page.
        s.owner->setRouter(&s.router);
        s.owner->pageMade();
        QVERIFY(s.click(QStringLiteral("mock-interview-create-entry")));
        if (dialog) {
            QVERIFY(QTest::qWaitFor([&] { return s.item(QStringLiteral("mock-interview-create-dialog")); }, testsupport::kEventWaitMs));
            // The dialog opens over the page, so the location must not have moved.
            QCOMPARE(s.router.location(), QStringLiteral("/mock-interview"));
        } else {
            QVERIFY(QTest::qWaitFor([&] { return s.router.location() == QLatin1String("/mock-interview/create"); }, testsupport::kEventWaitMs));
            RouteEntry *top = s.router.stack().last();
            // The route carries the workbench's own view model instead of making a second one, so
            // a generation started there is the same one the workbench follows.
            QCOMPARE(top->extra().value<MockInterviewCreateRouteExtra>().viewModel.data(), s.vm());
        }
    }

    void theDialogClosesItselfOnReadyAndThePlanIsHighlighted()
    {
        // Activation applies to the whole process. The last part of the test reads the
        // accessibility interface of the announcement.
        QAccessible::setActive(true);
        Scene s;
        // A running answer leaves the stage at AnalyzingFit after the click, and the fit answer
        // below is not asked for until the first poll. That gives the test a moment in which the
        // dialog must still be open.
        s.services.plans.ensure.set({Result<MockInterviewPrepEnsureResult>::ok({501, Status::running})});
        s.services.plans.fit.set({Result<MockInterviewFitStatus>::ok({Status::succeeded})});
        s.services.plans.setPlans({planOf(40, Status::succeeded, 900)});
        QVERIFY(s.show(1200, 800));
        QVERIFY(s.click(QStringLiteral("mock-interview-create-entry")));
        QVERIFY(QTest::qWaitFor([&] { return s.item(QStringLiteral("mock-interview-create-dialog")); }, testsupport::kEventWaitMs));
        QVERIFY(s.click(QStringLiteral("mock-interview-create-button")));
        QCOMPARE(s.vm()->generationStage(), VM::Stage::AnalyzingFit);
        QVERIFY(s.item(QStringLiteral("mock-interview-create-dialog"))); // still generating
        // Plan 77 is added before the clock moves, because the poll that finds the fit succeeded
        // goes on to read the plans and has to find the new one there.
        s.services.plans.setPlans({planOf(40, Status::succeeded, 900), planOf(77, Status::succeeded, 10)});
        // One interval on the fake clock fires the poll at once, which is why the stage can be
        // compared on the next line without a wait.
        s.services.clock.advance(VM::kPollIntervalMs);
        QCOMPARE(s.vm()->generationStage(), VM::Stage::Ready);
        QVERIFY(QTest::qWaitFor([&] { return !s.item(QStringLiteral("mock-interview-create-dialog")); }, testsupport::kEventWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return s.item(QStringLiteral("mock-interview-ready-plan-highlight-77")); }, testsupport::kEventWaitMs));
        QVERIFY(!s.vm()->readyPlanId()); // consumed once shown
        // The announcement for screen readers is on the bus but draws nothing over the row.
        QQuickItem *row = s.item(QStringLiteral("mock-interview-ready-plan-highlight-77"));
        const QList<QQuickItem *> drawn = row->findChildren<QQuickItem *>();
        for (QQuickItem *item : drawn) {
            // QQuickText is a private Qt class, so the type is asked for by name. Text that is
            // hidden or fully transparent passes, as only drawn text could cover the row.
            if (item->inherits("QQuickText") && item->isVisible() && item->opacity() > 0)
                QVERIFY2(item->property("text").toString() != QLatin1String("New interview plan is ready"),
                         "the announcement is drawn over the row");
        }
        // Searched below the row and not in the whole window, so the announcement has to belong to
        // the highlighted plan. What a screen reader gets is its alert role together with its
        // name.
        QQuickItem *announcement = testsupport::findShownItem(row, QStringLiteral("mock-interview-ready-announcement"));
        QVERIFY(announcement);
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(announcement);
        QVERIFY(spoken);
        QCOMPARE(spoken->role(), QAccessible::AlertMessage);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("New interview plan is ready"));
    }

    void aDialogOpenedWhenReadyStaysOpen()
    {
        Scene s;
        // A succeeded answer takes createPlan() straight to Ready without a poll, so the stage is
        // already final before there is any dialog.
        s.services.plans.ensure.set({Result<MockInterviewPrepEnsureResult>::ok({501, Status::succeeded})});
        QVERIFY(s.show(1200, 800));
        testsupport::awaitTask(s.vm()->createPlan());
        QCOMPARE(s.vm()->generationStage(), VM::Stage::Ready);
        QVERIFY(s.click(QStringLiteral("mock-interview-create-entry")));
        QVERIFY(QTest::qWaitFor([&] { return s.item(QStringLiteral("mock-interview-create-dialog")); }, testsupport::kEventWaitMs));
        // A wrong close would come a little later through the event loop, so give it time to
        // happen before looking again.
        QTest::qWait(100);
        QVERIFY(s.item(QStringLiteral("mock-interview-create-dialog")));
    }

    void rowsFollowTheTables()
    {
        Chinese zh(true);
        Scene s;
        // This continuation is what row 40 shows as covered 3/8, and it turns the row's action
        // from starting an interview into continuing one.
        const MockInterviewPlanContinuation partial{300, QStringLiteral("ended"), 3, 8, true};
        s.services.plans.setPlans({planOf(40, Status::succeeded, 900, partial), planOf(41, Status::queued, 800),
                                   planOf(42, Status::succeeded, 700)});
        // The prepare call stops at this latch, which keeps the page in its preparing state until
        // the test opens it.
        s.services.plans.prepareAnswer.hold = std::make_shared<Latch>();
        QVERIFY(s.show(900));
        // Evaluates the translated bindings again, so the texts read below are those of the
        // installed language.
        s.view.engine()->retranslate();
        QQuickItem *row40 = s.item(QStringLiteral("mock-interview-plan-40"));
        QQuickItem *row41 = s.item(QStringLiteral("mock-interview-plan-41"));
        QVERIFY(row40 && row41);
        QCOMPARE(Scene::in(row40, QStringLiteral("planLine"))->property("text").toString(),
                 QStringLiteral("Resume 40 · 已就绪 · 已覆盖 3/8"));
        QCOMPARE(s.label(Scene::in(row40, QStringLiteral("planAction"))), QStringLiteral("继续练习"));
        QCOMPARE(Scene::in(row41, QStringLiteral("planLine"))->property("text").toString(),
                 QStringLiteral("Resume 41 · 排队中"));
        QCOMPARE(s.label(Scene::in(row41, QStringLiteral("planAction"))), QStringLiteral("开始面试"));
        // Plan 41 is still queued: its action keeps the start label but cannot be pressed, while
        // plan 40, which succeeded, can be used.
        QVERIFY(!Scene::in(row41, QStringLiteral("planAction"))->property("interactive").toBool());
        QVERIFY(Scene::in(row40, QStringLiteral("planAction"))->property("interactive").toBool());

        // While one plan is prepared every row waits; that row shows its loading state.
        s.owner->setRouter(&s.router);
        s.owner->pageMade();
        QVERIFY(s.click(Scene::in(s.item(QStringLiteral("mock-interview-plan-42")), QStringLiteral("planAction"))));
        QVERIFY(QTest::qWaitFor([&] { return s.vm()->preparingPlanId() == 42; }, testsupport::kEventWaitMs));
        QQuickItem *row42 = s.item(QStringLiteral("mock-interview-plan-42"));
        QVERIFY(Scene::in(row42, QStringLiteral("planAction"))->property("loading").toBool());
        QVERIFY(!Scene::in(row40, QStringLiteral("planAction"))->property("interactive").toBool());
        // The answer is put in place before the latch opens, since the waiting call reads it as
        // soon as it is let go. It is an error on purpose: a failed preparation must also clear
        // preparingPlanId(), or the rows would stay blocked, and it must leave its message in the
        // strip.
        s.services.plans.prepareAnswer.set({apiError<MockInterviewPrepareResult>(200, 412001)});
        s.services.plans.prepareAnswer.hold->open();
        QVERIFY(QTest::qWaitFor([&] { return !s.vm()->preparingPlanId(); }, testsupport::kEventWaitMs));
        QCOMPARE(s.item(QStringLiteral("mock-interview-error"))->findChild<QQuickItem *>(QStringLiteral("noticeText"))
                     ->property("text").toString(),
                 QStringLiteral("面试计划尚未生成完成。"));
    }

    void formButtonFollowsTheStage_data()
    {
        QTest::addColumn<bool>("storeReadable");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("status");
        // Both rows expect a usable button. With an unreadable store the label changes to
        // generating again and a status text asks for another try, so the user is not stuck.
        QTest::newRow("idle") << true << "生成面试计划" << true << "";
        QTest::newRow("unreadable store") << false << "重新生成面试计划" << true << "暂时无法安全创建计划，请重试。";
    }
    void formButtonFollowsTheStage()
    {
        QFETCH(bool, storeReadable);
        QFETCH(QString, label);
        QFETCH(bool, active);
        QFETCH(QString, status);
        Chinese zh(true);
        Scene s;
        s.services.pending.readFails = !storeReadable;
        // 1440 is wide enough for two columns, so the form is looked up in the rail without
        // opening a dialog.
        QVERIFY(s.show(1440));
        QQuickItem *rail = s.item(QStringLiteral("mock-interview-create-rail"));
        QVERIFY(rail);
        QQuickItem *button = Scene::in(rail, QStringLiteral("mock-interview-create-button"));
        QCOMPARE(s.label(button), label);
        QCOMPARE(button->property("interactive").toBool(), active);
        QQuickItem *panel = Scene::in(rail, QStringLiteral("mock-interview-generation-status"));
        // The status panel need not exist in every stage. A missing one is read as no text, so a
        // single comparison serves both rows.
        QCOMPARE(panel ? panel->findChild<QQuickItem *>(QStringLiteral("noticeText"))->property("text").toString()
                       : QString(),
                 status);
        if (!storeReadable) {
            // Once the store can be read again, the same button has to start a generation, with no
            // reload of the page in between.
            s.services.pending.readFails = false;
            QVERIFY(s.click(button));
            QVERIFY(QTest::qWaitFor([&] { return s.vm()->generationStage() == VM::Stage::AnalyzingFit; }, testsupport::kEventWaitMs));
        }
    }

    void missingMaterialsLeadToTheirPages()
    {
        Chinese zh(true);
        Scene s;
        s.services.resumes.all.clear();
        s.services.jds.pages.clear();
        QVERIFY(startAt(s.router, QStringLiteral("/mock-interview")));
        s.makeOwner();
        s.owner->setRouter(&s.router);
        s.owner->pageMade();
        // The scene is loaded by hand because show() would run into its time limit: the resume
        // list is empty here and its read did not fail. The owner was wired before this, so
        // loading has been asked for by the time isLoading() is watched.
        s.view.resize(1440, 820);
        QVERIFY(showQmlTextScene(s.view, s.dir, kWorkbenchScene,
                                 {{QStringLiteral("owner"), QVariant::fromValue(s.owner)},
                                  {QStringLiteral("appRouter"), QVariant::fromValue(&s.router)},
                                  {QStringLiteral("pageWidth"), 1440}}));
        QVERIFY(QTest::qWaitFor([&] { return !s.vm()->isLoading(); }, testsupport::kEventWaitMs));
        // Without a resume and a JD analysis there is nothing to make a plan from, so the button
        // is blocked and each missing material offers a way to its own page.
        QVERIFY(!s.item(QStringLiteral("mock-interview-create-button"))->property("interactive").toBool());
        QVERIFY(s.item(QStringLiteral("mock-interview-open-resumes")));
        QVERIFY(s.click(QStringLiteral("mock-interview-open-jd-analysis")));
        // Only the start of the location is compared, so query parameters on the target don't
        // matter.
        QVERIFY(QTest::qWaitFor([&] { return s.router.location().startsWith(QLatin1String("/jd-analysis")); }, testsupport::kEventWaitMs));
    }

    void aMalformedPlanFailsThePage()
    {
        Chinese zh(true);
        Scene s;
        // Replaces the fake's answer for page 1 with a parse error. The user is told the same as
        // for a failed connection, and the field name in the exception does not reach the text.
        s.services.plans.pages.insert_or_assign(
            1, Result<MockInterviewPlanPage>::error(FormatException(QStringLiteral("attempts[0].ctime"))));
        QVERIFY(s.show(900));
        QQuickItem *strip = s.item(QStringLiteral("mock-interview-error"));
        QVERIFY(strip);
        QCOMPARE(strip->findChild<QQuickItem *>(QStringLiteral("noticeText"))->property("text").toString(),
                 QStringLiteral("无法加载面试计划，请检查网络后重试。"));
        // Not "no plans yet": the read failed.
        QVERIFY(!s.item(QStringLiteral("mock-interview-empty")));
        QVERIFY(s.item(QStringLiteral("mock-interview-plans-not-loaded")));
        QVERIFY(Scene::in(strip, QStringLiteral("mock-interview-plans-retry")));
    }

    // A read that failed is told where its data would show, with a retry assistive technology
    // finds by its name (the failure is its description) and presses; the data then shows and
    // a plan can be generated.
    void aFailedReadOffersARetryByName_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("shown");
        // Each row names the read to break, the message that the retry carries as its description,
        // and the item that must appear once the retry has worked.
        QTest::newRow("plans") << "plans" << "无法加载面试计划，请检查网络后重试。" << "mock-interview-plan-40";
        QTest::newRow("tiers") << "tiers" << "无法加载计划档位，请检查网络后重试。" << "mock-interview-tier-dropdown";
        QTest::newRow("resume analyses") << "resumes" << "无法加载简历分析，请检查网络后重试。"
                                         << "mock-interview-resume-dropdown";
        QTest::newRow("JD analyses") << "jds" << "无法加载岗位分析，请检查网络后重试。" << "mock-interview-jd-dropdown";
    }
    void aFailedReadOffersARetryByName()
    {
        QFETCH(QString, read);
        QFETCH(QString, told);
        QFETCH(QString, shown);
        QAccessible::setActive(true);
        Chinese zh(true);
        Scene s;
        s.services.plans.setPlans({planOf(40, Status::succeeded, 900)});
        // The good answers are copied before one of them is overwritten, so that they can be
        // handed back for the retry.
        const Result<MockInterviewPrepConfig> config = s.services.plans.config.queue.front();
        const Result<JdAnalysisAttemptList> jds = s.services.jds.pages.at(1);
        // Exactly one read is broken. The tiers answer from a queue, so the failure is followed
        // there by the good config, which the retry then takes. The others answer by page number
        // and are repaired further down.
        if (read == QLatin1String("plans"))
            s.services.plans.pages.insert_or_assign(1, apiError<MockInterviewPlanPage>(503, 0));
        else if (read == QLatin1String("tiers"))
            s.services.plans.config.set({apiError<MockInterviewPrepConfig>(503, 0), config});
        else if (read == QLatin1String("resumes"))
            s.services.resumes.pageAnswers.insert_or_assign(1, apiError<ResumeAnalysisAttemptList>(503, 0));
        else
            s.services.jds.pages.insert_or_assign(1, apiError<JdAnalysisAttemptList>(503, 0));
        QVERIFY(s.show(1440)); // the rail shows the form beside the plans
        // Nothing claims there is none.
        QVERIFY(!s.item(QStringLiteral("mock-interview-empty")));
        // These two links mean that the user has no material yet. A read that failed does not know
        // that, so neither may be shown.
        QVERIFY(!s.item(QStringLiteral("mock-interview-open-resumes")));
        QVERIFY(!s.item(QStringLiteral("mock-interview-open-jd-analysis")));
        QQuickTest::qWaitForPolish(&s.view);
        QAccessibleInterface *retry = pressableNamed(QAccessible::queryAccessibleInterface(&s.view), QStringLiteral("重试"), told);
        QVERIFY(retry);
        QCOMPARE(retry->role(), QAccessible::Button);

        // All sources are repaired whichever one was broken, which keeps this part free of cases.
        // Setting a good answer again changes nothing for the reads that had worked.
        s.services.plans.setPlans({planOf(40, Status::succeeded, 900)});
        s.services.resumes.pageAnswers.clear();
        s.services.jds.pages.insert_or_assign(1, jds);
        // Pressed through the accessibility interface and not by mouse, since this is the path
        // assistive technology takes.
        retry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(s.item(shown));
        QTRY_VERIFY(!s.item(QStringLiteral("mock-interview-error")));
        QVERIFY(s.item(QStringLiteral("mock-interview-create-button"))->property("interactive").toBool());
    }

    void theJdAttemptIsPreselected_data()
    {
        QTest::addColumn<std::optional<qint64>>("jdAttempt");
        QTest::addColumn<qint64>("selected");
        // Attempts 7 and 8 succeeded and 9 failed. Asking for 7 selects 7, while asking for 9 or
        // for nothing falls back to 8. In this data 8 has the higher last number of the two that
        // succeeded, 60 against 50, and the 90 of attempt 9 does not count.
        QTest::newRow("a succeeded attempt") << std::optional<qint64>(7) << qint64(7);
        QTest::newRow("not succeeded") << std::optional<qint64>(9) << qint64(8);
        QTest::newRow("none") << std::optional<qint64>() << qint64(8);
    }
    void theJdAttemptIsPreselected()
    {
        QFETCH(std::optional<qint64>, jdAttempt);
        QFETCH(qint64, selected);
        WorkbenchServices services;
        services.jds.pages.insert_or_assign(1, Result<JdAnalysisAttemptList>::ok(
                                                   {{jdOf(7, JdAnalysisAttemptStatus::succeeded, 50),
                                                     jdOf(8, JdAnalysisAttemptStatus::succeeded, 60),
                                                     jdOf(9, JdAnalysisAttemptStatus::failed, 90)},
                                                    1}));
        MockInterviewWorkbenchRouteOwner owner(services.make().release(), jdAttempt);
        // start() is awaited directly, so the selection is tested without a router or any QML.
        testsupport::awaitTask(owner.start());
        // No selection at all becomes -1, which matches no row and so shows up as a plain
        // difference.
        QCOMPARE(owner.workbench()->selectedJdAttemptId().value_or(-1), selected);
    }

    void theLocationNamesTheAttempt()
    {
        // The query is added only when there is an attempt to name, so the bare location and the
        // one without a value are the same.
        QCOMPARE(mockInterviewLocation(), QStringLiteral("/mock-interview"));
        QCOMPARE(mockInterviewLocation(7), QStringLiteral("/mock-interview?jd_attempt=7"));
        const RoutePage page = AppRouter::buildPage(QStringLiteral("/mock-interview?jd_attempt=7"), QVariant());
        QCOMPARE(page.arguments.value(QStringLiteral("jdAttemptId")).toLongLong(), 7);
        const RoutePage text = AppRouter::buildPage(QStringLiteral("/mock-interview?jd_attempt=seven"), QVariant());
        // Text that is no number must leave the argument null. Turned into 0 it would look like an
        // attempt that was asked for.
        QVERIFY(text.arguments.value(QStringLiteral("jdAttemptId")).isNull());
    }

    void aClosedLiveRouteRefreshesThePlans_data()
    {
        QTest::addColumn<bool>("ended");
        QTest::newRow("ended") << true;
        QTest::newRow("left before the end") << false;
    }
    void aClosedLiveRouteRefreshesThePlans()
    {
        QFETCH(bool, ended);
        WorkbenchServices services;
        // A session that is still running lets openSession() go straight to the live route with
        // the existing id 300, which then appears in the location and in the socket address.
        const MockInterviewPlanContinuation running{300, QStringLiteral("running"), 1, 8, true};
        services.plans.setPlans({planOf(40, Status::succeeded, 900, running)});
        SignedInAuth auth;
        AppRouter router{&auth};
        QVERIFY(startAt(router, QStringLiteral("/mock-interview")));
        MockInterviewWorkbenchRouteOwner owner(services.make().release(), std::nullopt);
        owner.setRouter(&router);
        owner.pageMade();
        QVERIFY(QTest::qWaitFor([&] { return !owner.workbench()->plans().isEmpty(); }, testsupport::kEventWaitMs));
        // The task runs on until the live route closes, so it is kept here and awaited only after
        // the pop. Awaiting it at once would block the test.
        auto opening = owner.openSession(40);
        QVERIFY(QTest::qWaitFor([&] { return router.location() == QLatin1String("/mock-interview/live?session_id=300"); },
                                testsupport::kEventWaitMs));
        const auto extra = router.stack().last()->extra().value<MockInterviewLiveRouteExtra>();
        QCOMPARE(extra.sessionId, qint64(300));
        QCOMPARE(extra.webSocketUrl.value_or(QString()), QStringLiteral("/api/mock-interview/session?session_id=300"));
        // The trial flag has to be present and false, which is different from not being set.
        QVERIFY(extra.onboardingTrial.has_value() && !*extra.onboardingTrial);
        QVERIFY(extra.callback);
        if (ended)
            extra.callback->notify(QStringLiteral("user_stopped"));
        // Empties the log of service calls, so the comparison after the pop sees only what closing
        // the route caused: a single read of plans page 1.
        services.take();
        router.pop();
        testsupport::awaitTask(std::move(opening));
        QCOMPARE(services.take(), QStringList{"plans 1"});
        // Only a session reported as ended is shown as being saved and keeps the poll running. If
        // the user just left, the plans are read once and nothing more is awaited.
        QCOMPARE(owner.workbench()->isSavingSession(owner.workbench()->plans().first()), ended);
        QCOMPARE(owner.workbench()->isPollArmed(), ended);
    }

    void theCreatePageClosesOnce()
    {
        WorkbenchServices services;
        services.plans.fit.set({Result<MockInterviewFitStatus>::ok({Status::succeeded})});
        // Here the test keeps the view model itself. Both pages below hold a plain pointer to it
        // and are declared later, so they are destroyed first.
        auto vm = services.make();
        testsupport::awaitTask(vm->load());
        MockInterviewCreatePage page(vm.get());
        QSignalSpy closes(&page, &MockInterviewCreatePage::closeDue);
        testsupport::awaitTask(vm->createPlan());
        QCOMPARE(vm->generationStage(), VM::Stage::AnalyzingFit);
        services.clock.advance(VM::kPollIntervalMs);
        QCOMPARE(vm->generationStage(), VM::Stage::Ready);
        // The signal may come through the event loop after the stage has changed, hence the
        // retrying comparison. Its argument is the id of the new plan.
        QTRY_COMPARE(closes.size(), 1);
        QCOMPARE(closes.first().first().toLongLong(), qint64(77));
        emit vm->changed(); // the same plan again
        emit vm->changed();
        // Lets any queued close arrive, so that the count after it proves that repeated changes
        // for plan 77 are not announced again.
        QCoreApplication::processEvents();
        QCOMPARE(closes.size(), 1);
        // A page opened while the stage is already ready does not close for that plan.
        MockInterviewCreatePage late(vm.get());
        // The page was made when the stage was Ready, so a change signal alone must not close it.
        QSignalSpy lateCloses(&late, &MockInterviewCreatePage::closeDue);
        emit vm->changed();
        QCoreApplication::processEvents();
        QCOMPARE(lateCloses.size(), 0);
    }

    void theCreateScreenPopsItsRoute()
    {
        WorkbenchServices services;
        // Holds the generation at Submitting, so the stage becomes Ready only while the page and
        // its screen are watching.
        services.plans.ensure.hold = std::make_shared<Latch>();
        services.plans.ensure.set({Result<MockInterviewPrepEnsureResult>::ok({501, Status::succeeded})});
        auto vm = services.make();
        testsupport::awaitTask(vm->load());
        SignedInAuth auth;
        AppRouter router{&auth};
        QVERIFY(startAt(router, QStringLiteral("/mock-interview")));
        router.push(QStringLiteral("/mock-interview/create"), QVariant::fromValue(MockInterviewCreateRouteExtra{vm.get()}));
        QVERIFY(QTest::qWaitFor([&] { return router.location() == QLatin1String("/mock-interview/create"); }, testsupport::kEventWaitMs));
        // Read after the location has changed, since before that the last entry would still be the
        // workbench's. The spy is attached before anything can pop it.
        RouteEntry *entry = router.stack().last();
        QSignalSpy popped(entry, &RouteEntry::popped);
        MockInterviewCreatePage page(vm.get());
        QTemporaryDir dir;
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(600, 800);
        QVERIFY(showQmlTextScene(view, dir, kCreateScene,
                                 {{QStringLiteral("page"), QVariant::fromValue(&page)},
                                  {QStringLiteral("appRouter"), QVariant::fromValue(&router)},
                                  {QStringLiteral("entry"), QVariant::fromValue(entry)}}));
        auto creating = vm->createPlan();
        QCOMPARE(vm->generationStage(), VM::Stage::Submitting);
        services.plans.ensure.hold->open();
        testsupport::awaitTask(std::move(creating));
        QCOMPARE(vm->generationStage(), VM::Stage::Ready);
        // wait() counts only signals emitted after it is called, so the pop is expected in a later
        // turn of the event loop than the end of the task.
        QVERIFY(popped.wait(testsupport::kEventWaitMs));
        QCOMPARE(popped.first().first().toLongLong(), qint64(77));
        QCOMPARE(router.location(), QStringLiteral("/mock-interview"));
        // A second pop would need another turn of the event loop, so wait briefly before checking
        // that there was just one.
        QTest::qWait(50);
        QCOMPARE(popped.size(), 1);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("readsFail");
        // Two languages, three widths and reads that work or fail make 12 rows.
        for (const char *language : {"en", "zh_CN"})
            for (int width : {600, 1000, 1440}) {
                QTest::addRow("%s %d", language, width) << QString::fromLatin1(language) << width << false;
                // Every read of the page failed: each says so and offers its retry.
                QTest::addRow("%s %d, reads failed", language, width) << QString::fromLatin1(language) << width << true;
            }
    }
    void pictures()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, readsFail);
        Chinese zh(language == QLatin1String("zh_CN"));
        // Pictures are written only when this variable names a directory. The layout checks run in
        // either case.
        const QString shots = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
        // The pause lets transitions finish before the layout is judged. A failed QVERIFY in here
        // returns from the lambda only, so the test is marked as failed but goes on to the next
        // picture.
        const auto shoot = [&](QQuickView &view, const QString &name) {
            QTest::qWait(150);
            KESTROVA_VERIFY_LAYOUT(&view, name);
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                // The parts join to a name such as mock-interview-workbench-failed-zh_CN-600.png,
                // so no row overwrites the picture of another. The width is filled in separately
                // because it is a number and the first call takes strings.
                QVERIFY(view.grabWindow().save(QStringLiteral("%1/%2%3-%4-%5.png")
                                                   .arg(shots, name, readsFail ? QStringLiteral("-failed") : QString(), language)
                                                   .arg(width)));
            }
        };
        Scene s;
        const MockInterviewPlanContinuation partial{300, QStringLiteral("ended"), 3, 8, true};
        // Puts a plan to be continued, a running one, one ready to start and a failed one into the
        // same picture.
        s.services.plans.setPlans({planOf(40, Status::succeeded, 900, partial), planOf(41, Status::running, 800),
                                   planOf(42, Status::succeeded, 700), planOf(43, Status::failed, 600)},
                                  1, 2);
        // Keeps the later createPlan() waiting, so the pictures show a generation in progress. The
        // rows with failed reads return before that call and never need the latch.
        s.services.plans.ensure.hold = std::make_shared<Latch>();
        if (readsFail) {
            s.services.plans.pages.insert_or_assign(1, apiError<MockInterviewPlanPage>(503, 0));
            s.services.plans.config.set({apiError<MockInterviewPrepConfig>(503, 0)});
            s.services.resumes.pageAnswers.insert_or_assign(1, apiError<ResumeAnalysisAttemptList>(503, 0));
            s.services.jds.pages.insert_or_assign(1, apiError<JdAnalysisAttemptList>(503, 0));
        }
        // The sidebar takes its part of a wide window.
        QVERIFY(s.show(width, width >= 980 ? width - 240 : width));
        s.view.engine()->retranslate();
        shoot(s.view, QStringLiteral("mock-interview-workbench"));

        // Shares the workbench's view model, so both windows show the same state. It is declared
        // after the scene and before its own view, so on the way out the view goes first, then
        // this page, then the view model.
        MockInterviewCreatePage page(s.vm());
        QTemporaryDir dir;
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(width, 820);
        // The entry is null because no route was pushed for this window. Nothing finishes while
        // the screen is being photographed, so there is nothing to pop.
        QVERIFY(showQmlTextScene(view, dir, kCreateScene,
                                 {{QStringLiteral("page"), QVariant::fromValue(&page)},
                                  {QStringLiteral("appRouter"), QVariant::fromValue(&s.router)},
                                  {QStringLiteral("entry"), QVariant::fromValue<RouteEntry *>(nullptr)}}));
        view.engine()->retranslate();
        shoot(view, QStringLiteral("mock-interview-create-screen"));
        if (readsFail) {
            // Of the three widths 1000 and 1440 pass this limit. Their pages were shown 240
            // narrower, at 760 and 1200, and 600 kept its full width.
            if (width >= 980) {
                // Called by name instead of clicking, because the entry button is not shown when
                // the page has two columns.
                QVERIFY(QMetaObject::invokeMethod(s.item(QStringLiteral("mock-interview-workbench")), "openCreate"));
                QVERIFY(QTest::qWaitFor([&] { return s.item(QStringLiteral("mock-interview-create-dialog")); }, testsupport::kEventWaitMs));
                shoot(s.view, QStringLiteral("mock-interview-create-dialog"));
            }
            return;
        }
        // Runs as far as the closed latch and then returns to the test, which leaves the form in
        // its submitting state for the pictures below.
        auto creating = s.vm()->createPlan();
        if (width >= 980) {
            // Only a page with two columns has the rail, so the narrower ones skip this picture.
            if (s.item(QStringLiteral("mock-interview-create-rail")))
                shoot(s.view, QStringLiteral("mock-interview-create-rail"));
            // Expanded windows create in the dialog (the rail's form is the same).
            QVERIFY(QMetaObject::invokeMethod(s.item(QStringLiteral("mock-interview-workbench")), "openCreate"));
            QVERIFY(QTest::qWaitFor([&] { return s.item(QStringLiteral("mock-interview-create-dialog")); }, testsupport::kEventWaitMs));
            shoot(s.view, QStringLiteral("mock-interview-create-dialog"));
        }

        // The generation must finish before the scene is destroyed, since the waiting coroutine
        // still uses the view model and the fake services.
        s.services.plans.ensure.hold->open();
        testsupport::awaitTask(std::move(creating));
    }
    // Plan titles and the analyses' names come from the service: the plan list and the create
    // form show them as written and fetch nothing, and each drop-down tells assistive
    // technology which one is chosen.
    void outsideTextIsShownAsWritten()
    {
        // Supplies a text that would cause a fetch if it were rendered as markup, and counts the
        // fetches. It has to be listening first, or a count of 0 at the end would prove nothing.
        testsupport::MarkupBait bait;
        QVERIFY(bait.listening());
        const QString text = bait.text();
        Scene s;
        // The same text goes into the resume, the JD analysis and both text fields of the plan, so
        // one search finds every place that shows it.
        s.services.resumes.all = {{11, ResumeAnalysisAttemptStatus::succeeded, text, 1, 100}};
        JdAnalysisAttemptSummary jd = jdOf(7, JdAnalysisAttemptStatus::succeeded, 50);
        jd.title = text;
        s.services.jds.pages.insert_or_assign(1, Result<JdAnalysisAttemptList>::ok({{jd}, 1}));
        s.services.plans.setPlans({{40, Status::succeeded, 900, text, text, std::nullopt}});
        QVERIFY(s.show(1200));
        QVERIFY(QTest::qWaitFor([&] { return s.item(QStringLiteral("mock-interview-plan-40")); }, testsupport::kEventWaitMs));
        // Chosen explicitly, so both drop-downs show the text whatever the page preselects.
        s.vm()->selectResumeAt(0);
        s.vm()->selectJdAt(0);
        QQuickTest::qWaitForPolish(&s.view);
        // The plan's job and resume; the two drop-downs' choices.
        const testsupport::TextsHolding shown = testsupport::textsHolding(s.view.contentItem(), text);
        // Two hits come from the plan row and one from each drop-down. More are allowed, since the
        // text may also appear elsewhere in the form.
        QVERIFY2(shown.count >= 4, qPrintable(QString::number(shown.count)));
        QVERIFY2(shown.asMarkup.isEmpty(), qPrintable(shown.asMarkup.join(QStringLiteral(", "))));
        for (const char *name : {"mock-interview-resume-dropdown", "mock-interview-jd-dropdown"}) {
            QQuickItem *box = Scene::in(s.item(QLatin1String(name)), QStringLiteral("pickerBox"));
            QVERIFY(box);
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(box);
            QVERIFY(node);
            // The chosen entry is the description of the box, so a screen reader user hears it
            // without opening the list. It must be the unchanged text here too.
            QCOMPARE(node->text(QAccessible::Description), text);
        }
        // A fetch would arrive some time after rendering, so the count is read only after a pause
        // long enough for one to show up.
        QTest::qWait(1500);
        QCOMPARE(bait.fetches(), 0);
    }
};

// The test class is declared in this source file and not in a header, so the moc output has to be
// included below for its Q_OBJECT parts to be compiled.
QTEST_MAIN(TestMockInterviewWorkbenchScreen)
#include "tst_mock_interview_workbench_screen.moc"
