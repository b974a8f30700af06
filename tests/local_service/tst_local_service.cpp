#include "event_wait.h"
#include "local_service_fixture.h"
#include "onboarding_routes.h"
#include "resume_routes.h"
#include "test_environment.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

namespace {

QStringList g_logged;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "kestrova.local_service")
        g_logged << message;
    if (g_previous)
        g_previous(type, context, message);
}

QByteArray fetch(QNetworkAccessManager &nam, const QNetworkRequest &request, const QByteArray &body = {},
                 int *status = nullptr)
{
    QNetworkReply *reply = body.isNull() ? nam.get(request) : nam.post(request, body);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, testsupport::kEventWaitMs))
        return {};
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return reply->readAll();
}

} // namespace

class TestLocalService : public QObject {
    Q_OBJECT
private slots:
    // As the service does for a new user: an account that has not dismissed the onboarding
    // and has no resume is offered it; the test switches force it either way until dismissed.
    void onboardingIsOfferedToNewAccounts_data()
    {
        QTest::addColumn<QString>("switchPath");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<bool>("dismissedByThisAccount");
        QTest::addColumn<bool>("offered");
        QTest::newRow("new account") << QString() << false << false << true;
        QTest::newRow("with a resume") << QString() << true << false << false;
        QTest::newRow("dismissed by this account") << QString() << false << true << false;
        QTest::newRow("hidden by the switch") << "/api/test/onboarding/hide" << false << false << false;
        QTest::newRow("shown by the switch") << "/api/test/onboarding/show" << true << true << true;
    }
    void onboardingIsOfferedToNewAccounts()
    {
        QFETCH(QString, switchPath);
        QFETCH(bool, resume);
        QFETCH(bool, dismissedByThisAccount);
        QFETCH(bool, offered);
        LocalService service;
        QVERIFY(service.start(0));
        if (resume)
            resumeRoutesState(service).records.append(ResumeRoutesState::Record{});
        OnboardingRoutesState &state = onboardingRoutesState(service);
        if (dismissedByThisAccount)
            state.dismissedBy.insert(QStringLiteral("u1"));
        state.dismissedBy.insert(QStringLiteral("someone else"));
        if (!switchPath.isEmpty()) {
            QNetworkAccessManager nam;
            int status = 0;
            fetch(nam, QNetworkRequest(QUrl(service.baseUrl() + switchPath)), "{}", &status);
            QCOMPARE(status, 200);
        }
        QCOMPARE(onboardingOffered(service, QStringLiteral("u1")), offered);
    }

    // A resume import's reading ends once its stream has reached the client: a poll on a
    // slow link must not find the job done while the preview is still on its way, or the
    // client stops the stream before it shows anything.
    void importJobRunsUntilItsStreamIsDelivered()
    {
        LocalServiceFixture fixture;
        ResumeRoutesState &state = resumeRoutesState(fixture.service());
        state.eventIntervalMs = 1;
        // Far more than the system's buffers take from a client that reads nothing.
        state.previewPieces = QStringList(32, QString(256 * 1024, QLatin1Char('x')));
        ResumeRoutesState::Job job;
        job.jobId = state.nextJobId++;
        job.requestId = QStringLiteral("r1");
        state.jobs.append(job);

        QTcpSocket client;
        client.setReadBufferSize(64 * 1024); // and no more is taken from the system meanwhile
        client.connectToHost(QHostAddress::LocalHost, fixture.port());
        QVERIFY(client.waitForConnected(5000));
        client.write("GET /api/resumes/import_jobs/1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTRY_COMPARE(state.streamOpens, 1);
        // Every event has been written long since; the client has read none of them.
        QTest::qWait(state.previewPieces.size() * state.eventIntervalMs + 500);
        QCOMPARE(state.jobs.first().status, QStringLiteral("running"));

        // Read to the end: the job is done, and the stream says so last.
        client.setReadBufferSize(0);
        QByteArray stream;
        QTRY_VERIFY_WITH_TIMEOUT((stream += client.readAll(), client.state() == QAbstractSocket::UnconnectedState),
                                 20000);
        stream += client.readAll();
        QCOMPARE(state.jobs.first().status, QStringLiteral("succeeded"));
        const qsizetype lastJob = stream.lastIndexOf("event: job\n");
        QVERIFY(lastJob > stream.lastIndexOf("event: preview\n"));
        QVERIFY(stream.indexOf(R"("status":"succeeded")", lastJob) > lastJob);
    }

    void healthAnswersInTheEnvelope();
    void routesCaptureSegmentsAndRecordRequests();
    void logNamesMethodAndPathOnly();
    void delayedRequestsAreHandledLater();
};

void TestLocalService::healthAnswersInTheEnvelope()
{
    LocalServiceFixture fixture;
    QNetworkAccessManager nam;
    int status = 0;
    const QJsonObject body =
        QJsonDocument::fromJson(fetch(nam, QNetworkRequest(QUrl(fixture.baseUrl() + "/health")), {}, &status)).object();
    QCOMPARE(status, 200);
    QCOMPARE(body.value("code").toInt(-1), 0);
    QCOMPARE(body.value("data").toObject().value("status").toString(), QStringLiteral("ok"));

    fetch(nam, QNetworkRequest(QUrl(fixture.baseUrl() + "/no/such/path")), {}, &status);
    QCOMPARE(status, 404);
}

void TestLocalService::routesCaptureSegmentsAndRecordRequests()
{
    LocalServiceFixture fixture;
    QStringList captured;
    fixture.service().addRoute("POST", "/api/resumes/{id}/items/{item}",
                               [&](const LocalService::Request &request, const LocalService::Responder &responder) {
                                   captured = request.captures;
                                   LocalService::sendJson(responder, LocalService::envelope());
                               });
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(fixture.baseUrl() + "/api/resumes/42/items/7?page=2"));
    request.setRawHeader("X-App-Biz", "interview");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QJsonObject body = QJsonDocument::fromJson(fetch(nam, request, "{\"a\":1}")).object();
    QCOMPARE(captured, (QStringList{"42", "7"}));
    QVERIFY(!body.contains("data")); // an envelope without data leaves the member out
    const LocalService::Request &recorded = fixture.service().requests().last();
    QCOMPARE(recorded.method, QByteArray("POST"));
    QCOMPARE(recorded.query.queryItemValue("page"), QStringLiteral("2"));
    QCOMPARE(recorded.header("x-app-biz"), QByteArray("interview"));
    QCOMPARE(recorded.jsonBody().value("a").toInt(), 1);
}

void TestLocalService::logNamesMethodAndPathOnly()
{
    g_logged.clear();
    g_previous = qInstallMessageHandler(capture);
    {
        LocalServiceFixture fixture;
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(fixture.baseUrl() + "/health?token=secret-token"));
        request.setRawHeader("authorization", "Bearer secret-bearer");
        fetch(nam, request, "code=123456");
    }
    qInstallMessageHandler(g_previous);
    const QString all = g_logged.join('\n');
    QVERIFY(all.contains(QStringLiteral("/health")));
    QVERIFY(!all.contains(QStringLiteral("secret")));
    QVERIFY(!all.contains(QStringLiteral("123456")));
}

// A delayed route is logged on arrival and handled after the delay; a client that went away
// meanwhile takes its request with it; other methods and paths are not held.
void TestLocalService::delayedRequestsAreHandledLater()
{
    LocalServiceFixture fixture;
    QStringList handled;
    const auto answer = [&](const LocalService::Request &request, const LocalService::Responder &responder) {
        handled << request.path;
        LocalService::sendJson(responder, LocalService::envelope());
    };
    fixture.service().addRoute("POST", "/api/slow/{id}", answer);
    fixture.service().addRoute("POST", "/api/quick", answer);
    fixture.service().setHandlingDelay("post", "/api/slow/", 300);
    QSignalSpy arrived(&fixture.service(), &LocalService::requestReceived);
    QNetworkAccessManager nam;
    const auto post = [&](const QString &path) {
        return nam.post(QNetworkRequest(QUrl(fixture.baseUrl() + path)), QByteArray("{}"));
    };

    QNetworkReply *reply = post("/api/slow/1");
    QTRY_COMPARE(arrived.count(), 1);
    QVERIFY(handled.isEmpty());
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(handled, QStringList{"/api/slow/1"});
    delete reply;

    // Gone before the delay ends: never handled. The next delayed request is handled after
    // the one that went away would have been.
    reply = post("/api/slow/2");
    QTRY_COMPARE(arrived.count(), 2);
    reply->abort();
    delete reply;
    reply = post("/api/slow/3");
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    delete reply;
    QCOMPARE(handled, (QStringList{"/api/slow/1", "/api/slow/3"}));

    // A delay far beyond the wait below holds only its own prefix; once removed, nothing waits.
    fixture.service().setHandlingDelay("POST", "/api/slow/", 600000);
    QVERIFY(!fetch(nam, QNetworkRequest(QUrl(fixture.baseUrl() + "/api/quick")), "{}").isEmpty());
    fixture.service().setHandlingDelay("POST", "/api/slow/", 0);
    QVERIFY(!fetch(nam, QNetworkRequest(QUrl(fixture.baseUrl() + "/api/slow/4")), "{}").isEmpty());
    QCOMPARE(handled, (QStringList{"/api/slow/1", "/api/slow/3", "/api/quick", "/api/slow/4"}));
}

KESTROVA_TEST_MAIN(TestLocalService)
#include "tst_local_service.moc"
