#include "local_service_fixture.h"
#include "test_environment.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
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
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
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
    void healthAnswersInTheEnvelope();
    void routesCaptureSegmentsAndRecordRequests();
    void logNamesMethodAndPathOnly();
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

KESTROVA_TEST_MAIN(TestLocalService)
#include "tst_local_service.moc"
