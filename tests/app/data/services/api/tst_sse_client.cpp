/*
 * Runs the raw and typed event-stream calls of BaseApiClient against a service on the local
 * machine and checks the request, the events, the errors and the effect of a cancel. init() brings
 * up a service for every data row, makeClient() points a client at it, and a Recorder listens to
 * the returned stream while the QTRY_ macros turn the event loop. The client's unauthorized signal
 * and the Recorder write to one trail, so a test can compare their order. What the service noted,
 * its requests and the streams closed by the client, shows the other side of the exchange.
 */
#include "core_routes.h"
#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/session_credentials.h"
#include "data/services/api/sse_client.h"
#include "fake_clock.h"
#include "local_service_fixture.h"
#include "test_environment.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>

namespace {

// Everything a listener saw, with events, errors and the end in one trail shared with the
// 401 hooks, so their order shows.
template <typename T>
class Recorder {
public:
    // Listening starts in the constructor, and the callbacks capture this, so a Recorder has to
    // stay where it was built. The trail is held by reference and must outlive it.
    Recorder(const EventStream<T> &stream, QStringList &trail) : m_trail(trail)
    {
        // All members are initialised before this body runs, so a callback that fires inside
        // listen() already finds the lists and the trail ready.
        subscription = stream.listen(
            [this](const T &value) {
                events.append(value);
                m_trail << QStringLiteral("event");
            },
            [this](const StreamError &error) {
                errors.append(error);
                m_trail << QStringLiteral("error");
            },
            [this]() {
                done = true;
                m_trail << QStringLiteral("done");
            });
    }
    // Counts events and errors but not the end of the stream, so a test can demand silence and
    // still check done separately.
    int deliveries() const { return int(events.size() + errors.size()); }

    QList<T> events;
    QList<StreamError> errors;
    bool done = false;
    StreamSubscription subscription;

private:
    QStringList &m_trail;
};

// Payload for the typed stream. A value that is not an object throws, while an object whose n is
// missing or not a number gives 0, because toInt() falls back to its default.
struct Item {
    int n = 0;
    static Item fromJson(const QJsonValue &value)
    {
        if (!value.isObject())
            throw FormatException(QStringLiteral("item is not an object"));
        return Item{value.toObject().value(QLatin1String("n")).toInt()};
    }
};

} // namespace

class TestSseClient : public QObject {
    Q_OBJECT

private:
    // The client receives plain pointers to these members. Each test keeps its client in a local
    // variable, so the client is gone before the objects it points to.
    QNetworkAccessManager network;
    std::unique_ptr<LocalServiceFixture> fixture;
    PlatformAppInfoProvider appInfo{PackageInfo{QStringLiteral("1.2.3"), QStringLiteral("7"), QStringLiteral("com.brevant.kestrova")}};
    PlatformAppDeviceInfoProvider deviceInfo;
    SessionCredentials credentials;
    QStringList trail;

    // Without a port the client talks to the fixture's service; failuresEndTheStream passes one
    // where nobody listens. Limits and clock matter to the quiet-stream test alone, and the other
    // tests take the defaults.
    std::unique_ptr<BaseApiClient> makeClient(std::optional<quint16> port = std::nullopt,
                                              ApiTimeLimits limits = {}, Clock *clock = nullptr)
    {
        auto client = std::make_unique<BaseApiClient>(
            &network, ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), port.value_or(fixture->port())},
            &credentials, &deviceInfo, &appInfo,
            []() -> QCoro::Task<HttpHeaders> { co_return HttpHeaders{{"X-Analytics-Anonymous-Id", "anon_1"}}; },
            clock, limits);
        // Goes into the same trail as the Recorder's entries, which lets a row expect
        // "unauthorized" ahead of "error".
        connect(client.get(), &BaseApiClient::unauthorized, this, [this]() { trail << QStringLiteral("unauthorized"); });
        return client;
    }

    LocalService &service() { return fixture->service(); }
    // This test's own requests: a WebSocket client of another test on the machine that still
    // retries a port this service has since been given knocks on "/" now and then.
    QList<LocalService::Request> apiRequests()
    {
        QList<LocalService::Request> own;
        for (const LocalService::Request &request : service().requests())
            if (request.path.startsWith(QLatin1String("/api/")))
                own.append(request);
        return own;
    }
    // Returns a reference into the service's state, so QTRY_COMPARE sees new entries each time it
    // evaluates the call again.
    const QStringList &closedByClient() { return coreRoutesState(service()).streamsClosedByClient; }

private slots:
    // Qt Test calls this before every data row, not just once per test function. The new service
    // starts with no requests, which the checks for exactly one request count on, and the trail is
    // a member that would otherwise carry entries over from the row before.
    void init()
    {
        fixture = std::make_unique<LocalServiceFixture>();
        credentials.setToken(QStringLiteral("secret-token"));
        trail.clear();
    }
    void cleanup() { fixture.reset(); }

    void rawEventsArriveInOrderWhereverTheBodySplits_data()
    {
        // The number becomes the last path segment, so the row with 7 requests
        // /api/test/sse/script/7. All rows share one expected list, since the split must not show
        // in the result.
        QTest::addColumn<int>("chunk");
        QTest::newRow("whole body") << 0;
        QTest::newRow("every byte") << 1;
        QTest::newRow("pairs") << 2;
        QTest::newRow("sevens") << 7;
    }
    void rawEventsArriveInOrderWhereverTheBodySplits()
    {
        QFETCH(int, chunk);
        auto client = makeClient();
        const auto response = client->sendRawSseRequest(std::nullopt, QStringLiteral("/api/test/sse/script/%1").arg(chunk));
        Recorder<SseEvent> recorder(response.stream, trail);
        // Delivery needs a running event loop, which this macro turns until done is set or its
        // timeout fails the test.
        QTRY_VERIFY(recorder.done);

        // The BOM and comment are dropped; retry outlives its block and survives garbage;
        // a block with no data emits nothing; the last block needs no blank line.
        const QList<SseEvent> expected{{"progress", "x", "7", 3000},
                                       {"message", "a\nb", {}, 3000},
                                       {"message", "{\"n\":1}", {}, 3000},
                                       {"message", "tail", {}, 3000}};
        QCOMPARE(recorder.events, expected);
        QVERIFY(recorder.errors.isEmpty());

        // One stream makes one request. This also guards constFirst(), which must not be called on
        // an empty list.
        QCOMPARE(apiRequests().size(), 1);
        // Copied by value because apiRequests() returns a temporary list; a reference to its first
        // element would dangle after this statement.
        const LocalService::Request request = apiRequests().constFirst();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(request.header("X-App-Biz"), QByteArray("interview"));
        QCOMPARE(request.header("X-Analytics-Anonymous-Id"), QByteArray("anon_1"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer secret-token"));
    }

    void lastEventIdIsSentWhenGiven_data()
    {
        QTest::addColumn<std::optional<QString>>("lastEventId");
        QTest::addColumn<QString>("seen");
        QTest::newRow("none") << std::optional<QString>() << "none";
        // An optional that holds an empty string is not the same as std::nullopt: the service must
        // see the header here and answers "[]", while the row above expects "none".
        QTest::newRow("empty") << std::optional<QString>(QString()) << "[]";
        QTest::newRow("an id") << std::optional<QString>(QStringLiteral("42")) << "[42]";
    }
    void lastEventIdIsSentWhenGiven()
    {
        QFETCH(std::optional<QString>, lastEventId);
        QFETCH(QString, seen);
        auto client = makeClient();
        Recorder<SseEvent> recorder(client->sendRawSseRequest(lastEventId, QStringLiteral("/api/test/sse/last-event-id")).stream,
                                    trail);
        QTRY_VERIFY(recorder.done);
        // Checked before events[0] is read, as indexing an empty list is an error in itself.
        QCOMPARE(recorder.events.size(), 1);
        QCOMPARE(recorder.events[0].data, seen.toUtf8());
    }

    void refusedRawStreamEndsWithApiError_data()
    {
        // The status is the HTTP one and businessCode is the code field of the body. A fraction is
        // not cut down to an integer: 5.5 is reported as 0, not 5. A 200 is refused as well when
        // its type is JSON, and only the 401 row expects the sign-out signal.
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("businessCode");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("expectedTrail");
        QTest::newRow("401 signs out first") << "unauthorized" << 401 << 401001 << R"({"code":401001,"msg":"expired"})"
                                             << QStringList{"unauthorized", "error", "done"};
        QTest::newRow("500, code with a fraction") << "server-error" << 500 << 0 << R"({"code":5.5})"
                                                   << QStringList{"error", "done"};
        QTest::newRow("200 with a JSON type") << "wrong-type" << 200 << 0 << R"({"code":0,"data":{}})"
                                              << QStringList{"error", "done"};
        // The token never follows a redirect to another origin.
        QTest::newRow("redirect elsewhere") << "redirect-away" << 302 << 0 << "" << QStringList{"error", "done"};
    }
    void refusedRawStreamEndsWithApiError()
    {
        QFETCH(QString, which);
        QFETCH(int, status);
        QFETCH(int, businessCode);
        QFETCH(QString, body);
        QFETCH(QStringList, expectedTrail);
        auto client = makeClient();
        Recorder<SseEvent> recorder(client->sendRawSseRequest(std::nullopt, "/api/test/sse/" + which).stream, trail);
        QTRY_VERIFY(recorder.done);
        QCOMPARE(trail, expectedTrail);
        // value(0) gives a default entry when nothing was recorded, where an index would be out of
        // range. The cast gives null for any other exception type, so QVERIFY has to come before
        // the fields are read.
        const auto *error = dynamic_cast<const ApiError *>(recorder.errors.value(0).get());
        QVERIFY(error);
        QCOMPARE(error->httpStatusCode, status);
        QCOMPARE(error->businessCode, businessCode);
        QCOMPARE(error->response, body);
    }

    void typedStreamPostsAndDecodesEachEvent_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("whole body") << 0;
        QTest::newRow("every byte") << 1;
    }
    void typedStreamPostsAndDecodesEachEvent()
    {
        QFETCH(int, chunk);
        auto client = makeClient();
        // Item::fromJson is the decoder applied to the JSON of each event, so the caller receives
        // Item values instead of raw SseEvent ones.
        const auto response = client->sendStreamRequest<Item>(QStringLiteral("/api/test/sse/json-lines/%1").arg(chunk),
                                                              QJsonObject{{"question", "两数之和"}}, Item::fromJson);
        Recorder<Item> recorder(response.stream, trail);
        QTRY_VERIFY(recorder.done);
        // The event that is not JSON is an error in its place; the stream goes on.
        QCOMPARE(trail, (QStringList{"event", "error", "event", "done"}));
        // The trail has just shown two events and one error, so these indexes are in range.
        QCOMPARE(recorder.events[0].n, 1);
        QCOMPARE(recorder.events[1].n, 2);
        QVERIFY(dynamic_cast<const FormatException *>(recorder.errors[0].get()));

        const LocalService::Request request = apiRequests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer secret-token"));
        // Text outside ASCII has to survive the trip through the JSON body unchanged.
        QCOMPARE(request.jsonBody().value("question").toString(), QStringLiteral("两数之和"));
    }

    void typedStreamPassesRefusalOn_data()
    {
        // The routes are the ones the raw test uses, but here the refusal must arrive as
        // SseResponseException, not ApiError, with the status and content type in its text and the
        // body untouched.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");
        QTest::newRow("401") << "unauthorized" << "SseResponseException(statusCode: 401, contentType: application/json)"
                             << R"({"code":401001,"msg":"expired"})";
        QTest::newRow("JSON type") << "wrong-type" << "SseResponseException(statusCode: 200, contentType: application/json)"
                                   << R"({"code":0,"data":{}})";
    }
    void typedStreamPassesRefusalOn()
    {
        QFETCH(QString, which);
        QFETCH(QString, text);
        QFETCH(QString, body);
        auto client = makeClient();
        Recorder<Item> recorder(client->sendStreamRequest<Item>("/api/test/sse/" + which, QJsonObject{}, Item::fromJson).stream,
                                trail);
        QTRY_VERIFY(recorder.done);
        // No sign-out on this path: the refusal reaches the caller as it is.
        QCOMPARE(trail, (QStringList{"error", "done"}));
        const auto *error = dynamic_cast<const SseResponseException *>(recorder.errors[0].get());
        QVERIFY(error);
        QCOMPARE(error->toString(), text);
        QCOMPARE(error->body, body);
    }

    void failuresEndTheStream_data()
    {
        // An empty which marks the row that needs a dead port instead of a route. The failure
        // column picks the exception type: "format" for content the parser rejects, "network" for
        // a connection that never came up.
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("eventsBefore");
        QTest::addColumn<QString>("failure");
        QTest::newRow("line past the cap") << "long-line" << 0 << "format";
        QTest::newRow("malformed UTF-8 after an event") << "invalid-utf8/1" << 1 << "format";
        QTest::newRow("connection refused") << "" << 0 << "network";
    }
    void failuresEndTheStream()
    {
        QFETCH(QString, which);
        QFETCH(int, eventsBefore);
        QFETCH(QString, failure);
        std::optional<quint16> port;
        // Listening on port 0 lets the system choose a free port. It is read while the server
        // still listens, since serverPort() gives 0 afterwards, and the server closes at the end
        // of this block, so the client's connection is refused.
        if (which.isEmpty()) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            port = closed.serverPort();
        }
        auto client = makeClient(port);
        Recorder<SseEvent> recorder(client->sendRawSseRequest(std::nullopt, "/api/test/sse/" + which).stream, trail);
        QTRY_VERIFY(recorder.done);
        QCOMPARE(recorder.events.size(), eventsBefore);
        // A failure is reported once and then the stream ends; events delivered before it are
        // kept.
        QCOMPARE(recorder.errors.size(), 1);
        if (failure == QLatin1String("format"))
            QVERIFY(dynamic_cast<const FormatException *>(recorder.errors[0].get()));
        else
            QVERIFY(dynamic_cast<const NetworkException *>(recorder.errors[0].get()));
        // The capped stream never ends by itself: the client gave up on it.
        if (which == QLatin1String("long-line"))
            QTRY_COMPARE(closedByClient(), QStringList{"long-line"});
    }

    void cancelBeforeTheConnectionSendsNothing_data()
    {
        // Three moments of cancelling, each for both kinds of stream, make six rows.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("how");
        for (const bool typed : {false, true}) {
            const char *path = typed ? "typed, " : "raw, ";
            QTest::newRow(QByteArray(path).append("cancel before listening")) << typed << "before";
            QTest::newRow(QByteArray(path).append("cancel while headers gather")) << typed << "after";
            QTest::newRow(QByteArray(path).append("listener leaves at once")) << typed << "subscription";
        }
    }
    void cancelBeforeTheConnectionSendsNothing()
    {
        QFETCH(bool, typed);
        QFETCH(QString, how);
        auto client = makeClient();
        // Both arms need the same type, so the typed response is mapped to SseEvent. The cancel
        // therefore has to work through map() as well as directly.
        const auto response = typed
            ? client->sendStreamRequest<Item>("/api/test/sse/json-lines", QJsonObject{}, Item::fromJson)
                  .map<SseEvent>([](const Item &item) { return SseEvent{"item", QByteArray::number(item.n), {}, {}}; })
            : client->sendRawSseRequest(std::nullopt, "/api/test/sse/script");
        if (how == QLatin1String("before"))
            QCoro::waitFor(response.cancel());
        // In the "before" case this listens to a response that is already cancelled, and it must
        // still be told that the stream is over.
        Recorder<SseEvent> recorder(response.stream, trail);
        // The Recorder is listening, but the test has not gone back to the event loop since, so
        // the request is cancelled while it is still being prepared.
        if (how == QLatin1String("after"))
            QCoro::waitFor(response.cancel());
        if (how == QLatin1String("subscription"))
            recorder.subscription.cancel();

        // A later stream on the same service runs to its end; the cancelled one never arrived.
        QStringList otherTrail;
        // Acts as a fence: proving that nothing was sent needs a point in time to look, and the
        // end of this second stream supplies it. Its separate trail keeps the two recorders apart.
        Recorder<SseEvent> other(client->sendRawSseRequest(std::nullopt, "/api/test/sse/last-event-id").stream, otherTrail);
        QTRY_VERIFY(other.done);
        QCOMPARE(apiRequests().size(), 1);
        QCOMPARE(apiRequests().constFirst().path, QStringLiteral("/api/test/sse/last-event-id"));
        // A cancel is not a failure, so no error may be delivered either.
        QCOMPARE(recorder.deliveries(), 0);
        // Only the listener's own cancel goes without an end-of-stream.
        QCOMPARE(recorder.done, how != QLatin1String("subscription"));
    }

    void cancelAbortsAnOpenRequest_data()
    {
        // Two kinds of stream, two routes and two ways to cancel give eight rows, with names such
        // as "typed, stall, response cancel".
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("viaResponse");
        for (const bool typed : {false, true}) {
            for (const char *which : {"stall", "hold"}) {
                for (const bool viaResponse : {true, false}) {
                    QTest::addRow("%s, %s, %s", typed ? "typed" : "raw", which,
                                  viaResponse ? "response cancel" : "listener cancel")
                        << typed << QString::fromLatin1(which) << viaResponse;
                }
            }
        }
    }
    void cancelAbortsAnOpenRequest()
    {
        QFETCH(bool, typed);
        QFETCH(QString, which);
        QFETCH(bool, viaResponse);
        auto client = makeClient();
        // "stall" never sends its head; "hold" sends one event and stays open.
        const auto response = typed
            ? client->sendStreamRequest<Item>("/api/test/sse/" + which, QJsonObject{}, Item::fromJson)
                  .map<SseEvent>([](const Item &item) { return SseEvent{"item", QByteArray::number(item.n), {}, {}}; })
            : client->sendRawSseRequest(std::nullopt, "/api/test/sse/" + which);
        Recorder<SseEvent> recorder(response.stream, trail);
        // The cancel must come after the request has reached the service; any earlier and this
        // would repeat the test above.
        QTRY_COMPARE(apiRequests().size(), 1);
        const int expectedDeliveries = which == QLatin1String("hold") ? 1 : 0;
        // For "hold" this waits until its one event is in, so the cancel hits a stream that is
        // already delivering. For "stall" the count is 0 from the start and the check passes at
        // once.
        QTRY_COMPARE(recorder.deliveries(), expectedDeliveries);

        if (viaResponse)
            QCoro::waitFor(response.cancel());
        else
            recorder.subscription.cancel();

        // Setting done on the client side would not prove that the connection was dropped, so the
        // service has to report the close itself.
        QTRY_COMPARE(closedByClient(), QStringList{which});
        QCOMPARE(recorder.deliveries(), expectedDeliveries);
        // Cancelling the response ends the stream for its listener, while a listener that cancels
        // its own subscription hears nothing more, not even the end.
        QCOMPARE(recorder.done, viaResponse);
    }

    // The envelope calls' inactivity limit and the deadline, set short, do not reach an event
    // stream whose head is in: a quiet stream stays open for as long as the service likes, and
    // a cancel still ends it.
    void quietStreamOutlivesTheEnvelopeLimit()
    {
        // The deadline runs on a clock the test moves: the head arrives however slowly, and the
        // time past the deadline passes at once.
        FakeClock clock;
        // The clock is declared before the client, so it is destroyed after it and the pointer
        // stays valid.
        auto client = makeClient(std::nullopt, {.inactivityMs = 100, .deadlineMs = 200}, &clock);
        const auto response = client->sendRawSseRequest(std::nullopt, QStringLiteral("/api/test/sse/hold"));
        Recorder<SseEvent> recorder(response.stream, trail);
        // The first event proves that the head has arrived. Moving the clock before that could let
        // the deadline strike a request still waiting for its head.
        QTRY_COMPARE(recorder.deliveries(), 1);
        // Three times the 200 ms deadline, passed without waiting. The real wait below is six
        // times the 100 ms inactivity limit.
        clock.advance(600);
        QTest::qWait(600); // the inactivity limit is the network's own, on the real clock
        QCOMPARE(recorder.deliveries(), 1);
        QVERIFY(!recorder.done);
        QVERIFY(closedByClient().isEmpty());

        QCoro::waitFor(response.cancel());
        QTRY_COMPARE(closedByClient(), QStringList{"hold"});
        QVERIFY(recorder.done);
    }
};

// Supplies main() for this test class. Because the Q_OBJECT class lives in a .cpp file, the
// generated .moc has to be included after it.
KESTROVA_TEST_MAIN(TestSseClient)
#include "tst_sse_client.moc"
