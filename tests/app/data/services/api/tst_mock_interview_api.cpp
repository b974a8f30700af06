#include "account_routes.h"
#include "coro_wait.h"
#include "data/repositories/mock_interview/mock_interview_mappers.h"
#include "data/repositories/mock_interview/mock_interview_repository.h"
#include "data/services/api/mock_interview_api.h"
#include "local_service_fixture.h"
#include "mock_interview_plan_routes.h"
#include "stand_in_api_client.h"

#include <QJsonDocument>
#include <QtTest>

using testsupport::awaitTask;
using mock_interview_mappers::toDomain;

namespace {

// Wraps the text in an array and takes element 0, because a QJsonDocument holds only an object or
// an array at its top: `"x"` is parsed as `["x"]`. Text that does not parse leaves the array
// empty, so the reader then gets an undefined value and not a parse error.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return document.array().at(0);
}

// The message of the FormatException a reader throws; empty when it reads.
template <typename Fn>
QString failure(Fn read)
{
    // Only FormatException becomes text. Another exception type leaves the helper and fails the
    // test, so it can't pass for a refusal the row expects.
    try {
        read();
        return {};
    } catch (const FormatException &e) {
        return e.message;
    }
}

// Member order matters: the API holds a pointer to the client and the repository a pointer to the
// API, so what is pointed at is built first and destroyed last.
struct Fixture {
    LocalServiceFixture service;
    StandInApiClient apiStandIn{service};
    MockInterviewApiImpl api{apiStandIn.client.get()};
    MockInterviewRepositoryImpl repository{&api};
    // A reference into the state the service's routes use, so a case can change the next answers
    // through it.
    MockInterviewPlanRoutesState &state = mockInterviewPlanRoutesState(service.service());

    Fixture()
    {
        // Signs in on the service object itself and puts the token straight into the client's
        // credentials, so a case starts with a session and makes no login call of its own.
        const QString phone = QStringLiteral("+8613800000031");
        apiStandIn.credentials.setToken(accountStandIn(service.service())->signIn(phone, phone, QString()));
    }
    // Counts the requests recorded since the service began; to show that a call sent nothing,
    // compare a reading from before it with one from after.
    qsizetype requestCount() { return service.service().requests().size(); }
    // Needs at least one recorded request, since constLast() on an empty list is invalid. The copy
    // stays usable when later requests make the list grow.
    LocalService::Request lastRequest() { return service.service().requests().constLast(); }
};

// Takes the error base, so results of different value types fit one function. Success and an error
// of another type both give empty text, so compare it only with a message that is not empty.
QString formatMessage(const result_detail::ErrorHolder &result)
{
    const auto *format = result.errorAs<FormatException>();
    return format ? format->message : QString();
}

// One valid attempt for splicing into a page. Its two titles show both accepted forms, a text and
// null.
const char *const kPlan = R"({"attempt_id":9,"status":"succeeded","ctime":1700,"resume_title":"R","jd_title":null})";

} // namespace

// Qt Test runs a slot once for each row of the function with the same name plus `_data`. Cases
// that talk to the service create their Fixture as a local, so it ends with that row.
class TestMockInterviewApi : public QObject {
    Q_OBJECT
private slots:
    // Each reader on one reply: what it reads, or the message of the first key it refuses.
    // Addresses stay in plain literals: moc reads "//" in a raw string as a comment.
    void readers_data()
    {
        // `reader` selects the branch in readers(), so its text must match one of the names
        // compared there.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error"); // empty: reads

        QTest::newRow("config") << "config"
                                << QByteArray(R"({"tiers":[{"id":"free","label":"Free","points":0,"free_quota":true}],"free_quota_used":false})")
                                << "";
        QTest::newRow("config not a map") << "config" << QByteArray("[]") << "prep config must be a map.";
        QTest::newRow("config tiers not a list") << "config" << QByteArray(R"({"tiers":{},"free_quota_used":false})")
                                                 << "tiers must be a list.";
        QTest::newRow("config tier not a map") << "config" << QByteArray(R"({"tiers":[1],"free_quota_used":false})")
                                               << "tier must be a map.";
        QTest::newRow("config negative points")
            << "config" << QByteArray(R"({"tiers":[{"id":"a","label":"A","points":-1,"free_quota":true}]})")
            << "tier.points must be a non-negative integer.";
        // A fraction is refused with the same text as a negative number; 1.5 is not rounded or cut
        // to 1.
        QTest::newRow("config fractional points")
            << "config" << QByteArray(R"({"tiers":[{"id":"a","label":"A","points":1.5,"free_quota":true}]})")
            << "tier.points must be a non-negative integer.";
        // Every tier is read before the quota flag.
        QTest::newRow("config tier before quota")
            << "config" << QByteArray(R"({"tiers":[{"id":" ","label":"A","points":1,"free_quota":true}]})")
            << "tier.id must be a non-empty string.";
        // The outer free_quota_used is present here, so the message can come only from the flag
        // missing inside the tier.
        QTest::newRow("config free_quota missing")
            << "config" << QByteArray(R"({"tiers":[{"id":"a","label":"A","points":1}],"free_quota_used":true})")
            << "tier.free_quota must be a boolean.";

        // cache_hit may be left out, but once the key is there it must be a boolean: the next row
        // shows that null does not count as absent.
        QTest::newRow("ensure without cache_hit") << "ensure" << QByteArray(R"({"attempt_id":7,"status":"queued"})") << "";
        QTest::newRow("ensure cache_hit null") << "ensure"
                                               << QByteArray(R"({"attempt_id":7,"status":"queued","cache_hit":null})")
                                               << "cache_hit must be a boolean.";
        // Ids start at 1, unlike points, where the first config row accepts 0.
        QTest::newRow("ensure attempt 0") << "ensure" << QByteArray(R"({"attempt_id":0,"status":"queued"})")
                                          << "attempt_id must be a positive integer.";
        // Status names match by exact case, and the message repeats the text as received.
        QTest::newRow("status with a capital") << "ensure" << QByteArray(R"({"attempt_id":7,"status":"Queued"})")
                                               << "unknown prep status: Queued.";
        // A blank status gets the non-empty message, not the one for an unknown status, so the two
        // faults stay apart.
        QTest::newRow("status blank") << "ensure" << QByteArray(R"({"attempt_id":7,"status":" "})")
                                      << "status must be a non-empty string.";

        // A null tier_id and an absent error_code both read; the next row shows that an empty text
        // is no third way to say "none".
        QTest::newRow("fit") << "fit" << QByteArray(R"({"attempt_id":3,"status":"running","tier_id":null})") << "";
        QTest::newRow("fit error_code empty") << "fit" << QByteArray(R"({"attempt_id":3,"status":"failed","error_code":""})")
                                              << "error_code must be null or a non-empty string.";

        // The reader accepts a plan of the wrong type, so a malformed plan does not fail the
        // status reply. Which objectives are usable is settled later, as valuesRead() shows.
        QTest::newRow("protocol, plan a string")
            << "protocol" << QByteArray(R"({"attempt_id":4,"source_fit_attempt_id":3,"status":"succeeded","plan":"x"})") << "";
        QTest::newRow("protocol without source fit")
            << "protocol" << QByteArray(R"({"attempt_id":4,"status":"succeeded"})")
            << "source_fit_attempt_id must be a positive integer.";

        // The inner QByteArray is needed because two plain literals can't be added. The outer one
        // keeps the cell's type exactly QByteArray, which the column demands, even where `+`
        // yields a string-builder expression.
        QTest::newRow("page") << "page" << QByteArray(QByteArray(R"({"attempts":[)") + kPlan + R"(],"total_pages":1})") << "";
        QTest::newRow("page empty") << "page" << QByteArray(R"({"attempts":[],"total_pages":0})") << "";
        // Null is not taken for an empty list; a page without plans must send [] as in the row
        // above.
        QTest::newRow("page attempts not a list") << "page" << QByteArray(R"({"attempts":null,"total_pages":0})")
                                                  << "attempts must be a list.";
        QTest::newRow("page, empty resume title")
            << "page"
            << QByteArray(R"({"attempts":[{"attempt_id":9,"status":"succeeded","ctime":1,"resume_title":""}],"total_pages":1})")
            << "resume_title must be null or a non-empty string.";
        // One bad plan fails the page before its page count is read.
        QTest::newRow("page, bad plan first")
            << "page" << QByteArray(R"({"attempts":[{"attempt_id":9,"status":"succeeded"}]})")
            << "ctime must be a non-negative integer.";
        QTest::newRow("page, continuable a text")
            << "page"
            << QByteArray(R"({"attempts":[{"attempt_id":9,"status":"succeeded","ctime":1,"continuation":)"
                          R"({"session_id":5,"session_status":"ended","objectives_done":1,"objectives_total":3,"continuable":"yes"}}],"total_pages":1})")
            << "continuable must be a boolean.";
        QTest::newRow("page, continuation a list")
            << "page" << QByteArray(R"({"attempts":[{"attempt_id":9,"status":"succeeded","ctime":1,"continuation":[]}],"total_pages":1})")
            << "continuation must be a map.";

        // A relative path passes with its query; the rows below show that an absolute address
        // needs a websocket scheme and a host.
        QTest::newRow("prepare, path with query")
            << "prepare" << QByteArray(R"({"ws_url":"/api/mock-interview/session?session_id=5","session_id":5,"reused":false})")
            << "";
        QTest::newRow("prepare, wss") << "prepare"
                                      << QByteArray("{\"ws_url\":\"wss://h.example/s\",\"session_id\":5,\"reused\":true}") << "";
        QTest::newRow("prepare, http") << "prepare" << QByteArray("{\"ws_url\":\"http://x\",\"session_id\":5,\"reused\":false}")
                                       << "ws_url must be relative or a websocket URL.";
        // The scheme alone is not enough: three slashes leave the host empty and make /s the path.
        QTest::newRow("prepare, wss without host")
            << "prepare" << QByteArray("{\"ws_url\":\"wss:///s\",\"session_id\":5,\"reused\":false}")
            << "ws_url must be relative or a websocket URL.";
        QTest::newRow("prepare, reused missing") << "prepare" << QByteArray(R"({"ws_url":"/s","session_id":5})")
                                                 << "reused must be a boolean.";
        // The words "prepare result" come from the second argument readers() gives to fromJson,
        // not from the reply.
        QTest::newRow("prepare, not a map") << "prepare" << QByteArray("\"x\"") << "prepare result must be a map.";

        // The lenient side of this reader: coverage that is a map instead of a list, an artifact
        // that is a number and a numeric download_url all read without an error.
        QTest::newRow("detail") << "detail"
                                << QByteArray(R"({"session_id":5,"status":"ended","charged_points":0,"coverage":{},)"
                                              R"("artifacts":{"a":1,"b":{"status":"ready","download_url":5}}})")
                                << "";
        // Once coverage is a list, its elements are checked strictly, in contrast to the row above
        // where a map in its place is let through.
        QTest::newRow("detail, coverage holds a number")
            << "detail" << QByteArray(R"({"session_id":5,"status":"ended","charged_points":0,"coverage":[1]})")
            << "coverage objective must be a map.";
        QTest::newRow("detail, slot not a map")
            << "detail"
            << QByteArray(R"({"session_id":5,"status":"ended","charged_points":0,"coverage":[{"objective_id":"o","slots":[2]}]})")
            << "slot must be a map.";
        // The fault sits three levels down, in objective, slot and target, and still fails the
        // whole detail. The message names the missing id, not the odd status beside it.
        QTest::newRow("detail, target without id")
            << "detail"
            << QByteArray(R"({"session_id":5,"status":"ended","charged_points":0,"coverage":[{"objective_id":"o",)"
                          R"("slots":[{"slot_id":"s","targets":[{"status":"weird"}]}]}]})")
            << "target_id must be a non-empty string.";
        // An artifact that is a map must carry a status, although the first detail row passes one
        // that is a bare number.
        QTest::newRow("detail, artifact without status")
            << "detail" << QByteArray(R"({"session_id":5,"status":"ended","charged_points":0,"artifacts":{"a":{}}})")
            << "artifact.status must be a non-empty string.";
    }
    void readers()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        const QJsonValue value = json(data.constData());
        QString message;
        // A name not listed here falls through to the session detail reader, so a misspelt
        // `reader` cell would test the wrong model.
        if (reader == QLatin1String("config"))
            message = failure([&] { MockInterviewPrepConfigApiModel::fromJson(value); });
        else if (reader == QLatin1String("ensure"))
            message = failure([&] { MockInterviewPrepEnsureResultApiModel::fromJson(value); });
        else if (reader == QLatin1String("fit"))
            message = failure([&] { MockInterviewFitStatusApiModel::fromJson(value); });
        else if (reader == QLatin1String("protocol"))
            message = failure([&] { MockInterviewProtocolStatusApiModel::fromJson(value); });
        else if (reader == QLatin1String("page"))
            message = failure([&] { MockInterviewPlanPageApiModel::fromJson(value); });
        else if (reader == QLatin1String("prepare"))
            message = failure([&] { MockInterviewPrepareResultApiModel::fromJson(value, QStringLiteral("prepare result")); });
        else
            message = failure([&] { MockInterviewSessionDetailApiModel::fromJson(value); });
        // A successful read gives a null QString, which compares equal to the empty text in the
        // table.
        QCOMPARE(message, error);
    }

    // What the screens get: each reply read and mapped.
    void valuesRead()
    {
        const auto page = toDomain(MockInterviewPlanPageApiModel::fromJson(json(
            R"({"attempts":[{"attempt_id":9,"status":"running","ctime":17,"resume_title":null,"jd_title":"Backend",)"
            R"("continuation":{"session_id":5,"session_status":"running","objectives_done":1,"objectives_total":3,"continuable":true}},)"
            R"({"attempt_id":8,"status":"failed","ctime":3,"continuation":null}],"total_pages":2})")));
        QCOMPARE(page.totalPages, 2);
        QCOMPARE(page.attempts.size(), 2);
        const auto &first = page.attempts.at(0);
        QCOMPARE(first.status, MockInterviewPrepStatus::running);
        // A null title maps to an empty optional, not to an empty string.
        QVERIFY(!first.resumeTitle);
        QCOMPARE(first.jdTitle, std::optional<QString>(QStringLiteral("Backend")));
        // The presence test comes first, since the two checks after it dereference the optional.
        QVERIFY(first.continuation && first.continuation->isActive() && first.continuation->objectivesTotal == 3);
        QVERIFY(!page.attempts.at(1).continuation);

        // Bad objectives are skipped, titles kept trimmed.
        const auto protocol = toDomain(MockInterviewProtocolStatusApiModel::fromJson(json(
            R"({"attempt_id":4,"source_fit_attempt_id":3,"status":"succeeded","plan":{"objectives":[)"
            R"({"objective_id":"a","title":"  Design  ","opening_question":"Q"},)"
            R"({"objective_id":1,"title":"Numbered id","opening_question":"Q"},)"
            R"({"objective_id":"c","title":"No opening"},)"
            R"({"objective_id":"d","title":" ","opening_question":"Q"},"text"]}})")));
        // One of five entries survives. The second has a number as its id, the third lacks an
        // opening question, the fourth has a blank title and the fifth is no map; "  Design  "
        // loses its outer spaces.
        QCOMPARE(protocol.topics, (QList<MockInterviewPlanTopic>{{QStringLiteral("Design")}}));

        const auto config = toDomain(MockInterviewPrepConfigApiModel::fromJson(
            json(R"({"tiers":[{"id":"good","label":"Good","points":30,"free_quota":false}],"free_quota_used":true})")));
        // The closing `true` is free_quota_used of the whole config; the tier's own free_quota is
        // false in this reply.
        QCOMPARE(config, (MockInterviewPrepConfig{{{QStringLiteral("good"), QStringLiteral("Good"), 30}}, true}));

        const auto prepared = toDomain(MockInterviewPrepareResultApiModel::fromJson(
            json(R"({"ws_url":"/s?x=1","session_id":5,"reused":false,"onboarding_trial":"true"})"),
            QStringLiteral("continue result")));
        QCOMPARE(prepared.wsUrl, QStringLiteral("/s?x=1"));
        // The text "true" counts as no trial and raises no error, while `reused` in the same reply
        // must be a real boolean. The next check shows that a boolean true does set it.
        QVERIFY(!prepared.onboardingTrial);
        QVERIFY(toDomain(MockInterviewPrepareResultApiModel::fromJson(
                             json(R"({"ws_url":"/s","session_id":5,"reused":false,"onboarding_trial":true})"),
                             QStringLiteral("prepare result")))
                    .onboardingTrial);
    }

    void sessionDetail_data()
    {
        QTest::addColumn<QByteArray>("times");
        QTest::addColumn<qint64>("durationMs"); // -1: none
        // 61000 - 1000 gives 60000 ms.
        QTest::newRow("a minute") << QByteArray(R"("started_at_ms":1000,"finished_at_ms":61000)") << qint64(60'000);
        // 500 - 1000 would be -500; the mapping reports no duration instead of a negative one.
        QTest::newRow("finished before started") << QByteArray(R"("started_at_ms":1000,"finished_at_ms":500)") << qint64(-1);
        QTest::newRow("no start") << QByteArray(R"("finished_at_ms":500)") << qint64(-1);
        // Taken literally, a start of 0 would give 500 ms, so this row fails if zero is ever
        // treated as a real time.
        QTest::newRow("start 0 counts as missing") << QByteArray(R"("started_at_ms":0,"finished_at_ms":500)") << qint64(-1);
        // The text is neither converted to 1 nor refused by the reader; the duration is just
        // missing.
        QTest::newRow("start a text") << QByteArray(R"("started_at_ms":"1","finished_at_ms":500)") << qint64(-1);
    }
    void sessionDetail()
    {
        QFETCH(QByteArray, times);
        QFETCH(qint64, durationMs);
        const QByteArray text = R"({"session_id":5,"status":"running","charged_points":3,)" + times + "}";
        const auto detail = toDomain(MockInterviewSessionDetailApiModel::fromJson(json(text.constData())));
        const auto duration = detail.duration();
        // -1 stands for an empty optional. A wrongly computed negative span in the rows above
        // would be -500, so it can't be mistaken for it.
        QCOMPARE(duration ? qint64(duration->count()) : qint64(-1), durationMs);
        QVERIFY(detail.isActive());
        QCOMPARE(detail.chargedPoints, 3);
    }

    void activeStatuses()
    {
        // "Running" must not count as active, because the detail keeps its status as text and
        // compares it by exact case.
        for (const char *status : {"created", "running", "ended", "Running", "failed"}) {
            MockInterviewSessionDetail detail;
            detail.status = QString::fromLatin1(status);
            QCOMPARE(detail.isActive(), qstrcmp(status, "created") == 0 || qstrcmp(status, "running") == 0);
        }
        // Abandoned is terminal along with succeeded and failed, so only queued and running leave
        // a preparation open.
        QVERIFY(!isTerminal(MockInterviewPrepStatus::queued) && !isTerminal(MockInterviewPrepStatus::running));
        QVERIFY(isTerminal(MockInterviewPrepStatus::succeeded) && isTerminal(MockInterviewPrepStatus::failed)
                && isTerminal(MockInterviewPrepStatus::abandoned));
    }

    // What goes on the wire, through the repository: paths, query and bodies in order.
    void requestsOnTheWire()
    {
        Fixture f;
        QVERIFY(awaitTask(f.repository.listPlans(2)).isOk());
        QCOMPARE(f.lastRequest().path, QStringLiteral("/api/prep/protocol/attempts"));
        QCOMPARE(f.lastRequest().query.toString(), QStringLiteral("page=2"));

        // The JD attempt id comes first in the call and the resume analysis id third. Distinct
        // values, 11 and 21, make a swap show in the body below.
        const auto ensured = awaitTask(f.repository.ensurePrep(11, QStringLiteral(" r-1 "), 21, QStringLiteral("good")));
        // QVERIFY leaves the function on failure, so value() further down is read only from a
        // successful result.
        QVERIFY(ensured.isOk());
        // Bodies are compared byte for byte, so key order counts, and the spaces around r-1 must
        // arrive untrimmed.
        QCOMPARE(f.lastRequest().body,
                 QByteArray(R"({"resume_analysis_attempt_id":21,"jd_attempt_id":11,"request_id":" r-1 ","tier":"good"})"));
        QVERIFY(awaitTask(f.repository.getFitStatus(ensured.value().attemptId)).isOk());
        QCOMPARE(f.lastRequest().path, QStringLiteral("/api/prep/fit/%1").arg(ensured.value().attemptId));
        QVERIFY(awaitTask(f.repository.getProtocolStatusByFit(ensured.value().attemptId)).isOk());
        QCOMPARE(f.lastRequest().path, QStringLiteral("/api/prep/fit/%1/protocol").arg(ensured.value().attemptId));

        const auto prepared = awaitTask(f.repository.prepare(5));
        QVERIFY(prepared.isOk());
        // With the optional arguments left out, their keys are absent from the body, not sent as
        // null or false.
        QCOMPARE(f.lastRequest().body, QByteArray(R"({"protocol_attempt_id":5})"));
        QVERIFY(prepared.value().wsUrl.startsWith(QLatin1String("/api/mock-interview/session?session_id=")));
        QVERIFY(awaitTask(f.repository.prepare(5, true, QStringLiteral("req"))).isOk());
        // The call takes the trial flag before the request id, but the body carries them the other
        // way round.
        QCOMPARE(f.lastRequest().body, QByteArray(R"({"protocol_attempt_id":5,"request_id":"req","onboarding_trial":true})"));

        QVERIFY(awaitTask(f.repository.continueFrom(prepared.value().sessionId)).isOk());
        // The session id comes from the earlier prepare reply, so the expected body is built from
        // it and not from a fixed number.
        QCOMPARE(f.lastRequest().body, QByteArray(R"({"from_session_id":)") + QByteArray::number(prepared.value().sessionId) + "}");
        const auto detail = awaitTask(f.repository.getSessionDetail(prepared.value().sessionId));
        QVERIFY(detail.isOk());
        QCOMPARE(f.lastRequest().path, QStringLiteral("/api/mock-interview/session/%1").arg(prepared.value().sessionId));
    }

    void refusedArgumentsSendNothing_data()
    {
        // `call` is the case number in the switch of refusedArgumentsSendNothing(); 7 lands in its
        // default branch.
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("error");
        // Both ids are bad, so the message shows that the resume analysis id is checked before the
        // JD id.
        QTest::newRow("ensure, both ids 0") << 0 << "resumeAnalysisAttemptId must be positive.";
        QTest::newRow("ensure, jd id 0") << 1 << "jdAttemptId must be positive.";
        QTest::newRow("fit 0") << 2 << "fitAttemptId must be positive.";
        QTest::newRow("protocol -1") << 3 << "fitAttemptId must be positive.";
        QTest::newRow("prepare 0") << 4 << "protocolAttemptId must be positive.";
        QTest::newRow("prepare, blank request id") << 5 << "requestId must not be blank.";
        QTest::newRow("continue 0") << 6 << "sessionId must be positive.";
        QTest::newRow("detail 0") << 7 << "sessionId must be positive.";
    }
    void refusedArgumentsSendNothing()
    {
        QFETCH(int, call);
        QFETCH(QString, error);
        Fixture f;
        // Taken after the fixture is built, so anything recorded during sign-in does not count
        // against the call.
        const qsizetype before = f.requestCount();
        QString message;
        switch (call) {
        case 0: message = formatMessage(awaitTask(f.repository.ensurePrep(0, QStringLiteral("r"), 0, QStringLiteral("free")))); break;
        case 1: message = formatMessage(awaitTask(f.repository.ensurePrep(0, QStringLiteral("r"), 3, QStringLiteral("free")))); break;
        case 2: message = formatMessage(awaitTask(f.repository.getFitStatus(0))); break;
        case 3: message = formatMessage(awaitTask(f.repository.getProtocolStatusByFit(-1))); break;
        case 4: message = formatMessage(awaitTask(f.repository.prepare(0))); break;
        // The protocol id 5 is valid, so only the blank request id can cause the refusal. Three
        // spaces count as blank, whereas the padded " r-1 " is accepted by ensurePrep().
        case 5: message = formatMessage(awaitTask(f.repository.prepare(5, false, QStringLiteral("   ")))); break;
        case 6: message = formatMessage(awaitTask(f.repository.continueFrom(0))); break;
        default: message = formatMessage(awaitTask(f.repository.getSessionDetail(0))); break;
        }
        QCOMPARE(message, error);
        // An unchanged count shows that the check runs before anything is sent; the right message
        // alone would not prove that.
        QCOMPARE(f.requestCount(), before);
    }

    // A refusal and a broken reply reach the caller as the client's Error.
    void failuresReachTheCaller()
    {
        Fixture f;
        // Must be set before prepare() is called; the same number has to come back as the error's
        // businessCode.
        f.state.refuseNextPrepare = 412002;
        const auto refused = awaitTask(f.repository.prepare(5));
        QVERIFY(refused.isError());
        const auto *api = refused.errorAs<ApiError>();
        QVERIFY(api);
        QCOMPARE(api->businessCode, 412002);

        // Replaces the reply for this path with one that is well formed except for a negative page
        // count. The reader's exception must arrive as an error in the Result and not escape from
        // the awaited call.
        f.state.rawData.insert(QStringLiteral("/api/prep/protocol/attempts"), R"({"attempts":[],"total_pages":-1})");
        QCOMPARE(formatMessage(awaitTask(f.repository.listPlans(1))), QStringLiteral("total_pages must be a non-negative integer."));
        f.state.rawData.insert(QStringLiteral("/api/prep/config"), QByteArray());
        // Asserts only that the call fails, not which type of error it gives.
        QVERIFY(awaitTask(f.repository.getPrepConfig()).isError());
    }
};

QTEST_GUILESS_MAIN(TestMockInterviewApi)
#include "tst_mock_interview_api.moc"
