/*
 * Tests two repositories against a local HTTP service: one asks whether the app should update, the
 * other fetches the version notice. Each Fixture wires the real repository and API classes to that
 * service, and the tests shape its replies through AppUpdateRoutesState before they make a call.
 * Results come back as a value or a typed error, which is checked together with the requests sent
 * or the preferences written. The update checks run on a fake clock, so that expiry is tested
 * without waiting. One main runs both test classes.
 */
#include "app_update_routes.h"
#include "coro_wait.h"
#include "data/repositories/app_update/app_update_repository.h"
#include "data/repositories/version/version_repository.h"
#include "data/services/analytics/analytics_identity_service.h"
#include "data/services/api/app_update_api.h"
#include "data/services/api/version_api.h"
#include "data/services/preferences/preferences_store.h"
#include "data/services/preferences/shared_preferences_service.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "stand_in_api_client.h"
#include "temp_preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

struct Fixture {
    LocalServiceFixture service;
    StandInApiClient apiStandIn{service};
    AppUpdateApiImpl api{apiStandIn.client.get()};
    FakeClock clock;
    TemporaryPreferences prefs;
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(prefs.filePath());
    // A fixed id source makes the install id in the request predictable.
    AnalyticsIdentityService identity{store, [] { return QStringLiteral("anon-1"); }};
    AppUpdateRepositoryImpl repository{&api, &apiStandIn.appInfo, &identity, &clock,
                                       AppUpdateRepositoryImpl::Options{QStringLiteral("com.brevant.kestrova"), false,
                                                                        QStringLiteral("zh-Hans-CN")}};
    // A reference to the state behind the running routes: a test changes the next reply by
    // assigning to it.
    AppUpdateRoutesState &state = appUpdateRoutesState(service.service());

    // Counts the update checks that reached the service. This is how a test tells a kept decision
    // from a new request, since both return the same kind of result.
    int checks()
    {
        int count = 0;
        for (const auto &request : service.service().requests())
            count += request.path == QLatin1String("/api/app/update/check") ? 1 : 0;
        return count;
    }
    Result<AppUpdateDecision> check(bool force = false) { return awaitTask(repository.checkForUpdate(force)); }
};

} // namespace

class TestAppUpdateRepository : public QObject {
    Q_OBJECT
private slots:
    // The request: fixed members in the service's order, the empty installer store.
    void requestBody()
    {
        Fixture f;
        QVERIFY(f.check().isOk());
        const auto &requests = f.service.service().requests();
        const auto sent = std::find_if(requests.cbegin(), requests.cend(), [](const LocalService::Request &r) {
            return r.path == QLatin1String("/api/app/update/check");
        });
        // Must hold before sent is dereferenced below.
        QVERIFY(sent != requests.cend());
        // The anonymous id as the identity service stores it, unhashed.
        const QByteArray installId = f.identity.getOrCreateAnonymousId().toUtf8();
        QVERIFY(installId.contains("anon-1"));
        // Compared as raw bytes, so a changed member order, an added space or a number sent as
        // text fails too.
        QCOMPARE(sent->body,
                 QByteArray(R"({"product":"interview","platform":"macos","channel":"mac_dmg","version":"1.0.0",)"
                            R"("build":1,"app_id":"com.brevant.kestrova","installer_store":"","locale":"zh-Hans-CN",)"
                            R"("install_id_hash":")") + installId + "\"}");
        // Unsigned: it works signed out.
        QVERIFY(sent->header("authorization").isEmpty());
    }

    void decisions_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("action");
        QTest::addColumn<qint64>("ttl");
        QTest::addColumn<bool>("offers");
        // The smallest time-to-live that is taken as it stands; zero, negative and missing ones
        // become 3600 seconds. It is also the row that offers an update, having both an update
        // action and a URL.
        QTest::newRow("optional with url")
            << QByteArray(R"({"action":"optional_update","urls":{"primary":"https://x/dl"},"cache_ttl_seconds":1,)"
                          R"("target_release":{"version":"1.2.3","build":7}})")
            << int(AppUpdateAction::optionalUpdate) << qint64(1) << true;
        // Even a forced update is not offered without a URL to get it from.
        QTest::newRow("forced without urls") << QByteArray(R"({"action":"force_update"})")
                                              << int(AppUpdateAction::forceUpdate) << qint64(3600) << false;
        QTest::newRow("ttl 0") << QByteArray(R"({"action":"none","cache_ttl_seconds":0})") << int(AppUpdateAction::none)
                               << qint64(3600) << false;
        QTest::newRow("ttl negative") << QByteArray(R"({"action":"none","cache_ttl_seconds":-5})")
                                      << int(AppUpdateAction::none) << qint64(3600) << false;
        // Actions are matched with their exact case. An unknown, empty or missing one is no error
        // but becomes unsupported.
        QTest::newRow("action in other case") << QByteArray(R"({"action":"Force_Update"})")
                                              << int(AppUpdateAction::unsupported) << qint64(3600) << false;
        QTest::newRow("empty action") << QByteArray(R"({"action":""})") << int(AppUpdateAction::unsupported)
                                      << qint64(3600) << false;
        QTest::newRow("no action") << QByteArray(R"({})") << int(AppUpdateAction::unsupported) << qint64(3600) << false;
        QTest::newRow("config error") << QByteArray(R"({"action":"config_error","current":null})")
                                      << int(AppUpdateAction::configError) << qint64(3600) << false;
        // A current member of the wrong type is tolerated and read as an empty version, unlike a
        // wrong type inside target_release, which malformedReplies expects to fail.
        QTest::newRow("current as text") << QByteArray(R"({"action":"none","current":"1.0"})")
                                         << int(AppUpdateAction::none) << qint64(3600) << false;
    }
    void decisions()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, action);
        QFETCH(qint64, ttl);
        QFETCH(bool, offers);
        Fixture f;
        f.state.checkData = data;
        const Result<AppUpdateDecision> decision = f.check();
        // error() is asked for only when there is one; a successful result has none to print.
        QVERIFY2(decision.isOk(), qPrintable(decision.isOk() ? QString() : decision.error().toString()));
        QCOMPARE(int(decision.value().action), action);
        QCOMPARE(decision.value().ttlSeconds, ttl);
        QCOMPARE(decision.value().offersUpdate(), offers);
        // Holds for all rows: current is absent, null or not an object in each of them.
        QCOMPARE(decision.value().current, AppVersionRef{});
    }

    void malformedReplies_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Only a wrong type makes the reply malformed: a number as action fails here, while a
        // missing action passes in decisions.
        QTest::newRow("build as text") << QByteArray(R"({"target_release":{"version":"1","build":"7"}})");
        QTest::newRow("action as number") << QByteArray(R"({"action":3})");
        QTest::newRow("data not an object") << QByteArray(R"([1])");
    }
    void malformedReplies()
    {
        QFETCH(QByteArray, data);
        Fixture f;
        f.state.checkData = data;
        const Result<AppUpdateDecision> decision = f.check();
        QVERIFY(decision.isError());
        // The error's type matters as well: a reply that can't be read must not look like one the
        // service refused.
        QVERIFY(decision.errorAs<FormatException>());
    }

    // Kept for its time-to-live: strictly before arrival plus TTL the kept decision, from
    // then on a new request; a forced check always asks; a failure keeps the last decision.
    void timeToLive()
    {
        Fixture f;
        // The target version serves as a marker that shows which reply a decision came from.
        f.state.checkData = R"({"action":"none","cache_ttl_seconds":60,"target_release":{"version":"1"}})";
        QVERIFY(f.check().isOk());
        QCOMPARE(f.checks(), 1);
        f.state.checkData = R"({"action":"none","cache_ttl_seconds":60,"target_release":{"version":"2"}})";
        // The clock counts milliseconds: 59'999 is the last moment within 60 seconds. The service
        // already has version 2 ready, so getting 1 proves that the kept decision was used.
        f.clock.advance(59'999);
        QCOMPARE(f.check().value().target.version, QStringLiteral("1"));
        QCOMPARE(f.checks(), 1);
        // Reaches exactly 60'000, where the decision has expired.
        f.clock.advance(1);
        QCOMPARE(f.check().value().target.version, QStringLiteral("2"));
        QCOMPARE(f.checks(), 2);

        // Version 2 is still fresh at this point, so only the force flag can bring version 3.
        f.state.checkData = R"({"action":"none","cache_ttl_seconds":60,"target_release":{"version":"3"}})";
        QCOMPARE(f.check(true).value().target.version, QStringLiteral("3"));
        QCOMPARE(f.checks(), 3);

        // The failed check is forced as well, because a plain one would be answered from the kept
        // decision without reaching the service.
        f.state.checkBusinessCode = 500001;
        const Result<AppUpdateDecision> failed = f.check(true);
        QVERIFY(failed.isError());
        QCOMPARE(failed.errorAs<ApiError>()->businessCode, 500001);
        // The plain check afterwards gives version 3 and the count stays at 4: the failure neither
        // dropped the decision nor ended its time.
        QCOMPARE(f.check().value().target.version, QStringLiteral("3"));
        QCOMPARE(f.checks(), 4);
    }
};

// The version notice: decoded as UTF-8 without a charset, every member required, the macOS
// entry kept in the preferences.
class TestVersionRepository : public QObject {
    Q_OBJECT

    struct Fixture {
        LocalServiceFixture service;
        QNetworkAccessManager network;
        VersionApiImpl api{&network, QUrl(service.baseUrl())};
        TemporaryPreferences prefs;
        std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(prefs.filePath());
        // No secret store is given; these tests touch ordinary preferences only.
        SharedPreferencesService preferences{store, nullptr};
        VersionRepositoryImpl repository{&api, &preferences};
        AppUpdateRoutesState &state = appUpdateRoutesState(service.service());
    };

private slots:
    void readsAndKeepsTheMacEntry_data()
    {
        // The body is the same in both rows and holds non-ASCII text, so a wrong default charset
        // would garble the banner.
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("no charset") << QByteArray("application/json");
        QTest::newRow("utf-8") << QByteArray("application/json; charset=UTF-8");
    }
    void readsAndKeepsTheMacEntry()
    {
        QFETCH(QByteArray, contentType);
        Fixture f;
        f.state.versionContentType = contentType;
        const auto read = awaitTask(f.repository.getVersionAndActivityInfo());
        QVERIFY2(read.isOk(), qPrintable(read.isOk() ? QString() : read.error().toString()));
        QCOMPARE(read.value().interview.notification.banner.app.zh,
                 QString::fromUtf8("\xe6\xa8\xa1\xe6\x8b\x9f\xe9\x9d\xa2\xe8\xaf\x95\xe7\x8e\xb0\xe5\xb7\xb2\xe6\x94\xaf\xe6\x8c\x81\xe5\x8f\x82\xe8\x80\x83\xe7\xad\x94\xe6\xa1\x88"));
        QCOMPARE(read.value().interview.notification.banner.app.en, QStringLiteral("Mock interviews now come with reference answers"));
        // These entries are written by the repository during the fetch; the test itself stores
        // nothing.
        QCOMPARE(f.store->getString(QStringLiteral("APP_LATEST_VERSION")), std::optional<QString>(QStringLiteral("1.2.3")));
        QCOMPARE(f.store->getString(QStringLiteral("APP_MIN_VERSION")), std::optional<QString>(QStringLiteral("1.1.0")));
        QCOMPARE(f.store->getString(QStringLiteral("APP_LATEST_VERSION_URL")),
                 std::optional<QString>(QStringLiteral("https://example.com/mac")));
    }

    // Only the mac entry is kept, but a document missing any member is refused whole.
    void missingMemberIsAnError()
    {
        Fixture f;
        // QJsonObject values are copies, so removing the member from ios alone would not touch the
        // document. Each changed level has to be inserted into its parent again, from the inside
        // out.
        QJsonObject document = AppUpdateRoutesState::sampleVersionDocument();
        QJsonObject interview = document.value(QStringLiteral("interview")).toObject();
        QJsonObject versions = interview.value(QStringLiteral("versions")).toObject();
        QJsonObject ios = versions.value(QStringLiteral("ios")).toObject();
        ios.remove(QStringLiteral("url"));
        versions.insert(QStringLiteral("ios"), ios);
        interview.insert(QStringLiteral("versions"), versions);
        document.insert(QStringLiteral("interview"), interview);
        f.state.versionBody = QJsonDocument(document).toJson();
        const auto read = awaitTask(f.repository.getVersionAndActivityInfo());
        QVERIFY(read.isError());
        // The message names the path of the missing member, which tells this failure from one
        // elsewhere in the document.
        QVERIFY(read.errorAs<FormatException>()->message.contains(QLatin1String("ios.url")));
        // The mac entry was complete, yet nothing of it is stored: the whole document is decoded
        // before anything is kept.
        QVERIFY(!f.store->containsKey(QStringLiteral("APP_LATEST_VERSION")));
    }

    void otherStatuses_data()
    {
        QTest::addColumn<int>("status");
        // Not an error status in HTTP, but there is no new document to read, so the repository
        // must report it as an error as well.
        QTest::newRow("304") << 304;
        QTest::newRow("500") << 500;
    }
    void otherStatuses()
    {
        QFETCH(int, status);
        Fixture f;
        f.state.versionStatus = status;
        f.state.versionBody = "try later";
        const auto read = awaitTask(f.repository.getVersionAndActivityInfo());
        QVERIFY(read.isError());
        const auto *api = read.errorAs<ApiError>();
        QVERIFY(api);
        QCOMPARE(api->httpStatusCode, status);
        // Zero, because the failure comes from the HTTP status and not from a code in the reply.
        QCOMPARE(api->businessCode, 0);
        // A 304 carries no body, so there is no text to compare.
        if (status != 304)
            QCOMPARE(api->response, QStringLiteral("try later"));
    }

    void charsets_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        // The same two bytes are one character in UTF-8 and two in Latin-1, so the result shows
        // which decoder ran.
        QTest::newRow("missing") << QByteArray("application/json") << QString::fromUtf8("\xc3\xa9");
        QTest::newRow("latin-1") << QByteArray("text/plain; charset=ISO-8859-1") << QString::fromLatin1("\xc3\xa9");
        // The quotes belong to the header syntax and must not become part of the charset's name.
        QTest::newRow("quoted utf-8") << QByteArray("text/plain; charset=\"utf-8\"") << QString::fromUtf8("\xc3\xa9");
    }
    void charsets()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(VersionApiImpl::decodeBody(QByteArray("\xc3\xa9"), contentType), text);
    }
};

int main(int argc, char **argv)
{
    // The network calls need an application object for their event loop, and it must outlive both
    // runs.
    QCoreApplication app(argc, argv);
    TestAppUpdateRepository updates;
    TestVersionRepository versions;
    // A single | runs both classes even when one fails, where || would skip the other. The exit
    // code is zero only if both return zero.
    return QTest::qExec(&updates, argc, argv) | QTest::qExec(&versions, argc, argv);
}

#include "tst_app_update_repository.moc"
