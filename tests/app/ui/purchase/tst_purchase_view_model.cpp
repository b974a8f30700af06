/*
 * Tests PurchaseViewModel and its ThirdPartyPaymentPanel without a window, a network or real time.
 * A Fixture holds the fakes and hands them to the view model; load() fetches the offer and pay()
 * goes on to the payment step. A test then sets the replies in FakeOrders, advances the FakeClock
 * to bring on a status read, and calls settle() so that waiting coroutines run on. What happened
 * is read from the recorded orders, toasts, opened pages and analytics events. A latch holds
 * status reads back where a test needs to act while one is under way.
 */
#include "coro_wait.h"
#include "data/repositories/order/order_repository.h"
#include "fake_clock.h"
#include "fake_user_repository.h"
#include "platform/app_lifecycle.h"
#include "test_latch.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/purchase/view_models/purchase_view_model.h"
#include "ui/purchase/view_models/third_party_payment_panel.h"
#include "utils/detach.h"

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::awaitTask;

namespace {

// Order replies by order; status reads may be held until a latch opens.
class FakeOrders : public OrderRepository {
public:
    // Holds each request, failed ones included, in the order made. Its size also numbers the
    // orders, so the ids a test expects follow from how many requests came before.
    QList<PurchaseRequest> purchases;
    QStringList statusReads;
    bool failPurchase = false;
    QString alipayUrl = QStringLiteral("https://pay.example/alipay/");
    QHash<QString, OrderStatus> statuses; // pending when absent
    std::shared_ptr<Latch> statusGate;    // held reads wait for it

    QCoro::Task<Result<PurchaseResponse>> purchase(PurchaseRequest request) override
    {
        // Recorded before the failure check, so a refused attempt still counts. The id is taken
        // after the append: the first request gives O1 and the second O2, even if the first one
        // failed.
        purchases.append(request);
        if (failPurchase)
            co_return Result<PurchaseResponse>::error(ApiError(500, 0, QStringLiteral("down")));
        const QString id = QStringLiteral("O%1").arg(purchases.size());
        const QString url = request.processor == PurchaseRequestProcessor::wechat
            ? QStringLiteral("weixin://wxpay/bizpayurl?pr=") + id
            : alipayUrl + id;
        co_return Result<PurchaseResponse>::ok({url, id});
    }
    QCoro::Task<Result<OrderStatusResponse>> getOrderStatus(QString orderId) override
    {
        // Recorded before the gate, so a test can see that a read has begun while its reply is
        // still held.
        statusReads.append(orderId);
        if (statusGate)
            co_await waitForLatch(statusGate);
        // Looked up after the gate, not before. A test can therefore start a read, decide its
        // outcome while it is held, and then open the latch.
        const auto found = statuses.constFind(orderId);
        if (found == statuses.constEnd())
            co_return Result<OrderStatusResponse>::ok({OrderStatus::pending});
        co_return Result<OrderStatusResponse>::ok({*found});
    }
    QCoro::Task<Result<ApplePurchaseContext>> getApplePurchaseContext() override
    {
        // Answers with an error whenever it is called, so no test here obtains a context.
        co_return Result<ApplePurchaseContext>::error(NetworkException(QStringLiteral("unused")));
    }
};

// Every "purchase_action" as "action method plan result" plus its properties.
class RecordingAnalytics : public AppAnalyticsService {
public:
    QList<AnalyticsProperties> events;
    QCoro::Task<bool> track(QString eventName, AnalyticsProperties properties = {}) override
    {
        // Only this event is kept. Others are dropped but still reported as sent, so the caller
        // sees no difference.
        if (eventName == QLatin1String("purchase_action"))
            events.append(properties);
        co_return true;
    }
    static QVariant value(const AnalyticsProperties &event, const QString &key)
    {
        // The properties are a list of pairs, searched from the front. A missing key gives an
        // invalid QVariant, which reads as an empty string or as false, so a comparison with a
        // non-empty text fails as it should.
        for (const auto &[k, v] : event) {
            if (k == key)
                return v;
        }
        return {};
    }
    QStringList actions() const
    {
        QStringList out;
        for (const auto &event : events)
            out.append(value(event, QStringLiteral("action")).toString());
        return out;
    }
    // The last event of that action.
    AnalyticsProperties last(const QString &action) const
    {
        // Searches from the newest event backwards. When the action was never reported the result
        // is empty, and value() then finds nothing in it.
        for (auto it = events.crbegin(); it != events.crend(); ++it) {
            if (value(*it, QStringLiteral("action")).toString() == action)
                return *it;
        }
        return {};
    }
};

// Keeps the messages instead of showing them, errors and notices in separate lists, so a test can
// check the kind of toast as well as its text. No top card is ever made; the task returns null.
class Toasts : public NotificationManager {
public:
    QStringList errors;
    QStringList infos;
    void showErrorToast(const QString &message) override { errors << message; }
    void showInfoToast(const QString &message) override { infos << message; }
    QCoro::Task<TopCard *> showTopSnackBar(int, const QString &, const QString &, TopCard::Options) override
    {
        co_return nullptr;
    }
};

// The browser: every web address handed to the system.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    // Registers for the whole process, with the slot given by name, so open() must stay a slot
    // that takes a QUrl.
    Browser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~Browser() override
    {
        // Each Fixture has a Browser of its own. The schemes are released here so that no handler
        // refers to one that is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// The order of the members matters. They are destroyed from last to first, so the model tester
// goes before the view model, and the view model before the services it was given as plain
// pointers. A new service belongs above viewModel.
struct Fixture {
    FakeOrders orders;
    FakeUserRepository users;
    RecordingAnalytics analytics;
    Toasts toasts;
    FakeClock clock;
    AppLifecycle lifecycle;
    Browser browser;
    std::unique_ptr<PurchaseViewModel> viewModel;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit Fixture(bool firstOrder = true)
    {
        // The account fake stores the opposite fact: a first order means that no payment has
        // succeeded yet.
        users.hasSuccessfulPayment = !firstOrder;
        // The screen and source given here are expected again on the reported events, as
        // offerForAccount() checks.
        viewModel = std::make_unique<PurchaseViewModel>(
            AnalyticsProperties{{QStringLiteral("screen"), QStringLiteral("paywall")},
                                {QStringLiteral("source"), QStringLiteral("settings")}},
            PurchaseViewModel::Services{&analytics, &orders, &users, &toasts, &clock, &lifecycle});
        // Watches the pack model throughout the test and fails it when the model's signals and
        // rows do not agree, even in tests that never look at the rows themselves.
        tester = std::make_unique<QAbstractItemModelTester>(viewModel->plans(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Judges by the three packs in the model and not by the command's outcome. A test that expects
    // a failure checks failed() as well.
    bool load() { awaitTask(viewModel->loadPointsOfferCommand()->execute()); return viewModel->plans()->count() == 3; }
    // Returns null if the offer did not load. Otherwise the panel belongs to the view model and is
    // only borrowed here. The order has been asked for by then, but tests call settle() before
    // they rely on the reply.
    ThirdPartyPaymentPanel *pay()
    {
        if (!load())
            return nullptr;
        viewModel->continueToPayment();
        return viewModel->paymentPanel();
    }
    QString row(int index, const char *role) const { return viewModel->plans()->value(index, role).toString(); }
    // Lets detached work run to its next wait.
    static void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
};

} // namespace

// Lets OrderStatus be a column of test data, as paidCheck_data() uses it.
Q_DECLARE_METATYPE(OrderStatus)

class TestPurchaseViewModel : public QObject {
    Q_OBJECT
private slots:
    // Runs the events left over from the previous test before the next fixture is built.
    void init() { QCoreApplication::processEvents(); }

    void offerForAccount_data()
    {
        QTest::addColumn<bool>("firstOrder");
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<QStringList>("struck");
        QTest::addColumn<QString>("discount");
        QTest::newRow("first order") << true << QStringList{"\u00a578", "\u00a5188", "\u00a5458"}
                                     << QStringList{"\u00a5108", "\u00a5268", "\u00a5648"} << "first_payment";
        // A repeat order pays the regular price, so there is nothing to strike out and the three
        // struck texts are empty.
        QTest::newRow("repeat order") << false << QStringList{"\u00a5108", "\u00a5268", "\u00a5648"}
                                      << QStringList{"", "", ""} << "none";
    }
    void offerForAccount()
    {
        QFETCH(bool, firstOrder);
        QFETCH(QStringList, prices);
        QFETCH(QStringList, struck);
        QFETCH(QString, discount);
        Fixture f(firstOrder);
        QVERIFY(f.load());
        QCOMPARE(f.viewModel->firstOrder(), firstOrder);
        // Points written like every other amount of points, with grouping.
        const QStringList points{QStringLiteral("1,000"), QStringLiteral("3,000"), QStringLiteral("10,000")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.row(i, "pointsText"), points.at(i));
            QCOMPARE(f.row(i, "priceText"), prices.at(i));
            QCOMPARE(f.row(i, "regularPriceText"), struck.at(i));
        }
        // The counts agree with 300 points an interview, rounded down: 1,000 gives 3, 3,000 gives
        // 10, and 10,000 gives 33.
        QCOMPARE(f.row(0, "estimateText"), QStringLiteral("About 3 interviews, try one or two companies first"));
        QCOMPARE(f.row(1, "estimateText"), QStringLiteral("About 10 interviews, enough for a full job search"));
        QCOMPARE(f.row(2, "estimateText"), QStringLiteral("About 33 interviews, enough to apply widely"));
        QCOMPARE(f.viewModel->selectedIndex(), 1);
        // This event carries both the account's own fact, first_order, and the screen and source
        // that the Fixture gave to the constructor.
        const auto viewed = f.analytics.last(QStringLiteral("paywall_viewed"));
        QCOMPARE(RecordingAnalytics::value(viewed, QStringLiteral("first_order")).toBool(), firstOrder);
        QCOMPARE(RecordingAnalytics::value(viewed, QStringLiteral("screen")).toString(), QStringLiteral("paywall"));
        QCOMPARE(RecordingAnalytics::value(viewed, QStringLiteral("source")).toString(), QStringLiteral("settings"));

        // The order carries the discount the plan shows.
        f.viewModel->continueToPayment();
        Fixture::settle();
        QCOMPARE(f.orders.purchases.size(), 1);
        const PurchaseRequest sent = f.orders.purchases.first();
        // Compared in the form sent to the server, so the test also covers the table that maps the
        // enum to its text.
        QCOMPARE(kPurchaseRequestDiscountTable.wire(sent.discount), discount);
        QCOMPARE(sent.processor, PurchaseRequestProcessor::wechat);
        QCOMPARE(sent.userAgent, PurchaseRequestUserAgent::desktop);
        QCOMPARE(sent.type, PurchaseRequestType::threeThousandPoints);
        QCOMPARE(sent.quantity, 1);
        QCOMPARE(f.viewModel->paymentTitle(), firstOrder ? QStringLiteral("3,000 points \u00b7 \u00a5188")
                                                         : QStringLiteral("3,000 points \u00b7 \u00a5268"));
    }

    void failedLoadIsReportedOnce()
    {
        Fixture f;
        f.users.fail = true;
        QVERIFY(!f.load());
        QVERIFY(f.viewModel->loadPointsOfferCommand()->failed());
        // The same view model is loaded again, now with a working account service. The second load
        // brings the packs but reports no second "paywall_viewed"; the one event on record still
        // says "failure".
        f.users.fail = false;
        QVERIFY(f.load());
        QCOMPARE(f.analytics.actions(), QStringList{QStringLiteral("paywall_viewed")});
        QCOMPARE(RecordingAnalytics::value(f.analytics.events.first(), QStringLiteral("result")).toString(),
                 QStringLiteral("failure"));
    }

    // The first tap on the pre-selected card counts; a second does nothing; a reload returns to
    // the 3,000-point pack.
    void selection()
    {
        Fixture f;
        QVERIFY(f.load());
        f.viewModel->selectPlan(1);
        f.viewModel->selectPlan(1);
        QCOMPARE(f.analytics.actions().count(QStringLiteral("plan_selected")), 1);
        f.viewModel->selectPlan(2);
        QCOMPARE(f.viewModel->selectedIndex(), 2);
        // Both the newly chosen and the formerly chosen row are read, since a change of choice has
        // to update two rows of the model.
        QCOMPARE(f.viewModel->plans()->value(2, "selected").toBool(), true);
        QCOMPARE(f.viewModel->plans()->value(1, "selected").toBool(), false);
        QVERIFY(f.load());
        QCOMPARE(f.viewModel->selectedIndex(), 1);
    }

    void priceAmounts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // A whole amount is written without decimals and an amount with a fraction gets two, so
        // 188.5 becomes 188.50 and not 188.5.
        QTest::newRow("whole") << 188.0 << "188";
        QTest::newRow("half") << 188.5 << "188.50";
        QTest::newRow("cents") << 0.07 << "0.07";
    }
    void priceAmounts()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(formatPriceAmount(amount), text);
    }

    // A WeChat Pay order is made at once and read every 3 seconds; a read still under way is
    // not repeated; a paid order closes the paywall with a purchase, once.
    void wechatOrderIsFollowedUntilPaid()
    {
        Fixture f;
        // Closing takes two steps: closeRequested asks the dialog to go, and finished follows only
        // when dialogClosed() reports that it has gone. The test plays the dialog's part.
        QSignalSpy closing(f.viewModel.get(), &PurchaseViewModel::closeRequested);
        QSignalSpy finished(f.viewModel.get(), &PurchaseViewModel::finished);
        ThirdPartyPaymentPanel *panel = f.pay();
        QVERIFY(panel);
        Fixture::settle();
        QVERIFY(panel->hasOrder());
        QCOMPARE(panel->payUrl(), QStringLiteral("weixin://wxpay/bizpayurl?pr=O1"));
        // A WeChat Pay address is shown as a code to scan, so nothing goes to the browser. No
        // status has been read either, as the first read is due only after 3 seconds.
        QVERIFY(f.browser.opened.isEmpty());
        QVERIFY(f.orders.statusReads.isEmpty());

        f.orders.statusGate = std::make_shared<Latch>();
        f.clock.advance(3000);
        QCOMPARE(f.orders.statusReads, QStringList{QStringLiteral("O1")});
        // The second tick, at 6 seconds, finds the read from the first tick still held and starts
        // no other, so the count stays at 1.
        f.clock.advance(3000);
        QCOMPARE(f.orders.statusReads.size(), 1);

        // Paid: the poll and "I have paid" both read success; the paywall hears it once.
        f.orders.statuses.insert(QStringLiteral("O1"), OrderStatus::success);
        // Started while the poll's read is still held. The fake looks the status up only after the
        // latch opens, so the success set just above reaches both.
        panel->checkCommand()->trigger();
        f.orders.statusGate->open();
        Fixture::settle();
        QVERIFY(panel->settled());
        QVERIFY(!panel->polling());
        QCOMPARE(f.analytics.actions().count(QStringLiteral("purchase_succeeded")), 1);
        QCOMPARE(closing.count(), 1);
        QCOMPARE(f.toasts.infos, QStringList{QStringLiteral("Purchase successful! Thank you for your support")});
        // Only now is the result sent, with true for a purchase. A completed purchase also leaves
        // no "paywall_closed" among the events.
        f.viewModel->dialogClosed();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!f.analytics.actions().contains(QStringLiteral("paywall_closed")));
        // The complete list in order. An event that is repeated, missing or out of place fails
        // here even if the counts above are right.
        QCOMPARE(f.analytics.actions(),
                 (QStringList{"paywall_viewed", "continue_tapped", "payment_method_selected", "payment_started",
                              "payment_start_result", "purchase_succeeded"}));
    }

    // Switching to Alipay makes a second order, opens its page, and ignores the first order's
    // late reply.
    void alipayIgnoresTheDroppedOrder()
    {
        Fixture f;
        ThirdPartyPaymentPanel *panel = f.pay();
        QVERIFY(panel);
        Fixture::settle();
        // Closed only after the first order was made, so that O1's status read starts at the next
        // tick and stays held while the method is changed.
        f.orders.statusGate = std::make_shared<Latch>();
        f.clock.advance(3000);
        QCOMPARE(f.orders.statusReads, QStringList{QStringLiteral("O1")});

        // Drops O1 and asks for a new order at once, because an order already existed. Compare
        // failedCreation(), where the same call makes none.
        panel->chooseMethod(ThirdPartyPaymentPanel::Alipay);
        Fixture::settle();
        QCOMPARE(f.orders.purchases.size(), 2);
        QCOMPARE(f.orders.purchases.at(1).processor, PurchaseRequestProcessor::alipay);
        // A change of method must not change the price, so the second request carries the first
        // one's discount.
        QCOMPARE(f.orders.purchases.at(1).discount, f.orders.purchases.at(0).discount);
        QCOMPARE(f.browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://pay.example/alipay/O2"))});

        f.orders.statuses.insert(QStringLiteral("O1"), OrderStatus::success);
        // O1's held read now returns success, but the panel already follows O2. Accepting the
        // reply would settle the purchase on an order the user has left.
        f.orders.statusGate->open();
        Fixture::settle();
        QVERIFY(!panel->settled());
        QCOMPARE(panel->orderId(), QStringLiteral("O2"));
        QVERIFY(panel->polling());
        QCOMPARE(RecordingAnalytics::value(f.analytics.last(QStringLiteral("payment_started")),
                                           QStringLiteral("payment_method")).toString(),
                 QStringLiteral("alipay"));

        // Back from the browser: the status is read at once.
        f.orders.statusGate.reset();
        // The app has to leave the active state first, so that coming back is a change. The clock
        // is not advanced, so the read of O2 is caused by the return and not by the poll.
        f.lifecycle.setState(Qt::ApplicationInactive);
        f.lifecycle.setState(Qt::ApplicationActive);
        Fixture::settle();
        QCOMPARE(f.orders.statusReads.last(), QStringLiteral("O2"));
    }

    // Only web pages go to the browser.
    void payAddressMustBeAWebPage()
    {
        Fixture f;
        // The fake appends the order id to this prefix, so the panel receives a file address where
        // it expects a web page.
        f.orders.alipayUrl = QStringLiteral("file:///etc/");
        ThirdPartyPaymentPanel *panel = f.pay();
        QVERIFY(panel);
        Fixture::settle();
        panel->chooseMethod(ThirdPartyPaymentPanel::Alipay);
        Fixture::settle();
        // The order itself is kept although its page was not opened: only the opening is refused,
        // and a single error tells the user to copy the link.
        QVERIFY(panel->hasOrder());
        QVERIFY(f.browser.opened.isEmpty());
        QCOMPARE(f.toasts.errors,
                 QStringList{QStringLiteral("Unable to open payment link. Copy the link and open it in a browser.")});
    }

    void expiredCodeIsRegenerated()
    {
        Fixture f;
        ThirdPartyPaymentPanel *panel = f.pay();
        QVERIFY(panel);
        Fixture::settle();
        f.orders.statuses.insert(QStringLiteral("O1"), OrderStatus::expired);
        // One poll period. The status was set beforehand, so the first read already finds the
        // order expired and the polling stops.
        f.clock.advance(3000);
        Fixture::settle();
        QVERIFY(panel->expired());
        QVERIFY(!panel->polling());

        panel->startNewOrder();
        Fixture::settle();
        QCOMPARE(panel->orderId(), QStringLiteral("O2"));
        QVERIFY(!panel->expired());
        QVERIFY(panel->polling());
        // The next tick after the new order must read O2. A read of O1 here would mean that the
        // expired order was still being followed.
        f.clock.advance(3000);
        QCOMPARE(f.orders.statusReads.last(), QStringLiteral("O2"));
    }

    // "I have paid" answers each status with its own message; a refund found by the poll
    // stops it silently.
    void paidCheck_data()
    {
        QTest::addColumn<OrderStatus>("status");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("stillPolling");
        // A pending or invalid order may still be paid, so polling goes on after the message. A
        // refunded one is final and polling ends.
        QTest::newRow("pending") << OrderStatus::pending << "Order in progress, please try again later" << true;
        QTest::newRow("invalid") << OrderStatus::invalid << "Order status abnormal, please try again later" << true;
        QTest::newRow("refunded") << OrderStatus::refunded << "Order refunded, please buy again" << false;
    }
    void paidCheck()
    {
        QFETCH(OrderStatus, status);
        QFETCH(QString, toast);
        QFETCH(bool, stillPolling);
        Fixture f;
        ThirdPartyPaymentPanel *panel = f.pay();
        QVERIFY(panel);
        Fixture::settle();
        f.orders.statuses.insert(QStringLiteral("O1"), status);
        // For a refund the poll comes first: it stops following the order and shows nothing. The
        // user's own check afterwards is what brings the message, so the list still holds just one
        // toast at the end.
        if (status == OrderStatus::refunded) {
            f.clock.advance(3000);
            Fixture::settle();
            QVERIFY(!panel->polling());
            QVERIFY(f.toasts.errors.isEmpty());
        }
        // The read is held so the check can be seen under way.
        f.orders.statusGate = std::make_shared<Latch>();
        panel->checkCommand()->trigger();
        // The command runs up to the closed latch inside trigger(), so it can be seen running
        // before any event is processed.
        QVERIFY(panel->checkCommand()->running());
        f.orders.statusGate->open();
        Fixture::settle();
        QVERIFY(!panel->checkCommand()->running());
        QCOMPARE(f.toasts.errors, QStringList{toast});
        QCOMPARE(panel->polling(), stillPolling);
        // None of the three statuses counts as paid.
        QVERIFY(!panel->settled());
    }

    // A failed creation leaves no order; choosing Alipay then only switches; "Confirm payment"
    // orders by Alipay.
    void failedCreation()
    {
        Fixture f;
        f.orders.failPurchase = true;
        ThirdPartyPaymentPanel *panel = f.pay();
        QVERIFY(panel);
        Fixture::settle();
        QVERIFY(!panel->hasOrder());
        // The failure must also end the creating state, or the panel would still appear to be
        // waiting for an order.
        QVERIFY(!panel->creating());
        QCOMPARE(f.toasts.errors, QStringList{QStringLiteral("Failed to get payment link")});
        const auto failed = f.analytics.last(QStringLiteral("purchase_failed"));
        QCOMPARE(RecordingAnalytics::value(failed, QStringLiteral("result")).toString(), QStringLiteral("order_failed"));
        QCOMPARE(RecordingAnalytics::value(failed, QStringLiteral("plan_id")).toString(), QStringLiteral("3000_points"));

        panel->chooseMethod(ThirdPartyPaymentPanel::Alipay);
        Fixture::settle();
        // The count is still 1, the failed attempt: with no order to replace, a change of method
        // sends nothing.
        QCOMPARE(f.orders.purchases.size(), 1);
        QCOMPARE(panel->method(), ThirdPartyPaymentPanel::Alipay);

        f.orders.failPurchase = false;
        panel->startNewOrder();
        Fixture::settle();
        // The failed request was recorded too, so one failure and one success make 2.
        QCOMPARE(f.orders.purchases.size(), 2);
        QCOMPARE(f.orders.purchases.last().processor, PurchaseRequestProcessor::alipay);
        QVERIFY(panel->hasOrder());
    }

    // Leaving the payment step: back returns to the packs with the card kept; the close
    // button cancels and closes without a purchase.
    void leavingThePaymentStep()
    {
        Fixture f;
        QSignalSpy finished(f.viewModel.get(), &PurchaseViewModel::finished);
        QSignalSpy closing(f.viewModel.get(), &PurchaseViewModel::closeRequested);
        QVERIFY(f.load());
        // Pack 0 is not the default, so finding it still chosen after going back shows that the
        // choice was kept and not reset to pack 1.
        f.viewModel->selectPlan(0);
        f.viewModel->continueToPayment();
        // A QPointer turns null when the panel is deleted, which lets the test wait for a deletion
        // that happens later.
        QPointer<ThirdPartyPaymentPanel> first = f.viewModel->paymentPanel();
        Fixture::settle();
        f.viewModel->backToPlans();
        QVERIFY(!f.viewModel->onPaymentStep());
        QCOMPARE(f.viewModel->selectedIndex(), 0);
        // The panel is deleted later, once QML has let go of the step.
        QTRY_VERIFY(!first);
        // The dropped order is followed no more.
        f.clock.advance(6000);
        // The clock moved on by two poll periods, yet O1 was never read, so the deleted panel left
        // no poll behind.
        QVERIFY(f.orders.statusReads.isEmpty());

        f.viewModel->continueToPayment();
        Fixture::settle();
        f.viewModel->close();
        // One request in all: going back to the packs did not ask the dialog to close, only
        // close() did.
        QCOMPARE(closing.count(), 1);
        f.viewModel->dialogClosed();
        // A repeated report from the dialog must not send a second result.
        f.viewModel->dialogClosed();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        const QStringList actions = f.analytics.actions();
        // One cancellation comes from going back to the packs and one from closing on the payment
        // step.
        QCOMPARE(actions.count(QStringLiteral("purchase_cancelled")), 2);
        QCOMPARE(actions.last(), QStringLiteral("paywall_closed"));
        // The cancelled payment is reported before the close of the paywall that contains it.
        QCOMPARE(actions.at(actions.size() - 2), QStringLiteral("purchase_cancelled"));
        QCOMPARE(RecordingAnalytics::value(f.analytics.last(QStringLiteral("purchase_cancelled")),
                                           QStringLiteral("payment_method")).toString(),
                 QStringLiteral("wechat"));
        // A paid report after closing does nothing.
        f.viewModel->paymentSucceeded(PurchaseRequestProcessor::wechat);
        // The opening has already been answered with false, so a late payment report must not turn
        // it into a purchase.
        QVERIFY(!f.viewModel->completed());
    }

    // The store path never buys on this desktop.
    void storePurchaseIsDeclined()
    {
        Fixture f;
        // The offer is not loaded first, so the events hold no "paywall_viewed", only what the
        // store command itself reports.
        awaitTask(f.viewModel->buyIosProductCommand()->execute(QStringLiteral("com.brevant.kestrova.1000points")));
        QVERIFY(f.viewModel->buyIosProductCommand()->failed());
        // The failed command must leave no purchase marked as under way.
        QVERIFY(!f.viewModel->hasActiveApplePurchase());
        QCOMPARE(f.analytics.actions(), QStringList{QStringLiteral("payment_started")});
    }
};

QTEST_MAIN(TestPurchaseViewModel)
#include "tst_purchase_view_model.moc"
