#include "ui/app_scene.h"

#include "routing/app_router.h"
#include "ui/home/view_models/home_shell_view_model.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/purchase/paywall_service.h"
#include "utils/detach.h"

#include <QSignalSpy>

// The window's one paywall as a signed-in user meets it: screens ask the service, the host
// in the window shows the one paywall, and everyone waiting gets the answer of that opening.
class TestPaywall : public QObject {
    Q_OBJECT

    struct Home {
        AppScene app{QSize(1280, 800), QStringLiteral("en")};
        InterviewHomeScreenModel *home = nullptr;
        SidebarUserFooterViewModel *footer = nullptr;

        bool open()
        {
            if (!app.start() || !app.signIn()
                || !QTest::qWaitFor([&] { return app.item(QStringLiteral("interviewHomeScreen")) != nullptr; }, 5000))
                return false;
            AppRouter *router = app.mainApp->router();
            home = qobject_cast<InterviewHomeScreenModel *>(router->visibleEntry()->viewModel());
            auto *shell = qobject_cast<HomeShellViewModel *>(router->top()->viewModel());
            footer = shell ? shell->footer() : nullptr;
            return home && footer;
        }
        PaywallService *paywall() const { return app.mainApp->paywall(); }
    };

    static std::optional<bool> answer(CommandBase *command)
    {
        auto *typed = static_cast<Command<bool> *>(command);
        if (typed->running() || !typed->succeeded())
            return std::nullopt;
        return typed->result()->value();
    }

private slots:
    void init()
    {
        testsupport::failOnQmlWarnings();
    }

    // The sidebar's purchase button opens it; the home's balance asks while it is open and
    // joins. Closing the stand-in answers both: nothing bought.
    void twoScreensWaitForTheOneOpening()
    {
        Home h;
        QVERIFY(h.open());
        QSignalSpy shown(h.paywall(), &PaywallService::showRequested);

        QVERIFY(h.app.clickNamed(QStringLiteral("footerPurchase")));
        QTRY_VERIFY(h.paywall()->showing());
        QTRY_VERIFY(h.app.item(QStringLiteral("paywallClose")));
        h.home->buyPoints()->trigger(QStringLiteral("home_balance"));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toString(), QStringLiteral("sidebar"));
        QVERIFY(h.footer->buyPoints()->running());
        QVERIFY(h.home->buyPoints()->running());

        QVERIFY(h.app.clickNamed(QStringLiteral("paywallClose")));
        QTRY_COMPARE(answer(h.footer->buyPoints()), std::optional<bool>(false));
        QCOMPARE(answer(h.home->buyPoints()), std::optional<bool>(false));
        QTRY_VERIFY(!h.app.item(QStringLiteral("paywallClose")));
        QVERIFY(!h.paywall()->showing());

        // A purchase that completes reaches both, and the paywall goes.
        h.home->buyPoints()->trigger(QStringLiteral("home_balance"));
        h.footer->buyPoints()->trigger();
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown.last().first().toString(), QStringLiteral("home_balance"));
        QTRY_VERIFY(h.app.item(QStringLiteral("paywallClose")));
        h.paywall()->finish(true);
        QTRY_COMPARE(answer(h.home->buyPoints()), std::optional<bool>(true));
        QCOMPARE(answer(h.footer->buyPoints()), std::optional<bool>(true));
        QTRY_VERIFY(!h.app.item(QStringLiteral("paywallClose")));
    }

    // Without a host (before the window's first frame, the floating panel) nobody waits.
    void withoutAHostNothingWaits()
    {
        PaywallService paywall;
        QSignalSpy shown(&paywall, &PaywallService::showRequested);
        QCOMPARE(testsupport::awaitTask(paywall.showPaywall(QStringLiteral("settings"))), false);
        QCOMPARE(shown.count(), 0);

        // A host that goes while the paywall is open answers "nothing bought".
        auto host = std::make_unique<QObject>();
        paywall.registerHost(host.get());
        std::optional<bool> got;
        detach([](PaywallService *p, std::optional<bool> *out) -> QCoro::Task<> {
            *out = co_await p->showPaywall(QStringLiteral("settings"));
        }(&paywall, &got), &paywall, "test paywall");
        QVERIFY(paywall.showing());
        host.reset();
        QCOMPARE(got, std::optional<bool>(false));
        QVERIFY(!paywall.showing());
    }
};

KESTROVA_WEB_VIEW_TEST_MAIN(TestPaywall)
#include "tst_paywall.moc"
