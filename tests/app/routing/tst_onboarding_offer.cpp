#include "config/service_container.h"
#include "data/repositories/auth/auth_repository.h"
#include "data/repositories/interview/interview_home_prefs_stores.h"
#include "data/repositories/onboarding/onboarding_entry.h"
#include "data/repositories/onboarding/onboarding_repository.h"
#include "data/services/api/onboarding_api.h"
#include "data/services/preferences/secret_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "platform/app_lifecycle.h"
#include "routing/app_router.h"
#include "routing/signed_in_destination.h"
#include "account_routes.h"
#include "onboarding_routes.h"
#include "resume_routes.h"
#include "stand_in_interview_repository.h"

#include <QtTest>

using testsupport::awaitTask;

namespace {

// Answers the router's sign-in question with yes at once, so no stored session is needed.
class SignedIn : public AuthRepository {
public:
    QCoro::Task<bool> isAuthenticated() override { co_return true; }
};

class OneAccount : public ResumeImportAccountScopeProvider {
public:
    QCoro::Task<Result<QString>> currentAccountScope() override
    {
        co_return Result<QString>::ok(QStringLiteral("account:42"));
    }
};

// The home row carries the redirect that can lead to the onboarding; "/resumes" is there as a
// place to leave the home for and return from.
constexpr RouteRow kRoutes[] = {
    {.path = "/landing", .screen = "Landing", .qml = "Landing.qml", .guard = RouteGuard::signedOut},
    {.path = "/", .screen = "Home", .qml = "Home.qml", .inShell = true, .redirect = SignedInDestination::homeRouteRedirect},
    {.path = "/resumes", .screen = "Materials", .qml = "Materials.qml", .inShell = true},
    {.path = "/onboarding", .screen = "Onboarding", .qml = "Onboarding.qml"},
};

// A signed-in start against the stand-in: the real entry, the destination the router asks,
// and the app's foreground state.
struct Rig {
    // Declaration order matters: members are built from top to bottom, and later ones take
    // pointers to earlier ones, such as entry to store and store to preferences. The router comes
    // last, so it is destroyed before the auth and services it points to.
    StandInInterviewRepository interviews;
    OnboardingApiImpl api{interviews.api.client.get()};
    OnboardingRepositoryImpl onboarding{&api};
    TemporaryPreferences dir;
    SharedPreferencesService preferences{std::make_shared<PreferencesStore>(dir.filePath()), SecretStore::shared()};
    SharedPreferencesOnboardingProgressStore store{&preferences};
    OneAccount scopes;
    OnboardingEntry entry{&scopes, &interviews.repository, &onboarding, &store};
    SignedIn auth;
    ServiceContainer services;
    std::unique_ptr<AppRouter> router;

    Rig()
    {
        const QString phone = QStringLiteral("+8613800000042");
        // SignedIn only answers the router; the requests themselves need a token the service has
        // issued, so the account is signed in there first.
        interviews.api.credentials.setToken(accountStandIn(service())->signIn(phone, phone, QString()));
        // The factory captures this and hands out &entry, so a Rig has to stay where it was built.
        services.add<SignedInDestination>(ServiceContainer::Kind::Plain,
                                          [this](ServiceContainer &) { return new SignedInDestination(&entry); });
        services.add<AppLifecycle>(ServiceContainer::Kind::Plain, [](ServiceContainer &) { return new AppLifecycle; });
    }
    void start() { router = std::make_unique<AppRouter>(&auth, &services, RouteTable(kRoutes)); }

    LocalService &service() { return interviews.fixture.service(); }
    OnboardingRoutesState &state() { return onboardingRoutesState(service()); }
    SignedInDestination *destination() { return services.read<SignedInDestination>(); }
    AppLifecycle *lifecycle() { return services.read<AppLifecycle>(); }
    // Counts over the whole life of the service by exact path, so the test compares running totals
    // (1, then 2) and not differences.
    int calls(const char *path)
    {
        int n = 0;
        for (const auto &request : service().requests())
            n += request.path == QLatin1String(path);
        return n;
    }
    void settle() { QCoro::waitFor(router->settled()); }
};

} // namespace

// A start whose onboarding state read fails once lands on the home with nothing decided;
// the question goes to the service again at the user's next chance, and the onboarding opens
// once the service answers.
class TestOnboardingOffer : public QObject {
    Q_OBJECT
private slots:
    void askedAgainAfterAFailedRead_data()
    {
        QTest::addColumn<bool>("homeAgain"); // else: the app comes back to the front
        QTest::addColumn<bool>("hasResume");
        QTest::addColumn<QString>("lands");
        QTest::newRow("home shown again") << true << false << "/onboarding";
        QTest::newRow("app back in front") << false << false << "/onboarding";
        // The question is asked again here too, but the answer keeps an account with a resume on
        // the home.
        QTest::newRow("home shown again, account has a resume") << true << true << "/";
    }
    void askedAgainAfterAFailedRead()
    {
        QFETCH(bool, homeAgain);
        QFETCH(bool, hasResume);
        QFETCH(QString, lands);
        Rig r;
        r.state().showOnboarding.reset(); // as the service decides for a new account
        r.state().failingStateReads = 1;
        if (hasResume) {
            ResumeRoutesState &resumes = resumeRoutesState(r.service());
            resumes.records.append({resumes.nextRecordId++, QStringLiteral("Resume"), 1, QJsonValue()});
        }
        r.start();
        // Waits for the failed read to be noted. Triggering the second chance earlier could run
        // into the first read.
        QTRY_VERIFY(r.destination()->unsettled());
        r.settle();
        QCOMPARE(r.router->location(), QStringLiteral("/"));
        QCOMPARE(r.calls("/api/onboarding/state"), 1);

        // Going home only counts as showing it again after leaving it, hence the detour; settling
        // in between lets the first navigation finish before the second starts.
        if (homeAgain) {
            r.router->goToTabRoot(QStringLiteral("/resumes"));
            r.settle();
            r.router->goToTabRoot(QStringLiteral("/"));
        } else {
            r.lifecycle()->setState(Qt::ApplicationHidden);
            r.lifecycle()->setState(Qt::ApplicationActive);
        }
        // The repeated read is asynchronous, so each check polls. In the resume row the location
        // is "/" before and after, so only the call count and the cleared flag prove that the
        // question was asked and answered.
        QTRY_COMPARE(r.calls("/api/onboarding/state"), 2);
        QTRY_VERIFY(!r.destination()->unsettled());
        QTRY_COMPARE(r.router->location(), lands);
        // The location is checked again once the router is idle, to catch a late navigation that
        // moves away from the expected page.
        r.settle();
        QCOMPARE(r.router->location(), lands);

        // Answered: neither another return to the home nor the front asks again.
        r.router->goToTabRoot(QStringLiteral("/resumes"));
        r.settle();
        r.router->goToTabRoot(QStringLiteral("/"));
        // Both triggers are used in every row, whichever one led to the answer.
        r.lifecycle()->setState(Qt::ApplicationHidden);
        r.lifecycle()->setState(Qt::ApplicationActive);
        r.settle();
        // A count taken at once could miss a request still on its way; awaiting another call to
        // the same service gives a stray one time to reach the log.
        QVERIFY(awaitTask(r.interviews.repository.listResumes(1)).isOk()); // a round trip
        QCOMPARE(r.calls("/api/onboarding/state"), 2);
    }
};

QTEST_GUILESS_MAIN(TestOnboardingOffer)
#include "tst_onboarding_offer.moc"
