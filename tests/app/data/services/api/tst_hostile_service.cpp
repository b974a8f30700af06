// The HTTP clients against a service that misbehaves on purpose (a HostileServer on loopback):
// every wait ends, every buffer has a cap, and a body is complete only when its transfer says
// so. Limits are shortened so each case fails within a second or two; the time to fail and the
// peak memory are asserted as figures and printed.
#include "coro_wait.h"
#include "data/services/analytics/app_info.h"
#include "data/services/api/api_client.h"
#include "data/services/api/jd_analysis_api.h"
#include "data/services/api/reply_limits.h"
#include "data/services/api/resume_import_job_api.h"
#include "data/services/api/session_credentials.h"
#include "data/services/api/sse_client.h"
#include "case_cost.h"
#include "hostile_server.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using testsupport::awaitTask;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// What a flooding service writes before it stops.
constexpr qint64 kFlood = 512 * kMiB;

const QByteArray kEnvelope = R"({"code":0,"data":{"name":"kestrova"},"msg":"ok"})";

QByteArray head(int status, const QByteArray &contentType, const QByteArray &framing = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType + "\r\n" + framing + "\r\n";
}

QByteArray contentLength(qint64 length)
{
    return "Content-Length: " + QByteArray::number(length) + "\r\n";
}

using Cost = testsupport::CaseCost;

const ApiTimeLimits kShortLimits{.inactivityMs = 400, .deadlineMs = 1000};
const UploadTimeLimits kShortUploadLimits{.inactivityMs = 400, .deadlineBaseMs = 1000, .bytesPerMs = 1'000'000};

// The target the service names for a JD screenshot: this server's "/upload".
QByteArray jdTargetEnvelope(const QByteArray &port)
{
    return "{\"code\":0,\"data\":{\"key\":\"k1\",\"url\":\"http://127.0.0.1:" + port
        + "/upload\",\"expires_at\":4102444800},\"msg\":\"ok\"}";
}

struct Decoded {
    QString name;
    static Decoded fromJson(const QJsonValue &value)
    {
        return Decoded{value.toObject().value(QLatin1String("name")).toString()};
    }
};

// Everything one event stream delivered until it ended.
struct StreamRecord {
    int events = 0;
    QList<StreamError> errors;
    bool done = false;
    qint64 endedAtMs = -1;
    StreamSubscription subscription;

    StreamRecord(const EventStream<SseEvent> &stream, const HostileServer &server)
    {
        subscription = stream.listen([this](const SseEvent &) { ++events; },
                                     [this](const StreamError &error) { errors.append(error); },
                                     [this, &server]() {
                                         done = true;
                                         endedAtMs = server.elapsedMs();
                                     });
    }
    QString firstError() const { return errors.isEmpty() ? QStringLiteral("none") : errors.first()->toString(); }
};

} // namespace

class TestHostileService : public QObject {
    Q_OBJECT

private:
    // One manager per case: Qt keeps a connection whose headers never ended open after the
    // abort, and it must not weigh on the next case.
    std::unique_ptr<QNetworkAccessManager> network;
    PlatformAppInfoProvider appInfo{PackageInfo{QStringLiteral("1.0.0"), QStringLiteral("1"), QStringLiteral("com.brevant.kestrova")}};
    PlatformAppDeviceInfoProvider deviceInfo;
    SessionCredentials credentials;

    std::unique_ptr<BaseApiClient> clientOf(const HostileServer &server, ApiTimeLimits limits = {})
    {
        return std::make_unique<BaseApiClient>(
            network.get(), ApiOrigin{QStringLiteral("http"), QStringLiteral("127.0.0.1"), server.port()}, &credentials,
            &deviceInfo, &appInfo, []() -> QCoro::Task<HttpHeaders> { co_return HttpHeaders{}; }, nullptr, limits);
    }

    // One presigned upload through either client against `server`: "ok" or what failed it.
    QString upload(const QString &which, HostileServer &server, const QByteArray &bytes, int timeoutMs = 5000)
    {
        auto client = clientOf(server);
        if (which == QLatin1String("resume")) {
            ResumeImportJobApiImpl api(client.get(), network.get(), nullptr, kShortUploadLimits);
            ResumeImportUploadTargetApiModel target;
            target.uploadRef = QStringLiteral("ref");
            target.uploadUrl = server.url(QStringLiteral("/upload")).toString();
            target.maxBytes = bytes.size();
            const Result<void> result = awaitTask(
                api.uploadToTarget(target, ResumeImportUploadFileApiModel{"cv.pdf", "application/pdf", bytes}, {}),
                timeoutMs);
            if (const auto *refused = result.errorAs<ResumeImportUploadException>())
                return refused->code;
            return result.isOk() ? QStringLiteral("ok") : result.error().toString();
        }
        JdAnalysisApiImpl api(client.get(), network.get(), nullptr, kShortUploadLimits);
        const Result<QString> result = awaitTask(
            api.uploadImage(JdAnalysisImageUploadInput{bytes, QStringLiteral("image/png")}, nullptr), timeoutMs);
        if (const auto *refused = result.errorAs<JdAnalysisImageUploadFailedException>())
            return QStringLiteral("http_") + QString::number(refused->statusCode);
        return result.isOk() ? QStringLiteral("ok") : result.error().toString();
    }

    // The JD upload asks the service for its target first: answered here, pointing back at the
    // same server's "/upload".
    static bool answeredTarget(HostileConnection &connection)
    {
        if (!connection.requestHead().startsWith("POST /api/jd-analysis/images"))
            return false;
        const QByteArray body = jdTargetEnvelope(connection.header("Host").split(':').value(1));
        // Not kept alive: the upload then comes on a connection of its own.
        connection.send(head(200, "application/json", contentLength(body.size()) + "Connection: close\r\n") + body);
        connection.close();
        return true;
    }

private slots:
    void init() { network = std::make_unique<QNetworkAccessManager>(); }
    void cleanup() { network.reset(); }

    // A service that never finishes its answer cannot hold an envelope call past its deadline,
    // whether it drips the body, drips headers or floods them; the inactivity limit alone
    // never trips on a drip.
    void envelopeCallEndsByItsDeadline_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("body, a byte every 50 ms") << "drip-body";
        QTest::newRow("headers, a line every 50 ms") << "drip-headers";
        QTest::newRow("headers without end, flooded") << "flood-headers";
    }
    void envelopeCallEndsByItsDeadline()
    {
        QFETCH(QString, which);
        HostileServer server([which](HostileConnection &c) {
            if (which == QLatin1String("drip-body")) {
                c.send(head(200, "application/json", contentLength(100'000)));
                c.drip(QByteArray(100'000, ' '), 1, 50);
            } else if (which == QLatin1String("drip-headers")) {
                c.send("HTTP/1.1 200 OK\r\n");
                c.drip(QByteArray("X-Pad: a\r\n").repeated(10'000), 10, 50);
            } else {
                c.send("HTTP/1.1 200 OK\r\n");
                c.flood([]() { return "X-Pad: " + QByteArray(1000, 'a') + "\r\n"; }, 2048 * kMiB, false);
            }
        });
        auto client = clientOf(server, kShortLimits);
        const Cost cost;
        const auto result = awaitTask(client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/x"), 10'000);
        cost.report(which);
        const auto *error = result.errorAs<NetworkException>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->code, int(QNetworkReply::OperationCanceledError));
        QVERIFY2(cost.elapsedMs() < kShortLimits.deadlineMs + 1000, qPrintable(QString::number(cost.elapsedMs())));
        KESTROVA_VERIFY_GROWTH(cost, 64 * kMiB);
        // Qt leaves a connection whose headers never ended open after the abort (it reads no
        // more of it); the others are closed.
        if (which != QLatin1String("flood-headers"))
            QTRY_COMPARE(server.closedByClient(), 1);
    }

    // The deadline is the same network failure as the inactivity limit, told apart by its text.
    void deadlineAndInactivityFailAlike()
    {
        HostileServer server([](HostileConnection &c) {
            if (c.requestHead().startsWith("GET /silent"))
                return;
            c.send(head(200, "application/json", contentLength(1000)));
            c.drip(QByteArray(1000, ' '), 1, 50);
        });
        auto client = clientOf(server, kShortLimits);
        const auto silent = awaitTask(client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/silent"));
        const auto dripping = awaitTask(client->sendRequest<Decoded>(Decoded::fromJson, "GET", "/dripping"));
        QVERIFY(silent.errorAs<NetworkException>() && dripping.errorAs<NetworkException>());
        QCOMPARE(silent.errorAs<NetworkException>()->code, dripping.errorAs<NetworkException>()->code);
        QCOMPARE(silent.errorAs<NetworkException>()->message, QStringLiteral("No data from the service for 400 ms"));
        QCOMPARE(dripping.errorAs<NetworkException>()->message,
                 QStringLiteral("The service did not answer within 1000 ms"));
    }

    // An event stream has no inactivity limit once it runs, but its head must come within the
    // deadline: endless or dripping headers and a silent service fail it.
    void eventStreamHeadEndsByTheDeadline_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("no head at all") << "silent";
        QTest::newRow("headers, a line every 50 ms") << "drip-headers";
        QTest::newRow("headers without end, flooded") << "flood-headers";
    }
    void eventStreamHeadEndsByTheDeadline()
    {
        QFETCH(QString, which);
        HostileServer server([which](HostileConnection &c) {
            if (which == QLatin1String("silent"))
                return;
            c.send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n");
            if (which == QLatin1String("drip-headers"))
                c.drip(QByteArray("X-Pad: a\r\n").repeated(10'000), 10, 50);
            else
                c.flood([]() { return "X-Pad: " + QByteArray(1000, 'a') + "\r\n"; }, 2048 * kMiB, false);
        });
        auto client = clientOf(server, kShortLimits);
        const Cost cost;
        const auto response = client->sendRawSseRequest(std::nullopt, QStringLiteral("/api/resumes/import_jobs/1/events"));
        StreamRecord record(response.stream, server);
        QTRY_VERIFY_WITH_TIMEOUT(record.done, 10'000);
        cost.report(which);
        QCOMPARE(record.errors.size(), 1);
        const auto *error = dynamic_cast<const NetworkException *>(record.errors.first().get());
        QVERIFY2(error, qPrintable(record.firstError()));
        QCOMPARE(error->code, int(QNetworkReply::OperationCanceledError));
        QVERIFY2(cost.elapsedMs() < kShortLimits.deadlineMs + 1000, qPrintable(QString::number(cost.elapsedMs())));
        KESTROVA_VERIFY_GROWTH(cost, 64 * kMiB);
        if (which != QLatin1String("flood-headers"))
            QTRY_COMPARE(server.closedByClient(), 1);
    }

    // A body that ends short of its Content-Length is a connection failure on every client that
    // reads bodies, whichever way Qt happens to see the close. Qt 6.4 reports such a reply as
    // finished without an error in a share of tries, so each client is tried many times.
    void bodyCutShortIsAConnectionFailure_data()
    {
        QTest::addColumn<QString>("client");
        QTest::newRow("envelope call") << "envelope";
        QTest::newRow("event stream") << "stream";
        QTest::newRow("resume upload") << "resume";
        QTest::newRow("JD image upload") << "jd";
    }
    void bodyCutShortIsAConnectionFailure()
    {
        QFETCH(QString, client);
        const bool stream = client == QLatin1String("stream");
        HostileServer server([stream](HostileConnection &c) {
            if (answeredTarget(c))
                return;
            const QByteArray body = stream ? QByteArray("data: {}\n\n") : kEnvelope;
            c.send(head(200, stream ? "text/event-stream" : "application/json", contentLength(body.size() + 100)) + body);
            // The close comes a little later, as from a peer that dies mid-answer.
            QTimer::singleShot(20, &c, [&c]() { c.close(); });
        });
        constexpr int kTries = 20;
        int accepted = 0;
        for (int i = 0; i < kTries; ++i) {
            QString outcome;
            if (client == QLatin1String("envelope")) {
                auto api = clientOf(server);
                const auto result = awaitTask(api->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/x"));
                outcome = result.isOk() ? QStringLiteral("ok") : result.error().toString();
                if (const auto *error = result.errorAs<NetworkException>())
                    QCOMPARE(error->code, int(QNetworkReply::RemoteHostClosedError));
            } else if (stream) {
                auto api = clientOf(server);
                const auto response = api->sendRawSseRequest(std::nullopt, QStringLiteral("/events"));
                StreamRecord record(response.stream, server);
                QTRY_VERIFY(record.done);
                QCOMPARE(record.events, 1);
                outcome = record.errors.isEmpty() ? QStringLiteral("ok") : record.firstError();
                if (!record.errors.isEmpty())
                    QVERIFY2(dynamic_cast<const NetworkException *>(record.errors.first().get()), qPrintable(outcome));
            } else {
                outcome = upload(client, server, QByteArray(1000, 'p'));
                if (outcome != QLatin1String("ok"))
                    QVERIFY2(outcome == QLatin1String("transport_failed")
                                 || outcome.startsWith(QLatin1String("NetworkException")),
                             qPrintable(outcome));
            }
            if (outcome == QLatin1String("ok"))
                ++accepted;
        }
        qInfo("%s: %d of %d cut answers accepted", qPrintable(client), accepted, kTries);
        QCOMPARE(accepted, 0);
    }

    // A flood of valid events throttles the socket instead of memory, for a GET and for a POST
    // alike (Qt 6.4 applies a reply's read buffer only to a GET by itself): the client's memory
    // stays bounded while the service writes as fast as it can, every event arrives in order,
    // and the client has handled what came shortly after the service stops, instead of going
    // on with a backlog.
    void floodedEventStreamThrottlesTheSocket_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("GET") << "GET";
        QTest::newRow("POST") << "POST";
    }
    void floodedEventStreamThrottlesTheSocket()
    {
        QFETCH(QString, method);
        constexpr int kPerPiece = 64;
        const QByteArray text(400, 'x');
        // Each piece's events are numbered, so a lost or reordered one shows.
        std::atomic<qint64> pieces{0};
        HostileServer server([&text, &pieces](HostileConnection &c) {
            c.send(head(200, "text/event-stream"));
            c.flood([&text, &pieces]() {
                QByteArray piece;
                const qint64 first = pieces++ * kPerPiece;
                for (int i = 0; i < kPerPiece; ++i)
                    piece += "event: preview\ndata: {\"name\":\"" + QByteArray::number(first + i) + "\",\"text\":\"" + text + "\"}\n\n";
                return piece;
            }, kFlood);
        });
        auto client = clientOf(server);
        const Cost cost;
        qint64 next = 0;
        qint64 outOfOrder = 0;
        const auto take = [&](const QString &name) {
            if (name.toLongLong() != next)
                ++outOfOrder;
            next = name.toLongLong() + 1;
        };
        StreamSubscription subscription;
        bool done = false;
        qint64 endedAtMs = -1;
        QList<StreamError> errors;
        const auto onError = [&](const StreamError &error) { errors.append(error); };
        const auto onDone = [&]() {
            done = true;
            endedAtMs = server.elapsedMs();
        };
        if (method == QLatin1String("GET")) {
            const auto response = client->sendRawSseRequest(std::nullopt, QStringLiteral("/events"));
            subscription = response.stream.listen(
                [&](const SseEvent &event) {
                    take(QJsonDocument::fromJson(event.data).object().value(QLatin1String("name")).toString());
                },
                onError, onDone);
        } else {
            const auto response = client->sendStreamRequest<Decoded>(QStringLiteral("/events"),
                                                                     ApiJsonBody(QJsonObject{}), Decoded::fromJson);
            subscription = response.stream.listen([&](const Decoded &event) { take(event.name); }, onError, onDone);
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 120'000);
        cost.report(QStringLiteral("event flood, ") + method);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0) ? errors.first()->toString() : QString()));
        QCOMPARE(outOfOrder, 0);
        QCOMPARE(next, kPerPiece * pieces.load());
        const qint64 lagMs = endedAtMs - server.floodEndedAtMs();
        qInfo("handled the last event %lld ms after the service stopped", lagMs);
        QVERIFY2(lagMs < 1000, qPrintable(QString::number(lagMs)));
        KESTROVA_VERIFY_GROWTH(cost, 64 * kMiB);
    }

    // A refused stream fails at once when its body passes 1 MiB; it does not wait for an end.
    void refusedEventStreamFailsAfterAtMostAMiB()
    {
        HostileServer server([](HostileConnection &c) {
            c.send(head(500, "text/plain"));
            c.flood([]() { return QByteArray(64 * 1024, 'e'); }, 4096 * kMiB, false);
        });
        auto client = clientOf(server);
        const Cost cost;
        const auto response = client->sendRawSseRequest(std::nullopt, QStringLiteral("/events"));
        StreamRecord record(response.stream, server);
        QTRY_VERIFY_WITH_TIMEOUT(record.done, 10'000);
        cost.report(QStringLiteral("endless refusal"));
        QCOMPARE(record.errors.size(), 1);
        const auto *error = dynamic_cast<const ApiError *>(record.errors.first().get());
        QVERIFY2(error, qPrintable(record.firstError()));
        QCOMPARE(error->httpStatusCode, 500);
        QCOMPARE(error->response.size(), SseClient::kMaxErrorBodyBytes);
        QVERIFY2(cost.elapsedMs() < 2000, qPrintable(QString::number(cost.elapsedMs())));
        KESTROVA_VERIFY_GROWTH(cost, 64 * kMiB);
        QTRY_COMPARE(server.closedByClient(), 1);
    }

    // Each stream has a cap on one event's data that fits its endpoint; past it the stream
    // fails with a clear error instead of gathering more.
    void eventPastItsCapFailsTheStream_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("fails");
        const qsizetype importCap = ResumeImportJobApiImpl::kMaxEventDataChars;
        QTest::newRow("import event at its cap") << "import" << importCap << false;
        QTest::newRow("import event one past") << "import" << importCap + 1 << true;
        QTest::newRow("other event at the default cap") << "other" << BaseApiClient::kMaxEventDataChars << false;
        QTest::newRow("other event one past") << "other" << BaseApiClient::kMaxEventDataChars + 1 << true;
    }
    void eventPastItsCapFailsTheStream()
    {
        QFETCH(QString, stream);
        QFETCH(qsizetype, size);
        QFETCH(bool, fails);
        // One event whose data is `size` characters over lines of a thousand (the parser joins
        // data lines with a line end), then one more event.
        QByteArray data(size, 'x');
        for (qsizetype i = 1000; i < size; i += 1001)
            data[i] = '\n';
        QByteArray body;
        for (const QByteArray &line : data.split('\n'))
            body += "data: " + line + "\n";
        body += "\ndata: next\n\n";
        HostileServer server([&body](HostileConnection &c) { c.send(head(200, "text/event-stream") + body); c.close(); });
        auto client = clientOf(server);
        qsizetype seen = -1;
        const auto response = stream == QLatin1String("import")
            ? client->sendRawSseRequest(std::nullopt, QStringLiteral("/events"), ResumeImportJobApiImpl::kMaxEventDataChars)
            : client->sendRawSseRequest(std::nullopt, QStringLiteral("/events"));
        QList<StreamError> errors;
        bool done = false;
        int events = 0;
        auto subscription = response.stream.listen(
            [&](const SseEvent &event) {
                if (events++ == 0)
                    seen = event.data.size();
            },
            [&](const StreamError &error) { errors.append(error); }, [&]() { done = true; });
        QTRY_VERIFY(done);
        if (!fails) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0) ? errors.first()->toString() : QString()));
            QCOMPARE(seen, size);
            QCOMPARE(events, 2);
            return;
        }
        QCOMPARE(events, 0);
        QCOMPARE(errors.size(), 1);
        const auto *error = dynamic_cast<const FormatException *>(errors.first().get());
        QVERIFY2(error, qPrintable(errors.first()->toString()));
        QVERIFY2(error->message.contains(QLatin1String("exceeds")), qPrintable(error->message));
    }

    // Many calls at once, each against an endless body, while the app's thread is busy with
    // other work most of the time, hold together no more than what the network layer allows
    // answers in flight: envelope calls fail as a body past its cap does once that is spent,
    // and upload answers are read and dropped as they come, the rest waiting in the socket.
    void parallelEndlessBodiesStayWithinOneBudget_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("envelope calls") << "envelope" << ReplyMemoryBudget::kDefaultBytes + 64 * kMiB;
        QTest::newRow("resume uploads") << "resume" << 32 * kMiB;
    }
    void parallelEndlessBodiesStayWithinOneBudget()
    {
        QFETCH(QString, client);
        QFETCH(qint64, bound);
        HostileServer server([](HostileConnection &c) {
            c.send(head(200, "application/json", contentLength(4096 * kMiB)));
            c.flood([]() { return QByteArray(64 * 1024, ' '); }, 4096 * kMiB, false);
        });
        constexpr int kCalls = 14;
        std::vector<std::unique_ptr<BaseApiClient>> clients;
        std::vector<std::unique_ptr<ResumeImportJobApiImpl>> uploads;
        std::vector<QCoro::Task<>> running;
        QStringList outcomes;
        QTimer busy;
        busy.callOnTimeout([]() { QThread::msleep(200); });
        busy.start(10);
        const Cost cost;
        for (int i = 0; i < kCalls; ++i) {
            clients.push_back(clientOf(server));
            if (client == QLatin1String("envelope")) {
                running.push_back(clients.back()->sendRequest<Decoded>(Decoded::fromJson, "GET", "/api/x")
                                      .then([&outcomes](const Result<Decoded> &result) {
                                          const auto *error = result.errorAs<FormatException>();
                                          outcomes << (error ? error->message : result.toString());
                                      }));
                continue;
            }
            uploads.push_back(std::make_unique<ResumeImportJobApiImpl>(clients.back().get(), network.get(), nullptr,
                                                                       UploadTimeLimits{}));
            ResumeImportUploadTargetApiModel target;
            target.uploadRef = QStringLiteral("ref");
            target.uploadUrl = server.url(QStringLiteral("/upload")).toString();
            target.maxBytes = 1000;
            running.push_back(uploads.back()
                                  ->uploadToTarget(target, {"cv.pdf", "application/pdf", QByteArray(1000, 'p')}, {})
                                  .then([&outcomes](const Result<void> &result) {
                                      outcomes << (result.isOk() ? QStringLiteral("ok") : result.error().toString());
                                  }));
        }
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), kCalls, 60'000);
        busy.stop();
        cost.report(QString::number(kCalls) + QLatin1Char(' ') + client);
        for (const QString &outcome : outcomes) {
            if (client == QLatin1String("envelope"))
                QVERIFY2(outcome.startsWith(QLatin1String("Response bod")), qPrintable(outcome));
            else
                QCOMPARE(outcome, QStringLiteral("ok"));
        }
        KESTROVA_VERIFY_GROWTH(cost, bound);
    }

    // Both presigned uploads end within their limits however the target stalls, abort the
    // transfer then, and read at most 1 MiB of an answer.
    void uploadEndsWithinItsLimits_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("outcome");
        for (const QString &client : {QStringLiteral("resume"), QStringLiteral("jd")}) {
            const QByteArray c = client.toLatin1();
            QTest::addRow("%s: target reads nothing", c.data()) << client << "stall-before-head" << "timeout";
            QTest::addRow("%s: target stops mid-body", c.data()) << client << "stall-mid-body" << "timeout";
            QTest::addRow("%s: answer dripping", c.data()) << client << "drip-answer" << "timeout";
            QTest::addRow("%s: endless answer", c.data()) << client << "endless-answer" << "ok";
        }
    }
    void uploadEndsWithinItsLimits()
    {
        QFETCH(QString, client);
        QFETCH(QString, which);
        QFETCH(QString, outcome);
        HostileServer server([which](HostileConnection &c) {
            if (answeredTarget(c))
                return;
            // Reading resumes after the client's limit: a transfer still running would then
            // come through whole.
            if (which == QLatin1String("stall-before-head")) {
                c.stopReading(1500);
            } else if (which == QLatin1String("stall-mid-body")) {
                QTimer::singleShot(100, &c, [&c]() { c.stopReading(1400); });
            } else if (which == QLatin1String("drip-answer")) {
                c.send(head(200, "text/plain", contentLength(100'000)));
                c.drip(QByteArray(100'000, 'a'), 1, 50);
            } else {
                c.send(head(200, "text/plain", contentLength(4096 * kMiB)));
                c.flood([]() { return QByteArray(64 * 1024, 'a'); }, 4096 * kMiB, false);
            }
        });
        // Large enough that a target reading nothing leaves most of it unsent.
        const QByteArray bytes(which.startsWith(QLatin1String("stall")) ? 64 * kMiB : 1000, 'p');
        const Cost cost;
        const QString result = upload(client, server, bytes, 10'000);
        cost.report(client + QLatin1Char(' ') + which);
        if (outcome == QLatin1String("timeout"))
            QVERIFY2(result.startsWith(QLatin1String("TimeoutException")), qPrintable(result));
        else
            QCOMPARE(result, outcome);
        const qint64 limitMs = kShortUploadLimits.deadlineMs(bytes.size());
        QVERIFY2(cost.elapsedMs() < limitMs + 1000, qPrintable(QString::number(cost.elapsedMs())));
        KESTROVA_VERIFY_GROWTH(cost, bytes.size() * 3 + 64 * kMiB);
        // The transfer is aborted, not left running.
        if (which.startsWith(QLatin1String("stall"))) {
            QTest::qWait(int(1500 + 1000 - cost.elapsedMs()));
            QVERIFY2(server.bodyBytesRead() < bytes.size() / 2, qPrintable(QString::number(server.bodyBytesRead())));
        } else {
            QTRY_VERIFY(server.closedByClient() >= 1);
        }
    }

    // Neither upload follows a redirect, to another host or its own: both refuse it as an
    // answer outside 2xx.
    void uploadRefusesRedirects_data()
    {
        QTest::addColumn<QString>("client");
        QTest::newRow("resume upload") << "resume";
        QTest::newRow("JD image upload") << "jd";
    }
    void uploadRefusesRedirects()
    {
        QFETCH(QString, client);
        HostileServer elsewhere([](HostileConnection &c) {
            c.send(head(200, "text/plain", contentLength(2)) + "ok");
        });
        const QByteArray location = elsewhere.url(QStringLiteral("/upload")).toEncoded();
        HostileServer server([location](HostileConnection &c) {
            if (answeredTarget(c))
                return;
            c.send("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
        });
        QCOMPARE(upload(client, server, QByteArray(1000, 'p')), QStringLiteral("http_307"));
        QTest::qWait(50);
        QCOMPARE(elsewhere.connections(), 0);
    }
};

KESTROVA_TEST_MAIN(TestHostileService)
#include "tst_hostile_service.moc"
