/*
 * Runs the API client against a local service and checks what goes out and how each kind of answer
 * comes back. Every test gets a fresh service and a signed-in session from init(), builds its
 * client, mostly through makeClient(), starts a call and waits for its Result. Error types tell
 * the causes apart: ApiError for an answer that reports failure, FormatException for a body that
 * cannot be used, NetworkException for a broken or silent connection. The first half covers HTTP
 * requests, the second the WebSocket calls. Many tests also look at the service's own records,
 * since a refusal must send nothing and an abandoned reply must be closed.
 */
#include "core_routes.h"
#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/reply_limits.h"
#include "data/services/api/session_credentials.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "test_environment.h"

#include <QCoroSignal>
#include <QCoroTask>

#include "coro_wait.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebSocket>

namespace {

// Stands in for app info that cannot be read. It goes through the real conversion with the build
// number "x7", where the working provider of the test class has "7".
class FailingAppInfoProvider : public AppInfoProvider {
public:
    QCoro::Task<AppInfoSnapshot> getAppInfo() override
    {
        co_return appInfoFromPackageInfo(PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("x7"), QStringLiteral("p")});
    }
};

// The smallest payload that can show whether decoding took place. A value that is not an object
// throws, while a missing name or count falls back to an empty text or 0.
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
    // The order is kept, because headersInOrder compares the whole list. Content-Type does not
    // match the filter and is checked there separately.
    QStringList names;
    for (const auto &[name, value] : request.headers) {
        const QString n = QString::fromLatin1(name);
        if (n.startsWith(QLatin1String("X-"), Qt::CaseInsensitive) || n.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
            names.append(n);
    }
    return names;
}

// The order of this list is part of the expectation. Its first three entries are also
// kFixedHeaders, the ones that remain when app info cannot be read.
const QStringList kAppHeaders{"X-App-Biz", "X-App-Bundle-Id", "X-JD-Report-Schema", "X-App-Version",
                              "X-App-Build-Number", "X-App-Platform", "X-App-OS-Name"};
const QStringList kFixedHeaders{"X-App-Biz", "X-App-Bundle-Id", "X-JD-Report-Schema"};
const QStringList kAnalyticsHeaders{"X-Analytics-Anonymous-Id", "X-Analytics-Trigger-Source", "X-Analytics-Screen"};

// QCoro::waitFor needs a default-constructible value; Result has none.

// Holds a header provider until the test opens it.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// With a gate the coroutine is suspended until opened() is emitted; with a null pointer it
// finishes at once. The gate is held by pointer and has to outlive the wait.
QCoro::Task<HttpHeaders> headersAfter(Gate *gate)
{
    if (gate)
        co_await qCoro(gate, &Gate::opened);
    co_return HttpHeaders{};
}

} // namespace

// Clients are handed pointers to the members below, so the members must outlive them. Each test
// keeps its client in a local variable, which is gone before cleanup() runs.
class TestApiClient : public QObject {
    Q_OBJECT

private:
    QNetworkAccessManager network;
    // Replaced by init() before every test and every data row, so counts of requests and
    // handshakes start at zero and the port may change.
    std::unique_ptr<LocalServiceFixture> fixture;
    PlatformAppInfoProvider appInfo{PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("7"), QStringLiteral("com.brevant.kestrova")}};
    FailingAppInfoProvider failingAppInfo;
    PlatformAppDeviceInfoProvider deviceInfo;
    // Tests change this object directly to sign out. The next init() puts the token back.
    SessionCredentials credentials;

    // Each argument replaces one part of the usual setup; what is left out falls back to the local
    // service, the working app info and fixed analytics headers.
    std::unique_ptr<BaseApiClient> makeClient(AppInfoProvider *info = nullptr, Clock *clock = nullptr,
                                              std::optional<ApiOrigin> origin = std::nullopt,
                                              ApiTimeLimits limits = {},
                                              BaseApiClient::AnalyticsHeadersProvider analyticsHeaders = {})
    {
        // An empty function counts as "not given" and gets the three headers that
        // kAnalyticsHeaders lists, in the same order.
        if (!analyticsHeaders) {
            analyticsHeaders = []() -> QCoro::Task<HttpHeaders> {
                co_return HttpHeaders{{"X-Analytics-Anonymous-Id", "anon_1"},
                                      {"X-Analytics-Trigger-Source", "app"},
                                      {"X-Analytics-Screen", "home"}};
            };
        }
        auto client = std::make_unique<BaseApiClient>(
            &network, origin.value_or(ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), fixture->port()}),
            &credentials, &deviceInfo, info ? info : &appInfo, std::move(analyticsHeaders), clock, limits);
        return client;
    }

    // Needs at least one recorded request, since constLast() may not be called on an empty list.
    // The reference points into the service's own record.
    const LocalService::Request &lastRequest() { return fixture->service().requests().constLast(); }

private slots:
    void init()
    {
        // Qt Test calls init() before each data row, not just once per test function.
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
        // The authorization header comes last, after the app and analytics headers.
        QTest::newRow("signed request") << false << true << true << kAppHeaders + kAnalyticsHeaders + QStringList{"authorization"};
        // Unreadable app info costs the version, build and platform headers but does not fail the
        // call.
        QTest::newRow("app info unreadable") << true << true << true << kFixedHeaders + kAnalyticsHeaders + QStringList{"authorization"};
        // A call that requires authorization is still sent when there is no token, just without
        // the header. The service's 401 is then the answer to act on.
        QTest::newRow("signed out") << false << false << true << kAppHeaders + kAnalyticsHeaders;
        // The token is set but must stay out of a request that does not ask for it.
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
        // The query is given with b before a and with a space and an ampersand in one value. It
        // must arrive as b=2&a=x%20y%26z: sorting would change the order, and an unencoded & would
        // start a third parameter.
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
        // When app info fails these headers are missing, which the comparison of names above has
        // already settled.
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

    // Each row is sent three ways: data required (T), data that may be null (std::optional<T>)
    // and data ignored (void). Outcomes: value, none (Ok holding none), ok (void Ok), api,
    // format.
    void envelope_data()
    {
        // The last two columns are read for the outcome "api" alone; rows that expect another
        // outcome hold zeros there.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("optional");
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("businessCode");
        QTest::newRow("ok with data") << "ok-data" << "value" << "value" << "ok" << 0 << 0;
        // The same body gives three results: a required value is a format error, an optional one
        // is empty, and a call that ignores data succeeds. An explicit null in the next row counts
        // as missing.
        QTest::newRow("ok without data") << "ok-no-data" << "format" << "none" << "ok" << 0 << 0;
        QTest::newRow("ok with null data") << "ok-null-data" << "format" << "none" << "ok" << 0 << 0;
        // A failure under HTTP status 200: the envelope's own code is not zero, and it is what
        // ends up in businessCode.
        QTest::newRow("business code") << "business" << "api" << "api" << "api" << 200 << 407002;
        // When the HTTP status itself is the failure, businessCode is expected to be 0, here and
        // in the rows up to 404.
        QTest::newRow("500 with an envelope") << "server-error" << "api" << "api" << "api" << 500 << 0;
        QTest::newRow("201 is not success") << "created" << "api" << "api" << "api" << 201 << 0;
        // The call ends with the 302 as an ApiError.
        QTest::newRow("redirect to another origin is not followed")
            << "redirect-away" << "api" << "api" << "api" << 302 << 0;
        QTest::newRow("404") << "no-such-case" << "api" << "api" << "api" << 404 << 0;
        QTest::newRow("invalid utf-8") << "invalid-utf8" << "format" << "format" << "format" << 0 << 0;
        QTest::newRow("not json") << "not-json" << "format" << "format" << "format" << 0 << 0;
        QTest::newRow("not an object") << "not-object" << "format" << "format" << "format" << 0 << 0;
        QTest::newRow("code missing") << "code-missing" << "format" << "format" << "format" << 0 << 0;
        QTest::newRow("code as text") << "code-text" << "format" << "format" << "format" << 0 << 0;
        QTest::newRow("code with a fraction") << "code-fraction" << "format" << "format" << "format" << 0 << 0;
        // 0.0 equals zero as a number but is still refused, so a check that compares values alone
        // would let this row fail.
        QTest::newRow("code written 0.0") << "code-zero-point-zero" << "format" << "format" << "format" << 0 << 0;
        // The mismatch shows up when the data is decoded, so the call that ignores data still
        // succeeds.
        QTest::newRow("data of the wrong type") << "data-wrong-type" << "format" << "format" << "ok" << 0 << 0;
    }
    void envelope()
    {
        QFETCH(QString, which);
        QFETCH(QString, required);
        QFETCH(QString, optional);
        QFETCH(QString, ignored);
        QFETCH(int, status);
        QFETCH(int, businessCode);
        auto client = makeClient();
        // Counts the calls of the decoder over the required and the optional request together.
        int decoded = 0;
        const auto decode = [&decoded](const QJsonValue &v) {
            ++decoded;
            return Decoded::fromJson(v);
        };
        const QString path = "/api/test/envelope/" + which;

        // A generic lambda, because the three calls return different Result types. That dependent
        // type is also why errorAs needs the template keyword.
        const auto checkError = [&](const QString &outcome, const auto &result) {
            if (outcome == QLatin1String("format")) {
                QVERIFY2(result.template errorAs<FormatException>(), qPrintable(result.toString()));
                return;
            }
            // Also catches a misspelled outcome in the table, which would otherwise be treated as
            // an expected ApiError.
            QCOMPARE(outcome, QStringLiteral("api"));
            const auto *error = result.template errorAs<ApiError>();
            QVERIFY2(error, qPrintable(result.toString()));
            QCOMPARE(error->httpStatusCode, status);
            QCOMPARE(error->businessCode, businessCode);
            if (status != 302) // Qt drops the body of a redirect it refuses to follow
                QVERIFY(!error->response.isEmpty());
            // The raw body is kept as it was received, including the text beyond ASCII.
            if (which == QLatin1String("business"))
                QCOMPARE(error->response, QStringLiteral(R"({"code":407002,"msg":"积分不足"})"));
        };

        const auto asRequired = testsupport::awaitTask(client->sendRequest<Decoded>(decode, "GET", path));
        if (required == QLatin1String("value")) {
            QVERIFY2(asRequired.isOk(), qPrintable(asRequired.toString()));
            QCOMPARE(asRequired.value().name, QStringLiteral("kestrova"));
            QCOMPARE(asRequired.value().count, 3);
        } else {
            checkError(required, asRequired);
            // A failed check inside checkError returns from the lambda alone. Without this test
            // the function would go on to the next request after a failure.
            if (QTest::currentTestFailed())
                return;
        }

        const auto asOptional =
            testsupport::awaitTask(client->sendRequest<std::optional<Decoded>>(decode, "GET", path));
        if (optional == QLatin1String("value")) {
            // isOk() comes first so that value() is not read from a Result that holds an error.
            QVERIFY2(asOptional.isOk() && asOptional.value(), qPrintable(asOptional.toString()));
            QCOMPARE(asOptional.value()->name, QStringLiteral("kestrova"));
        } else if (optional == QLatin1String("none")) {
            QVERIFY2(asOptional.isOk() && !asOptional.value(), qPrintable(asOptional.toString()));
            // Holds for the required request too: rows with the outcome "none" expect a format
            // error there, and it has to be raised before the decoder is called.
            QCOMPARE(decoded, 0); // a missing data is never handed to fromJson
        } else {
            checkError(optional, asOptional);
            if (QTest::currentTestFailed())
                return;
        }

        // The form without a decoder. Rows that fail at the status or in the envelope must fail
        // here as well, since ignoring the data does not mean ignoring the answer.
        const auto asIgnored = testsupport::awaitTask(client->sendRequest<void>("GET", path));
        if (ignored == QLatin1String("ok"))
            QVERIFY2(asIgnored.isOk(), qPrintable(asIgnored.toString()));
        else
            checkError(ignored, asIgnored);
    }

    void unauthorizedIsSignalledOnlyForSignedCalls_data()
    {
        QTest::addColumn<bool>("requireAuth");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("emissions");
        QTest::newRow("signed") << true << true << 1;
        // What counts is that the call asked for authorization, not that a token was there to
        // send.
        QTest::newRow("signed call while signed out") << true << false << 1;
        // A 401 on a sign-in request concerns that request and not the session, so the signal must
        // stay silent even though a token is set.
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
        // The spy is attached before the call, since a signal emitted earlier would not be
        // counted.
        QSignalSpy unauthorized(client.get(), &BaseApiClient::unauthorized);
        const auto result = testsupport::awaitTask(client->sendRequest<Decoded>(
            Decoded::fromJson, "GET", "/api/test/envelope/unauthorized", {.requireAuth = requireAuth}));
        const auto *error = result.errorAs<ApiError>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->httpStatusCode, 401);
        // The body carries code 401001, but for an HTTP failure that code remains in the response
        // text and is not copied to businessCode.
        QCOMPARE(error->businessCode, 0);
        QCOMPARE(error->response, QStringLiteral(R"({"code":401001,"msg":"expired"})"));
        QCOMPARE(unauthorized.count(), emissions); // already emitted when the call returns
    }

    void preCancelledRequestNeverReachesTheService()
    {
        auto client = makeClient();
        auto cancellation = std::make_shared<ApiRequestCancellation>();
        // Cancelled before sendRequest is called, which gives a different error type from a
        // cancellation in flight, tested next.
        cancellation->cancel();
        const auto result = testsupport::awaitTask(client->sendRequest<Decoded>(
            Decoded::fromJson, "GET", "/api/test/envelope/ok-data", {.cancellation = cancellation}));
        QVERIFY(result.errorAs<ApiRequestCancelledException>());
        QCOMPARE(result.error().toString(), QStringLiteral("API request cancelled"));
        // Leaves time for a request sent by mistake to reach the service; checking at once could
        // pass too early.
        QTest::qWait(50);
        QVERIFY(fixture->service().requests().isEmpty());
    }

    void cancelInFlightEndsTheCall()
    {
        auto client = makeClient();
        auto cancellation = std::make_shared<ApiRequestCancellation>();
        // The task is kept and not awaited yet, so the test can act while the call is running.
        auto task = client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/test/envelope/stall",
                                                 {.cancellation = cancellation});
        // Cancelling before the service has seen the request would test the case above instead of
        // this one.
        QTRY_COMPARE(fixture->service().requests().size(), 1);
        cancellation->cancel();
        const auto result = testsupport::awaitTask(std::move(task));
        // Once the request is under way, cancelling aborts the connection and the call ends as a
        // network failure, not as ApiRequestCancelledException.
        QVERIFY2(result.errorAs<NetworkException>(), qPrintable(result.toString()));
        QVERIFY(cancellation->isCancelled());
    }

    void connectionFailureIsAnError()
    {
        QTcpServer closed;
        // Port 0 lets the system pick a free port. After close() nothing listens on it, so the
        // connection attempt fails without relying on a fixed port number.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        auto client = makeClient(nullptr, nullptr, ApiOrigin{"http", "127.0.0.1", port});
        const auto result = testsupport::awaitTask(client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/x"));
        QVERIFY2(result.errorAs<NetworkException>(), qPrintable(result.toString()));
    }

    // A reply that stops before its end fails as what stopped it, even where the part that
    // arrived is valid JSON.
    void cutShortReplyFailsAsItsCause_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("cancelAfterHead");
        // In the first three rows the service ends the reply early by itself; in the last the
        // client does so.
        QTest::newRow("Content-Length larger than the body") << "short-content-length" << false;
        QTest::newRow("chunked body without its last chunk") << "chunked-unfinished" << false;
        QTest::newRow("closed mid-body") << "closed-mid-body" << false;
        QTest::newRow("cancelled after the head") << "head-then-hold" << true;
    }
    void cutShortReplyFailsAsItsCause()
    {
        QFETCH(QString, which);
        QFETCH(bool, cancelAfterHead);
        auto client = makeClient();
        // Passed in every row but used in one, so the same call covers both kinds of ending.
        auto cancellation = std::make_shared<ApiRequestCancellation>();
        auto task = client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/test/envelope/" + which,
                                                 {.cancellation = cancellation});
        if (cancelAfterHead) {
            QTRY_COMPARE(fixture->service().requests().size(), 1);
            QTest::qWait(200); // the head and the first bytes of the body are in
            cancellation->cancel();
        }
        const auto result = testsupport::awaitTask(std::move(task));
        const auto *error = result.errorAs<NetworkException>();
        QVERIFY2(error, qPrintable(result.toString()));
        if (cancelAfterHead) {
            // The cancelled call must report Qt's cancel code. The other rows fix the error type
            // alone, not its code.
            QCOMPARE(error->code, int(QNetworkReply::OperationCanceledError));
            // Shows that the connection was closed and not left open behind a finished call. The
            // service notices this a little later, hence the retrying check.
            QTRY_COMPARE(coreRoutesState(fixture->service()).envelopesClosedByClient, QStringList{which});
        }
    }

    void bodiesAreCapped_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("outcome"); // value, format, api
        QTest::addColumn<QString>("kept");    // what an ApiError keeps of the body
        QTest::newRow("success body of exactly 16 MiB") << "at-cap" << "value" << QString();
        // Together with the row above this pins the limit to the byte: a body of exactly the cap
        // passes, one byte more fails.
        QTest::newRow("success body one byte past") << "over-cap" << "format" << QString();
        QTest::newRow("success body that never ends") << "huge" << "format" << QString();
        // An oversized error body is cut rather than refused, because the status still has to be
        // reported. The limit is also much lower than the one for a success body.
        QTest::newRow("error body past 1 MiB") << "error-over-cap" << "api" << QString(1024 * 1024, QLatin1Char('e'));
        // 1 MiB ends one byte into a three-byte character, which is left out.
        QTest::newRow("error body cut inside a character") << "error-over-cap-cjk" << "api"
                                                           << QString(1024 * 1024 / 3, QChar(0x4E2D));
    }
    void bodiesAreCapped()
    {
        QFETCH(QString, which);
        QFETCH(QString, outcome);
        QFETCH(QString, kept);
        auto client = makeClient();
        // The decoder returns just the length of the blob, so the Result carries a number and not
        // a copy of a body of up to 16 MiB.
        const auto result = testsupport::awaitTask(
            client->sendRequest<qsizetype>(
                [](const QJsonValue &data) { return data.toObject().value(QLatin1String("blob")).toString().size(); },
                "GET", "/api/test/envelope/" + which),
            20'000);
        if (outcome == QLatin1String("value")) {
            QVERIFY2(result.isOk(), qPrintable(result.toString()));
            // The cap counts the whole body, envelope included. The text around the blob takes 40
            // bytes, so at 16 MiB, or 16777216 bytes, the blob is expected to be 16777176 long.
            const qsizetype framing = QByteArray(R"({"code":0,"data":{"blob":""},"msg":"ok"})").size();
            QCOMPARE(result.value(), BaseApiClient::kMaxBodyBytes - framing);
        } else if (outcome == QLatin1String("format")) {
            QVERIFY2(result.errorAs<FormatException>(), qPrintable(result.toString()));
        } else {
            const auto *error = result.errorAs<ApiError>();
            QVERIFY2(error, qPrintable(result.toString()));
            QCOMPARE(error->httpStatusCode, 500);
            // Sizes come first because a wrong length is easier to read than two long texts. In
            // the row with three-byte characters, 1048576 bytes hold 349525 whole ones and one
            // byte over, so 349525 characters remain.
            QCOMPARE(error->response.size(), kept.size());
            QCOMPARE(error->response, kept);
        }
        // A body without end is not read to its end: the client hangs up.
        if (which == QLatin1String("huge"))
            QTRY_COMPARE(coreRoutesState(fixture->service()).envelopesClosedByClient, QStringList{which});
    }

    // Beside each call's cap, the bodies of all replies in flight share the network manager's
    // budget: a body that would take them past it fails as a body past its cap does (an error
    // body keeps what the budget had left), and a call gives back what it held when it ends.
    void bodiesShareOneBudget_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("outcome"); // format, api
        // This body passes under its own cap of 16 MiB, as bodiesAreCapped shows, so here it can
        // fail on the shared budget alone.
        QTest::newRow("success body past the budget") << "at-cap" << "format";
        QTest::newRow("error body past the budget") << "error-over-cap" << "api";
    }
    void bodiesShareOneBudget()
    {
        QFETCH(QString, which);
        QFETCH(QString, outcome);
        // 512 KiB is 524288 bytes, the number in the message below. It is smaller than the 1 MiB
        // that an error body may keep, so the budget is the limit that takes effect in both rows.
        constexpr qint64 kBudget = 512 * 1024;
        // A separate manager keeps the small budget away from the one the other tests share.
        QNetworkAccessManager own;
        const ReplyMemoryBudget *budget = new ReplyMemoryBudget(kBudget, &own);
        // The budget is looked up through the manager. If this found another object, the inUse()
        // checks below would watch a budget that the client does not use.
        QCOMPARE(ReplyMemoryBudget::of(&own), budget);
        // Built without makeClient(), which would use the shared manager. It is declared after own
        // and is therefore destroyed before it.
        BaseApiClient client(&own, ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), fixture->port()},
                             &credentials, &deviceInfo, &appInfo, {});
        const auto result = testsupport::awaitTask(
            client.sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/test/envelope/" + which), 20'000);
        if (outcome == QLatin1String("format")) {
            const auto *error = result.errorAs<FormatException>();
            QVERIFY2(error, qPrintable(result.toString()));
            QCOMPARE(error->message, QStringLiteral("Response bodies in flight are larger than 524288 bytes"));
        } else {
            const auto *error = result.errorAs<ApiError>();
            QVERIFY2(error, qPrintable(result.toString()));
            QCOMPARE(error->httpStatusCode, 500);
            // Nothing else is in flight, so the error body may take the whole budget: 524288
            // letters are kept and the rest is dropped.
            QCOMPARE(error->response, QString(kBudget, QLatin1Char('e')));
        }
        // Failed calls must give back their share too. Whatever stayed booked here would shrink
        // the budget for every later call on this manager.
        QCOMPARE(budget->inUse(), 0);
        // An ordinary call after the failure proves that the budget can really be used again, not
        // just that its counter reads zero.
        const auto small = testsupport::awaitTask(
            client.sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/test/envelope/ok-data"));
        QVERIFY2(small.isOk(), qPrintable(small.toString()));
        QCOMPARE(budget->inUse(), 0);
    }

    // The 30 s inactivity limit, shortened: a silent service fails the call, a slow one does not.
    void silentServiceFailsTheCall_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("no head at all") << "stall" << false;
        QTest::newRow("silent after part of the body") << "head-then-hold" << false;
        // Separates an inactivity limit from a limit on the whole call: as long as bytes keep
        // coming, the time starts over.
        QTest::newRow("slow, never silent for long") << "trickle" << true;
    }
    void silentServiceFailsTheCall()
    {
        QFETCH(QString, which);
        QFETCH(bool, succeeds);
        // Only the inactivity limit is changed; the other limits keep their defaults.
        auto client = makeClient(nullptr, nullptr, std::nullopt, {.inactivityMs = 400});
        const auto result = testsupport::awaitTask(
            client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/test/envelope/" + which));
        if (succeeds) {
            QVERIFY2(result.isOk(), qPrintable(result.toString()));
            QCOMPARE(result.value().name, QStringLiteral("kestrova"));
            return;
        }
        const auto *error = result.errorAs<NetworkException>();
        QVERIFY2(error, qPrintable(result.toString()));
        // The limit in the message is the configured one, so a hard-coded 30 seconds would fail
        // here.
        QCOMPARE(error->message, QStringLiteral("No data from the service for 400 ms"));
        // Part of the reply had arrived, so the client also has to close the connection and not
        // just stop waiting. The "stall" row is not checked for this.
        if (which == QLatin1String("head-then-hold"))
            QTRY_COMPARE(coreRoutesState(fixture->service()).envelopesClosedByClient, QStringList{which});
    }

    // The client destroyed while a call waits: the call ends without touching it.
    void clientGoneMidCall_data()
    {
        QTest::addColumn<bool>("duringHeaders");
        // The two rows stop the call at different waits: before anything is sent, and after the
        // request has reached the service.
        QTest::newRow("while the headers gather") << true;
        QTest::newRow("while the answer is on its way") << false;
    }
    void clientGoneMidCall()
    {
        QFETCH(bool, duringHeaders);
        // Declared before the client and the task, since the suspended header provider still
        // refers to it after the client is gone.
        Gate gate;
        // The provider waits on the gate in the first row and returns empty headers at once in the
        // second.
        auto client = makeClient(nullptr, nullptr, std::nullopt, {},
                                 [&gate, duringHeaders]() { return headersAfter(duringHeaders ? &gate : nullptr); });
        QStringList calls;
        // The answer sent below is a 401 to a signed call, which would normally raise this signal.
        // The list has to stay empty because the client no longer exists.
        connect(client.get(), &BaseApiClient::unauthorized, this, [&calls]() { calls << "unauthorized"; });
        CoreRoutesState &state = coreRoutesState(fixture->service());
        auto task = client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/test/envelope/held");
        // Waits until the service holds the request open, so that destroying the client falls
        // between request and answer.
        if (!duringHeaders)
            QTRY_COMPARE(state.heldEnvelopes.size(), 1);
        client.reset();
        // Whatever the call was waiting for happens now, after the client is destroyed. The
        // resumed code has to notice that before it uses any member of the client.
        if (duringHeaders)
            emit gate.opened();
        else
            LocalService::sendRaw(state.heldEnvelopes.takeFirst(), R"({"code":401001,"msg":"expired"})",
                                  "application/json", QHttpServerResponder::StatusCode::Unauthorized);
        const auto result = testsupport::awaitTask(std::move(task));
        QVERIFY2(result.errorAs<ApiRequestCancelledException>(), qPrintable(result.toString()));
        QVERIFY(calls.isEmpty());
        // The headers were completed after the client had gone, so no request may follow. In the
        // other row one was sent by design.
        if (duringHeaders) {
            QTest::qWait(50);
            QVERIFY(fixture->service().requests().isEmpty());
        }
    }

    // WebSockets.

    void webSocketCarriesTokenInQuery_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expectedQuery");
        QTest::newRow("signed in") << true << "lang=zh&token=secret-token";
        // Signed out, the token key is still sent, with an empty value, and the socket opens. The
        // raw form tested further down refuses to connect in this case.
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
        // The token is appended after the caller's own parameters.
        QCOMPARE(handshakes[0].query.toString(QUrl::FullyEncoded), expectedQuery);
        QCOMPARE(handshakes[0].header("X-App-Biz"), QByteArray("interview"));
        // This form puts the token in the query and must not send it a second time as a header;
        // connectRawSameOriginWebSocket does the reverse.
        QVERIFY(handshakes[0].header("authorization").isEmpty());

        // The channel is the live socket.
        QSignalSpy echoed(result.value().get(), &QWebSocket::textMessageReceived);
        result.value()->sendTextMessage(QStringLiteral("ping"));
        // The echo shows that the returned channel can both send and receive, which a finished
        // handshake alone would not prove.
        QVERIFY(echoed.wait());
        QCOMPARE(echoed.at(0).at(0).toString(), QStringLiteral("ping"));
    }

    void absoluteWebSocketAddressMergesQuery()
    {
        auto client = makeClient();
        const QString address = QStringLiteral("ws://127.0.0.1:%1/api/test/ws/echo?node=a&token=edge").arg(fixture->port());
        // The last argument turns authorization off, so no session token is added and the address
        // may bring one of its own.
        const auto result = testsupport::awaitTask(client->connectWebSocket(address, {{"node", "b"}, {"x", "1"}}, false));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        const auto &handshakes = coreRoutesState(fixture->service()).webSocketHandshakes;
        QCOMPARE(handshakes.size(), 1);
        // A parameter given in the call replaces one of the same name where it stands, so node
        // changes from a to b in first place. token=edge is left as it was, and the new x goes to
        // the end.
        QCOMPARE(handshakes[0].query.toString(QUrl::FullyEncoded), QStringLiteral("node=b&token=edge&x=1"));
    }

    void signedWebSocketRefusesAnotherOrigin()
    {
        auto client = makeClient();
        // The host is the same and the port differs, which is enough to make it another origin.
        // Authorization is left at its default here, and with it the session token would be part
        // of the address.
        const auto result = testsupport::awaitTask(
            client->connectWebSocket(QStringLiteral("ws://127.0.0.1:%1/api/test/ws/echo").arg(coreRoutesState(fixture->service()).silentPort)));
        const auto *error = result.errorAs<RawWebSocketSecurityException>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->message, QStringLiteral("WebSocket URL must use the configured API origin."));
    }

    // The raw form's address rules, through real requests: an accepted address opens on the
    // stand-in (as "localhost", so letter case counts), a refused one opens nothing.
    void sameOriginRules_data()
    {
        // In the addresses %1 stands for the port of the service and %2 for a different port; both
        // are filled in at run time because they are not known here.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // the handshake's path and query, or the refusal message
        const QString origin = QStringLiteral("WebSocket URL must use the configured API origin.");
        QTest::newRow("relative with query") << "/api/test/ws/echo?session=9" << "/api/test/ws/echo?session=9";
        // Surrounding spaces are trimmed before the address is judged, so the row with nothing but
        // spaces ends up as an empty address.
        QTest::newRow("relative, spaces around") << " /api/test/ws/echo " << "/api/test/ws/echo";
        // Host names are compared without regard to case, so this one is accepted.
        QTest::newRow("host in other letter case") << "ws://LocalHost:%1/api/test/ws/echo?id=1" << "/api/test/ws/echo?id=1";
        QTest::newRow("empty") << "   " << "WebSocket URL is invalid.";
        QTest::newRow("unparsable") << "ws://localhost:99999999/api/test/ws/echo" << "WebSocket URL is invalid.";
        // A bare # counts as a fragment even with nothing after it, so testing for an empty
        // fragment text is not enough.
        QTest::newRow("empty fragment") << "ws://localhost:%1/api/test/ws/echo#"
                                        << "WebSocket URL must not contain user info or a fragment.";
        QTest::newRow("user info") << "ws://me@localhost:%1/api/test/ws/echo"
                                   << "WebSocket URL must not contain user info or a fragment.";
        // The key is matched without regard to case. This form sends the token as a header and
        // refuses one in the query.
        QTest::newRow("token key") << "/api/test/ws/echo?Token=abc" << "WebSocket credentials must not be placed in the query.";
        QTest::newRow("relative without slash") << "api/test/ws/echo" << "Relative WebSocket URL must start with /.";
        // A missing port means the default of the scheme, 80 for ws, and not the port of the
        // configured origin.
        QTest::newRow("no port is 80 for ws") << "ws://localhost/api/test/ws/echo" << origin;
        QTest::newRow("other port") << "ws://localhost:%2/api/test/ws/echo" << origin;
        // The configured origin is http, which pairs with ws. A secure socket to the same host and
        // port is a different origin.
        QTest::newRow("other scheme of sockets") << "wss://localhost:%1/api/test/ws/echo" << origin;
        QTest::newRow("other host") << "ws://127.0.0.2:%1/api/test/ws/echo" << origin;
        // The host has to match as a whole; a test for a common beginning would accept this name.
        QTest::newRow("look-alike host") << "ws://localhost.evil.test:%1/api/test/ws/echo" << origin;
        QTest::newRow("http") << "http://localhost:%1/api/test/ws/echo" << origin;
        // Begins with a slash but names a host of its own, so it must not be handled as a path on
        // the API host.
        QTest::newRow("authority without scheme") << "//localhost:%1/api/test/ws/echo" << origin;
        QTest::newRow("scheme without host") << "ws:/api/test/ws/echo" << origin;
    }
    void sameOriginRules()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        const CoreRoutesState &state = coreRoutesState(fixture->service());
        // Replacing the text works for rows without a placeholder too, where QString::arg would
        // print a warning.
        url.replace(QLatin1String("%1"), QString::number(fixture->port()))
            .replace(QLatin1String("%2"), QString::number(state.silentPort));
        auto client = makeClient(nullptr, nullptr, ApiOrigin{"http", "localhost", fixture->port()});
        const auto result = testsupport::awaitTask(client->connectRawSameOriginWebSocket(url));
        // Expected handshakes start with a slash and refusal messages do not, so one column can
        // hold both.
        if (expected.startsWith(QLatin1Char('/'))) {
            QVERIFY2(result.isOk(), qPrintable(result.toString()));
            QCOMPARE(state.webSocketHandshakes.size(), 1);
            const auto &handshake = state.webSocketHandshakes[0];
            const QString query = handshake.query.toString(QUrl::FullyEncoded);
            QCOMPARE(handshake.path + (query.isEmpty() ? QString() : QLatin1Char('?') + query), expected);
            QCOMPARE(handshake.header("authorization"), QByteArray("Bearer secret-token"));
        } else {
            const auto *error = result.errorAs<RawWebSocketSecurityException>();
            QVERIFY2(error, qPrintable(result.toString()));
            QCOMPARE(error->message, expected);
            // As with cancelled requests, the short wait gives a connection opened by mistake time
            // to appear in the record.
            QTest::qWait(50);
            QVERIFY(state.webSocketHandshakes.isEmpty());
        }
    }

    void rawSameOriginSendsAuthorizationHeader()
    {
        auto client = makeClient();
        const auto result = testsupport::awaitTask(client->connectRawSameOriginWebSocket("/api/test/ws/echo?session=9"));
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        const auto &handshakes = coreRoutesState(fixture->service()).webSocketHandshakes;
        QCOMPARE(handshakes.size(), 1);
        // The query arrives as it was given, with no token added to it.
        QCOMPARE(handshakes[0].query.toString(QUrl::FullyEncoded), QStringLiteral("session=9"));
        QCOMPARE(handshakes[0].header("authorization"), QByteArray("Bearer secret-token"));
        QCOMPARE(handshakes[0].header("X-App-Bundle-Id"), QByteArray("com.brevant.kestrova"));
    }

    void rawSameOriginWithoutTokenDoesNotConnect_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("signed out") << QString();
        // A token made of spaces is stored as a token but must be refused like a missing one, not
        // sent as an empty Bearer value.
        QTest::newRow("blank") << QStringLiteral("  ");
    }
    void rawSameOriginWithoutTokenDoesNotConnect()
    {
        QFETCH(QString, token);
        // A null QString marks the signed-out row; the blank row is not null and is stored as
        // given.
        if (token.isNull())
            credentials.setToken(std::nullopt);
        else
            credentials.setToken(token);
        auto client = makeClient();
        const auto result = testsupport::awaitTask(client->connectRawSameOriginWebSocket("/api/test/ws/echo"));
        const auto *error = result.errorAs<RawWebSocketSecurityException>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->message, QStringLiteral("Authenticated WebSocket requires a Bearer token."));
        // The refusal has to come before the connection, so the service must not have seen a
        // handshake.
        QTest::qWait(50);
        QVERIFY(coreRoutesState(fixture->service()).webSocketHandshakes.isEmpty());
    }

    // Addresses that cannot open fail at once with their own reason, never through the open
    // limit (the clock is never moved) and never as a path on the API host.
    void unopenableWebSocketAddressFailsAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("requireAuth");
        QTest::addColumn<QString>("refusal"); // the message, or empty for the socket's own failure
        // The space makes the address invalid, and it is refused instead of being encoded and sent
        // on.
        QTest::newRow("edge address with a space in its path") << "ws://127.0.0.1:%1/api/test/ws/echo x" << false
                                                               << "WebSocket URL is invalid.";
        // Three slashes leave the host empty. Without its own check, such an address could be
        // taken for the path /edge/session.
        QTest::newRow("absolute address without a host") << "wss:///edge/session" << false << "WebSocket URL is invalid.";
        QTest::newRow("not a socket scheme") << "https://127.0.0.1:%1/api/test/ws/echo" << false
                                             << "WebSocket URL must use wss.";
        QTest::newRow("path without its slash") << "api/test/ws/echo" << true << "WebSocket URL is invalid.";
        // A well-formed address that fails at the connection itself, so the error is a
        // NetworkException and not a refusal.
        QTest::newRow("nothing listens") << "ws://127.0.0.1:%2/api/test/ws/echo" << false << "";
    }
    void unopenableWebSocketAddressFailsAtOnce()
    {
        QFETCH(QString, address);
        QFETCH(bool, requireAuth);
        QFETCH(QString, refusal);
        QTcpServer closed;
        // Picks a free port and closes it again, to get an address where nothing answers.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = closed.serverPort();
        closed.close();
        address.replace(QLatin1String("%1"), QString::number(fixture->port()))
            .replace(QLatin1String("%2"), QString::number(closedPort));
        // A fake clock that is not advanced cannot reach the open limit. A call that relied on
        // that limit to end would hang here instead of failing at once.
        FakeClock clock;
        auto client = makeClient(nullptr, &clock);
        const auto result = testsupport::awaitTask(client->connectWebSocket(address, {}, requireAuth));
        if (refusal.isEmpty()) {
            QVERIFY2(result.errorAs<NetworkException>(), qPrintable(result.toString()));
        } else {
            const auto *error = result.errorAs<RawWebSocketSecurityException>();
            QVERIFY2(error, qPrintable(result.toString()));
            QCOMPARE(error->message, refusal);
        }
        QTest::qWait(50);
        QVERIFY(coreRoutesState(fixture->service()).webSocketHandshakes.isEmpty());
        // No ordinary request may arrive either, which rules out that a bad address was turned
        // into a path on the API host.
        QVERIFY(fixture->service().requests().isEmpty());
    }

    void webSocketOpenLimitIs15Seconds()
    {
        FakeClock clock;
        // This port serves as an address where the handshake gets no answer, so the time limit is
        // the one thing that can end the call.
        const quint16 silent = coreRoutesState(fixture->service()).silentPort;
        auto client = makeClient(nullptr, &clock, ApiOrigin{"http", "127.0.0.1", silent});
        bool settled = false;
        // Optional because a Result cannot be default-constructed; it is filled when the call
        // settles.
        std::optional<Result<WebSocketChannel>> outcome;
        // The callback writes to settled and outcome by reference, so both are declared before the
        // task and outlive it.
        auto task = client->connectWebSocket("/never").then([&](Result<WebSocketChannel> r) {
            settled = true;
            outcome = std::move(r);
        });
        // Moving the clock before the limit's timer exists would not count towards it, so the test
        // first waits for a pending timer.
        QTRY_VERIFY(clock.pendingTimers() > 0); // the open is under way; the handshake answer never comes
        // One millisecond short of the limit the call must still be open, and the next one ends
        // it. This fixes the limit exactly, without any real waiting.
        clock.advance(BaseApiClient::kWebSocketOpenLimitMs - 1);
        QVERIFY(!settled);
        clock.advance(1);
        // The result may arrive through the event loop after the timer has fired, so this check
        // retries where the one before it does not.
        QTRY_VERIFY(settled);
        // Running out of time has its own error type, distinct from the NetworkException of a
        // connection that was refused.
        QVERIFY2(outcome->errorAs<TimeoutException>(), qPrintable(outcome->toString()));
    }
};

KESTROVA_TEST_MAIN(TestApiClient)
#include "tst_api_client.moc"
