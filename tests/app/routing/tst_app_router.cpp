/*
 * Drives AppRouter through start-up, navigation, sign-in changes, results, tabs, leave checks and
 * web pages, and checks the location, screen, arguments, stack and object lifetimes that come out.
 * Broad routing tests build a Fixture, which uses the router's default routes, while tests that
 * need to control factories, guards or analytics names pass a small route table and often a
 * ServiceContainer. Navigation is asynchronous, so a test first lets the event loop show the start
 * page, then calls go or push and waits for settled() before it compares anything. The counters
 * and statics at file level outlive a test, so tests that depend on them reset them first.
 */
#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/services/analytics/analytics_context_provider.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/repositories/onboarding/onboarding_entry.h"
#include "routing/app_router.h"
#include "routing/route_leave_check.h"
#include "routing/signed_in_destination.h"
#include "routing/route_extras.h"
#include "routing/resume_route_extras.h"
#include "routing/knowledge_base_route_extras.h"
#include "routing/account_route_extras.h"
#include "routing/interview_route_extras.h"
#include "routing/route_locations.h"
#include "ui/resume/view_models/resume_document_editor.h"
#include "test_environment.h"
#include "knowledge_base_fakes.h"
#include "ui/auth/view_models/sms_login_view_model.h"
#include "ui/home/view_models/interview_home_handoff.h"
#include "ui/interview/copilot_entry_actions.h"
#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"

#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>

namespace {

// Answers the router's sign-in question from a plain flag. Writing `signedIn` directly sets the
// state silently, which suits the time before start-up; going through setSignedIn() also tells the
// router to look again.
class FakeAuthRepository : public AuthRepository {
public:
    bool signedIn = false;
    int reads = 0;
    // Finishes without suspending and reads the flag at the moment of the call, so a guard sees
    // the value that holds when it runs, not the one from construction.
    QCoro::Task<bool> isAuthenticated() override
    {
        ++reads;
        co_return signedIn;
    }
    // Stores the value before emitting, so a listener that asks isAuthenticated() from its slot
    // gets the new answer. The signal also goes out when the value is unchanged, and tests rely on
    // that to force a re-evaluation that should change nothing.
    void setSignedIn(bool value)
    {
        signedIn = value;
        emit changed();
    }
};

// A router with its default routes and a tracker that logs what it reports. `auth` has to stay
// declared before `router`: the router is built with its address, and reverse destruction keeps
// the repository alive until the router is gone.
struct Fixture {
    FakeAuthRepository auth;
    AppRouter router{&auth};
    QStringList tracked;
    // With `waitForStart` false the constructor returns before any event has run, so a test can
    // look at the still empty stack. Otherwise it pumps events for at most 100 rounds and gives up
    // quietly, leaving visible() without a start page.
    explicit Fixture(bool signedIn, bool waitForStart = true)
    {
        // Setting the flag after the router is constructed is early enough, because the first
        // guard runs only from the event loop.
        auth.signedIn = signedIn;
        // Installed before any events are pumped, so the start location is logged too. Tests
        // interested only in later navigation clear the list first.
        router.setScreenTracker([this](const QString &path) { tracked.append(path); });
        // The first location is evaluated once the event loop runs.
        for (int i = 0; waitForStart && i < 100 && router.stack().isEmpty(); ++i)
            QCoreApplication::processEvents();
    }
    // Blocks in a nested event loop until the router's settled() task completes, which covers
    // navigations queued by earlier go and push calls.
    void settle() { QCoro::waitFor(router.settled()); }
    RouteEntry *visible() { return router.visibleEntry(); }
};

// Keeps the screen names of `screen_viewed` events in the order sent and drops every other event,
// so the list's size is the number of screen views that carried a name.
class RecordingAnalytics : public AppAnalyticsService {
public:
    QStringList screens;
    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties) override
    {
        if (eventName == QLatin1String("screen_viewed")) {
            // Only the "screen" property is recorded. An event without one adds nothing, so a
            // missing name shows up in the tests as a count that is too low.
            for (const auto &[key, value] : properties) {
                if (key == QLatin1String("screen"))
                    screens.append(value.toString());
            }
        }
        // Reports success for ignored events as well, so the caller never sees a failed send.
        co_return true;
    }
};

// An entry whose answer the test sets; counts the questions.
class FixedOnboardingEntry : public OnboardingEntry {
public:
    // The base class gets four null collaborators. That works for these tests because answer() is
    // overridden and decides from `due` alone.
    FixedOnboardingEntry() : OnboardingEntry(nullptr, nullptr, nullptr, nullptr) {}
    bool due = false;
    int asked = 0;
    QCoro::Task<Answer> answer() override
    {
        // Counted before answering, so a test can prove both that nobody was asked while signed
        // out and that the answer was taken only once after sign-in.
        ++asked;
        co_return due ? Answer::open : Answer::closed;
    }
};

// The home row redirects through SignedInDestination, so a visit to "/" can end on "/onboarding".
// The two signedOut rows give the signed-out start a place to land and a page from which to sign
// in.
constexpr RouteRow kDestinationRoutes[] = {
    {.path = "/landing", .screen = "Landing", .qml = "Landing.qml", .guard = RouteGuard::signedOut},
    {.path = "/login", .screen = "Login", .qml = "Login.qml", .guard = RouteGuard::signedOut},
    {.path = "/", .screen = "Home", .qml = "Home.qml", .redirect = SignedInDestination::homeRouteRedirect},
    {.path = "/onboarding", .screen = "Onboarding", .qml = "Onboarding.qml"},
};

// Routes whose factory counts its runs; each view model is named after its location.
int g_viewModelsMade = 0;
// Returns an object without a parent, which the router requires of a factory before it takes the
// object over. The object name records the location, so a test can tell which navigation built it.
QObject *countedViewModel(ServiceContainer &, const RoutePage &page)
{
    ++g_viewModelsMade;
    auto *viewModel = new QObject;
    viewModel->setObjectName(page.location);
    return viewModel;
}
// Both rows share one factory, so the counter covers the whole table. Neither row is in a shell,
// which puts each page directly on the router's own stack, where tests reach it by index.
constexpr RouteRow kCountingRoutes[] = {
    {.path = "/", .screen = "Home", .qml = "Home.qml", .viewModel = countedViewModel},
    {.path = "/a", .screen = "A", .qml = "A.qml", .viewModel = countedViewModel},
};

// Analytics names of their own.
constexpr RouteRow kNamedRoutes[] = {
    {.path = "/", .screen = "Home", .analytics = "home", .qml = "Home.qml"},
    {.path = "/same", .screen = "Same", .analytics = "home", .qml = "Same.qml"},
    {.path = "/paywall", .screen = "Paywall", .analytics = "paywall", .qml = "Paywall.qml"},
};

// One route's factory hands out an object that belongs to the opener's view model.
QObject *openerViewModel()
{
    // Built on the first call and kept for the rest of the process, so the same borrowed child is
    // there for both data rows. The child is owned by its parent, which is exactly what makes it
    // unfit to be handed to a page.
    static QObject *const opener = [] {
        auto *viewModel = new QObject;
        (new QObject(viewModel))->setObjectName(QStringLiteral("borrowed"));
        return viewModel;
    }();
    return opener;
}
// Hands out an object that already has a parent, the case the router has to refuse. If it
// accepted, removing the page would delete something the opener still uses.
QObject *borrowedViewModel(ServiceContainer &, const RoutePage &)
{
    return openerViewModel()->findChild<QObject *>(QStringLiteral("borrowed"));
}
// The well-behaved counterpart: a fresh, parentless object per call, which the page may own and
// delete.
QObject *ownViewModel(ServiceContainer &, const RoutePage &)
{
    return new QObject;
}
// "/" and "/own" must work for the refusal of "/borrowed" to mean anything: the first is the page
// to stay on, the second shows that the router recovers afterwards.
constexpr RouteRow kOwnershipRoutes[] = {
    {.path = "/", .screen = "Home", .qml = "Home.qml", .viewModel = ownViewModel},
    {.path = "/borrowed", .screen = "Borrowed", .qml = "Borrowed.qml", .viewModel = borrowedViewModel},
    {.path = "/own", .screen = "Own", .qml = "Own.qml", .viewModel = ownViewModel},
};

// A page that holds unsaved work: answers the router as the test says and notes who was asked.
class LeaveCheckingPage : public QObject, public RouteLeaveCheck {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveCheck)
public:
    // Static because the router creates the pages through a factory, so a test has no instance to
    // configure beforehand. The values survive from one test row to the next, and each test using
    // them clears the list and sets the answer before it builds its router.
    static inline QStringList asked;
    static inline bool agrees = false;
    // Logs the object name, which the factory set to the page's location, and reads `agrees` at
    // the time of asking. A test can therefore change the answer while the page is already open.
    QCoro::Task<bool> mayLeave() override
    {
        asked.append(objectName());
        co_return agrees;
    }
};
// Names the page after its location so that the log of questions reads as a list of locations, for
// example "/editor".
QObject *leaveCheckingPage(ServiceContainer &, const RoutePage &page)
{
    auto *viewModel = new LeaveCheckingPage;
    viewModel->setObjectName(page.location);
    return viewModel;
}
// Two kinds of page check their leave: "/tab-editor" lives inside a shell tab and can be parked
// with it, while "/editor" sits over the shell. "/landing" is there so that a sign-out has
// somewhere to go.
constexpr RouteRow kLeaveRoutes[] = {
    {.path = "/landing", .screen = "Landing", .qml = "Landing.qml", .guard = RouteGuard::signedOut},
    {.path = "/", .screen = "Home", .qml = "Home.qml", .inShell = true},
    {.path = "/resumes", .screen = "Materials", .qml = "Materials.qml", .inShell = true},
    {.path = "/tab-editor", .screen = "TabEditor", .qml = "TabEditor.qml", .inShell = true, .viewModel = leaveCheckingPage},
    {.path = "/editor", .screen = "Editor", .qml = "Editor.qml", .viewModel = leaveCheckingPage},
    {.path = "/other", .screen = "Other", .qml = "Other.qml"},
};

// One view model shared by the login code rows. It is a function static because the rows keep its
// pointer and use it after the data function has returned; it is also not built before the first
// call.
SmsLoginViewModel *smsViewModel()
{
    static SmsLoginViewModel vm;
    return &vm;
}

} // namespace

// Qt Test runs the private slots as test functions and calls a test once for each row of its
// matching _data slot. The routers are locals of the test functions, so no stack or error carries
// over from one row to the next.
class TestAppRouter : public QObject {
    Q_OBJECT
private slots:
    // The tracked column holds a single path per row, so a start that reported its location twice,
    // or reported a location it redirected away from, would fail.
    void startsOnLandingOrHome_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("tracked");
        QTest::newRow("no token") << false << "/landing" << "LandingScreen" << QStringList{"/landing"};
        QTest::newRow("token") << true << "/" << "InterviewHomeScreen" << QStringList{"/"};
    }
    void startsOnLandingOrHome()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, location);
        QFETCH(QString, screen);
        QFETCH(QStringList, tracked);
        // Built without waiting so that the next check can see the state before the first guard
        // has run.
        Fixture f(signedIn, false);
        QVERIFY(f.router.stack().isEmpty()); // nothing until the guard has run
        QTRY_VERIFY(f.visible());
        f.settle();
        QCOMPARE(f.router.location(), location);
        QCOMPARE(f.visible()->screen(), screen);
        // The entry's component has to be the one looked up from its screen name, so the two ways
        // of finding the QML cannot drift apart.
        QCOMPARE(f.visible()->componentUrl(), AppRouter::componentUrlFor(screen));
        QCOMPARE(f.tracked, tracked);
        // Only the signed-in start builds the shell; the landing page stands on the router's stack
        // by itself.
        QCOMPARE(f.router.stack().first()->isShell(), signedIn);
    }

    // Each row gives the sign-in state, a location and its extra, then the location and screen
    // that must be shown. Comparing the two locations tells a redirect, which changes the
    // location, from a fallback, which keeps it and shows another screen.
    void routes_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::addColumn<QString>("shownLocation");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("arguments"); // checked key by key

        // An invalid variant means that no extra was passed. An empty `noArgs` means that no
        // argument is checked, not that the page must have none.
        const QVariant none;
        const QVariantMap noArgs;
        // The guards work in both directions: signed out, a protected page leads to the landing
        // page; signed in, the two sign-in pages lead home.
        QTest::newRow("signed out, settings") << false << "/settings" << none << "/landing" << "LandingScreen" << noArgs;
        QTest::newRow("signed in, login") << true << "/login" << none << "/" << "InterviewHomeScreen" << noArgs;
        QTest::newRow("signed in, landing") << true << "/landing" << none << "/" << "InterviewHomeScreen" << noArgs;
        // Without an extra the page takes the agreement as accepted. Only a typed extra holding
        // false turns that off, as the next rows show.
        QTest::newRow("login, no extra")
            << false << "/login" << none << "/login" << "LoginScreen" << QVariantMap{{"agreementAccepted", true}};
        QTest::newRow("login, agreement not accepted")
            << false << "/login" << QVariant::fromValue(LoginRouteExtra{false}) << "/login" << "LoginScreen"
            << QVariantMap{{"agreementAccepted", false}};
        QTest::newRow("login, agreement accepted")
            << false << "/login" << QVariant::fromValue(LoginRouteExtra{true}) << "/login" << "LoginScreen"
            << QVariantMap{{"agreementAccepted", true}};
        // The field as a map of names is not the page's extra.
        QTest::newRow("login, map")
            << false << "/login" << QVariant(QVariantMap{{"agreementAccepted", false}}) << "/login" << "LoginScreen"
            << QVariantMap{{"agreementAccepted", true}};
        using Channel = LoginCodeRouteExtra::Channel;
        // The channel decides which argument carries the address: phone fills `phoneNumber`, email
        // fills `email`.
        QTest::newRow("code, phone")
            << false << "/login/code"
            << QVariant::fromValue(LoginCodeRouteExtra{Channel::phone, "13800000000", false, smsViewModel()})
            << "/login/code" << "LoginCodeScreen"
            << QVariantMap{{"phoneNumber", "13800000000"}, {"passwordResetAfterSms", false}};
        QTest::newRow("code, e-mail")
            << false << "/login/code"
            << QVariant::fromValue(LoginCodeRouteExtra{Channel::email, "a@b.c", false, smsViewModel()})
            << "/login/code" << "LoginCodeScreen" << QVariantMap{{"email", "a@b.c"}, {"passwordResetAfterSms", false}};
        // A code page lacking its address or its view model falls back to the login screen with
        // that screen's default arguments, yet the location stays "/login/code". A check of the
        // location alone would miss this.
        QTest::newRow("code, no address")
            << false << "/login/code" << QVariant::fromValue(LoginCodeRouteExtra{Channel::phone, {}, false, smsViewModel()})
            << "/login/code" << "LoginScreen" << QVariantMap{{"agreementAccepted", true}};
        QTest::newRow("code, no view model")
            << false << "/login/code" << QVariant::fromValue(LoginCodeRouteExtra{Channel::email, "a@b.c", false, nullptr})
            << "/login/code" << "LoginScreen" << QVariantMap{{"agreementAccepted", true}};
        // The fields as a map of names are not the page's extra.
        QTest::newRow("code, map")
            << false << "/login/code"
            << QVariant(QVariantMap{{"phoneNumber", "13800000000"},
                                    {"smsLoginViewModel", QVariant::fromValue<QObject *>(smsViewModel())}})
            << "/login/code" << "LoginScreen" << QVariantMap{{"agreementAccepted", true}};
        // Session 0 is refused just like text that is not a number, and both end at the workbench.
        // The expected invalid `jdAttemptId` still requires the key to be present, since the test
        // looks for the key before it compares the value.
        QTest::newRow("live, session 0")
            << true << "/mock-interview/live?session_id=0" << none << "/mock-interview"
            << "MockInterviewWorkbenchRouteOwner" << QVariantMap{{"jdAttemptId", QVariant()}};
        QTest::newRow("live, session not a number")
            << true << "/mock-interview/live?session_id=abc" << none << "/mock-interview"
            << "MockInterviewWorkbenchRouteOwner" << noArgs;
        // The extra describes session 13 while the location asks for 12. The location wins: the
        // socket address is built from 12 and the title stays unset, so data of one session cannot
        // leak into another.
        MockInterviewLiveRouteExtra other;
        other.sessionId = 13;
        other.webSocketUrl = QStringLiteral("wss://x/13");
        other.rawJdTitle = QStringLiteral("Engineer");
        QTest::newRow("live, extra of another session")
            << true << "/mock-interview/live?session_id=12" << QVariant::fromValue(other)
            << "/mock-interview/live?session_id=12" << "MockInterviewLiveScreen"
            << QVariantMap{{"sessionId", 12},
                           {"webSocketUrl", "/api/mock-interview/session?session_id=12"},
                           {"jdTitle", QVariant()},
                           {"onboardingTrial", false}};
        // The same data with a matching id is used. The socket address still ends in 13, which
        // proves that it is taken from the extra rather than rebuilt, and the title "  Engineer "
        // arrives trimmed as "Engineer".
        MockInterviewLiveRouteExtra same = other;
        same.sessionId = 12;
        same.rawJdTitle = QStringLiteral("  Engineer ");
        QTest::newRow("live, extra of this session")
            << true << mockInterviewLiveLocation(12) << QVariant::fromValue(same)
            << "/mock-interview/live?session_id=12" << "MockInterviewLiveScreen"
            << QVariantMap{{"webSocketUrl", "wss://x/13"}, {"jdTitle", "Engineer"}};
        // The query value reaches the page as the number 7, and the query stays part of the shown
        // location.
        QTest::newRow("mock workbench with attempt")
            << true << "/mock-interview?jd_attempt=7" << none << "/mock-interview?jd_attempt=7"
            << "MockInterviewWorkbenchRouteOwner" << QVariantMap{{"jdAttemptId", 7}};
        QTest::newRow("mock create without extra")
            << true << "/mock-interview/create" << none << "/mock-interview" << "MockInterviewWorkbenchRouteOwner"
            << noArgs;
        // An extra of an unrelated type counts as no extra: the session cannot open without its
        // view model and goes home.
        QTest::newRow("session without view model")
            << true << "/copilot/interview/session" << QVariant(QStringLiteral("vm")) << "/"
            << "InterviewHomeScreen" << noArgs;
        // These objects are static because the rows hold pointers to them that routes() follows
        // only after this function has returned. The services come first, so they are also
        // destroyed after the view model that points to them.
        static KnowledgeBaseServices knowledgeServices;
        static KnowledgeBaseViewModel otherViewModel({&knowledgeServices.analytics, &knowledgeServices.interviews,
                                                      &knowledgeServices.orders, &knowledgeServices.users});
        QTest::newRow("session with another view model")
            << true << "/copilot/interview/session" << QVariant::fromValue<QObject *>(&otherViewModel) << "/"
            << "InterviewHomeScreen" << noArgs;
        static CopilotViewModel copilot;
        // Only the typed extra opens the session. The row after it passes the very same object as
        // a bare pointer and is sent home.
        QTest::newRow("session with view model")
            << true << "/copilot/interview/session" << QVariant::fromValue(InterviewSessionRouteExtra{&copilot})
            << "/copilot/interview/session" << "InterviewScreen" << noArgs;
        QTest::newRow("session with a bare view model")
            << true << "/copilot/interview/session" << QVariant::fromValue<QObject *>(&copilot) << "/"
            << "InterviewHomeScreen" << noArgs;
        // A default-constructed extra has the right type but holds no view model, so checking the
        // type alone is not enough for the route.
        QTest::newRow("session whose view model is gone")
            << true << "/copilot/interview/session" << QVariant::fromValue(InterviewSessionRouteExtra{}) << "/"
            << "InterviewHomeScreen" << noArgs;
        QTest::newRow("jd picker without marker")
            << true << "/copilot/interview/jd-picker" << none << "/" << "InterviewHomeScreen" << noArgs;
        // This extra is created without any values; its type is what lets the page open. Without
        // it the same location leads home, as in the row before.
        QTest::newRow("jd picker")
            << true << "/copilot/interview/jd-picker" << QVariant::fromValue(InterviewJdPickerRouteExtra{})
            << "/copilot/interview/jd-picker" << "JdAnalysisScreen"
            << QVariantMap{{"compactMode", "create"}, {"hasCreate", false}, {"hasBack", true}, {"hasCancel", true}};
        // The relay page needs a purpose. A missing or foreign extra keeps the location and shows
        // the unavailable screen instead of redirecting.
        QTest::newRow("relay without extra")
            << true << "/copilot/pc-relay" << none << "/copilot/pc-relay" << "CopilotUnavailableScreen" << noArgs;
        QTest::newRow("relay with other extra")
            << true << "/copilot/pc-relay" << QVariant(QStringLiteral("interview")) << "/copilot/pc-relay"
            << "CopilotUnavailableScreen" << noArgs;
        QTest::newRow("relay for written test")
            << true << "/copilot/pc-relay" << QVariant::fromValue(PcRelayPurpose::writtenTest) << "/copilot/pc-relay"
            << "PcRelayScreen" << QVariantMap{{"purpose", "writtenTest"}};
        // Falls back to the written test's settings instead of home, and does so both for a
        // missing extra and for one whose view model is gone.
        QTest::newRow("written test session without view model")
            << true << "/copilot/written-test/session" << none << "/copilot/written-test/settings"
            << "CopilotUnavailableScreen" << noArgs;
        QTest::newRow("written test session whose view model is gone")
            << true << "/copilot/written-test/session" << QVariant::fromValue(WrittenTestSessionRouteExtra{})
            << "/copilot/written-test/settings" << "CopilotUnavailableScreen" << noArgs;
        // The `view` value is translated into a page mode: "new" gives create, "history" gives
        // dashboard and "report" gives detail. The location keeps the word it was asked with.
        QTest::newRow("jd view new")
            << true << "/jd-analysis?view=new" << none << "/jd-analysis?view=new" << "JdAnalysisScreen"
            << QVariantMap{{"compactMode", "create"}, {"hasBack", true}};
        QTest::newRow("jd view history")
            << true << "/jd-analysis?view=history" << none << "/jd-analysis?view=history" << "JdAnalysisScreen"
            << QVariantMap{{"compactMode", "dashboard"}, {"hasBack", false}};
        QTest::newRow("jd view report with attempt")
            << true << "/jd-analysis?view=report&attempt_id=5&topic=2" << none
            << "/jd-analysis?view=report&attempt_id=5&topic=2" << "JdAnalysisScreen"
            << QVariantMap{{"compactMode", "detail"}, {"attemptId", 5}, {"topic", 2}, {"hasAttachmentChosen", false}};
        // The last field of the extra turns the back button on for the dashboard, which has none
        // in the history row above.
        QTest::newRow("jd dashboard with back flag")
            << true << "/jd-analysis" << QVariant::fromValue(JdAnalysisRouteExtra{false, JdAnalysisCompactMode::dashboard, true})
            << "/jd-analysis" << "JdAnalysisScreen" << QVariantMap{{"compactMode", "dashboard"}, {"hasBack", true}};
        // Unlike the login pages, this one does accept a map of names. The mode word goes through
        // the same translation, so "new" becomes create here too.
        QTest::newRow("jd picking from a map")
            << true << "/jd-analysis"
            << QVariant(QVariantMap{{"pickForCurrentInterviewSettings", true}, {"compactMode", "new"}})
            << "/jd-analysis" << "JdAnalysisScreen"
            << QVariantMap{{"compactMode", "create"}, {"hasAttachmentChosen", true}, {"hasCancel", true}};
        QTest::newRow("purchase without view model")
            << true << "/knowledge-base/purchase" << none << "/knowledge-base" << "KnowledgeBaseMainScreen" << noArgs;
        // A second, separate set of static objects, again because the row's extra points to a view
        // model that is used after this function has returned.
        static KnowledgeBaseServices purchaseServices;
        static KnowledgeBaseViewModel knowledge({&purchaseServices.analytics, &purchaseServices.interviews,
                                                 &purchaseServices.orders, &purchaseServices.users});
        QTest::newRow("purchase with view model")
            << true << "/knowledge-base/purchase" << QVariant::fromValue(KnowledgeBasePurchaseRouteExtra{&knowledge})
            << "/knowledge-base/purchase" << "KnowledgeBasePurchaseScreen" << noArgs;
        // An opener's view model handed over untyped is not the page's extra.
        QTest::newRow("purchase with a bare view model")
            << true << "/knowledge-base/purchase" << QVariant::fromValue<QObject *>(&knowledge) << "/knowledge-base"
            << "KnowledgeBaseMainScreen" << noArgs;
        QTest::newRow("all resumes without the hub")
            << true << "/resumes/all" << QVariant(QStringLiteral("hub")) << "/resumes" << "ResumeListScreen" << noArgs;
        QTest::newRow("all resumes whose hub is gone")
            << true << "/resumes/all" << QVariant::fromValue(AllResumesRouteExtra{}) << "/resumes" << "ResumeListScreen"
            << noArgs;
        // A request id that is present but empty is treated as missing and leads back to the list.
        QTest::newRow("upload without request id")
            << true << "/resumes/upload?request_id=" << none << "/resumes" << "ResumeListScreen" << noArgs;
        // The argument is percent-decoded, so "r%201" arrives as "r 1", while the shown location
        // keeps the encoded form.
        QTest::newRow("upload")
            << true << "/resumes/upload?request_id=r%201" << none << "/resumes/upload?request_id=r%201"
            << "AsyncResumeImportScreen" << QVariantMap{{"requestId", "r 1"}};
        QTest::newRow("editor without its extra")
            << true << "/resumes/editor/education" << QVariant(42) << "/resumes" << "ResumeListScreen" << noArgs;
        // The extra has the right type but nothing in it, so the editor has nowhere to save and
        // the route returns to the list.
        QTest::newRow("editor with its extra but nothing to save to")
            << true << "/resumes/editor/custom-section-existing"
            << QVariant::fromValue(ResumeSectionEditorRouteExtra{}) << "/resumes" << "ResumeListScreen" << noArgs;
        // Static so that the document is still there when routes() opens the editor with the extra
        // taken from it. It holds one custom section, and the id "custom-0" is used to ask for an
        // editor on it.
        static ResumeDocumentEditor document(
            Resume{.customSections = QList<ResumeCustomSectionItem>{{QStringLiteral("A"), QStringLiteral("a")}}},
            true);
        const QVariant editorExtra = document.editorExtra(QStringLiteral("custom-0"));
        QTest::newRow("editor with its extra")
            << true << "/resumes/editor/custom-section-existing" << editorExtra
            << "/resumes/editor/custom-section-existing" << "CustomSectionEditorScreen" << noArgs;
        QTest::newRow("font size") << true << "/settings/font-size" << none << "/settings/font-size"
                                   << "FontSizeScreen" << noArgs;
    }
    void routes()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        QFETCH(QString, shownLocation);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, arguments);
        Fixture f(signedIn);
        // The fixture has already shown its start page, so this tests a navigation inside a
        // running router, not the start-up path.
        f.router.go(location, extra);
        f.settle();
        // A redirect or fallback is a normal outcome and must leave no error behind. The message
        // is printed on failure because it names the cause.
        QVERIFY2(f.router.error().isEmpty(), qPrintable(f.router.error()));
        QCOMPARE(f.router.location(), shownLocation);
        QCOMPARE(f.visible()->screen(), screen);
        const QVariantMap actual = f.visible()->arguments();
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
            // Looked up before comparing because value() gives an invalid variant for a missing
            // key, which would equal the invalid variant some rows expect and hide the absence.
            QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(actual.value(it.key()), it.value());
        }
    }

    // An unmatched location is reported through error() and not through a redirect. The text must
    // name the location, so that the message is of use to whoever reads it.
    void unknownLocationIsAnError()
    {
        Fixture f(true);
        f.router.go(QStringLiteral("/nowhere"));
        f.settle();
        QVERIFY(f.router.error().contains(QLatin1String("/nowhere")));
    }

    void errorsReadInTheInterfaceLanguage()
    {
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        // Installed before the navigation fails, because the message has to be produced while the
        // translation is active. It is compared after the translator has been removed, so the
        // router must keep the finished text rather than translate it on reading.
        QCoreApplication::installTranslator(&chinese);
        Fixture f(true);
        f.router.go(QStringLiteral("/nowhere"));
        f.settle();
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(f.router.error(), QStringLiteral("找不到此位置对应的页面：/nowhere"));
    }

    // Start-up and sign-in land where the destination decides; the home route takes its
    // answer once, so leaving the onboarding goes home.
    void landsWhereTheDestinationDecides_data()
    {
        QTest::addColumn<bool>("startSignedIn");
        QTest::addColumn<bool>("due");
        QTest::addColumn<QString>("lands");
        QTest::newRow("start, onboarding due") << true << true << "/onboarding";
        QTest::newRow("start, not due") << true << false << "/";
        QTest::newRow("sign-in, onboarding due") << false << true << "/onboarding";
        QTest::newRow("sign-in, not due") << false << false << "/";
    }
    void landsWhereTheDestinationDecides()
    {
        QFETCH(bool, startSignedIn);
        QFETCH(bool, due);
        QFETCH(QString, lands);
        FakeAuthRepository auth;
        auth.signedIn = startSignedIn;
        // The test keeps this pointer to read the number of questions and deletes the object
        // itself at the end; SignedInDestination is only given the pointer.
        auto *entry = new FixedOnboardingEntry;
        entry->due = due;
        ServiceContainer services;
        services.add<SignedInDestination>(ServiceContainer::Kind::Plain,
                                          [entry](ServiceContainer &) { return new SignedInDestination(entry); });
        AppRouter router(&auth, &services, RouteTable(kDestinationRoutes));
        QTRY_VERIFY(router.visibleEntry());
        QCoro::waitFor(router.settled());
        // These rows start signed out, so the landing page comes first and the onboarding question
        // must wait. The sign-in then happens on the login page, where the signedOut guard no
        // longer holds and the router moves on by itself.
        if (!startSignedIn) {
            QCOMPARE(router.location(), QStringLiteral("/landing"));
            QCOMPARE(entry->asked, 0); // nobody to ask about
            router.go(QStringLiteral("/login"));
            QCoro::waitFor(router.settled());
            auth.setSignedIn(true);
            QCoro::waitFor(router.settled());
        }
        // Retried rather than compared once, so a landing that needs further turns of the event
        // loop still passes.
        QTRY_COMPARE(router.location(), lands);
        QCoro::waitFor(router.settled());
        QCOMPARE(entry->asked, 1);

        // `due` is unchanged here, so a second question would lead to the onboarding again.
        // Staying on "/" with the count still at 1 shows that the first answer was used up.
        router.go(QStringLiteral("/"));
        QCoro::waitFor(router.settled());
        QCOMPARE(router.location(), QStringLiteral("/"));
        QCOMPARE(entry->asked, 1);
        delete entry;
    }

    // A change of sign-in re-runs the guard of the location shown. Signing in again leads home
    // with a new shell and does not bring back the settings page that was open before the
    // sign-out.
    void followsSignInChanges()
    {
        Fixture f(true);
        f.router.go(QStringLiteral("/settings"));
        f.settle();
        QCOMPARE(f.router.location(), QStringLiteral("/settings"));
        f.auth.setSignedIn(false); // sign-out while on the settings page
        f.settle();
        QCOMPARE(f.router.location(), QStringLiteral("/landing"));
        f.router.go(QStringLiteral("/login"));
        f.settle();
        f.auth.setSignedIn(true);
        f.settle();
        QCOMPARE(f.router.location(), QStringLiteral("/"));
        QVERIFY(f.router.stack().first()->isShell());
    }

    void tracksEveryLocationThatStays()
    {
        Fixture f(true);
        // Drops the start location, so the comparison below covers only the three pushes.
        f.tracked.clear();
        // The three pushes are issued without waiting in between, so this also shows that queued
        // navigations finish in the order they were made. Queries are left out of the report,
        // hence "/jd-analysis" twice.
        f.router.push(QStringLiteral("/jd-analysis"));
        f.router.push(QStringLiteral("/jd-analysis?view=new"));
        f.router.push(QStringLiteral("/copilot/interview/session")); // redirected to "/"
        f.settle();
        // The redirected-away location is not tracked; the one shown is.
        QCOMPARE(f.tracked, (QStringList{"/jd-analysis", "/jd-analysis", "/"}));
    }

    // The counts include the event of the start page. For "same screen twice" that is 1 for home,
    // 1 for the first analysis page and 0 for the second, which has the same name: 2. For
    // "redirect back home" it is home, settings and home again: 3.
    void oneScreenViewedPerNewScreen_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("pushes");
        QTest::addColumn<int>("events"); // screen_viewed events after the start
        QTest::newRow("start with a token") << true << QStringList{} << 1;
        QTest::newRow("start without a token") << false << QStringList{} << 1;
        QTest::newRow("same screen twice") << true << QStringList{"/jd-analysis", "/jd-analysis?view=new"} << 2;
        QTest::newRow("new screens") << true << QStringList{"/settings", "/resumes"} << 3;
        QTest::newRow("redirect back home") << true << QStringList{"/settings", "/copilot/interview/session"} << 3;
        QTest::newRow("sign-in page while signed in") << true << QStringList{"/login"} << 1;
    }
    void oneScreenViewedPerNewScreen()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, pushes);
        QFETCH(int, events);
        FakeAuthRepository auth;
        auth.signedIn = signedIn;
        AnalyticsContextProvider context;
        RecordingAnalytics analytics;
        AppRouter router(&auth);
        // Attached before the event loop runs, otherwise the first screen would be shown
        // unrecorded and each count would be one short.
        router.setAnalytics(&context, &analytics);
        QTRY_VERIFY(router.visibleEntry());
        for (const QString &location : pushes)
            router.push(location);
        QCoro::waitFor(router.settled());
        QCOMPARE(analytics.screens.size(), events);
        // The context that other events draw on must name the same screen as the last event sent.
        QCOMPARE(analytics.screens.last(), context.screen().value_or(QString()));
        // The flag keeps its value, but the change signal makes the router evaluate its location
        // again.
        auth.setSignedIn(signedIn); // a refresh that stays sends nothing
        QCoro::waitFor(router.settled());
        QCOMPARE(analytics.screens.size(), events);
    }

    void pushSkipsTheCurrentScreen()
    {
        FakeAuthRepository auth;
        auth.signedIn = true;
        AnalyticsContextProvider context;
        RecordingAnalytics analytics;
        // No container is needed because the rows of this table have no view model factory.
        AppRouter router(&auth, nullptr, RouteTable{kNamedRoutes});
        router.setAnalytics(&context, &analytics);
        QTRY_VERIFY(router.visibleEntry());
        const QString current = context.screen().value_or(QString());
        QCOMPARE(current, QStringLiteral("home"));
        router.push(QStringLiteral("/same"));
        QCoro::waitFor(router.settled());
        QCOMPARE(analytics.screens.size(), 1); // same name: no event, the page is still pushed
        QCOMPARE(router.stack().size(), 2);
        // The returned task stays pending while the page is open. It is kept in a variable and
        // moved into waitFor() further down, since a QCoro task cannot be copied.
        auto second = router.pushForResult(QStringLiteral("/paywall"));
        QCoro::waitFor(router.settled());
        // The middle page added no event, so the list goes straight from home to the paywall
        // although three pages are on the stack.
        QCOMPARE(analytics.screens, (QStringList{current, "paywall"}));
        // The value given to pop() becomes the result of the push that opened the page.
        router.pop(QStringLiteral("bought"));
        QCOMPARE(QCoro::waitFor(std::move(second)).toString(), QStringLiteral("bought"));
    }

    // What QML goes to for the JD analysis page in each mode.
    void jdLocationsForScreens_data()
    {
        // The dashboard is the page's default and needs no query. An unknown mode gets the same
        // plain location, so a wrong word from QML still leads to a page that exists.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("location");
        QTest::newRow("dashboard") << "dashboard" << "/jd-analysis";
        QTest::newRow("create") << "create" << "/jd-analysis?view=create";
        QTest::newRow("detail") << "detail" << "/jd-analysis?view=detail";
        QTest::newRow("unknown mode") << "other" << "/jd-analysis";
    }
    void jdLocationsForScreens()
    {
        QFETCH(QString, mode);
        QFETCH(QString, location);
        QCOMPARE(RouteLocations::jdAnalysis(mode), location);
    }

    // Which screen name analytics records for a location is the route row's.
    void routesNameTheirAnalyticsScreens_data()
    {
        // Several rows expect no name at all, both for known pages that send no event and for an
        // unknown location. The test turns an absent name into an empty string so that one column
        // can describe both outcomes.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("screen"); // empty: none
        QTest::newRow("editor subpage") << "/resumes/editor/education" << "resume_editor";
        QTest::newRow("unnamed subpage") << "/settings/account-security" << "";
        QTest::newRow("home") << "/" << "home";
        QTest::newRow("query ignored") << "/login?from=home" << "sign_in";
        QTest::newRow("code page") << "/login/code" << "";
        QTest::newRow("all resumes") << "/resumes/all" << "resume_list_all";
        QTest::newRow("unknown") << "/nowhere" << "";
    }
    void routesNameTheirAnalyticsScreens()
    {
        QFETCH(QString, location);
        QFETCH(QString, screen);
        QCOMPARE(appRoutes().analyticsScreen(location).value_or(QString()), screen);
    }

    // A factory may hand over only what it made: an object that already belongs to someone
    // (the opener's view model) fails the navigation, and popping can delete nothing of it.
    void factoryGivingAnOwnedObjectFailsTheNavigation_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("push") << "push";
        QTest::newRow("go") << "go";
    }
    // Runs against both ways of opening a page, because go() would also replace the stack. The
    // failure has to be noticed before anything is taken down.
    void factoryGivingAnOwnedObjectFailsTheNavigation()
    {
        QFETCH(QString, op);
        FakeAuthRepository auth;
        auth.signedIn = true;
        ServiceContainer services;
        AppRouter router(&auth, &services, RouteTable{kOwnershipRoutes});
        QTRY_VERIFY(router.visibleEntry());
        QCoro::waitFor(router.settled());
        RouteEntry *home = router.visibleEntry();
        // A QPointer turns null when its object is destroyed, which makes an unwanted deletion
        // visible without touching freed memory.
        QPointer<QObject> borrowed = openerViewModel()->findChild<QObject *>(QStringLiteral("borrowed"));
        QVERIFY(borrowed);
        // Created after the start has settled, so the expected count of 0 refers to the failed
        // navigation only.
        QSignalSpy stackChanged(&router, &AppRouter::stackChanged);

        if (op == QLatin1String("push"))
            router.push(QStringLiteral("/borrowed"));
        else
            router.go(QStringLiteral("/borrowed"));
        QCoro::waitFor(router.settled());
        QCOMPARE(router.location(), QStringLiteral("/"));
        QCOMPARE(router.visibleEntry(), home);
        QCOMPARE(stackChanged.count(), 0);
        QVERIFY(!router.error().isEmpty());
        // deleteLater() only posts an event. Delivering those events now makes a wrongly scheduled
        // deletion happen before the checks that follow, which would otherwise pass too early.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(borrowed);
        // Being alive is not enough: the router must not have taken over the parentship either.
        QCOMPARE(borrowed->parent(), openerViewModel());

        // A later navigation that works clears the error.
        router.push(QStringLiteral("/own"));
        QCoro::waitFor(router.settled());
        QCOMPARE(router.location(), QStringLiteral("/own"));
        QVERIFY(router.error().isEmpty());
    }

    void shellPushesStayInTheShell()
    {
        Fixture f(true);
        f.settle();
        RouteEntry *shell = f.router.top();
        QVERIFY(shell->isShell());
        // Watches the shell entry itself, since a page pushed inside the shell grows the shell's
        // children and leaves the router's stack at one entry.
        QSignalSpy pushed(shell, &RouteEntry::childPushed);
        f.router.push(QStringLiteral("/resumes"));
        f.settle();
        QCOMPARE(f.router.stack().size(), 1);
        QCOMPARE(shell->children().size(), 2);
        QCOMPARE(pushed.count(), 1);
        QVERIFY(!shell->children().last()->animated()); // shell pages switch without a transition

        // go() to another shell location swaps the shell's pages but must not rebuild the shell,
        // so the same entry is expected on top with a single child.
        f.router.go(QStringLiteral("/settings"));
        f.settle();
        QCOMPARE(f.router.top(), shell); // the shell and its sidebar stay
        QCOMPARE(shell->children().size(), 1);

        // The font size page lies outside the shell, so it lands on the router's stack as a second
        // entry and, unlike shell pages, is animated.
        f.router.push(QStringLiteral("/settings/font-size"));
        f.settle();
        QCOMPARE(f.router.stack().size(), 2);
        QVERIFY(f.router.top()->animated());
        QVERIFY(f.router.canPop());
        // pop() takes effect at once, so no wait is needed. What remains is the shell with one
        // child, which leaves nothing more to pop.
        f.router.pop();
        QCOMPARE(f.router.location(), QStringLiteral("/settings"));
        QVERIFY(!f.router.canPop());
    }

    // Each tab of the shell keeps its pages, and their view models, while another is shown.
    void shellTabsKeepTheirStacks()
    {
        // Follows single page objects through QPointers, because equal locations would not show
        // whether a tab kept its page or built a new one.
        Fixture f(true);
        f.settle();
        RouteEntry *shell = f.router.top();
        QPointer<RouteEntry> home = f.visible();
        f.router.push(QStringLiteral("/copilot"));
        f.settle();
        QPointer<RouteEntry> pushed = f.visible();

        f.router.go(QStringLiteral("/resumes"));
        f.settle();
        QPointer<RouteEntry> materials = f.visible();
        // The shell's children are those of the shown tab only; the two home pages are parked
        // elsewhere and must still exist.
        QCOMPARE(shell->children(), QList<RouteEntry *>{materials});
        // Gives a scheduled deletion the chance to run, so the next check would catch pages that
        // were dropped instead of parked.
        QTest::qWait(1);
        QVERIFY(home && pushed);

        f.router.go(QStringLiteral("/"));
        f.settle();
        // The whole tab comes back with the pushed page on top, so asking for "/" shows
        // "/copilot".
        QCOMPARE(shell->children(), (QList<RouteEntry *>{home, pushed}));
        QCOMPARE(f.router.location(), QStringLiteral("/copilot"));

        // The tab's first location again: back to that page, the pushed one goes.
        f.router.go(QStringLiteral("/"));
        f.settle();
        QCOMPARE(shell->children(), QList<RouteEntry *>{home});
        QTRY_VERIFY(!pushed);

        // A tab left at another location starts afresh at the new one.
        f.router.go(QStringLiteral("/jd-analysis?view=create"));
        f.settle();
        // This page was opened with a query, so the plain "/jd-analysis" asked for below is a
        // different location. The parked page is then discarded instead of reused.
        QPointer<RouteEntry> created = f.visible();
        f.router.go(QStringLiteral("/resumes"));
        f.settle();
        QCOMPARE(shell->children(), QList<RouteEntry *>{materials});
        f.router.go(QStringLiteral("/jd-analysis"));
        f.settle();
        QCOMPARE(f.router.location(), QStringLiteral("/jd-analysis"));
        QTRY_VERIFY(!created);

        // Leaving the shell ends every tab's pages.
        f.router.go(QStringLiteral("/onboarding"));
        f.settle();
        // Both the shown and the parked pages have to go, so a parked tab cannot outlive its
        // shell.
        QTRY_VERIFY(!home && !materials);
    }

    // A navigation entry opens its tab at the first page, the kept one, whether its tab is
    // shown or parked; the pages pushed over it go and whoever waits for them is answered.
    void tabRootLeavesThePagesAbove_data()
    {
        QTest::addColumn<bool>("fromAnotherTab");
        QTest::newRow("the tab shown") << false;
        QTest::newRow("a parked tab") << true;
    }
    void tabRootLeavesThePagesAbove()
    {
        QFETCH(bool, fromAnotherTab);
        Fixture f(true);
        f.settle();
        RouteEntry *shell = f.router.top();
        f.router.go(QStringLiteral("/resumes"));
        f.settle();
        QPointer<RouteEntry> materials = f.visible();
        // Pushes a page that returns a result, so the test can see what its waiting caller gets
        // when the page is removed without a pop.
        auto pending = f.router.pushForResult(QStringLiteral("/jd-analysis?view=create"));
        f.settle();
        QPointer<RouteEntry> jobs = f.visible();
        QCOMPARE(shell->children(), (QList<RouteEntry *>{materials, jobs}));
        // Parking a tab is not leaving it: the pushed page stays and its caller keeps waiting.
        if (fromAnotherTab) {
            f.router.goToTabRoot(QStringLiteral("/"));
            f.settle();
            QVERIFY(!pending.isReady());
        }

        f.router.goToTabRoot(QStringLiteral("/resumes"));
        f.settle();
        QCOMPARE(f.router.top(), shell);
        // Compares entries and not locations, because the first page must be the kept object and
        // not a fresh one at the same address.
        QCOMPARE(shell->children(), QList<RouteEntry *>{materials});
        QCOMPARE(f.router.location(), QStringLiteral("/resumes"));
        QVERIFY(!f.router.canPop());
        // The caller gets an invalid variant, the same as no result, instead of waiting forever on
        // a page that is gone.
        QCOMPARE(QCoro::waitFor(std::move(pending)), QVariant());
        QTRY_VERIFY(!jobs);
    }

    void pushedPageReturnsItsResult()
    {
        Fixture f(true);
        f.settle();
        // The extra is needed here: without it the picker redirects home and there would be no
        // page to return a result.
        auto pending = f.router.pushForResult(QStringLiteral("/copilot/interview/jd-picker"),
                                              QVariant::fromValue(InterviewJdPickerRouteExtra{}));
        f.settle();
        QCOMPARE(f.router.location(), QStringLiteral("/copilot/interview/jd-picker"));
        // Runs from the event loop that waitFor() spins in the next statement, so the pop happens
        // while the caller is already waiting, as it would in the app.
        QTimer::singleShot(0, &f.router, [&f]() { f.router.pop(QStringLiteral("attachment 7")); });
        QCOMPARE(QCoro::waitFor(std::move(pending)).toString(), QStringLiteral("attachment 7"));
        QCOMPARE(f.router.location(), QStringLiteral("/"));
    }

    // Follows the signal through false, true, true and false: the first push and the last pop
    // change the value, while the page pushed over the shell and its pop do not. That makes 2
    // notifications.
    void canPopNotifies()
    {
        Fixture f(true);
        f.settle();
        QSignalSpy changed(&f.router, &AppRouter::canPopChanged);
        f.router.push(QStringLiteral("/resumes")); // the shell's own stack grows
        f.settle();
        QVERIFY(f.router.canPop());
        QCOMPARE(changed.count(), 1);
        f.router.push(QStringLiteral("/settings/font-size"));
        f.settle();
        f.router.pop();
        QCOMPARE(changed.count(), 1); // still true: no notification
        f.router.pop();
        QVERIFY(!f.router.canPop());
        QCOMPARE(changed.count(), 2);
    }

    // The screen pattern: a route's factory makes one view model per page it builds; the
    // view model goes with its page (pop, replace), or once the last view showing it is gone.
    void viewModelLivesWithItsPage()
    {
        // The counter is global and other tests use the same factory, so it is reset before the
        // counts below are compared.
        g_viewModelsMade = 0;
        FakeAuthRepository auth;
        auth.signedIn = true;
        ServiceContainer services;
        AppRouter router(&auth, &services, RouteTable(kCountingRoutes));
        QTRY_VERIFY(router.visibleEntry());
        QCoro::waitFor(router.settled());
        QCOMPARE(g_viewModelsMade, 1);
        QPointer<QObject> home = router.visibleEntry()->viewModel();
        QVERIFY(home);

        router.push(QStringLiteral("/a"));
        // The same location twice makes two pages with a view model each, which brings the count
        // from 1 to 3.
        router.push(QStringLiteral("/a"));
        QCoro::waitFor(router.settled());
        QCOMPARE(g_viewModelsMade, 3);
        // Index 0 is the home page, so 1 and 2 are the two pages just pushed.
        QPointer<QObject> first = router.stack().at(1)->viewModel();
        QPointer<QObject> second = router.stack().at(2)->viewModel();
        QVERIFY(first && second && first != second);

        router.pop();
        // Retried because the view model may be deleted a little after the pop.
        QTRY_VERIFY(!second);
        QVERIFY(first && home);

        // A view still showing the page (its exit transition) keeps the view model.
        auto *view = new QObject;
        router.top()->attachView(view);
        router.pop();
        // Long enough for a pending deletion to run, so the check after it proves that the
        // attached view is what keeps the view model.
        QTest::qWait(1);
        QVERIFY(first);
        // Destroying the last view releases the view model of a page that has already left the
        // stack.
        delete view;
        QTRY_VERIFY(!first);
        QVERIFY(home);

        auth.setSignedIn(true); // re-evaluated in place: no new page, no new view model
        QCoro::waitFor(router.settled());
        QCOMPARE(g_viewModelsMade, 3);

        router.go(QStringLiteral("/a")); // replaces the stack
        QCoro::waitFor(router.settled());
        // One more than before: the replacing page is new even though earlier pages had the same
        // location.
        QCOMPARE(g_viewModelsMade, 4);
        QTRY_VERIFY(!home);
        QCOMPARE(router.visibleEntry()->viewModel()->objectName(), QStringLiteral("/a"));
    }

    // Other screens start an interview by handing their material to the home and going
    // there; the copilot page hands nothing and keeps what another screen handed.
    void entryActionsHandTheMaterialAndGoHome()
    {
        FakeAuthRepository auth;
        auth.signedIn = true;
        // The handoff is kept in the container, so the entry action that writes it and the home
        // that reads it find the same object.
        ServiceContainer services;
        services.add<InterviewHomeHandoff>(ServiceContainer::Kind::Notifies,
                                           [](ServiceContainer &) { return new InterviewHomeHandoff(); });
        // In this table the home's view model is a plain QObject that takes nothing from the
        // handoff, so the material is still pending when the test reads it.
        AppRouter router(&auth, &services, RouteTable(kCountingRoutes));
        QTRY_VERIFY(router.visibleEntry());
        router.push(QStringLiteral("/a"));
        QCoro::waitFor(router.settled());
        QCOMPARE(router.stack().size(), 2);

        CopilotEntryActions::startInterview(router, std::nullopt, QStringLiteral("42"));
        QCoro::waitFor(router.settled());
        QCOMPARE(router.location(), QStringLiteral("/"));
        // The second page is gone, so the action replaces the stack and does not push another home
        // on top.
        QCOMPARE(router.stack().size(), 1);
        auto *handoff = services.read<InterviewHomeHandoff>();
        QCOMPARE(handoff->pending().resumeId, std::optional<QString>(QStringLiteral("42")));

        router.push(QStringLiteral("/a"));
        CopilotEntryActions entry;
        // This overload takes only the router. The earlier "42" must survive it, otherwise opening
        // the copilot page would wipe out material waiting for the home.
        entry.startInterview(&router);
        QCoro::waitFor(router.settled());
        QCOMPARE(router.location(), QStringLiteral("/"));
        QCOMPARE(handoff->pending().resumeId, std::optional<QString>(QStringLiteral("42")));
    }

    void replacedShellEndsItsPagesWaits()
    {
        Fixture f(true);
        f.settle();
        // The page lies inside the shell, so it is removed only as part of the shell. The caller's
        // wait has to end all the same, with an invalid result.
        auto pending = f.router.pushForResult(QStringLiteral("/resumes"));
        f.settle();
        QVERIFY(!pending.isReady());
        f.router.go(QStringLiteral("/onboarding")); // the shell and its pages leave the stack
        QTRY_VERIFY(pending.isReady());
        QVERIFY(!QCoro::waitFor(std::move(pending)).isValid());
    }

    // A page holding unsaved work is asked before any navigation takes it off its stack (a
    // tab of the shell, a go elsewhere, its kept tab's root) and stays when it refuses; a
    // push over it, another tab parking it, its own pop and a sign-out do not ask.
    void leavingPagesAreAskedFirst_data()
    {
        // A row opens a page, leaves it in the given way and states the page's answer. `asked`
        // says whether the question is expected at all, and `stays` whether the page object must
        // survive, which is not the same as being visible.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("agrees");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("stays");
        QTest::newRow("another tab over the shell, refused") << "/editor" << "tabRoot" << "/resumes" << false << true << "/editor" << true;
        QTest::newRow("another tab over the shell, agreed") << "/editor" << "tabRoot" << "/resumes" << true << true << "/resumes" << false;
        QTest::newRow("its tab's root, refused") << "/editor" << "tabRoot" << "/" << false << true << "/editor" << true;
        QTest::newRow("a go elsewhere, refused") << "/editor" << "go" << "/other" << false << true << "/editor" << true;
        QTest::newRow("a go elsewhere, agreed") << "/editor" << "go" << "/other" << true << true << "/other" << false;
        QTest::newRow("in the tab, its tab's root, refused") << "/tab-editor" << "tabRoot" << "/" << false << true << "/tab-editor" << true;
        // The refusal keeps the parked page, but the user remains on the tab that was showing.
        // That is why the location is "/resumes" although the page stays.
        QTest::newRow("in the tab, its kept tab's root, refused") << "/tab-editor" << "parkThenTabRoot" << "/" << false << true << "/resumes" << true;
        QTest::newRow("in the tab, parked by another") << "/tab-editor" << "go" << "/resumes" << false << false << "/resumes" << true;
        QTest::newRow("a push over it") << "/editor" << "push" << "/other" << false << false << "/other" << true;
        // The page would refuse here, yet it leaves: a pop does not ask, and neither does the
        // sign-out in the next row.
        QTest::newRow("its own pop") << "/editor" << "pop" << "" << false << false << "/" << false;
        QTest::newRow("a sign-out") << "/editor" << "signOut" << "" << false << false << "/landing" << false;
    }
    void leavingPagesAreAskedFirst()
    {
        QFETCH(QString, opened);
        QFETCH(QString, how);
        QFETCH(QString, to);
        QFETCH(bool, agrees);
        QFETCH(bool, asked);
        QFETCH(QString, location);
        QFETCH(bool, stays);
        LeaveCheckingPage::asked.clear();
        LeaveCheckingPage::agrees = agrees;
        FakeAuthRepository auth;
        auth.signedIn = true;
        ServiceContainer services;
        AppRouter router(&auth, &services, RouteTable(kLeaveRoutes));
        QTRY_VERIFY(router.visibleEntry());
        QCoro::waitFor(router.settled());
        router.push(opened);
        QCoro::waitFor(router.settled());
        // The view model is the object that checks the leave, and its lifetime shows whether the
        // page was really removed.
        QPointer<QObject> page = router.visibleEntry()->viewModel();
        QVERIFY(page);

        if (how == QLatin1String("tabRoot")) {
            router.goToTabRoot(to);
        } else if (how == QLatin1String("go")) {
            router.go(to);
        } else if (how == QLatin1String("push")) {
            router.push(to);
        } else if (how == QLatin1String("pop")) {
            router.pop();
        } else if (how == QLatin1String("signOut")) {
            auth.setSignedIn(false);
        } else {
            // Parks the page's tab first. That must happen without a question, so the log is
            // checked before the call that has to ask.
            router.go(QStringLiteral("/resumes"));
            QCoro::waitFor(router.settled());
            QVERIFY(LeaveCheckingPage::asked.isEmpty());
            router.goToTabRoot(to);
        }
        QCoro::waitFor(router.settled());
        // Compares the whole list, so a page that is asked twice in one navigation fails as well.
        QCOMPARE(LeaveCheckingPage::asked, asked ? QStringList{opened} : QStringList());
        QCOMPARE(router.location(), location);
        if (stays) {
            QTest::qWait(10); // a page let go would be deleted by now
            QVERIFY(page);
        } else {
            QTRY_VERIFY(!page);
        }
    }

    // A quit would take every page: the router says while one that checks its leave is on a
    // stack, even under another page, and asks it.
    void quitAsksPagesThatCheck()
    {
        LeaveCheckingPage::asked.clear();
        LeaveCheckingPage::agrees = false;
        FakeAuthRepository auth;
        auth.signedIn = true;
        ServiceContainer services;
        AppRouter router(&auth, &services, RouteTable(kLeaveRoutes));
        QTRY_VERIFY(router.visibleEntry());
        QCoro::waitFor(router.settled());
        // Connected after the start, so the two expected notifications stand for the first
        // checking page arriving and the last one leaving.
        QSignalSpy changed(&router, &AppRouter::leaveChecksChanged);
        QVERIFY(!router.holdsLeaveChecks());
        // With no page to ask, quitting is allowed straight away.
        QVERIFY(QCoro::waitFor(router.mayQuit()));

        router.push(QStringLiteral("/editor"));
        // Covers the checking page with one that has nothing to check, so a router that looked
        // only at the visible page would fail here.
        router.push(QStringLiteral("/other"));
        QCoro::waitFor(router.settled());
        QVERIFY(router.holdsLeaveChecks());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!QCoro::waitFor(router.mayQuit()));
        // Only the editor is asked. The list would also show a second question within the same
        // quit.
        QCOMPARE(LeaveCheckingPage::asked, QStringList{QStringLiteral("/editor")});
        LeaveCheckingPage::agrees = true;
        // Agreeing does not take the page off its stack, so the router still holds a leave check
        // until the editor is popped below.
        QVERIFY(QCoro::waitFor(router.mayQuit()));

        router.pop();
        router.pop();
        QVERIFY(!router.holdsLeaveChecks());
        QCOMPARE(changed.count(), 2);
    }

    // The decision depends on the scheme and on a host being present: the last row has an accepted
    // scheme but is still refused.
    void webPagesOpenOnlyForHttp_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/agreement" << true;
        QTest::newRow("http") << "http://127.0.0.1:28380/agreement_privacy" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///x" << false;
    }
    void webPagesOpenOnlyForHttp()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        Fixture f(true);
        auto pending = f.router.openWebPage(QStringLiteral("Terms"), url);
        // Read without waiting, since the page has to be on the stack as soon as openWebPage()
        // returns.
        RouteEntry *shown = f.visible();
        QCOMPARE(shown->screen() == QLatin1String("webPage"), opens);
        if (!opens) {
            // A refused address gives a task that is already finished, so a caller waiting for the
            // page to close is not left hanging.
            QVERIFY(pending.isReady());
            return;
        }
        QCOMPARE(shown->arguments().value(QStringLiteral("title")).toString(), QStringLiteral("Terms"));
        QCOMPARE(shown->arguments().value(QStringLiteral("url")).toUrl(), QUrl(url));
        QVERIFY(!pending.isReady());
        // Closing the page completes the caller's wait and uncovers the home page that lay beneath
        // it.
        f.router.pop();
        QTRY_VERIFY(pending.isReady());
        QCOMPARE(f.visible()->screen(), QStringLiteral("InterviewHomeScreen"));
    }
};

// The moc file included after this is needed because LeaveCheckingPage and TestAppRouter use
// Q_OBJECT inside a source file, so their generated code must be compiled where the classes are
// visible.
KESTROVA_TEST_MAIN(TestAppRouter)
#include "tst_app_router.moc"
