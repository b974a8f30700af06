#include "account_routes.h"
#include "knowledge_base_routes.h"
#include "order_routes.h"
#include "routing/app_router.h"
#include "ui/app_scene.h"
#include "ui/knowledge_base/view_models/knowledge_base_page_model.h"
#include "ui/knowledge_base/view_models/knowledge_base_purchase_page.h"
#include "ui/purchase/paywall_service.h"

#include <QGuiApplication>
#include <QStyleHints>

// The capacity purchase page as a signed-in user meets it from the knowledge base, against
// the local stand-in of the service.
namespace {

constexpr auto kPhone = "+8613800000000";

struct PurchaseScene {
    AppScene app;
    // The knowledge base below the purchase page, which the page works on.
    QPointer<KnowledgeBaseViewModel> knowledgeBase;
    explicit PurchaseScene(QSize size, const QString &language = QStringLiteral("en")) : app(size, language) {}

    KnowledgeBaseRoutesState &state() { return knowledgeBaseRoutesState(app.stub()); }
    AccountStandIn::Account &account() { return *accountStandIn(app.stub())->account(QString::fromLatin1(kPhone)); }
    void addItems(int count)
    {
        for (int i = count; i >= 1; --i)
            state().add(QString::fromLatin1(kPhone), QStringLiteral("Question %1").arg(i), QStringLiteral("Answer"));
    }
    KnowledgeBasePageModel *knowledgePage()
    {
        QQuickItem *screen = app.item(QStringLiteral("knowledgeBaseScreen"));
        return screen ? screen->property("viewModel").value<KnowledgeBasePageModel *>() : nullptr;
    }
    KnowledgeBasePurchasePage *page()
    {
        QQuickItem *screen = app.item(QStringLiteral("knowledgeBasePurchaseScreen"));
        return screen ? screen->property("viewModel").value<KnowledgeBasePurchasePage *>() : nullptr;
    }
    // Signed in, on the knowledge base, then on the purchase page over its knowledge base.
    bool open(bool waitForSnapshot = true)
    {
        if (!app.start() || !app.signIn()
            || !QTest::qWaitFor([&] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs))
            return false;
        app.mainApp->router()->push(QStringLiteral("/knowledge-base"));
        if (!QTest::qWaitFor([&] { return knowledgePage() && !knowledgePage()->knowledgeBase()->isRefreshingCapacity(); },
                             testsupport::kEventWaitMs))
            return false;
        knowledgeBase = knowledgePage()->knowledgeBase();
        knowledgePage()->openPurchase();
        return QTest::qWaitFor([&] { return page() && (!waitForSnapshot || page()->loaded()); }, testsupport::kEventWaitMs);
    }
    bool shows(const QString &name) { return QTest::qWaitFor([&] { return app.item(name) != nullptr; }, testsupport::kEventWaitMs); }
    bool dialogOpen()
    {
        QObject *found = app.root()->findChild<QObject *>(QStringLiteral("knowledgeBasePointsShortDialog"));
        return found && found->property("opened").toBool();
    }
    int capacityOrders()
    {
        int count = 0;
        for (const auto &order : orderRoutesState(app.stub()).orders)
            count += order.type == QLatin1String("50_qa_pair_limit");
        return count;
    }
    static void save(const QImage &image, const QString &name)
    {
        QVERIFY(testsupport::savePicture(image, QStringLiteral("knowledge_base_pictures"), name));
    }
};

} // namespace

class TestKnowledgeBasePurchaseScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QAccessible::setActive(true);
        QGuiApplication::styleHints()->setUseHoverEffects(true);
    }

    // The stepper stays within 1 to 100 packs; the card follows it, in the warning style
    // from 75 % of the limit; the narrow bottom button carries the cost.
    void stepperAndFigures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("buy100");
        QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("350 \u6761")
                            << QStringLiteral("\u8d2d\u4e70 \u00b7 25,000 Kestrova\u70b9");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("350 items")
                            << QStringLiteral("Purchase \u00b7 25,000 points");
    }
    void stepperAndFigures()
    {
        QFETCH(QString, language);
        QFETCH(QString, after);
        QFETCH(QString, buy100);
        PurchaseScene s(QSize(600, 900), language);
        s.state().baseLimit = 200;
        s.addItems(150);
        QVERIFY(s.open());
        QVERIFY(s.page()->warn());
        QVERIFY(s.shows(QStringLiteral("knowledge-base-purchase-usage")));
        QVERIFY(!s.app.item(QStringLiteral("knowledge-base-purchase-decrease"))->isEnabled());
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-purchase-increase")));
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-purchase-increase")));
        QTRY_COMPARE(s.app.text(QStringLiteral("knowledge-base-purchase-quantity")), QStringLiteral("3"));
        QCOMPARE(s.app.text(QStringLiteral("knowledge-base-purchase-after")), after);
        QVERIFY(s.app.item(QStringLiteral("knowledge-base-purchase-decrease"))->isEnabled());
        // No buy button in the card on a narrow window: the bottom bar has it.
        QVERIFY(!s.app.item(QStringLiteral("knowledge-base-purchase-buy")));
        for (int i = 0; i < 120; ++i)
            s.page()->increase();
        QCOMPARE(s.page()->quantity(), 100);
        s.app.settle();
        QVERIFY(!s.app.item(QStringLiteral("knowledge-base-purchase-increase"))->isEnabled());
        QCOMPARE(s.app.text(QStringLiteral("knowledge-base-purchase-buy-compact")), buy100);
    }

    // Before the capacity has loaded: the loading line, the added capacity alone, no balance.
    void beforeTheSnapshot()
    {
        PurchaseScene s(QSize(1000, 900), QStringLiteral("zh"));
        s.state().refuseWith = 500123;
        QVERIFY(s.open(false));
        QVERIFY(s.shows(QStringLiteral("knowledge-base-purchase-loading")));
        QCOMPARE(s.app.text(QStringLiteral("knowledge-base-purchase-after")), QStringLiteral("+50 \u6761"));
        QVERIFY(!s.app.item(QStringLiteral("knowledge-base-purchase-balance")));
        QVERIFY(!s.app.item(QStringLiteral("knowledge-base-purchase-usage")));
    }

    // Too few points: the dialog with what is needed, no order; buying points opens the
    // paywall, after which the capacity is read again, and the page stays.
    void shortPointsProposeThePaywall()
    {
        PurchaseScene s(QSize(1000, 900), QStringLiteral("zh"));
        QVERIFY(s.open());
        s.account().points = 100;
        (void)testsupport::awaitTask(s.knowledgeBase->refreshCapacitySnapshot());
        QTRY_COMPARE(s.app.text(QStringLiteral("knowledge-base-purchase-balance")), QStringLiteral("100 Kestrova\u70b9"));
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-purchase-buy")));
        QTRY_VERIFY(s.dialogOpen());
        QCOMPARE(s.app.text(QStringLiteral("knowledge-base-points-short-text")),
                 QStringLiteral("\u6269\u5bb9\u9700\u8981 250 \u70b9\uff0c\u73b0\u5728\u6709 100 \u70b9\u3002"));
        QCOMPARE(s.capacityOrders(), 0);

        auto *paywall = s.app.container->read<PaywallService>();
        s.account().points = 5000; // bought meanwhile
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-points-short-buy")));
        QTRY_VERIFY(paywall->showing());
        paywall->finish(false);
        QTRY_COMPARE(s.page()->balanceText(), QStringLiteral("5,000 Kestrova\u70b9"));
        QCOMPARE(s.app.location(), QStringLiteral("/knowledge-base/purchase"));
        QCOMPARE(s.page()->quantity(), 1);
        QCOMPARE(s.capacityOrders(), 0);
    }

    // Bought: the page leaves with the thank-you toast and the knowledge base below reads its
    // new limit; the page never took the opener's knowledge base with it.
    void purchaseLeavesThePage()
    {
        PurchaseScene s(QSize(1440, 900));
        QVERIFY(s.open());
        QPointer<KnowledgeBaseViewModel> knowledgeBase = s.knowledgeBase;
        const qint64 before = knowledgeBase->limit();
        s.page()->increase();
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-purchase-buy")));
        QTRY_COMPARE(s.app.location(), QStringLiteral("/knowledge-base"));
        QTRY_VERIFY(s.app.toasts().contains(QStringLiteral("Purchase successful! Thank you for your support")));
        QCOMPARE(s.capacityOrders(), 1);
        QVERIFY(knowledgeBase);
        QTRY_COMPARE(knowledgeBase->limit(), before + 100);
    }

    // A refused order that is not about points: the error toast, the page and quantity stay.
    void otherFailureStays()
    {
        PurchaseScene s(QSize(1000, 900));
        QVERIFY(s.open());
        s.page()->increase();
        orderRoutesState(s.app.stub()).refuseSubscribe = 500777;
        QVERIFY(s.app.clickNamed(QStringLiteral("knowledge-base-purchase-buy")));
        QTRY_VERIFY(s.app.toasts().contains(QStringLiteral("An error occurred, please try again later.")));
        QCOMPARE(s.app.location(), QStringLiteral("/knowledge-base/purchase"));
        QCOMPARE(s.page()->quantity(), 2);
    }

    // The page at each width in both languages; every picture passes the layout check.
    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        for (const char *language : {"zh", "en"})
            for (int width : {600, 1000, 1440})
                QTest::addRow("%s-%d", language, width) << width << QString::fromLatin1(language);
    }
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        PurchaseScene s(QSize(width, 900), language);
        s.state().baseLimit = 100;
        s.addItems(80);
        QVERIFY(s.open());
        s.page()->increase();
        QTest::qWait(400);
        PurchaseScene::save(s.app.picture(), QStringLiteral("purchase-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }
};

KESTROVA_GUI_TEST_MAIN(TestKnowledgeBasePurchaseScreen)
#include "tst_knowledge_base_purchase_screen.moc"
