#include "account_routes.h"
#include "data/repositories/interview/interview_repository.h"
#include "knowledge_base_routes.h"
#include "order_routes.h"
#include "stand_in_interview_repository.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One value for each repository method under test, so that a data row can name the call it wants
// and leave making it to Setup::run.
enum class Call { page, limit, store, update, remove };

// The base class is built before these members, so its fixture is already usable in their
// initialisers. The key is shared by the sign-in and by tests that seed items, which puts those
// items in the account the calls are made for.
struct Setup : StandInInterviewRepository {
    KnowledgeBaseRoutesState &state = knowledgeBaseRoutesState(fixture.service());
    QString accountKey = QStringLiteral("+8613800000007");

    Setup() { api.credentials.setToken(accountStandIn(fixture.service())->signIn(accountKey, accountKey, QString())); }

    // Needs at least one recorded request, since last() on an empty list is not allowed; call it
    // after an awaited call.
    const LocalService::Request &lastRequest() { return fixture.service().requests().last(); }

    // The call's outcome with its value dropped.
    Result<void> run(Call call)
    {
        // Generic because the page and limit results hold different value types. The error pointer
        // is passed on as it is, so errorAs in a test still finds the concrete error type.
        const auto drop = [](const auto &result) {
            return result.isOk() ? Result<void>::ok() : Result<void>::error(result.errorPtr());
        };
        switch (call) {
        case Call::page: return drop(awaitTask(repository.getQaPairs(1)));
        case Call::limit: return drop(awaitTask(repository.getNumberOfQaPairsLimit()));
        // The pair has an id, "draft-1", although storing must not send it: the expected body in
        // requests_data() holds only q and a.
        case Call::store: return awaitTask(repository.storeQaPairs({{"draft-1", "Q", "A"}}));
        case Call::update: return awaitTask(repository.updateQaPair({"qa-1", "Q", "A"}));
        case Call::remove: return awaitTask(repository.deleteQaPair({"qa-1"}));
        }
        // No enumerator gets here; the line gives the function a return on its last path. A new
        // Call without a case would end here and look like a success, so add its case as well.
        return Result<void>::ok();
    }
};

} // namespace

// Columns of these types need a Qt metatype. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(KnowledgeBaseRoutesState::Malformed)

class TestInterviewRepositoryQaPairs : public QObject {
    Q_OBJECT
private slots:
    // What each call puts on the wire, byte for byte.
    void requests_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        // Compared as raw bytes, so key order counts. QJsonObject sorts its keys and would write a
        // before q, whereas these bodies have q first.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("page") << Call::page << QByteArray("GET") << "/api/interview/qa_pairs" << "page=1" << QByteArray();
        QTest::newRow("limit") << Call::limit << QByteArray("GET") << "/api/interview/qa_pairs/limit" << "" << QByteArray();
        QTest::newRow("store sends no id") << Call::store << QByteArray("POST") << "/api/interview/qa_pairs" << ""
                                           << QByteArray(R"({"pairs":[{"q":"Q","a":"A"}]})");
        QTest::newRow("update sends all three keys") << Call::update << QByteArray("PUT") << "/api/interview/qa_pairs" << ""
                                                     << QByteArray(R"({"id":"qa-1","q":"Q","a":"A"})");
        QTest::newRow("delete carries a body") << Call::remove << QByteArray("DELETE") << "/api/interview/qa_pairs" << ""
                                               << QByteArray(R"({"ids":["qa-1"]})");
    }
    void requests()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        Setup s;
        // Puts one item in the account, so the calls that read or change items do not run against
        // an empty base.
        s.state.add(s.accountKey, QStringLiteral("old"), QStringLiteral("old"));
        const auto result = s.run(call);
        QVERIFY2(result.isOk(), qPrintable(result.toString()));
        const auto &request = s.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        QCOMPARE(request.query.toString(), query);
        QCOMPARE(request.body, body);
        QVERIFY(!request.header("authorization").isEmpty());
        // The two GET rows have an empty body, and for them no content type is asked for.
        if (!body.isEmpty())
            QVERIFY(request.header("content-type").startsWith("application/json"));
    }

    void storeKeepsTheOrderGivenAndDeleteSendsEveryId()
    {
        Setup s;
        // Both pairs have the id "x" on purpose: ids are not sent when storing, so equal ones must
        // neither merge the pairs nor drop one.
        QVERIFY(awaitTask(s.repository.storeQaPairs({{"x", "Q1", "A1"}, {"x", "Q2", "A2"}})).isOk());
        QCOMPARE(s.lastRequest().body, QByteArray(R"({"pairs":[{"q":"Q1","a":"A1"},{"q":"Q2","a":"A2"}]})"));
        QVERIFY(awaitTask(s.repository.deleteQaPair({"a1", "b2"})).isOk());
        const QJsonDocument body = QJsonDocument::fromJson(s.lastRequest().body);
        QCOMPARE(body.object(), (QJsonObject{{"ids", QJsonArray{"a1", "b2"}}}));
    }

    // Add, read back page by page, change, delete and read the capacity against the stand-in.
    void itemsRoundTrip()
    {
        Setup s;
        // With two items to a page, the three stored below make two pages, which is what totalPage
        // is checked for.
        s.state.pageSize = 2;
        QVERIFY(awaitTask(s.repository.storeQaPairs({{"", "Q1", "A1"}, {"", "Q2", "A2"}, {"", "Q3", "A3"}})).isOk());

        const auto first = awaitTask(s.repository.getQaPairs(1));
        QVERIFY2(first.isOk(), qPrintable(first.toString()));
        QCOMPARE(first.value().total, 3);
        QCOMPARE(first.value().totalPage, 2);
        QCOMPARE(first.value().pairs.size(), 2);
        // The newest item comes first, so index 0 is Q3 and index 1 is Q2, the one deleted below.
        const QaPair newest = first.value().pairs.first();
        QCOMPARE(newest.question, QStringLiteral("Q3"));

        // copyWith is given only the answer; the id and the question must stay as they were, as
        // the comparison after the delete shows.
        QVERIFY(awaitTask(s.repository.updateQaPair(newest.copyWith({.answer = QStringLiteral("better")}))).isOk());
        QVERIFY(awaitTask(s.repository.deleteQaPair({first.value().pairs.at(1).id})).isOk());

        const auto after = awaitTask(s.repository.getQaPairs(1));
        // Q2 is gone, which leaves Q3 with its new answer and then Q1: total 2, on 1 page. The
        // second id is taken from the reply itself, so only its question and answer are really
        // compared.
        QCOMPARE(after.value(), (GetQaPairsResponse{{{newest.id, "Q3", "better"}, {after.value().pairs.at(1).id, "Q1", "A1"}}, 2, 1}));
        // Page 2 no longer exists after the delete; asking for it gives an empty list, not an
        // error.
        QVERIFY(awaitTask(s.repository.getQaPairs(2)).value().pairs.isEmpty());

        QCOMPARE(awaitTask(s.repository.getNumberOfQaPairsLimit()).value(), qint64(100));
        // A paid capacity pack raises the limit by 50 items.
        OrderRoutesState &orders = orderRoutesState(s.fixture.service());
        // The order is put straight into the order state, without any purchase call; the limit
        // read after it is 200 where it was 100.
        orders.orders.insert("ORD1", {"ORD1", s.accountKey, 1, "50_qa_pair_limit", "none", 2, OrderRoutesState::success});
        QCOMPARE(awaitTask(s.repository.getNumberOfQaPairsLimit()).value(), qint64(200));
    }

    void insufficientPointsIsAnApiError_data()
    {
        QTest::addColumn<Call>("call");
        QTest::newRow("page") << Call::page;
        QTest::newRow("limit") << Call::limit;
        QTest::newRow("store") << Call::store;
        QTest::newRow("update") << Call::update;
        QTest::newRow("delete") << Call::remove;
    }
    void insufficientPointsIsAnApiError()
    {
        QFETCH(Call, call);
        Setup s;
        s.state.refuseWith = ApiError::kInsufficientPoints;
        const auto result = s.run(call);
        const auto *error = result.errorAs<ApiError>();
        QVERIFY2(error, qPrintable(result.toString()));
        // The refusal arrives under HTTP 200, so only the business code in the reply tells it from
        // a success.
        QCOMPARE(error->httpStatusCode, 200);
        // Written as a number rather than the constant, so that a changed constant fails here.
        QCOMPARE(error->businessCode, 407002);
        QVERIFY(error->response.contains("407002"));
    }

    void failedPageKeepsItsStatus()
    {
        Setup s;
        s.state.failingPages = {1};
        const auto result = awaitTask(s.repository.getQaPairs(1));
        // Here the HTTP status alone reports the failure, so the business code stays 0.
        QCOMPARE(result.errorAs<ApiError>()->httpStatusCode, 500);
        QCOMPARE(result.errorAs<ApiError>()->businessCode, 0);
    }

    void malformedRepliesAreErrors_data()
    {
        using M = KnowledgeBaseRoutesState::Malformed;
        QTest::addColumn<M>("malformed");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("failure");
        QTest::newRow("id that is not a text") << M::nonStringId << Call::page << "qa pair.id must be a text";
        QTest::newRow("page without total") << M::missingTotal << Call::page << "qa pairs page.total is missing";
    }
    void malformedRepliesAreErrors()
    {
        QFETCH(KnowledgeBaseRoutesState::Malformed, malformed);
        QFETCH(Call, call);
        QFETCH(QString, failure);
        Setup s;
        // An item must exist, because a page without items would have no id to be malformed.
        s.state.add(s.accountKey, QStringLiteral("Q"), QStringLiteral("A"));
        s.state.malformed = malformed;
        const auto result = s.run(call);
        const auto *error = result.errorAs<FormatException>();
        QVERIFY2(error, qPrintable(result.toString()));
        QCOMPARE(error->message, failure);
    }

    // The limit's data is a bare integer; anything else is a format failure.
    void limitMustBeAWholeNumber_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::newRow("integer") << QByteArray("150") << true;
        // A number written with a fraction part of zero still counts as whole: 150.0 reads as 150,
        // while 150.5 below is refused.
        QTest::newRow("integral float") << QByteArray("150.0") << true;
        QTest::newRow("text") << QByteArray(R"("150")") << false;
        QTest::newRow("fraction") << QByteArray("150.5") << false;
        QTest::newRow("object") << QByteArray(R"({"limit":150})") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }
    void limitMustBeAWholeNumber()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        Setup s;
        s.state.rawLimit = data;
        const auto result = awaitTask(s.repository.getNumberOfQaPairsLimit());
        // Checked before value() is read: on a mismatch QCOMPARE leaves the test, so the value is
        // never taken from an error.
        QCOMPARE(result.isOk(), ok);
        if (ok)
            QCOMPARE(result.value(), qint64(150));
        else
            QVERIFY2(result.errorAs<FormatException>(), qPrintable(result.toString()));
    }
};

KESTROVA_TEST_MAIN(TestInterviewRepositoryQaPairs)
#include "tst_interview_repository_qa_pairs.moc"
