#include "account_routes.h"
#include "coro_wait.h"
#include "data/repositories/order/order_repository.h"
#include "data/services/api/model/order_api_models.h"
#include "data/services/api/order_api.h"
#include "local_service_fixture.h"
#include "order_routes.h"
#include "stand_in_api_client.h"

#include <QJsonObject>
#include <QTest>

namespace {

// The member order matters: each member is built from the ones above it, and destruction runs in
// reverse, so the repository goes before the API it points to, and the service goes last.
struct Fixture {
    LocalServiceFixture service;
    StandInApiClient apiStandIn{service};
    OrderApiImpl api{apiStandIn.client.get()};
    OrderRepositoryImpl repository{&api};
    // A reference into the running service's state, so a change made here shapes the replies to
    // later calls.
    OrderRoutesState &state = orderRoutesState(service.service());
    QString accountKey = QStringLiteral("+8613800000002");

    Fixture()
    {
        // The token has to be in place before the first repository call: requestBodies expects a
        // Bearer header on the request.
        apiStandIn.credentials.setToken(accountStandIn(service.service())->signIn(accountKey, accountKey, QString()));
    }
    // Relies on the constructor having signed in with the same accountKey, as the looked-up
    // pointer is dereferenced directly.
    AccountStandIn::Account &account() { return *accountStandIn(service.service())->account(accountKey); }

    // Returns copies of the recorded requests in the order the service holds them. The match is by
    // prefix, so "/api/order/status/" finds a status call whatever id follows.
    QList<LocalService::Request> requestsTo(const QString &pathPrefix)
    {
        QList<LocalService::Request> out;
        for (const auto &request : service.service().requests()) {
            if (request.path.startsWith(pathPrefix))
                out.append(request);
        }
        return out;
    }
    // Makes one order and returns its id.
    QString makeOrder()
    {
        // A failed purchase gives an empty id, so a caller has to check for that before using it.
        const auto made = awaitTask(repository.purchase(PurchaseRequest{}));
        return made.isOk() ? made.value().orderId : QString();
    }
};

} // namespace

// Lets QTest store a PurchaseRequest in a data column and fetch it again. It has to stand at
// global scope and before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(PurchaseRequest)

class TestOrderRepository : public QObject {
    Q_OBJECT
private slots:
    // The create call's body is byte for byte what the service reads, members in order.
    void requestBodies_data()
    {
        QTest::addColumn<PurchaseRequest>("request");
        QTest::addColumn<QByteArray>("body");
        // The rows together cover both processors, both user agents and the three purchase types.
        // Here wechat and desktop both become the number 2, while type and discount travel as
        // text.
        QTest::newRow("3,000 points by WeChat Pay at the first-order price")
            << PurchaseRequest{PurchaseRequestProcessor::wechat, PurchaseRequestUserAgent::desktop,
                               PurchaseRequestType::threeThousandPoints, PurchaseRequestDiscount::firstPayment, 1}
            << QByteArray(R"({"processor":2,"user_agent":2,"type":"3000_points","discount":"first_payment","quantity":1})");
        QTest::newRow("three capacity packs")
            << PurchaseRequest{PurchaseRequestProcessor::alipay, PurchaseRequestUserAgent::mobile,
                               PurchaseRequestType::fiftyPairLimit, PurchaseRequestDiscount::none, 3}
            << QByteArray(R"({"processor":1,"user_agent":1,"type":"50_qa_pair_limit","discount":"none","quantity":3})");
        QTest::newRow("10,000 points by Alipay")
            << PurchaseRequest{PurchaseRequestProcessor::alipay, PurchaseRequestUserAgent::desktop,
                               PurchaseRequestType::tenThousandPoints, PurchaseRequestDiscount::none, 1}
            << QByteArray(R"({"processor":1,"user_agent":2,"type":"10000_points","discount":"none","quantity":1})");
    }
    void requestBodies()
    {
        QFETCH(PurchaseRequest, request);
        QFETCH(QByteArray, body);
        Fixture f;
        const auto made = awaitTask(f.repository.purchase(request));
        // The conditional keeps error() from being called on a successful result, since QVERIFY2
        // may evaluate its message even when the check passes.
        QVERIFY2(made.isOk(), qPrintable(made.isOk() ? QString() : made.error().toString()));
        const auto sent = f.requestsTo(QStringLiteral("/api/order/subscribe"));
        // One purchase must send exactly one request; a failed compare leaves the test here, so
        // first() below is not reached on an empty list.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body, body);
        QVERIFY(sent.first().header("authorization").startsWith("Bearer "));
        QCOMPARE(made.value().orderId, f.state.lastOrder()->id);
        QVERIFY(!made.value().payUrl.isEmpty());
    }

    // Status integers: 1 to 4 by the table, anything else invalid; a real number is
    // truncated; anything but a number breaks the format.
    void statusReplies_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("status"); // -1: the reply breaks the format
        QTest::newRow("pending") << QByteArray("1") << int(OrderStatus::pending);
        QTest::newRow("success as 2.0") << QByteArray("2.0") << int(OrderStatus::success);
        QTest::newRow("refunded") << QByteArray("3") << int(OrderStatus::refunded);
        QTest::newRow("expired") << QByteArray("4") << int(OrderStatus::expired);
        QTest::newRow("7 is invalid") << QByteArray("7") << int(OrderStatus::invalid);
        QTest::newRow("-1 is invalid") << QByteArray("-1") << int(OrderStatus::invalid);
        QTest::newRow("0 is invalid") << QByteArray("0") << int(OrderStatus::invalid);
        QTest::newRow("a text") << QByteArray(R"("2")") << -1;
        QTest::newRow("null") << QByteArray("null") << -1;
    }
    void statusReplies()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, status);
        Fixture f;
        const QString id = f.makeOrder();
        QVERIFY(!id.isEmpty());
        // The reply value is given as raw JSON text, which lets the rows tell 2.0, the text "2"
        // and null apart. It is set after makeOrder, once there is an id to ask about.
        f.state.rawStatus = raw;
        const auto read = awaitTask(f.repository.getOrderStatus(id));
        // The sign of the column picks the branch, so -1 works as a marker only while no
        // OrderStatus value used in the rows is negative. An unknown number such as 7 is still a
        // successful read with status invalid.
        if (status >= 0) {
            QVERIFY2(read.isOk(), qPrintable(read.isOk() ? QString() : read.error().toString()));
            QCOMPARE(read.value().status, OrderStatus(status));
        } else {
            QVERIFY(read.isError());
            QVERIFY(read.errorAs<FormatException>());
        }
    }

    // A reply that names the id "order_id" breaks the format: an Error, not a crash.
    void replyWithoutOrderMember()
    {
        Fixture f;
        f.state.replyOrderIdKey = true;
        const auto made = awaitTask(f.repository.purchase(PurchaseRequest{}));
        QVERIFY(made.isError());
        const auto *format = made.errorAs<FormatException>();
        QVERIFY(format);
        QVERIFY2(format->message.contains(QLatin1String("order")), qPrintable(format->message));
    }

    // Refusals reach the caller unchanged: the capacity purchase reacts to 407002.
    void refusalsPassThrough()
    {
        Fixture f;
        // The balance is set after the Fixture has signed in and before the purchase, so that the
        // service finds too few points for the pack.
        f.account().points = 100;
        const auto made = awaitTask(f.repository.purchase(
            PurchaseRequest{PurchaseRequestProcessor::alipay, PurchaseRequestUserAgent::mobile,
                            PurchaseRequestType::fiftyPairLimit, PurchaseRequestDiscount::none, 1}));
        QVERIFY(made.isError());
        const auto *api = made.errorAs<ApiError>();
        QVERIFY(api);
        QVERIFY(api->isInsufficientPoints());
        // A refused purchase must not take any points: the balance stays at the 100 set above.
        QCOMPARE(f.account().points, 100);

        // The service refuses what its tables do not hold.
        const auto invalid = awaitTask(f.repository.purchase(PurchaseRequest{}.withQuantity(0)));
        QVERIFY(invalid.isError());
        QCOMPARE(invalid.errorAs<ApiError>()->businessCode, OrderRoutesState::kInvalidRequest);
    }

    // An id is one path segment whatever it holds.
    void orderIdIsPercentEncoded()
    {
        Fixture f;
        // Unescaped, the slash would split this id into two segments and the question mark would
        // end the path after "a/b".
        const auto read = awaitTask(f.repository.getOrderStatus(QStringLiteral("a/b?c d")));
        // No order with this id was made, so an error is the expected answer; the test is about
        // the request that was sent.
        QVERIFY(read.isError());
        const auto sent = f.requestsTo(QStringLiteral("/api/order/status/"));
        QCOMPARE(sent.size(), 1);
        // One capture means the service matched the whole id as a single segment.
        QCOMPARE(sent.first().captures.size(), 1);
        QCOMPARE(QUrl::fromPercentEncoding(sent.first().captures.first().toUtf8()), QStringLiteral("a/b?c d"));
    }

    // An empty "kept" column means the token must be rejected; otherwise it holds the form the
    // caller should get, trimmed and in lower case.
    void applePurchaseContext_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("kept");
        QTest::newRow("upper case with blanks") << QStringLiteral("  3F2504E0-4F89-41D3-9A0C-0305E82C3301 ")
                                                << QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
        // The first digit of the third group is the UUID version: 1 here, against 4 in the
        // accepted row.
        QTest::newRow("version 1") << QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301") << QString();
        // The first digit of the fourth group carries the variant: 7 here, while the standard
        // variant has 8, 9, a or b, as in the accepted 9a0c.
        QTest::newRow("wrong variant") << QStringLiteral("3f2504e0-4f89-41d3-7a0c-0305e82c3301") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void applePurchaseContext()
    {
        QFETCH(QString, token);
        QFETCH(QString, kept);
        Fixture f;
        f.state.appAccountToken = token;
        const auto read = awaitTask(f.repository.getApplePurchaseContext());
        if (kept.isEmpty()) {
            QVERIFY(read.isError());
            QCOMPARE(read.errorAs<FormatException>()->message, QStringLiteral("Invalid Apple purchase context"));
        } else {
            QVERIFY(read.isOk());
            QCOMPARE(read.value().appAccountToken, kept);
        }
    }

    // Calls the parser directly, so the exception itself can be caught. QFAIL keeps the test from
    // passing when nothing is thrown.
    void appleContextTokenMustBeText()
    {
        try {
            ApplePurchaseContextApiModel::fromJson(QJsonObject{{QStringLiteral("app_account_token"), 5}});
            QFAIL("a number was read as a token");
        } catch (const FormatException &e) {
            QCOMPARE(e.message, QStringLiteral("app_account_token must be a string"));
        }
    }

    // The text forms name every field in order.
    void textForms()
    {
        // This also pins the defaults of PurchaseRequest{}, which makeOrder and other tests send
        // as a valid order.
        QCOMPARE(PurchaseRequest{}.toString(),
                 QStringLiteral("PurchaseRequest(processor: PurchaseRequestProcessor.wechat, userAgent: "
                                "PurchaseRequestUserAgent.desktop, type: PurchaseRequestType.threeThousandPoints, "
                                "discount: PurchaseRequestDiscount.none, quantity: 1)"));
        // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma between the two members would split the macro's arguments.
        QCOMPARE((PurchaseResponse{QStringLiteral("u"), QStringLiteral("A1")}).toString(),
                 QStringLiteral("PurchaseResponse(payUrl: u, orderId: A1)"));
    }
};

QTEST_GUILESS_MAIN(TestOrderRepository)
#include "tst_order_repository.moc"
