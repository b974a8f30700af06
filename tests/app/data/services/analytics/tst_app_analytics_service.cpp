/*
 * Checks the analytics sender: what an event's JSON holds, which properties are filtered out, and
 * how a failed or stalled send ends. An event combines the caller's properties with the identity,
 * the current screen, and app and device data, and is posted to a service inside the test process
 * that keeps the received requests. The identity decides between an anonymous and a signed-in
 * sender, and the context supplies the screen when the call names none. Time limits run on a fake
 * clock, and route changes are tested on the context alone.
 */
#include "core_routes.h"
#include "data/services/analytics/analytics_context_provider.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/analytics/app_analytics_service.h"
#include "data/services/analytics/app_info.h"
#include "data/services/preferences/preferences_store.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QCoroTask>

#include "coro_wait.h"
#include <QJsonArray>
#include <QNetworkAccessManager>

namespace {


// The raw member order of a JSON object text, for order checks.
QStringList keysInOrder(const QByteArray &objectText)
{
    // Reads the bytes once, tracking nesting depth and whether it is inside a string. A string is
    // a key when it ends at depth 1 with a colon right after it. For {"a":{"b":1},"c":"d"} that
    // gives a and c: b sits at depth 2, and d has no colon. A parsed QJsonObject would not do,
    // since it sorts its keys.
    QStringList keys;
    int depth = 0;
    bool inString = false;
    qsizetype start = -1;
    for (qsizetype i = 0; i < objectText.size(); ++i) {
        const char c = objectText[i];
        if (inString) {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                // Relies on compact JSON: with a space before the colon the key would be missed.
                if (depth == 1 && start >= 0 && objectText.indexOf(':', i) == i + 1)
                    keys.append(QString::fromUtf8(objectText.mid(start, i - start)));
                start = -1;
            }
        } else if (c == '"') {
            inString = true;
            start = i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // Text may follow the object. Its closing brace brings the depth to 0, so names after
            // it are left out unless another object opens there.
            --depth;
        }
    }
    return keys;
}

} // namespace

// One instance serves all the tests, so the parts that hold state sit in pointers that init()
// replaces, while the network manager and the two info providers are shared. A service made by
// makeService() is given raw pointers to these members and must be gone before the next init().
class TestAppAnalyticsService : public QObject {
    Q_OBJECT

    QNetworkAccessManager network;
    std::unique_ptr<LocalServiceFixture> fixture;
    std::unique_ptr<TemporaryPreferences> prefs;
    std::unique_ptr<AnalyticsIdentityService> identity;
    std::unique_ptr<AnalyticsContextProvider> context;
    PlatformAppInfoProvider appInfo{PackageInfo{"1.2.3", "7", "com.brevant.kestrova"}};
    PlatformAppDeviceInfoProvider deviceInfo;

    // Needs init() to have run, because the endpoint uses the current fixture's address. A test
    // that depends on time passes its own clock, which has to outlive the service.
    std::unique_ptr<UmamiAppAnalyticsService> makeService(Clock *clock = nullptr)
    {
        UmamiAnalyticsConfig config;
        config.endpoint = QUrl(fixture->baseUrl() + "/api/share");
        config.website = "site-uuid";
        config.hostname = "kestrova.app";
        config.urlPrefix = "/app/";
        return std::make_unique<UmamiAppAnalyticsService>(&network, identity.get(), context.get(), &deviceInfo,
                                                          &appInfo, config, clock);
    }

    // Looked up on each call, since a stored reference would dangle once init() replaces the
    // fixture.
    CoreRoutesState &state() { return coreRoutesState(fixture->service()); }

private slots:
    // Qt Test calls this before each test function and each data row, so received events,
    // preferences and the current screen do not carry over.
    void init()
    {
        fixture = std::make_unique<LocalServiceFixture>();
        prefs = std::make_unique<TemporaryPreferences>();
        // With a fixed generator the anonymous id can be compared as text.
        identity = std::make_unique<AnalyticsIdentityService>(std::make_shared<PreferencesStore>(prefs->filePath()),
                                                              []() { return QStringLiteral("0000-uuid"); });
        context = std::make_unique<AnalyticsContextProvider>();
    }

    void anonymousEventBody()
    {
        auto service = makeService();
        // Of the three properties only mode survives, without its spaces; the other two are
        // dropped because of their keys.
        const bool sent = testsupport::awaitTask(service->track(
            "home_action", {{"phone_number", "13800000000"}, {"question_id", 12}, {"mode", " copilot "}}));
        QVERIFY(sent);
        QCOMPARE(state().analyticsEvents.size(), 1);
        const auto &request = state().analyticsEvents[0];
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = request.jsonBody();
        QCOMPARE(body.value("type").toString(), QStringLiteral("event"));
        const QJsonObject payload = body.value("payload").toObject();
        QCOMPARE(payload.value("website").toString(), QStringLiteral("site-uuid"));
        QCOMPARE(payload.value("hostname").toString(), QStringLiteral("kestrova.app"));
        // No screen has been entered, so the prefix is followed by unknown.
        QCOMPARE(payload.value("url").toString(), QStringLiteral("/app/unknown"));
        QCOMPARE(payload.value("name").toString(), QStringLiteral("home_action"));
        // Without a distinct id the sender is the stored anonymous id behind an anon_ prefix.
        QCOMPARE(payload.value("id").toString(), QStringLiteral("anon_0000-uuid"));
        const QJsonObject data = payload.value("data").toObject();
        QCOMPARE(data.value("auth_state").toString(), QStringLiteral("anonymous"));
        QVERIFY(!data.contains("analytics_distinct_id"));
        QCOMPARE(data.value("mode").toString(), QStringLiteral("copilot"));
        QVERIFY(!data.contains("phone_number") && !data.contains("question_id"));
        // Members go out in the order they are built; absent context values are left out.
        const QByteArray dataText = request.body.mid(request.body.indexOf("\"data\":") + 7);
        // The 7 above is the length of "data": with its quotes and colon, so the text starts at
        // the object's brace. The caller's own property, mode, comes after the built-in members.
        QCOMPARE(keysInOrder(dataText),
                 (QStringList{"schema_version", "event_name", "event_origin", "anonymous_id", "auth_state", "screen",
                              "app_version", "build_number", "app_platform", "os_name", "mode"}));
    }

    void signedInEventCarriesDistinctId()
    {
        auto service = makeService();
        // The padding must be gone from both places where the id is sent.
        identity->setAnalyticsDistinctId("  user-9  ");
        context->enterScreen("settings");
        // The screen given here wins over the current one, settings, but only for this event: the
        // context still says settings further down.
        QVERIFY(testsupport::awaitTask(service->trackScreenViewed(std::nullopt, "home")));
        const QJsonObject payload = state().analyticsEvents.constLast().jsonBody().value("payload").toObject();
        QCOMPARE(payload.value("id").toString(), QStringLiteral("user-9"));
        QCOMPARE(payload.value("url").toString(), QStringLiteral("/app/home"));
        const QJsonObject data = payload.value("data").toObject();
        QCOMPARE(data.value("auth_state").toString(), QStringLiteral("authenticated"));
        QCOMPARE(data.value("analytics_distinct_id").toString(), QStringLiteral("user-9"));
        QCOMPARE(data.value("screen").toString(), QStringLiteral("home"));

        // Drops the distinct id only. The next event falls back to the anonymous id, and the
        // current screen stays.
        identity->resetForLogout();
        QVERIFY(!identity->getAnalyticsDistinctId());
        QVERIFY(testsupport::awaitTask(service->track("auth_action")));
        const QJsonObject after = state().analyticsEvents.constLast().jsonBody().value("payload").toObject();
        // The generator is fixed, so this text would be the same whether the old id was kept or a
        // new one made.
        QCOMPARE(after.value("id").toString(), QStringLiteral("anon_0000-uuid"));
        QCOMPARE(after.value("url").toString(), QStringLiteral("/app/settings"));
    }

    void sanitising_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("kept"); // invalid: dropped
        // Keys are compared without regard to case, and part of a key is enough to block it.
        QTest::newRow("blocked fragment, any case") << "User_EMAIL" << QVariant("a@b") << QVariant();
        QTest::newRow("blocked inside a word") << "resume_file_name" << QVariant("x") << QVariant();
        QTest::newRow("key trimmed") << " plan " << QVariant("p1") << QVariant("p1");
        QTest::newRow("blank key") << "  " << QVariant("x") << QVariant();
        // The value is 258 characters long with its two spaces and 256 without them, so the limit
        // applies after trimming.
        QTest::newRow("256 after trimming") << "note" << QVariant(" " + QString(256, 'a') + " ") << QVariant(QString(256, 'a'));
        QTest::newRow("257 dropped, not cut") << "note" << QVariant(QString(257, 'a')) << QVariant();
        // These 256 characters take 768 bytes in UTF-8, so the limit does not count bytes.
        QTest::newRow("256 CJK code points") << "note" << QVariant(QString(256, QChar(0x4E2D))) << QVariant(QString(256, QChar(0x4E2D)));
        QTest::newRow("blank text") << "note" << QVariant("   ") << QVariant();
        // False is a real value and must not be treated like an absent one.
        QTest::newRow("false kept") << "enabled" << QVariant(false) << QVariant(false);
        QTest::newRow("number kept") << "count" << QVariant(3) << QVariant(3);
        QTest::newRow("list dropped") << "items" << QVariant(QStringList{"a"}) << QVariant();
        QTest::newRow("absent dropped") << "maybe" << QVariant() << QVariant();
    }
    void sanitising()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QVariant, kept);
        // A static call, so neither the service nor the identity has a part in the result.
        const AnalyticsProperties result = UmamiAppAnalyticsService::_sanitizeProperties({{key, value}});
        if (!kept.isValid()) {
            QVERIFY(result.isEmpty());
        } else {
            QCOMPARE(result.size(), 1);
            // The key is stored trimmed as well, not only compared that way.
            QCOMPARE(result[0].first, key.trimmed());
            QCOMPARE(result[0].second, kept);
        }
    }

    void failedSendIsDropped()
    {
        state().analyticsMode = CoreRoutesState::AnalyticsMode::Fail;
        auto service = makeService();
        QVERIFY(!testsupport::awaitTask(service->track("home_action")));
        // The request did reach the endpoint, and the count of one shows it was not sent again.
        QCOMPARE(state().analyticsEvents.size(), 1);
    }

    void stalledEndpointGivesUpAfterThreeSeconds()
    {
        state().analyticsMode = CoreRoutesState::AnalyticsMode::Stall;
        FakeClock clock;
        auto service = makeService(&clock);
        // Declared before the task, whose continuation writes to it by reference, so it is
        // destroyed after the task. It stays empty until the send has ended.
        std::optional<bool> outcome;
        auto task = service->track("home_action").then([&outcome](bool sent) { outcome = sent; });
        // The clock may move only once the request has arrived; otherwise the time could pass
        // before the send is waiting.
        QTRY_COMPARE(state().analyticsEvents.size(), 1);
        // Stops one millisecond short of the limit; the later advance(1) reaches it exactly, which
        // pins the boundary from both sides.
        clock.advance(UmamiAppAnalyticsService::kSendLimitMs - 1);
        // Real time for the event loop, so that a limit firing too early would be seen.
        QTest::qWait(20);
        QVERIFY(!outcome);
        clock.advance(1);
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(*outcome, false);
        // Leaves room for a second request to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(state().analyticsEvents.size(), 1); // no retry
    }

    // Which route names which screen is the route table's (tst_app_router); here, what a
    // route's screen does to the context.
    void routeScreenBecomesCurrent_data()
    {
        QTest::addColumn<QString>("screen"); // empty: a route without a screen name
        QTest::newRow("another screen") << "resume_editor";
        QTest::newRow("no screen") << "";
        QTest::newRow("the current screen") << "settings";
    }
    void routeScreenBecomesCurrent()
    {
        QFETCH(QString, screen);
        AnalyticsContextProvider provider;
        provider.enterScreen("settings");
        // Gives the context a section, so that the last check can tell whether it was kept or
        // cleared.
        provider.setInteractionContext(QStringLiteral("header"));
        // True for the first row only. A route with no screen name, or with the current one, must
        // leave the context as it is.
        const bool changes = !screen.isEmpty() && screen != QLatin1String("settings");
        const auto returned = provider.updateRoute(screen.isEmpty() ? std::nullopt : std::optional<QString>(screen));
        // The new screen is returned only when it changed, so a caller can tell from the result
        // whether there is a view to report.
        QCOMPARE(returned.value_or(QString()), changes ? screen : QString());
        QCOMPARE(*provider.screen(), changes ? screen : QStringLiteral("settings"));
        // A section belongs to its screen: it is cleared on a change and kept otherwise.
        QCOMPARE(provider.screenSection().has_value(), !changes);
    }
};

KESTROVA_TEST_MAIN(TestAppAnalyticsService)
#include "tst_app_analytics_service.moc"
