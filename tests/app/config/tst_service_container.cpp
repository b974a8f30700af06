/*
 * Checks the container that builds the app's services on demand: when they are created, in which
 * order they are destroyed, and how wrong use is reported. The sample services write their
 * creation, disposal and deletion to the shared list g_events, and registerSample() registers them
 * with factories that read their dependencies from the container. Most checks compare that list
 * with an exact sequence. The last test runs the app's own registration over a pair of connected
 * messengers.
 */
#include "config/providers_remote.h"
#include "config/service_container.h"
#include "config/app_settings_provider.h"
#include "platform/window/desktop_window_client.h"
#include "binary_messenger.h"
#include "test_environment.h"

#include <QtTest>

namespace {

// Shared by all sample services, so init() must empty it before each test or events of the
// previous one would be compared too.
QStringList g_events;

struct Service : QObject {
    // The parameter hides the member and has been moved from by the time the body runs, hence
    // this->name.
    explicit Service(QString name) : name(std::move(name)) { g_events << QStringLiteral("create ") + this->name; }
    ~Service() override { g_events << QStringLiteral("delete ") + name; }
    QString name;
};
struct Preferences : Service { Preferences() : Service(QStringLiteral("Preferences")) {} };
struct Analytics : Service { Analytics() : Service(QStringLiteral("Analytics")) {} };
struct ApiClient : Service {
    ApiClient(Analytics *a, Preferences *p) : Service(QStringLiteral("ApiClient")), analytics(a), prefs(p) {}
    Analytics *analytics;
    Preferences *prefs;
};
struct Store : Service {
    Store() : Service(QStringLiteral("Store")) {}
    // Logged apart from the destructor, so that the test can tell that dispose comes before
    // deletion.
    void dispose() { g_events << QStringLiteral("dispose Store"); }
};
struct NeverRegistered {};

void registerSample(ServiceContainer &c)
{
    using Kind = ServiceContainer::Kind;
    // Order matters here: ApiClient's factory reads the two services above it, and a factory that
    // reads a later entry fails.
    c.add<Preferences>(Kind::Plain, [](ServiceContainer &) { return new Preferences; });
    c.add<Analytics>(Kind::Plain, [](ServiceContainer &) { return new Analytics; });
    c.add<ApiClient>(Kind::Plain, [](ServiceContainer &s) {
        // Reads in its own order: analytics first, then preferences.
        auto *a = s.read<Analytics>();
        // The analytics read is a statement of its own because C++ leaves the evaluation order of
        // function arguments open; with both reads as arguments the creation order could vary.
        return new ApiClient(a, s.read<Preferences>());
    });
    // Registered as Notifies rather than Plain; the teardown test expects its dispose() call
    // before the delete.
    c.add<Store>(Kind::Notifies, [](ServiceContainer &) { return new Store; });
}

} // namespace

class TestServiceContainer : public QObject {
    Q_OBJECT
private slots:
    void init() { g_events.clear(); }
    void lazyOnceAndDepthFirst();
    void teardownDisposesNewestFirst();
    void programmingErrorsFailClearly();
    void appListRegistersWindowClientAndSettingsDefaults();
};

void TestServiceContainer::lazyOnceAndDepthFirst()
{
    ServiceContainer c;
    registerSample(c);
    QVERIFY(g_events.isEmpty()); // nothing built by registration
    // Asking isCreated must not build the service, or the sequence below would start with
    // Preferences.
    QVERIFY(!c.isCreated<Preferences>());

    auto *api = c.read<ApiClient>();
    QCOMPARE(g_events, (QStringList{QStringLiteral("create Analytics"), QStringLiteral("create Preferences"),
                                    QStringLiteral("create ApiClient")}));
    QCOMPARE(c.read<ApiClient>(), api);
    QCOMPARE(c.read<Preferences>(), api->prefs); // the instance it was built with
    QCOMPARE(c.read<Analytics>(), api->analytics);
    // The repeated reads returned existing instances, so no event was added to the first three.
    QCOMPARE(g_events.size(), 3);
    QVERIFY(!c.isCreated<Store>());
}

void TestServiceContainer::teardownDisposesNewestFirst()
{
    {
        ServiceContainer c;
        registerSample(c);
        c.read<Store>();
        c.read<ApiClient>();
        // Drops the creation events; what follows comes from the container's destructor at the end
        // of this block.
        g_events.clear();
    }
    // Creation ran Store, Analytics, Preferences, ApiClient, and teardown is its exact reverse.
    // ApiClient therefore goes before the two services it points to.
    QCOMPARE(g_events, (QStringList{QStringLiteral("delete ApiClient"), QStringLiteral("delete Preferences"),
                                    QStringLiteral("delete Analytics"), QStringLiteral("dispose Store"),
                                    QStringLiteral("delete Store")}));
}

void TestServiceContainer::programmingErrorsFailClearly()
{
    ServiceContainer c;
    registerSample(c);
    QVERIFY_THROWS_EXCEPTION(ServiceContainerError, c.read<NeverRegistered>());
    // The lookup that may fail: null instead of an exception for a type that was not registered.
    QVERIFY(c.tryRead<NeverRegistered>() == nullptr);
    QVERIFY_THROWS_EXCEPTION(ServiceContainerError,
                             c.add<Preferences>(ServiceContainer::Kind::Plain,
                                                [](ServiceContainer &) { return new Preferences; }));

    // A factory may read only what stands before it in the list.
    struct Early : Service { Early() : Service(QStringLiteral("Early")) {} };
    struct Late : Service { Late() : Service(QStringLiteral("Late")) {} };
    // Early stands first and reads Late, which is registered after it. The error leaves the
    // factory and reaches the caller of read<Early>().
    ServiceContainer ordered;
    ordered.add<Early>(ServiceContainer::Kind::Plain, [](ServiceContainer &s) {
        s.read<Late>();
        return new Early;
    });
    ordered.add<Late>(ServiceContainer::Kind::Plain, [](ServiceContainer &) { return new Late; });
    QVERIFY_THROWS_EXCEPTION(ServiceContainerError, ordered.read<Early>());
    // A factory that threw leaves no half-made entry behind.
    QVERIFY(!ordered.isCreated<Early>());
}

void TestServiceContainer::appListRegistersWindowClientAndSettingsDefaults()
{
    BinaryMessenger host, app;
    BinaryMessenger::connectPair(&host, &app);
    // Declared after the messengers, so the container and the client using app are destroyed
    // before them.
    ServiceContainer c;
    providersRemote(c, ServiceEnvironment{&app});
    QVERIFY(!app.hasHandler(MethodChannelDesktopWindowClient::kChannelName)); // lazy
    // The first read builds the client, and that is what puts the channel handler on app.
    QVERIFY(c.read<DesktopWindowClient>());
    QVERIFY(app.hasHandler(MethodChannelDesktopWindowClient::kChannelName));
    // Until the settings have loaded: Chinese at scale 1.0.
    QCOMPARE(c.read<AppSettingsProvider>()->locale(), QStringLiteral("zh"));
    QCOMPARE(c.read<AppSettingsProvider>()->fontScale(), 1.0);
}

KESTROVA_TEST_MAIN(TestServiceContainer)
#include "tst_service_container.moc"
