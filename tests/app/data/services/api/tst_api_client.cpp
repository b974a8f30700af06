#include "core_routes.h"
#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/session_credentials.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "test_environment.h"

#include <QCoroTask>

#include "coro_wait.h"
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>

namespace {

class FailingAppInfoProvider : public AppInfoProvider {
public:
    QCoro::Task<AppInfoSnapshot> getAppInfo() override
    {
        co_return appInfoFromPackageInfo(PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("x7"), QStringLiteral("p")});
    }
};

struct Decoded {
    QString name;
    int count = 0;
    static Decoded fromJson(const QJsonValue &value)
    {
        if (!value.isObject())
            throw FormatException(QStringLiteral("data is not an object"));
        const QJsonObject o = value.toObject();
        return Decoded{o.value(QLatin1String("name")).toString(), o.value(QLatin1String("count")).toInt()};
    }
};

// The names we send, in the order received; the HTTP stack's own headers left out.
QStringList ourHeaderNames(const LocalService::Request &request)
{
    QStringList names;
    for (const auto &[name, value] : request.headers) {
        const QString n = QString::fromLatin1(name);
        if (n.startsWith(QLatin1String("X-"), Qt::CaseInsensitive) || n.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
            names.append(n);
    }
    return names;
}

const QStringList kAppHeaders{"X-App-Biz", "X-App-Bundle-Id", "X-JD-Report-Schema", "X-App-Version",
                              "X-App-Build-Number", "X-App-Platform", "X-App-OS-Name"};
const QStringList kFixedHeaders{"X-App-Biz", "X-App-Bundle-Id", "X-JD-Report-Schema"};
const QStringList kAnalyticsHeaders{"X-Analytics-Anonymous-Id", "X-Analytics-Trigger-Source", "X-Analytics-Screen"};

// QCoro::waitFor needs a default-constructible value; Result has none.

} // namespace

class TestApiClient : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LocalServiceFixture> fixture;
    PlatformAppInfoProvider appInfo{PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("7"), QStringLiteral("com.brevant.kestrova")}};
    FailingAppInfoProvider failingAppInfo;
    PlatformAppDeviceInfoProvider deviceInfo;
    SessionCredentials credentials;

    std::unique_ptr<ApiClientImpl> makeClient(AppInfoProvider *info = nullptr, Clock *clock = nullptr,
                                              std::optional<ApiOrigin> origin = std::nullopt)
    {
        auto client = std::make_unique<ApiClientImpl>(
            origin.value_or(ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), fixture->port()}),
            &credentials, &deviceInfo, info ? info : &appInfo,
            []() -> QCoro::Task<HttpHeaders> {
                co_return HttpHeaders{{"X-Analytics-Anonymous-Id", "anon_1"},
                                      {"X-Analytics-Trigger-Source", "app"},
                                      {"X-Analytics-Screen", "home"}};
            },
            clock);
        return client;
    }

    const LocalService::Request &lastRequest() { return fixture->service().requests().constLast(); }

private slots:
    void init()
    {
        fixture = std::make_unique<LocalServiceFixture>();
        credentials.setToken(QStringLiteral("secret-token"));
    }
    void cleanup() { fixture.reset(); }

    void headersInOrder_data()
    {
        QTest::addColumn<bool>("appInfoFails");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("requireAuth");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("signed request") << false << true << true << kAppHeaders + kAnalyticsHeaders + QStringList{"authorization"};
        QTest::newRow("app info unreadable") << true << true << true << kFixedHeaders + kAnalyticsHeaders + QStringList{"authorization"};
        QTest::newRow("signed out") << false << false << true << kAppHeaders + kAnalyticsHeaders;
        QTest::newRow("sign-in request") << false << true << false << kAppHeaders + kAnalyticsHeaders;
    }
    void headersInOrder()
    {
        QFETCH(bool, appInfoFails);
        QFETCH(bool, signedIn);
        QFETCH(bool, requireAuth);
        QFETCH(QStringList, expected);
        auto client = makeClient(appInfoFails ? &failingAppInfo : nullptr);
        if (!signedIn)
            credentials.setToken(std::nullopt);
        const auto result = testsupport::awaitTask(client->sendRequest<Decoded>(
            Decoded::fromJson, "POST", "/api/test/envelope/ok-data",
            {.jsonBody = QJsonObject{{"phone", "138"}}, .queryParams = QueryParams{{"b", "2"}, {"a", "x y&z"}},
             .requireAuth = requireAuth}));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        const auto &request = lastRequest();
        QCOMPARE(ourHeaderNames(request), expected);
        QCOMPARE(request.header("X-App-Biz"), QByteArray("interview"));
        QCOMPARE(request.header("X-App-Bundle-Id"), QByteArray("com.brevant.kestrova"));
        QCOMPARE(request.header("X-JD-Report-Schema"), QByteArray("2"));
        if (!appInfoFails) {
            QCOMPARE(request.header("X-App-Version"), QByteArray("1.2.3"));
            QCOMPARE(request.header("X-App-Build-Number"), QByteArray("7"));
            QCOMPARE(request.header("X-App-OS-Name"), QByteArray("macos"));
        }
        if (signedIn && requireAuth)
            QCOMPARE(request.header("authorization"), QByteArray("Bearer secret-token"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.jsonBody().value("phone").toString(), QStringLiteral("138"));
        // Query keys keep their order and are encoded.
        QCOMPARE(request.query.toString(QUrl::FullyEncoded), QStringLiteral("b=2&a=x%20y%26z"));
    }

    void envelope_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("outcome"); // value, absent, api, format
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("businessCode");
        QTest::newRow("ok with data") << "ok-data" << "value" << 0 << 0;
        QTest::newRow("ok without data") << "ok-no-data" << "absent" << 0 << 0;
        QTest::newRow("ok with null data") << "ok-null-data" << "absent" << 0 << 0;
        QTest::newRow("business code") << "business" << "api" << 200 << 407002;
        QTest::newRow("500 with an envelope") << "server-error" << "api" << 500 << 0;
        QTest::newRow("201 is not success") << "created" << "api" << 201 << 0;
        QTest::newRow("redirect to another origin is not followed") << "redirect-away" << "api" << 302 << 0;
        QTest::newRow("404") << "no-such-case" << "api" << 404 << 0;
        QTest::newRow("invalid utf-8") << "invalid-utf8" << "format" << 0 << 0;
        QTest::newRow("not json") << "not-json" << "format" << 0 << 0;
        QTest::newRow("not an object") << "not-object" << "format" << 0 << 0;
        QTest::newRow("code missing") << "code-missing" << "format" << 0 << 0;
        QTest::newRow("code as text") << "code-text" << "format" << 0 << 0;
        QTest::newRow("code with a fraction") << "code-fraction" << "format" << 0 << 0;
        QTest::newRow("code written 0.0") << "code-zero-point-zero" << "format" << 0 << 0;
        QTest::newRow("data of the wrong type") << "data-wrong-type" << "format" << 0 << 0;
    }
    void envelope()
    {
        QFETCH(QString, which);
        QFETCH(QString, outcome);
        QFETCH(int, status);
        QFETCH(int, businessCode);
        auto client = makeClient();
        int decoded = 0;
        const auto result = testsupport::awaitTask(client->sendRequest<Decoded>(
            [&decoded](const QJsonValue &v) {
                ++decoded;
                return Decoded::fromJson(v);
            },
            "GET", "/api/test/envelope/" + which));
        if (outcome == QLatin1String("value")) {
            QVERIFY2(result.isOk() && result.hasValue(), qPrintable(result.toString()));
            QCOMPARE(result.value().name, QStringLiteral("kestrova"));
            QCOMPARE(result.value().count, 3);
        } else if (outcome == QLatin1String("absent")) {
            QVERIFY2(result.isOk() && !result.hasValue(), qPrintable(result.toString()));
            QCOMPARE(decoded, 0);
        } else if (outcome == QLatin1String("api")) {
            const auto *error = result.errorAs<ApiError>();
            QVERIFY2(error, qPrintable(result.toString()));
            QCOMPARE(error->httpStatusCode, status);
            QCOMPARE(error->businessCode, businessCode);
            if (status != 302) // Qt drops the body of a redirect it refuses to follow
                QVERIFY(!error->response.isEmpty());
            if (which == QLatin1String("business"))
                QCOMPARE(error->response, QStringLiteral(R"({"code":407002,"msg":"积分不足"})"));
        } else {
            QVERIFY2(result.errorAs<FormatException>(), qPrintable(result.toString()));
        }
    }

    void unauthorizedIsSignalledOnlyForSignedCalls_data()
    {
        QTest::addColumn<bool>("requireAuth");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("emissions");
        QTest::newRow("signed") << true << true << 1;
        QTest::newRow("signed call while signed out") << true << false << 1;
        QTest::newRow("sign-in request") << false << true << 0;
    }
    void unauthorizedIsSignalledOnlyForSignedCalls()
    {
        QFETCH(bool, requireAuth);
        QFETCH(bool, signedIn);
        QFETCH(int, emissions);
        if (!signedIn)
            credentials.setToken(std::nullopt);
        auto client = makeClient();
        QSignalSpy unauthorized(client.get(), &BaseApiClient::unauthorized);
        const auto result = testsupport::awaitTask(client->sendRequest<Decoded>(
            Decoded::fromJson, "GET", "/api/test/envelope/unauthorized", {.requireAuth = requireAuth}));
        const auto *error = result.errorAs<ApiError>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->httpStatusCode, 401);
        QCOMPARE(error->businessCode, 0);
        QCOMPARE(error->response, QStringLiteral(R"({"code":401001,"msg":"expired"})"));
        QCOMPARE(unauthorized.count(), emissions); // already emitted when the call returns
    }

    void preCancelledRequestNeverReachesTheService()
    {
        auto client = makeClient();
        auto cancellation = std::make_shared<ApiRequestCancellation>();
        cancellation->cancel();
        const auto result = testsupport::awaitTask(client->sendRequest<Decoded>(
            Decoded::fromJson, "GET", "/api/test/envelope/ok-data", {.cancellation = cancellation}));
        QVERIFY(result.errorAs<ApiRequestCancelledException>());
        QCOMPARE(result.error().toString(), QStringLiteral("API request cancelled"));
        QTest::qWait(50);
        QVERIFY(fixture->service().requests().isEmpty());
    }

    void cancelInFlightEndsTheCall()
    {
        auto client = makeClient();
        auto cancellation = std::make_shared<ApiRequestCancellation>();
        auto task = client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/test/envelope/stall",
                                                 {.cancellation = cancellation});
        QTRY_COMPARE(fixture->service().requests().size(), 1);
        cancellation->cancel();
        const auto result = testsupport::awaitTask(std::move(task));
        QVERIFY2(result.errorAs<NetworkException>(), qPrintable(result.toString()));
        QVERIFY(cancellation->isCancelled());
    }

    void connectionFailureIsAnError()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        auto client = makeClient(nullptr, nullptr, ApiOrigin{"http", "127.0.0.1", port});
        const auto result = testsupport::awaitTask(client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/x"));
        QVERIFY2(result.errorAs<NetworkException>(), qPrintable(result.toString()));
    }

    // WebSockets.

    void webSocketCarriesTokenInQuery_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expectedQuery");
        QTest::newRow("signed in") << true << "lang=zh&token=secret-token";
        QTest::newRow("signed out") << false << "lang=zh&token=";
    }
    void webSocketCarriesTokenInQuery()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, expectedQuery);
        if (!signedIn)
            credentials.setToken(std::nullopt);
        auto client = makeClient();
        const auto result = testsupport::awaitTask(client->connectWebSocket("/api/test/ws/echo", {{"lang", "zh"}}));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        const auto &handshakes = coreRoutesState(fixture->service()).webSocketHandshakes;
        QCOMPARE(handshakes.size(), 1);
        QCOMPARE(handshakes[0].path, QStringLiteral("/api/test/ws/echo"));
        QCOMPARE(handshakes[0].query.toString(QUrl::FullyEncoded), expectedQuery);
        QCOMPARE(handshakes[0].header("X-App-Biz"), QByteArray("interview"));
        QVERIFY(handshakes[0].header("authorization").isEmpty());

        // The channel is the live socket.
        QSignalSpy echoed(result.value().get(), &QWebSocket::textMessageReceived);
        result.value()->sendTextMessage(QStringLiteral("ping"));
        QVERIFY(echoed.wait());
        QCOMPARE(echoed.at(0).at(0).toString(), QStringLiteral("ping"));
    }

    void absoluteWebSocketAddressMergesQuery()
    {
        auto client = makeClient();
        const QString address = QStringLiteral("ws://127.0.0.1:%1/api/test/ws/echo?node=a&token=edge").arg(fixture->port());
        const auto result = testsupport::awaitTask(client->connectWebSocket(address, {{"node", "b"}, {"x", "1"}}, false));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        const auto &handshakes = coreRoutesState(fixture->service()).webSocketHandshakes;
        QCOMPARE(handshakes.size(), 1);
        QCOMPARE(handshakes[0].query.toString(QUrl::FullyEncoded), QStringLiteral("node=b&token=edge&x=1"));
    }

    void signedWebSocketRefusesAnotherOrigin()
    {
        auto client = makeClient();
        const auto result = testsupport::awaitTask(
            client->connectWebSocket(QStringLiteral("ws://127.0.0.1:%1/api/test/ws/echo").arg(coreRoutesState(fixture->service()).silentPort)));
        const auto *error = result.errorAs<RawWebSocketSecurityException>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->message, QStringLiteral("WebSocket URL must use the configured API origin."));
    }

    void sameOriginRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // the address, or the refusal message
        const QString origin = QStringLiteral("WebSocket URL must use the configured API origin.");
        QTest::newRow("relative with query") << "/api/mock/session?id=5" << "wss://api.kestrova.test:443/api/mock/session?id=5";
        QTest::newRow("relative without query") << " /api/mock " << "wss://api.kestrova.test:443/api/mock";
        QTest::newRow("other letter case, no port") << "wss://API.Kestrova.TEST/s?id=1" << "wss://api.kestrova.test/s?id=1";
        QTest::newRow("explicit 443") << "wss://api.kestrova.test:443/s" << "wss://api.kestrova.test:443/s";
        QTest::newRow("empty") << "   " << "WebSocket URL is invalid.";
        QTest::newRow("unparsable") << "wss://api.kestrova.test:99999999/s" << "WebSocket URL is invalid.";
        QTest::newRow("empty fragment") << "wss://api.kestrova.test/s#" << "WebSocket URL must not contain user info or a fragment.";
        QTest::newRow("user info") << "wss://me@api.kestrova.test/s" << "WebSocket URL must not contain user info or a fragment.";
        QTest::newRow("token key") << "/s?Token=abc" << "WebSocket credentials must not be placed in the query.";
        QTest::newRow("relative without slash") << "api/s" << "Relative WebSocket URL must start with /.";
        QTest::newRow("other port") << "wss://api.kestrova.test:8443/s" << origin;
        QTest::newRow("plain ws") << "ws://api.kestrova.test/s" << origin;
        QTest::newRow("ws on 443") << "ws://api.kestrova.test:443/s" << origin;
        QTest::newRow("other host") << "wss://evil.test/s" << origin;
        QTest::newRow("look-alike host") << "wss://api.kestrova.test.evil.test/s" << origin;
        QTest::newRow("https") << "https://api.kestrova.test/s" << origin;
        QTest::newRow("authority without scheme") << "//api.kestrova.test/s" << origin;
        QTest::newRow("scheme without host") << "wss:/s" << origin;
    }
    void sameOriginRules()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        auto client = makeClient(nullptr, nullptr, ApiOrigin{"https", "api.kestrova.test", 443});
        QString actual;
        try {
            actual = client->_sameOriginWebSocketUri(url).toString(QUrl::FullyEncoded);
        } catch (const RawWebSocketSecurityException &e) {
            actual = e.message;
        }
        QCOMPARE(actual, expected);
    }

    void rawSameOriginSendsAuthorizationHeader()
    {
        auto client = makeClient();
        const auto result = testsupport::awaitTask(client->connectRawSameOriginWebSocket("/api/test/ws/echo?session=9"));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        const auto &handshakes = coreRoutesState(fixture->service()).webSocketHandshakes;
        QCOMPARE(handshakes.size(), 1);
        QCOMPARE(handshakes[0].query.toString(QUrl::FullyEncoded), QStringLiteral("session=9"));
        QCOMPARE(handshakes[0].header("authorization"), QByteArray("Bearer secret-token"));
        QCOMPARE(handshakes[0].header("X-App-Bundle-Id"), QByteArray("com.brevant.kestrova"));
    }

    void rawSameOriginWithoutTokenDoesNotConnect_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("signed out") << QString();
        QTest::newRow("blank") << QStringLiteral("  ");
    }
    void rawSameOriginWithoutTokenDoesNotConnect()
    {
        QFETCH(QString, token);
        if (token.isNull())
            credentials.setToken(std::nullopt);
        else
            credentials.setToken(token);
        auto client = makeClient();
        const auto result = testsupport::awaitTask(client->connectRawSameOriginWebSocket("/api/test/ws/echo"));
        const auto *error = result.errorAs<RawWebSocketSecurityException>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->message, QStringLiteral("Authenticated WebSocket requires a Bearer token."));
        QTest::qWait(50);
        QVERIFY(coreRoutesState(fixture->service()).webSocketHandshakes.isEmpty());
    }

    void webSocketOpenLimitIs15Seconds()
    {
        FakeClock clock;
        const quint16 silent = coreRoutesState(fixture->service()).silentPort;
        auto client = makeClient(nullptr, &clock, ApiOrigin{"http", "127.0.0.1", silent});
        bool settled = false;
        std::optional<Result<WebSocketChannel>> outcome;
        auto task = client->connectWebSocket("/never").then([&](Result<WebSocketChannel> r) {
            settled = true;
            outcome = std::move(r);
        });
        QTest::qWait(100); // the TCP connection is up; the handshake answer never comes
        clock.advance(BaseApiClient::kWebSocketOpenLimitMs - 1);
        QVERIFY(!settled);
        clock.advance(1);
        QTRY_VERIFY(settled);
        QVERIFY2(outcome->errorAs<TimeoutException>(), qPrintable(outcome->toString()));
    }
};

KESTROVA_TEST_MAIN(TestApiClient)
#include "tst_api_client.moc"
