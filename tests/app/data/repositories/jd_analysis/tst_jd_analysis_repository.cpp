#include "account_routes.h"
#include "coro_wait.h"
#include "data/repositories/jd_analysis/jd_analysis_repository.h"
#include "data/services/api/jd_analysis_api.h"
#include "jd_analysis_routes.h"
#include "local_service_fixture.h"
#include "stand_in_api_client.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

struct Fixture {
    LocalServiceFixture service;
    StandInApiClient apiStandIn{service};
    JdAnalysisApiImpl api{apiStandIn.client.get(), &apiStandIn.network};
    JdAnalysisRepositoryImpl repository{&api};
    JdAnalysisRoutesState &state = jdAnalysisRoutesState(service.service());
    QString accountKey = QStringLiteral("+8613800000001");

    Fixture()
    {
        apiStandIn.credentials.setToken(accountStandIn(service.service())->signIn(accountKey, accountKey, QString()));
    }

    // Matches by prefix, so the ending matters: "/api/jd-analysis/attempts/" with its last slash
    // finds single attempts but not the list. The result holds copies, which later requests do not
    // change.
    QList<LocalService::Request> requestsTo(const QString &pathPrefix)
    {
        QList<LocalService::Request> out;
        for (const auto &request : service.service().requests()) {
            if (request.path.startsWith(pathPrefix))
                out.append(request);
        }
        return out;
    }
    // The pointer is followed without a check, which relies on the constructor having signed this
    // key in. Being a reference, it shows later charges and lets a test set the balance, so a
    // balance to compare with must be copied first.
    AccountStandIn::Account &account() { return *accountStandIn(service.service())->account(accountKey); }
};

// A real encoded PNG of 4 by 3 pixels, made in memory so that no image file is needed.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes into bytes through a pointer and must be open for writing before save(). A
    // buffer has no file name to take a format from, hence the explicit "PNG".
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The names of a request's headers, lower-cased, in the order received.
QStringList headerNames(const LocalService::Request &request)
{
    // Repeated headers stay in the list, so a count above 1 reveals a header that was sent twice.
    // The names are lower-cased because header names ignore case.
    QStringList names;
    for (const auto &[name, value] : request.headers)
        names.append(QString::fromLatin1(name).toLower());
    return names;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot's _data() partner first,
// running the test once for each row. The names of the two must match, or the rows are not found.
class TestJdAnalysisRepository : public QObject {
    Q_OBJECT
private slots:
    void configAndEmptyAttempts();

    void createAndFollow_data();
    void createAndFollow();
    void heldAttemptStaysRunning();

    void serviceRefusals_data();
    void serviceRefusals();

    void malformedPayloads_data();
    void malformedPayloads();

    void presignedUpload_data();
    void presignedUpload();

    void uploadRefusedBeforeRequest_data();
    void uploadRefusedBeforeRequest();

    void uploadTargetAddress_data();
    void uploadTargetAddress();

    void cancelDuringTargetRequest();
};

void TestJdAnalysisRepository::configAndEmptyAttempts()
{
    Fixture f;
    const auto config = testsupport::awaitTask(f.repository.getConfig());
    QVERIFY2(config.isOk(), qPrintable(config.toString()));
    QCOMPARE(config.value().tiers.size(), 3);
    // Whole-value comparison, so a change in any compared member of the first tier shows up here.
    QCOMPARE(config.value().tiers.at(0), (JdAnalysisTier{QStringLiteral("free"), QStringLiteral("Free"), 0, true}));
    QCOMPARE(config.value().maxImages, 3);
    QCOMPARE(config.value().maxImageBytes, 4 * 1024 * 1024);

    const auto list = testsupport::awaitTask(f.repository.listAttempts(1));
    QVERIFY2(list.isOk(), qPrintable(list.toString()));
    // An account without attempts gets a successful, empty list, not an error.
    QCOMPARE(list.value(), (JdAnalysisAttemptList{{}, 1}));

    const auto requests = f.requestsTo(QStringLiteral("/api/jd-analysis"));
    QCOMPARE(requests.size(), 2);
    // The requests are in the order made: index 0 is the configuration and index 1 is the list.
    QCOMPARE(requests.at(1).query.toString(), QStringLiteral("page=1"));
    // Both calls, not just the one that returns reports, must carry the report schema header and
    // the bearer token.
    for (const auto &request : requests) {
        QCOMPARE(request.header("X-JD-Report-Schema"), QByteArray("2"));
        QVERIFY(request.header("authorization").startsWith("Bearer "));
    }
}

// Start, then follow the attempt: queued, running, then its end with the report layout it carries.
void TestJdAnalysisRepository::createAndFollow_data()
{
    // The layout travels as an int and is cast back in the test, which spares the enum a metatype
    // declaration.
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("finalStatus");
    QTest::addColumn<QString>("title"); // displayTitle or the hero's title; empty: no report
    QTest::newRow("second layout") << int(JdAnalysisRoutesState::ReportLayout::V2) << QStringLiteral("succeeded")
                                   << QStringLiteral("Senior Backend Engineer");
    QTest::newRow("first layout") << int(JdAnalysisRoutesState::ReportLayout::V1) << QStringLiteral("succeeded")
                                  << QStringLiteral("Senior Backend Engineer");
    // A report that cannot be read does not turn the call into an error: the attempt is still
    // succeeded, just without either report.
    QTest::newRow("unreadable report") << int(JdAnalysisRoutesState::ReportLayout::Unreadable)
                                       << QStringLiteral("succeeded") << QString();
    // A layout is set here as well, yet a failed attempt must come back without a report, so the
    // title is empty.
    QTest::newRow("failed") << int(JdAnalysisRoutesState::ReportLayout::V2) << QStringLiteral("failed") << QString();
}

void TestJdAnalysisRepository::createAndFollow()
{
    QFETCH(int, layout);
    QFETCH(QString, finalStatus);
    QFETCH(QString, title);
    Fixture f;
    f.state.reportLayout = JdAnalysisRoutesState::ReportLayout(layout);
    f.state.finalStatus = finalStatus;
    // Copied before the start, because account() refers to the live balance that the start is
    // about to lower.
    const qint64 pointsBefore = f.account().points;

    const auto created = testsupport::awaitTask(f.repository.createAnalysis(
        QStringLiteral("Senior Backend Engineer\nGo, Kubernetes"), QStringLiteral("req-1"), QStringLiteral("general"), {}));
    QVERIFY2(created.isOk(), qPrintable(created.toString()));
    QCOMPARE(created.value().status, JdAnalysisAttemptStatus::queued);
    // The general tier costs 30 points, taken when the attempt is created and not when it
    // finishes.
    QCOMPARE(f.account().points, pointsBefore - 30);
    const QByteArray body = f.requestsTo(QStringLiteral("/api/jd-analysis/analyze")).at(0).body;
    // The empty last argument of createAnalysis adds no key to the body; the line break in the
    // text is sent as an escaped \n.
    QCOMPARE(body, QByteArray(R"({"jd_text":"Senior Backend Engineer\nGo, Kubernetes","request_id":"req-1","tier":"general"})"));

    const qint64 id = created.value().attemptId;
    QList<JdAnalysisAttemptStatus> seen;
    std::optional<JdAnalysisAttemptDetail> last;
    for (int i = 0; i < 3; ++i) {
        const auto detail = testsupport::awaitTask(f.repository.getAttempt(id));
        QVERIFY2(detail.isOk(), qPrintable(detail.toString()));
        seen.append(detail.value().status);
        last = detail.value();
    }
    QCOMPARE(seen.at(0), JdAnalysisAttemptStatus::queued);
    QCOMPARE(seen.at(1), JdAnalysisAttemptStatus::running);
    QCOMPARE(jdAnalysisAttemptStatusToWire(seen.at(2)), finalStatus);
    QCOMPARE(f.requestsTo(QStringLiteral("/api/jd-analysis/attempts/")).at(0).path,
             QStringLiteral("/api/jd-analysis/attempts/") + QString::number(id));

    // A detail holds a report in one layout at most; neither is also allowed, as in the failed and
    // unreadable rows.
    QVERIFY(!(last->report && last->reportV2));
    // The second layout gives its title through displayTitle(), the first keeps it in the hero.
    // With neither report the string is empty, which is what those rows expect.
    const QString shownTitle = last->reportV2 ? last->reportV2->displayTitle()
        : last->report                        ? last->report->hero.title
                                              : QString();
    QCOMPARE(shownTitle, title);
    QCOMPARE(last->rawJdText, std::optional<QString>(QStringLiteral("Senior Backend Engineer\nGo, Kubernetes")));
    // The error code is present exactly when the attempt failed; a succeeded one with an
    // unreadable report has none.
    QCOMPARE(last->errorCode.has_value(), finalStatus == QLatin1String("failed"));

    const auto list = testsupport::awaitTask(f.repository.listAttempts(1));
    QVERIFY(list.isOk());
    QCOMPARE(list.value().attempts.size(), 1);
    // The list's title is the first line of the submitted text, and it is there in every row, even
    // when the detail has no report.
    QCOMPARE(list.value().attempts.at(0).title, QStringLiteral("Senior Backend Engineer"));
    QVERIFY(list.value().attempts.at(0).createdAt > 0);
}

// A test that drives the app over HTTP alone can keep the next attempt in progress; the one
// after it runs its course again.
void TestJdAnalysisRepository::heldAttemptStaysRunning()
{
    Fixture f;
    QNetworkAccessManager nam;
    // Posted with a network manager of its own, past the repository and its credentials, because
    // this address serves the tests and is not one of the repository's calls.
    QNetworkReply *reply = nam.post(QNetworkRequest(QUrl(f.service.baseUrl() + "/api/test/jd-analysis/hold")), QByteArray("{}"));
    // qWaitFor keeps the event loop turning, without which the reply could not finish; it gives up
    // after the shared time limit.
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, testsupport::kEventWaitMs));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();

    // Failures show as a short list, not as a failed check: QVERIFY returns without a value, which
    // a lambda that returns a list cannot do. The callers therefore check the size before they
    // call last().
    const auto statusesOf = [&f](const QString &jd, int reads) {
        QList<JdAnalysisAttemptStatus> seen;
        // The text doubles as the request id, so "held" and "next" start as two separate requests.
        const auto created = testsupport::awaitTask(f.repository.createAnalysis(jd, jd, QStringLiteral("general"), {}));
        if (!created.isOk())
            return seen;
        for (int i = 0; i < reads; ++i) {
            const auto detail = testsupport::awaitTask(f.repository.getAttempt(created.value().attemptId));
            if (detail.isOk())
                seen.append(detail.value().status);
        }
        return seen;
    };
    // Six reads are twice the three after which an ordinary attempt is done, so a last status of
    // running shows that the hold works.
    const auto held = statusesOf(QStringLiteral("held"), 6);
    QCOMPARE(held.size(), 6);
    QCOMPARE(held.last(), JdAnalysisAttemptStatus::running);
    // The hold covers one attempt only: this one goes through queued and running to succeeded in
    // the usual three reads.
    const auto next = statusesOf(QStringLiteral("next"), 3);
    QCOMPARE(next.size(), 3);
    QCOMPARE(next.last(), JdAnalysisAttemptStatus::succeeded);
}

// The service's refusals reach the caller as the very ApiError, code and text intact.
void TestJdAnalysisRepository::serviceRefusals_data()
{
    QTest::addColumn<qint64>("points");
    QTest::addColumn<QString>("tier");
    QTest::addColumn<QString>("jdText");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<int>("businessCode");
    QTest::newRow("balance too low") << qint64(10) << QStringLiteral("best") << QStringLiteral("jd") << true << 200
                                     << ApiError::kInsufficientPoints;
    QTest::newRow("unknown tier") << qint64(1000) << QStringLiteral("gold") << QStringLiteral("jd") << true << 200
                                  << JdAnalysisRoutesState::kUnknownTier;
    QTest::newRow("nothing to analyse") << qint64(1000) << QStringLiteral("general") << QStringLiteral("  ") << true
                                        << 200 << JdAnalysisRoutesState::kEmptyJd;
    // The only row refused by HTTP status; the other three come under 200 with a business code,
    // and here that code is 0.
    QTest::newRow("signed out") << qint64(1000) << QStringLiteral("general") << QStringLiteral("jd") << false << 401 << 0;
}

void TestJdAnalysisRepository::serviceRefusals()
{
    QFETCH(qint64, points);
    QFETCH(QString, tier);
    QFETCH(QString, jdText);
    QFETCH(bool, signedIn);
    QFETCH(int, httpStatus);
    QFETCH(int, businessCode);
    Fixture f;
    f.account().points = points;
    // Ends the tokens on the service's side, after the fixture has already handed one to the
    // client, so that the start is answered with 401.
    if (!signedIn)
        accountStandIn(f.service.service())->expireAllTokens();
    const auto created =
        testsupport::awaitTask(f.repository.createAnalysis(jdText, QStringLiteral("req-2"), tier, {}));
    QVERIFY(created.isError());
    const auto *error = created.errorAs<ApiError>();
    QVERIFY2(error, qPrintable(created.toString()));
    QCOMPARE(error->httpStatusCode, httpStatus);
    QCOMPARE(error->businessCode, businessCode);
    // The raw reply text has to survive in the error, not just the codes read from it.
    QVERIFY(error->response.contains(QStringLiteral("\"code\"")));
    // A refused start must not cost anything: the balance is still what the row set.
    QCOMPARE(f.account().points, points);
}

// A reply that breaks the wire format is an Error naming the broken member, never a throw.
void TestJdAnalysisRepository::malformedPayloads_data()
{
    // The address whose data is replaced, the call that reads it, and a text the failure must
    // contain. The operation has to fit the path, or the call never meets the broken data.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("member");
    QTest::newRow("config tier not an object") << QStringLiteral("/api/jd-analysis/config") << QByteArray(R"({"tiers":[1]})")
                                               << QStringLiteral("config") << QStringLiteral("tiers");
    QTest::newRow("config not an object") << QStringLiteral("/api/jd-analysis/config") << QByteArray("[]")
                                          << QStringLiteral("config") << QStringLiteral("config must be an object");
    QTest::newRow("list status outside the table")
        << QStringLiteral("/api/jd-analysis/attempts") << QByteArray(R"({"attempts":[{"attempt_id":1,"status":"done"}]})")
        << QStringLiteral("list") << QStringLiteral("Unsupported JD analysis attempt status");
    QTest::newRow("detail id as text") << QStringLiteral("/api/jd-analysis/attempts/101")
                                       << QByteArray(R"({"attempt_id":"101","status":"queued"})") << QStringLiteral("detail")
                                       << QStringLiteral("attempt_id");
    QTest::newRow("detail without data") << QStringLiteral("/api/jd-analysis/attempts/101") << QByteArray("null")
                                         << QStringLiteral("detail") << QStringLiteral("no data");
    QTest::newRow("start without status") << QStringLiteral("/api/jd-analysis/analyze") << QByteArray(R"({"attempt_id":5})")
                                          << QStringLiteral("create") << QStringLiteral("status is missing");
    // The target names a key and an address but no expiry. It must be refused while being read,
    // before a byte goes to that address.
    QTest::newRow("target without expiry")
        << QStringLiteral("/api/jd-analysis/images") << QByteArray(R"({"key":"k","url":"http://127.0.0.1:1/x"})")
        << QStringLiteral("upload") << QStringLiteral("expires_at");
}

void TestJdAnalysisRepository::malformedPayloads()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, data);
    QFETCH(QString, operation);
    QFETCH(QString, member);
    Fixture f;
    f.state.addFinishedAttempt(QStringLiteral("JD"), JdAnalysisRoutesState::ReportLayout::V2);
    // The row's bytes take the place of the data in the reply at exactly this path.
    f.state.rawData.insert(path, data);
    // The calls return results of different types, so their text form is what lets one pair of
    // checks serve them all.
    QString failure;
    if (operation == QLatin1String("config"))
        failure = testsupport::awaitTask(f.repository.getConfig()).toString();
    else if (operation == QLatin1String("list"))
        failure = testsupport::awaitTask(f.repository.listAttempts(1)).toString();
    else if (operation == QLatin1String("detail"))
        failure = testsupport::awaitTask(f.repository.getAttempt(101)).toString();
    else if (operation == QLatin1String("create"))
        failure = testsupport::awaitTask(f.repository.createAnalysis(QStringLiteral("jd"), QStringLiteral("r"), {}, {}))
                      .toString();
    else
        failure = testsupport::awaitTask(
                      f.repository.uploadImage({pngBytes(), QStringLiteral("image/png")}))
                      .toString();
    // The prefix shows that the result holds a FormatException; the next check finds the member at
    // fault in the same text.
    QVERIFY2(failure.contains(QStringLiteral(".error(FormatException: ")), qPrintable(failure));
    QVERIFY2(failure.contains(member), qPrintable(failure));
    // Matters for the upload row, where a broken target must stop the second step. For the other
    // operations it holds anyway.
    QVERIFY(f.requestsTo(QStringLiteral("/uploads/")).isEmpty());
}

// The byte upload goes to the target with the target's headers only.
void TestJdAnalysisRepository::presignedUpload_data()
{
    QTest::addColumn<QString>("method");       // the target's "method"; empty: left out
    QTest::addColumn<QJsonObject>("headers");  // the target's "headers"
    QTest::addColumn<int>("status");           // how the target answers
    QTest::addColumn<QByteArray>("sentMethod");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("failure");      // empty: Ok with the key
    const QJsonObject acl{{QStringLiteral("x-amz-acl"), QStringLiteral("private")}};
    QTest::newRow("put, 204") << QStringLiteral("PUT") << acl << 204 << QByteArray("PUT") << QByteArray("image/png")
                              << QString();
    // Two defaults are covered by this row and the next: a method that is missing and one of
    // blanks only both become PUT. Together with the rows for 204, it also shows that 200 and 204
    // both count as success.
    QTest::newRow("no method, 200") << QString() << QJsonObject() << 200 << QByteArray("PUT")
                                    << QByteArray("image/png") << QString();
    QTest::newRow("blank method") << QStringLiteral("  ") << QJsonObject() << 204 << QByteArray("PUT")
                                  << QByteArray("image/png") << QString();
    // A content type given by the target replaces the image's own image/png, which is used only
    // when the target names none.
    QTest::newRow("target names the type")
        << QStringLiteral("PUT") << QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}}
        << 204 << QByteArray("PUT") << QByteArray("application/octet-stream") << QString();
    // The failure text carries the status the target answered with, so 403 and 500 can be told
    // apart by the caller.
    QTest::newRow("403") << QStringLiteral("PUT") << acl << 403 << QByteArray("PUT") << QByteArray("image/png")
                         << QStringLiteral("JD image upload failed: 403");
    QTest::newRow("500") << QStringLiteral("PUT") << acl << 500 << QByteArray("PUT") << QByteArray("image/png")
                         << QStringLiteral("JD image upload failed: 500");
}

void TestJdAnalysisRepository::presignedUpload()
{
    QFETCH(QString, method);
    QFETCH(QJsonObject, headers);
    QFETCH(int, status);
    QFETCH(QByteArray, sentMethod);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, failure);
    Fixture f;
    f.state.uploadMethod = method;
    f.state.uploadHeaders = headers;
    f.state.uploadStatus = status;
    const QByteArray bytes = pngBytes();
    // Shared with the upload, and kept here so that its state can be looked at once the upload has
    // ended.
    auto cancellation = std::make_shared<JdAnalysisUploadCancellation>();
    const auto key =
        testsupport::awaitTask(f.repository.uploadImage({bytes, QStringLiteral("image/png")}, cancellation));

    const auto target = f.requestsTo(QStringLiteral("/api/jd-analysis/images"));
    QCOMPARE(target.size(), 1);
    // The first step tells the service only the type; the image itself is not part of this
    // request.
    QCOMPARE(target.at(0).body, QByteArray(R"({"content_type":"image/png"})"));
    const auto puts = f.requestsTo(QStringLiteral("/uploads/jd-images/"));
    // Exactly one upload in the failing rows too, so a 403 or 500 is not followed by a second try.
    QCOMPARE(puts.size(), 1);
    const LocalService::Request &put = puts.at(0);
    QCOMPARE(put.method, sentMethod);
    QCOMPARE(put.body, bytes);
    QCOMPARE(put.header("content-type"), contentType);
    const QStringList names = headerNames(put);
    // Guards the row in which the target names the type: it has to replace the default, not join
    // it as a second header.
    QCOMPARE(names.count(QStringLiteral("content-type")), 1);
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        QCOMPARE(put.header(it.key().toLatin1()), it.value().toString().toLatin1());
    // None of the service's headers travels to the target.
    QVERIFY2(!names.contains(QStringLiteral("authorization")), qPrintable(names.join(u',')));
    // Checked by prefix, so a further header of these families added to the service's requests is
    // caught as well.
    for (const QString &name : names)
        QVERIFY2(!name.startsWith(QStringLiteral("x-app-")) && !name.startsWith(QStringLiteral("x-jd-"))
                     && !name.startsWith(QStringLiteral("x-analytics")),
                 qPrintable(name));

    if (failure.isEmpty()) {
        QVERIFY2(key.isOk(), qPrintable(key.toString()));
        QVERIFY(key.value().startsWith(QStringLiteral("jd-images/")));
        QCOMPARE(f.state.uploadedImages.value(key.value()), bytes);
        // Once the upload has ended, the handle no longer refers to the client that carried it.
        QVERIFY(!cancellation->uploadClient());
    } else {
        QVERIFY(key.isError());
        QVERIFY(key.errorAs<JdAnalysisImageUploadFailedException>());
        QCOMPARE(key.error().toString(), failure);
    }
}

// Refused before any request: a type other than PNG or JPEG, or a handle already cancelled.
void TestJdAnalysisRepository::uploadRefusedBeforeRequest_data()
{
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<bool>("cancelFirst");
    QTest::addColumn<QString>("failure");
    QTest::newRow("webp") << QStringLiteral("image/webp") << false
                          << QStringLiteral("Unsupported JD image content type: image/webp");
    // The type is compared exactly, capitals included, so only the lower-case spelling is
    // accepted.
    QTest::newRow("capitals") << QStringLiteral("IMAGE/PNG") << false
                              << QStringLiteral("Unsupported JD image content type: IMAGE/PNG");
    // The type is valid here, so the cancelled handle is the only reason left to refuse.
    QTest::newRow("cancelled") << QStringLiteral("image/png") << true
                               << QStringLiteral("JdAnalysisUploadCancelledException");
}

void TestJdAnalysisRepository::uploadRefusedBeforeRequest()
{
    QFETCH(QString, contentType);
    QFETCH(bool, cancelFirst);
    QFETCH(QString, failure);
    Fixture f;
    auto cancellation = std::make_shared<JdAnalysisUploadCancellation>();
    if (cancelFirst)
        cancellation->cancel();
    const auto key = testsupport::awaitTask(f.repository.uploadImage({pngBytes(), contentType}, cancellation));
    QVERIFY(key.isError());
    QCOMPARE(key.error().toString(), failure);
    // Looks at all requests, not just uploads: even the one that asks for a target must not have
    // been made.
    QVERIFY(f.service.service().requests().isEmpty());
}

// Bytes go only to https, or to http on loopback; otherwise nothing is sent.
void TestJdAnalysisRepository::uploadTargetAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("http elsewhere") << QStringLiteral("http://uploads.example.com/x");
    // Being on loopback excuses plain http only, no other scheme.
    QTest::newRow("ftp on loopback") << QStringLiteral("ftp://127.0.0.1/x");
    // A path alone has neither scheme nor host, and it is not completed with the service's own
    // address.
    QTest::newRow("relative") << QStringLiteral("/uploads/jd-images/x");
    // The scheme is an accepted one, but there is no host to send to.
    QTest::newRow("not an address") << QStringLiteral("https://");
}

void TestJdAnalysisRepository::uploadTargetAddress()
{
    QFETCH(QString, url);
    Fixture f;
    f.state.uploadUrlOverride = url;
    const auto key = testsupport::awaitTask(f.repository.uploadImage({pngBytes(), QStringLiteral("image/png")}));
    QVERIFY(key.isError());
    QVERIFY2(key.errorAs<JdAnalysisUploadTargetRefusedException>(), qPrintable(key.toString()));
    // The address is known only from the service's answer, so this first request cannot be
    // avoided; a count of 2 would mean that the bytes went out.
    QCOMPARE(f.service.service().requests().size(), 1); // the target request alone
}

// Cancelled while the target request is on its way: the caller gets the cancelled request
// and no bytes leave.
void TestJdAnalysisRepository::cancelDuringTargetRequest()
{
    Fixture f;
    auto cancellation = std::make_shared<JdAnalysisUploadCancellation>();
    bool done = false;
    // Empty until the coroutine has finished, since there is no result to hold before that.
    std::optional<Result<QString>> outcome;
    // No temporaries inside the co_await: GCC 12 may destroy them twice.
    const JdAnalysisImageUploadInput input{pngBytes(), QStringLiteral("image/png")};
    // The captures live in the lambda object, not in the coroutine, so run has to stay alive until
    // the task is done. Naming it, instead of calling it on the spot, ensures that.
    auto run = [&]() -> QCoro::Task<> {
        Result<QString> result = co_await f.repository.uploadImage(input, cancellation);
        outcome.emplace(std::move(result));
        done = true;
    };
    // A QCoro task starts at once and runs to its first suspension, so the upload is already under
    // way when run() returns. The cancel on the next line comes before the event loop has turned
    // again.
    auto task = run();
    cancellation->cancel();
    QVERIFY(QTest::qWaitFor([&] { return done; }, testsupport::kEventWaitMs));
    QVERIFY(outcome->isError());
    // Cancelled before the connection, or the connection closed by the cancel.
    QVERIFY2(outcome->errorAs<ApiRequestCancelledException>() || outcome->errorAs<NetworkException>(),
             qPrintable(outcome->toString()));
    // Gives an upload sent by mistake time to reach the service; without the wait, the empty list
    // could merely mean that it had not arrived yet.
    QTest::qWait(50);
    QVERIFY(f.requestsTo(QStringLiteral("/uploads/")).isEmpty());
}


// Supplies main() and the application object, whose event loop the network calls and waits depend
// on.
QTEST_MAIN(TestJdAnalysisRepository)
#include "tst_jd_analysis_repository.moc"
