/*
 * Runs the signed-in app in a window against a stub server and drives its paywall by clicks, key
 * presses, accessibility actions and view-model commands. The window tests build a Home, whose
 * open() signs in and finds two view models that can ask for the paywall; both ask the one
 * PaywallService, and their command results tell how that opening ended. Order statuses are
 * changed in the stub's state, and the tests then wait for the screen to follow. Pages meant for
 * the system browser land in m_opened, or fail to open while a NoBrowser is alive. The last test
 * uses the service alone, with no window.
 */
#include "ui/app_scene.h"

#include "routing/app_router.h"
#include "ui/home/view_models/home_shell_view_model.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/purchase/paywall_service.h"
#include "account_routes.h"
#include "order_routes.h"
#include "ui/purchase/view_models/purchase_view_model.h"
#include "ui/purchase/view_models/third_party_payment_panel.h"
#include "ui/core/utils/accessible_dialogs.h"
#include "ui/core/utils/accessible_press.h"
#include "utils/detach.h"

#include "screen_checks.h"

#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <functional>
#include <QJsonArray>
#include <QSignalSpy>

// The window's one paywall as a signed-in user meets it: screens ask the service, the host
// in the window shows the one paywall, and everyone waiting gets the answer of that opening.
class TestPaywall : public QObject {
    Q_OBJECT

    struct Home {
        AppScene app;
        explicit Home(QSize size = QSize(1280, 800), const QString &language = QStringLiteral("en"))
            : app(size, language)
        {
        }
        // Both pointers stay null until open() has succeeded. They are borrowed from view models
        // reached through the app's router, so they must not be used once app is gone.
        InterviewHomeScreenModel *home = nullptr;
        SidebarUserFooterViewModel *footer = nullptr;

        // Returns a bool instead of asserting, because the QVERIFY macros leave with a plain
        // return and cannot be used in a function that has a result. Callers wrap the call in
        // QVERIFY and go no further on false.
        bool open()
        {
            // The chain stops at the first failure: signing in is tried only on a started app, and
            // the wait for the home screen begins only after signing in.
            if (!app.start() || !app.signIn()
                || !QTest::qWaitFor([&] { return app.item(QStringLiteral("interviewHomeScreen")) != nullptr; }, testsupport::kEventWaitMs))
                return false;
            AppRouter *router = app.mainApp->router();
            // The home model comes from the router's visible entry and the shell model from its
            // top entry. A cast gives null when another kind of view model sits there, and the
            // last line turns that into false.
            home = qobject_cast<InterviewHomeScreenModel *>(router->visibleEntry()->viewModel());
            auto *shell = qobject_cast<HomeShellViewModel *>(router->top()->viewModel());
            footer = shell ? shell->footer() : nullptr;
            return home && footer;
        }
        PaywallService *paywall() const { return app.mainApp->paywall(); }
    };

    // The "purchase_action" events the collector received, by action.
    static QStringList purchaseActions(AppScene &app)
    {
        // The order of the received bodies is kept, and so are repeats, so callers can compare the
        // positions of two actions. Events with another name are skipped.
        QStringList actions;
        for (const QJsonObject &body : app.bodies("/api/share")) {
            const QJsonObject payload = body.value(QStringLiteral("payload")).toObject();
            if (payload.value(QStringLiteral("name")).toString() == QLatin1String("purchase_action"))
                actions << payload.value(QStringLiteral("data")).toObject().value(QStringLiteral("action")).toString();
        }
        return actions;
    }

    // Saved when KESTROVA_SHOTS_DIR names a folder.
    static void shoot(AppScene &app, const QString &name)
    {
        // An unset variable reads as an empty string, so an ordinary run writes no pictures. A
        // second picture under the same name replaces the first, which is why callers put the
        // language, and in tests that vary it the width, into the name.
        const QString dir = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        app.picture().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // A system without a default browser: Qt's call to the handler fails, as opening the page
    // does when nothing can show it.
    class NoBrowser : public QObject {
    public:
        // The handler is registered under a method name that this class does not have. Qt looks
        // the method up by name when a page is opened, does not find it, and openUrl() returns
        // false. Registration is process-wide with one handler per scheme, so this one takes the
        // place of the recording handler set in initTestCase().
        NoBrowser()
        {
            for (const char *scheme : {"http", "https"})
                QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "noSuchBrowser");
            // ignoreMessage() covers a single matching warning and fails the test if none comes.
            // Each NoBrowser therefore expects one attempt to open a page, no fewer.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method .*noSuchBrowser")));
        }
        ~NoBrowser() override
        {
            // The registry outlives this object, so both schemes are released before the receiver
            // is gone.
            for (const char *scheme : {"http", "https"})
                QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        }
    };

    // The cast is unchecked, so the command must really be a Command<bool>. A command that is
    // running, has never succeeded or has failed gives nullopt, which differs from both true and
    // false. A QTRY_COMPARE against false therefore keeps waiting while the paywall is open and
    // does not take "no answer yet" for "nothing bought".
    static std::optional<bool> answer(CommandBase *command)
    {
        auto *typed = static_cast<Command<bool> *>(command);
        if (typed->running() || !typed->succeeded())
            return std::nullopt;
        return typed->result()->value();
    }

    // What assistive technology reads of a named item: its role and whether it is checked.
    static testsupport::AccessibleRead roleAndChecked(AppScene &app, const QString &name)
    {
        // The item is looked up by name on each call, so a retrying comparison reads the item that
        // exists at that moment.
        return testsupport::accessibleRead(app.item(name));
    }

    // Presses through the accessible action interface, with no mouse event involved. A failed
    // check returns from this helper only; the calling test runs on, already marked as failed.
    static void pressAccessibly(AppScene &app, const QString &name)
    {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(app.item(name));
        QVERIFY2(node && node->actionInterface(), qPrintable(name));
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    // Belongs to the one test object, so its contents carry over from one test function or data
    // row to the next. A test that opens a page through this handler clears the list when done.
    QList<QUrl> m_opened;

public slots:
    // The browser, for the Alipay page.
    void open(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        // As with a screen reader attached from the start, with the app's press handling.
        installAccessiblePressForwarding();
        installAccessibleDialogs();
        QAccessible::setActive(true);
        // The handler is found by its name, so open() has to remain a slot that takes a QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }
    void cleanupTestCase()
    {
        // Handlers are process-wide and would otherwise still refer to this object after the
        // tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init()
    {
        // Qt Test calls init() before each test function and each data row, so this is set up
        // again for every one of them.
        testsupport::failOnQmlWarnings();
    }

    // The packs and the payment methods are each a set of radio buttons to assistive
    // technology, the chosen one checked; a press there chooses as a click does.
    void packsAndMethodsAreRadioButtons()
    {
        using Read = testsupport::AccessibleRead;
        Home h;
        QVERIFY(h.open());
        QVERIFY(h.app.clickNamed(QStringLiteral("footerPurchase")));
        // The packs are numbered from 0, so the presence of number 2 means that the third and last
        // card has been built.
        QTRY_VERIFY(h.app.item(QStringLiteral("pointsPlan2")));
        h.app.settle();
        QCOMPARE(roleAndChecked(h.app, QStringLiteral("pointsPlan0")), Read(QAccessible::RadioButton, false));
        // The middle pack is checked although nothing has been pressed yet: it is the one chosen
        // on opening.
        QCOMPARE(roleAndChecked(h.app, QStringLiteral("pointsPlan1")), Read(QAccessible::RadioButton, true));
        pressAccessibly(h.app, QStringLiteral("pointsPlan0"));
        // Only this first comparison may wait. Once pack 0 reads as checked, pack 1 must already
        // read as unchecked, so the two are never seen chosen together at this point.
        QTRY_COMPARE(roleAndChecked(h.app, QStringLiteral("pointsPlan0")), Read(QAccessible::RadioButton, true));
        QCOMPARE(roleAndChecked(h.app, QStringLiteral("pointsPlan1")), Read(QAccessible::RadioButton, false));

        QVERIFY(h.app.clickNamed(QStringLiteral("paywallContinue")));
        QTRY_VERIFY(h.app.item(QStringLiteral("paymentQrCode")));
        QCOMPARE(roleAndChecked(h.app, QStringLiteral("payByWeChat")), Read(QAccessible::RadioButton, true));
        QCOMPARE(roleAndChecked(h.app, QStringLiteral("payByAlipay")), Read(QAccessible::RadioButton, false));
        pressAccessibly(h.app, QStringLiteral("payByAlipay"));
        QTRY_COMPARE(roleAndChecked(h.app, QStringLiteral("payByAlipay")), Read(QAccessible::RadioButton, true));
        QCOMPARE(roleAndChecked(h.app, QStringLiteral("payByWeChat")), Read(QAccessible::RadioButton, false));
        // Choosing Alipay first makes an order on the server and then opens its page, so the page
        // arrives some time after the press.
        QTRY_COMPARE(m_opened.size(), 1);
        // Leaves an empty list for the tests that follow.
        m_opened.clear();
    }

    // The sidebar's purchase button opens it; the home's balance asks while it is open and
    // joins. Closing the stand-in answers both: nothing bought.
    void twoScreensWaitForTheOneOpening()
    {
        Home h;
        QVERIFY(h.open());
        // Created before the first click, so that the spy counts the opening that click causes.
        QSignalSpy shown(h.paywall(), &PaywallService::showRequested);

        QVERIFY(h.app.clickNamed(QStringLiteral("footerPurchase")));
        QTRY_VERIFY(h.paywall()->showing());
        QTRY_VERIFY(h.app.item(QStringLiteral("paywallClose")));
        // The second asker joins the opening under way: the service sends no second showRequested,
        // and the source stays that of the first asker, "sidebar". Both commands keep running
        // until the shared answer comes.
        h.home->buyPoints()->trigger(QStringLiteral("home_balance"));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toString(), QStringLiteral("sidebar"));
        QVERIFY(h.footer->buyPoints()->running());
        QVERIFY(h.home->buyPoints()->running());

        QVERIFY(h.app.clickNamed(QStringLiteral("paywallClose")));
        // The footer's answer is waited for, then the home's is compared at once. Both askers must
        // therefore be answered together, not one after the other.
        QTRY_COMPARE(answer(h.footer->buyPoints()), std::optional<bool>(false));
        QCOMPARE(answer(h.home->buyPoints()), std::optional<bool>(false));
        QTRY_VERIFY(!h.app.item(QStringLiteral("paywallClose")));
        QVERIFY(!h.paywall()->showing());

        // A purchase that completes reaches both, and the paywall goes.
        h.home->buyPoints()->trigger(QStringLiteral("home_balance"));
        // The roles are swapped here: the home has asked first, so the new opening carries
        // "home_balance" and the footer joins it. The spy's count goes from 1 to 2, not to 3.
        h.footer->buyPoints()->trigger();
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown.last().first().toString(), QStringLiteral("home_balance"));
        QTRY_VERIFY(h.app.item(QStringLiteral("paywallClose")));
        // Ends the opening straight at the service, with no order made. This checks only that a
        // positive answer reaches both askers and takes the paywall away.
        h.paywall()->finish(true);
        QTRY_COMPARE(answer(h.home->buyPoints()), std::optional<bool>(true));
        QCOMPARE(answer(h.footer->buyPoints()), std::optional<bool>(true));
        QTRY_VERIFY(!h.app.item(QStringLiteral("paywallClose")));
    }

    // A first-order account: the first-order prices with the regular ones struck, the
    // 3,000-point pack chosen; "Continue" orders it by WeChat Pay and shows its code; an
    // expired code is made anew; the paid order closes the paywall with a purchase.
    void firstOrderPaywallIsPaidByWeChat_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<QString>("paymentTitle");
        QTest::addColumn<QString>("expired");
        QTest::addColumn<QString>("regenerate");
        QTest::addColumn<QString>("thanks");
        QTest::newRow("zh_CN") << "zh_CN" << QString::fromUtf8("\u7b2c\u4e00\u6b21\u5145\u503c 7 \u6298")
                               << QString::fromUtf8("\u7ea6 3 \u573a\u9762\u8bd5\uff0c\u5148\u8bd5\u4e00\u4e24\u5bb6")
                               << QString::fromUtf8("3,000 \u70b9 \u00b7 \u00a5188")
                               << QString::fromUtf8("\u4e8c\u7ef4\u7801\u5df2\u8fc7\u671f")
                               << QString::fromUtf8("\u91cd\u65b0\u751f\u6210")
                               << QString::fromUtf8("\u8d2d\u4e70\u6210\u529f\uff01\u611f\u8c22\u60a8\u7684\u652f\u6301");
        QTest::newRow("en") << "en" << "First top-up 30% off" << "About 3 interviews, try one or two companies first"
                            << QString::fromUtf8("3,000 points \u00b7 \u00a5188") << "QR code expired" << "Get a new one"
                            << "Purchase successful! Thank you for your support";
    }
    void firstOrderPaywallIsPaidByWeChat()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, estimate);
        QFETCH(QString, paymentTitle);
        QFETCH(QString, expired);
        QFETCH(QString, regenerate);
        QFETCH(QString, thanks);
        Home h(QSize(1000, 760), language);
        QVERIFY(h.open());
        QVERIFY(h.app.clickNamed(QStringLiteral("footerPurchase")));
        QTRY_VERIFY(h.app.item(QStringLiteral("paywallContinue")));
        h.app.settle();
        QQuickItem *paywall = h.app.item(QStringLiteral("paywall"));
        QVERIFY(paywall);
        // Through the item tree, in drawing order: the packs are a repeater's delegates, which
        // are not the paywall's QObject children.
        const auto named = [paywall](const QString &name) {
            QList<QQuickItem *> found;
            // A std::function, because a lambda held in an auto variable cannot call itself by
            // name. An item is added before its children, and siblings follow in the order of
            // childItems(), so the results can be compared with a list by position.
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->objectName() == name)
                    found << item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(paywall);
            return found;
        };
        const auto texts = [&named](const QString &name) {
            QStringList out;
            for (QQuickItem *item : named(name)) {
                // Hidden items also carry texts. Leaving them out keeps the comparison to what the
                // user can see.
                if (item->isVisible())
                    out << item->property("text").toString();
            }
            return out;
        };
        QCOMPARE(texts(QStringLiteral("planPrice")), (QStringList{"\u00a578", "\u00a5188", "\u00a5458"}));
        QCOMPARE(texts(QStringLiteral("planRegularPrice")), (QStringList{"\u00a5108", "\u00a5268", "\u00a5648"}));
        for (QQuickItem *struck : named(QStringLiteral("planRegularPrice")))
            QVERIFY(struck->property("font").value<QFont>().strikeOut());
        QCOMPARE(texts(QStringLiteral("planEstimate")).first(), estimate);
        // The title is laid out as several items, so its visible parts are joined with nothing
        // between them. Any space in the expected title has to come from one of the parts.
        QStringList shownTitle;
        for (QQuickItem *part : h.app.item(QStringLiteral("paywallTitle"))->childItems()) {
            if (part->isVisible())
                shownTitle << part->property("text").toString();
        }
        QCOMPARE(shownTitle.join(QString()), title);
        QVERIFY(h.app.item(QStringLiteral("pointsPlan1"))->property("checked").toBool());
        QVERIFY(!h.app.item(QStringLiteral("pointsPlan0"))->property("checked").toBool());
        shoot(h.app, QStringLiteral("paywall-plans-") + language);

        QVERIFY(h.app.clickNamed(QStringLiteral("paywallContinue")));
        QTRY_VERIFY(h.app.item(QStringLiteral("paymentQrCode")));
        // Reads the stub server's own record of the order, which shows what the app sent and not
        // merely what it displays.
        OrderRoutesState &orders = orderRoutesState(h.app.stub());
        const OrderRoutesState::Order *order = orders.lastOrder();
        QVERIFY(order);
        QCOMPARE(order->processor, 2);
        QCOMPARE(order->discount, QStringLiteral("first_payment"));
        QCOMPARE(order->type, QStringLiteral("3000_points"));
        QQuickItem *code = h.app.item(QStringLiteral("paymentQrCode"));
        // The code's text ends in the order's id, which ties the picture on screen to the order
        // the server holds.
        QCOMPARE(code->property("text").toString(), QStringLiteral("weixin://wxpay/bizpayurl?pr=") + order->id);
        QVERIFY(code->property("valid").toBool());
        QCOMPARE(h.app.text(QStringLiteral("paymentTitle")), paymentTitle);
        shoot(h.app, QStringLiteral("paywall-payment-") + language);

        // Expired: the code gives way to a new one on request.
        QVERIFY(orders.setStatus(h.app.stub(), order->id, OrderRoutesState::expired));
        // Only the server's state was changed. The panel finds out through its own status read, so
        // this wait is given its own limit in place of the default one.
        QTRY_VERIFY_WITH_TIMEOUT(h.app.item(QStringLiteral("paymentExpired")), testsupport::kEventWaitMs);
        QCOMPARE(h.app.text(QStringLiteral("paymentRegenerate")), regenerate);
        QStringList expiredTexts;
        // Children without a text add an empty string, which does not disturb the search. The
        // whole list, joined by bars, is printed if the expected text is missing.
        for (QQuickItem *child : h.app.item(QStringLiteral("paymentExpired"))->findChildren<QQuickItem *>())
            expiredTexts << child->property("text").toString();
        QVERIFY2(expiredTexts.contains(expired), qPrintable(expiredTexts.join(QLatin1Char('|'))));
        // The id is copied before a new order exists, because order points into the stub's state
        // and the last order is looked up afresh from here on.
        const QString expiredId = order->id;
        QVERIFY(h.app.clickNamed(QStringLiteral("paymentRegenerate")));
        QTRY_VERIFY(orders.lastOrder()->id != expiredId);
        // The code can be absent while the expired notice gives way to it. Each retry then
        // compares an empty string and goes on waiting, where reading the property directly would
        // go through a null pointer.
        QTRY_COMPARE(h.app.item(QStringLiteral("paymentQrCode")) ? h.app.item(QStringLiteral("paymentQrCode"))->property("text").toString() : QString(),
                     QStringLiteral("weixin://wxpay/bizpayurl?pr=") + orders.lastOrder()->id);

        // Paid: "I have paid" finds it and the paywall closes with a purchase.
        const qint64 pointsBefore = accountStandIn(h.app.stub())->points(QStringLiteral("+8613800000000"));
        // The balance was read just before the order turns paid, so the difference checked further
        // down is this purchase alone: 3,000 points.
        QVERIFY(orders.setStatus(h.app.stub(), orders.lastOrder()->id, OrderRoutesState::success));
        QVERIFY(h.app.clickNamed(QStringLiteral("paymentPaid")));
        QTRY_COMPARE(answer(h.footer->buyPoints()), std::optional<bool>(true));
        QTRY_VERIFY(!h.app.item(QStringLiteral("paywall")));
        QVERIFY(h.app.toasts().contains(thanks));
        QCOMPARE(accountStandIn(h.app.stub())->points(QStringLiteral("+8613800000000")), pointsBefore + 3000);
        // Events reach the collector after the screen has changed, hence the wait. The check that
        // follows, that no "paywall_closed" was sent, is made only once the success has arrived.
        QTRY_VERIFY(purchaseActions(h.app).contains(QStringLiteral("purchase_succeeded")));
        QVERIFY(!purchaseActions(h.app).contains(QStringLiteral("paywall_closed")));
    }

    // A system that cannot open the Alipay page: the panel says so instead of "opened" and
    // copies the link for the user's own browser, with a confirmation. Pictures for a look.
    void alipayWithoutABrowserOffersTheLink_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("copied");
        // Three widths in two languages give six rows, with names such as "en-600".
        for (const int width : {600, 1000, 1440}) {
            QTest::addRow("zh_CN-%d", width)
                << "zh_CN" << width
                << QString::fromUtf8("\u652f\u4ed8\u9875\u672a\u80fd\u6253\u5f00\u3002\u8bf7\u590d\u5236\u652f\u4ed8\u94fe"
                                     "\u63a5\u5e76\u5728\u6d4f\u89c8\u5668\u4e2d\u6253\u5f00\uff0c\u5b8c\u6210\u652f\u4ed8"
                                     "\u540e\u56de\u5230\u8fd9\u91cc\u786e\u8ba4\u5230\u8d26\u72b6\u6001\u3002")
                << QString::fromUtf8("\u590d\u5236\u652f\u4ed8\u94fe\u63a5")
                << QString::fromUtf8("\u652f\u4ed8\u94fe\u63a5\u5df2\u590d\u5236");
            QTest::addRow("en-%d", width)
                << "en" << width
                << "The payment page could not be opened. Copy the payment link and open it in your browser; "
                   "after paying, return here to confirm the order status."
                << "Copy payment link" << "Payment link copied";
        }
    }
    void alipayWithoutABrowserOffersTheLink()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, failed);
        QFETCH(QString, copy);
        QFETCH(QString, copied);
        // Created before Home, so both schemes already fail when the app starts. Locals are
        // destroyed in reverse order, so it also outlives the app.
        NoBrowser noBrowser;
        Home h(QSize(width, 900), language);
        QVERIFY(h.open());
        h.home->buyPoints()->trigger(QStringLiteral("home_balance"));
        QVERIFY(h.app.clickNamed(QStringLiteral("paywallContinue")));
        QTRY_VERIFY(h.app.item(QStringLiteral("paymentQrCode")));
        QVERIFY(h.app.clickNamed(QStringLiteral("payByAlipay")));
        QTRY_VERIFY(h.app.item(QStringLiteral("alipayNote")));
        // One failed attempt must give one message: the list has to hold a single toast, not
        // merely contain one.
        QTRY_VERIFY(h.app.toasts().size() == 1);
        // The note is on screen before its final text is, since the page can be tried only once
        // the order has come back.
        QTRY_COMPARE(h.app.text(QStringLiteral("alipayNote")), failed);
        QCOMPARE(h.app.text(QStringLiteral("alipayCopyLink")), copy);
        QVERIFY(!h.app.picture().isNull());
        shoot(h.app, QStringLiteral("paywall-alipay-failed-%1-%2").arg(language).arg(width));

        // Without this, a link copied by an earlier row could still be on the clipboard.
        QGuiApplication::clipboard()->clear();
        QVERIFY(h.app.clickNamed(QStringLiteral("alipayCopyLink")));
        const OrderRoutesState::Order *order = orderRoutesState(h.app.stub()).lastOrder();
        QVERIFY(order);
        // Choosing Alipay made a second order, so the last order is the one whose link is
        // expected, not the WeChat Pay order made first.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), h.app.stub().baseUrl() + QStringLiteral("/pay/alipay/") + order->id);
        QTRY_VERIFY(h.app.toasts().contains(copied));
    }

    // On the payment step Escape leaves the paywall open; its close button closes it with
    // nothing bought.
    void paymentStepClosesOnlyByItsButton()
    {
        Home h;
        QVERIFY(h.open());
        QVERIFY(h.app.clickNamed(QStringLiteral("footerPurchase")));
        QVERIFY(h.app.clickNamed(QStringLiteral("paywallContinue")));
        QTRY_VERIFY(h.app.item(QStringLiteral("paymentQrCode")));
        QTest::keyClick(&h.app.window, Qt::Key_Escape);
        // The checks below expect that nothing happened, and a retrying check would pass at once.
        // The key press is given time to take effect first.
        h.app.settle();
        QVERIFY(h.app.item(QStringLiteral("paywall")));
        QVERIFY(h.paywall()->showing());
        QVERIFY(h.app.clickNamed(QStringLiteral("paywallClose")));
        QTRY_COMPARE(answer(h.footer->buyPoints()), std::optional<bool>(false));
        QTRY_VERIFY(!h.app.item(QStringLiteral("paywall")));
        // The list is read again below only after "paywall_closed" has arrived, so that it holds
        // the events sent up to the close.
        QTRY_VERIFY(purchaseActions(h.app).contains(QStringLiteral("paywall_closed")));
        const QStringList actions = purchaseActions(h.app);
        QVERIFY(actions.indexOf(QStringLiteral("purchase_cancelled")) < actions.indexOf(QStringLiteral("paywall_closed")));
    }

    // The packs and the payment step at the narrow and the wide width, in both languages:
    // each picture fails the test on a layout fault.
    void pictures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        // Three widths in two languages make six rows; the height stays at 900 throughout.
        for (const int width : {600, 1000, 1440}) {
            for (const char *language : {"zh_CN", "en"})
                QTest::addRow("%s-%d", language, width) << width << QString::fromLatin1(language);
        }
    }
    void pictures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        Home h(QSize(width, 900), language);
        QVERIFY(h.open());
        h.home->buyPoints()->trigger(QStringLiteral("home_balance"));
        QTRY_VERIFY(h.app.item(QStringLiteral("pointsPlan2")));
        QVERIFY(!h.app.picture().isNull());
        // The width in the name keeps the six rows apart, and apart from the pictures of the
        // first-order test, whose names end in the language.
        shoot(h.app, QStringLiteral("paywall-plans-%1-%2").arg(language).arg(width));
        QVERIFY(h.app.clickNamed(QStringLiteral("paywallContinue")));
        QTRY_VERIFY(h.app.item(QStringLiteral("paymentQrCode")));
        QVERIFY(!h.app.picture().isNull());
        shoot(h.app, QStringLiteral("paywall-payment-%1-%2").arg(language).arg(width));
    }

    // Without a host (before the window's first frame, the floating panel) nobody waits.
    void withoutAHostNothingWaits()
    {
        PaywallService paywall;
        QSignalSpy shown(&paywall, &PaywallService::showRequested);
        // With no host registered the task completes with false, and the service does not even
        // send showRequested.
        QCOMPARE(testsupport::awaitTask(paywall.showPaywall(QStringLiteral("settings"))), false);
        QCOMPARE(shown.count(), 0);

        // A host that goes while the paywall is open answers "nothing bought".
        auto host = std::make_unique<QObject>();
        // The service takes a plain QObject as host, so the test needs no window and can end the
        // host's life when it likes.
        paywall.registerHost(host.get());
        std::optional<bool> got;
        // The lambda captures nothing and gets the pointers as parameters. Parameters are copied
        // into the coroutine's frame, whereas captures would live in the temporary lambda, which
        // is gone by the time the coroutine resumes.
        detach([](PaywallService *p, std::optional<bool> *out) -> QCoro::Task<> {
            *out = co_await p->showPaywall(QStringLiteral("settings"));
        }(&paywall, &got), &paywall, "test paywall");
        // No event loop has run since detach(), so the request must have opened the paywall before
        // its first wait.
        QVERIFY(paywall.showing());
        host.reset();
        // Compared directly after the host is destroyed, again with no event loop between: the
        // waiting coroutine has to be resumed during the destruction itself.
        QCOMPARE(got, std::optional<bool>(false));
        QVERIFY(!paywall.showing());
    }
};

KESTROVA_WEB_VIEW_TEST_MAIN(TestPaywall)
#include "tst_paywall.moc"
