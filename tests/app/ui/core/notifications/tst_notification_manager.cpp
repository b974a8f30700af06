/*
 * Runs toasts and cards against a fake clock, with the test playing the part of the view. A toast
 * is a row in the manager's list model and leaves three seconds after it was shown. A card is
 * handed out through cardRequested; the view answers with attach() once it is built, is told to
 * close it by dismissRequested, and reports the end with markDone(). None of this happens unless a
 * registered host is alive.
 */
#include "fake_clock.h"
#include "test_environment.h"
#include "ui/core/notifications/notification_manager.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// The toast model is checked on every change, from before its first toast.
struct Fixture {
    // The order of the members counts: the manager takes the clock's address and the tester needs
    // the manager's toast model. On the way out the manager is destroyed while its host and clock
    // still exist.
    FakeClock clock;
    QObject host;
    FlashNotificationManager manager{&clock};
    QAbstractItemModelTester tester{manager.toasts(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    Fixture() { manager.registerHost(&host); }
};

} // namespace

class TestNotificationManager : public QObject {
    Q_OBJECT
private slots:
    void toastGoesAfterThreeSeconds()
    {
        Fixture f;
        ToastModel *toasts = f.manager.toasts();
        f.manager.showErrorToast(QStringLiteral("网络错误"));
        f.clock.advance(1000);
        f.manager.showInfoToast(QStringLiteral("Saved"));
        QCOMPARE(toasts->rowCount(), 2);
        QCOMPARE(toasts->isErrorAt(0), true);
        QCOMPARE(toasts->isErrorAt(1), false);
        const QModelIndex first = toasts->index(0);
        QCOMPARE(first.data(ToastModel::MessageRole).toString(), QStringLiteral("网络错误"));
        QCOMPARE(first.data(ToastModel::ErrorRole).toBool(), true);
        QVERIFY(first.data(ToastModel::KeyRole) != toasts->index(1).data(ToastModel::KeyRole));

        // The clock stands at 1000, so this takes it to 2999, one millisecond short of the first
        // toast's end.
        f.clock.advance(1999);
        QCOMPARE(toasts->rowCount(), 2);
        f.clock.advance(1); // the first one's 3 s are up
        QCOMPARE(toasts->rowCount(), 1);
        QCOMPARE(toasts->messageAt(0), QStringLiteral("Saved"));
        // The second toast was shown at 1000 and the clock now reaches 4000, so its three seconds
        // are counted from its own start and not from the first one's.
        f.clock.advance(1000);
        QCOMPARE(toasts->rowCount(), 0);
    }

    void nothingShowsWithoutHost_data()
    {
        QTest::addColumn<bool>("everRegistered");
        QTest::newRow("no host yet") << false;
        QTest::newRow("host gone") << true;
    }
    void nothingShowsWithoutHost()
    {
        QFETCH(bool, everRegistered);
        FakeClock clock;
        FlashNotificationManager manager(&clock);
        if (everRegistered) {
            auto host = std::make_unique<QObject>();
            manager.registerHost(host.get());
            manager.showInfoToast(QStringLiteral("shown"));
            QCOMPARE(manager.toasts()->rowCount(), 1);
            // Lets the first toast run out, so that the count of 0 below speaks for the second one
            // alone.
            clock.advance(FlashNotificationManager::kToastMs);
        } // the host is destroyed here
        // Nobody unregisters the host; the manager has to notice by itself that it was destroyed.
        manager.showErrorToast(QStringLiteral("x"));
        QCOMPARE(manager.toasts()->rowCount(), 0);
        QSignalSpy requested(&manager, &FlashNotificationManager::cardRequested);
        // Without a host the task still finishes, with a null card, though nobody attaches one. If
        // it waited for a view, waitFor() would not return.
        TopCard *card = QCoro::waitFor(manager.showTopSnackBar(3, {}, QStringLiteral("t"), {}));
        QVERIFY(!card);
        QCOMPARE(requested.count(), 0);
        QVERIFY(!manager.currentCard());
    }

    void secondCardReplacesFirst_data()
    {
        QTest::addColumn<bool>("firstBuilt");
        QTest::newRow("first already built") << true;
        QTest::newRow("first not built yet") << false;
    }
    void secondCardReplacesFirst()
    {
        QFETCH(bool, firstBuilt);
        Fixture f;
        QList<TopCard *> requested;
        connect(&f.manager, &FlashNotificationManager::cardRequested, this,
                [&](TopCard *card) { requested.append(card); });

        // cardRequested is emitted before the call returns, so the card can be read on the next
        // line. The returned task is awaited further down, once the card has been attached.
        auto first = f.manager.showTopSnackBar(5, QStringLiteral("m1"), QStringLiteral("t1"), {});
        QCOMPARE(requested.size(), 1);
        TopCard *a = requested.at(0);
        QSignalSpy aDismissed(a, &TopCard::dismissRequested);
        if (firstBuilt)
            a->attach();

        auto second = f.manager.showTopSnackBar(5, QStringLiteral("m2"), QStringLiteral("t2"), {});
        QCOMPARE(requested.size(), 2);
        TopCard *b = requested.at(1);
        QCOMPARE(f.manager.currentCard(), b);
        // An attached card is asked to leave as soon as the next one is requested. One that is not
        // attached yet gets no signal here; its dismissal is held back until its own attach().
        QCOMPARE(aDismissed.count(), firstBuilt ? 1 : 0);

        if (!firstBuilt) {
            a->attach(); // built late: it goes right after this frame
            // The signal must not come from inside attach(); it arrives on a later turn of the
            // event loop, which QTRY_COMPARE keeps running.
            QCOMPARE(aDismissed.count(), 0);
            QTRY_COMPARE(aDismissed.count(), 1);
        }
        // Being replaced does not cancel the first caller's wait: its task still gives its own
        // card, not the newer one.
        QCOMPARE(QCoro::waitFor(std::move(first)), a);
        a->markDone();
        // The old card's end does not clear the new one.
        QCOMPARE(f.manager.currentCard(), b);
        b->attach();
        QCOMPARE(QCoro::waitFor(std::move(second)), b);
        QVERIFY(b->isShowing());
    }

    void cardTimesOutAfterItsSeconds()
    {
        Fixture f;
        TopCard *card = nullptr;
        connect(&f.manager, &FlashNotificationManager::cardRequested, this, [&](TopCard *c) { card = c; });
        auto pending = f.manager.showTopSnackBar(10, {}, QStringLiteral("t"), {});
        f.clock.advance(60'000); // time before the card is built does not count
        QVERIFY(card);
        QSignalSpy dismissed(card, &TopCard::dismissRequested);
        // The ten seconds start here. After 9999 ms the card is still up, and one more millisecond
        // brings a single request to close.
        card->attach();
        f.clock.advance(9'999);
        QCOMPARE(dismissed.count(), 0);
        f.clock.advance(1);
        QCOMPARE(dismissed.count(), 1);
        // Plays the view's answer to the request: the card has closed, so the manager has no
        // current card any more.
        card->markDone();
        QVERIFY(!f.manager.currentCard());
        QVERIFY(pending.isReady());
    }

    void tapAndAction_data()
    {
        QTest::addColumn<QString>("actionLabel");
        QTest::addColumn<bool>("withOnTap");
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<bool>("tapDismisses");
        // The two results follow different rules. An action needs both a label and onTap, while a
        // tap dismisses the card just when there is no onTap. So onTap without a label gives no
        // action, and yet the tap runs the callback and leaves the card up.
        QTest::newRow("label without onTap is ignored") << "Buy points" << false << false << true;
        QTest::newRow("label with onTap") << "Buy points" << true << true << false;
        QTest::newRow("onTap without label") << "" << true << false << false;
        QTest::newRow("neither") << "" << false << false << true;
    }
    void tapAndAction()
    {
        QFETCH(QString, actionLabel);
        QFETCH(bool, withOnTap);
        QFETCH(bool, hasAction);
        QFETCH(bool, tapDismisses);
        Fixture f;
        int taps = 0;
        TopCard::Options options;
        options.actionLabel = actionLabel;
        if (withOnTap)
            options.onTap = [&taps]() { ++taps; };
        TopCard *card = nullptr;
        connect(&f.manager, &FlashNotificationManager::cardRequested, this, [&](TopCard *c) { card = c; });
        auto pending = f.manager.showTopSnackBar(10, QStringLiteral("m"), QStringLiteral("t"), options);
        card->attach();
        QSignalSpy dismissed(card, &TopCard::dismissRequested);
        QCOMPARE(card->hasAction(), hasAction);
        QCOMPARE(card->actionLabel(), hasAction ? actionLabel : QString());
        card->tap();
        QCOMPARE(taps, withOnTap ? 1 : 0);
        QCOMPARE(dismissed.count(), tapDismisses ? 1 : 0);
    }

    void tones_data()
    {
        QTest::addColumn<NotificationTone>("tone");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("circle");
        QTest::addColumn<QColor>("iconColor");
        QTest::addColumn<QString>("expectedIcon");
        // The leading FF is the alpha byte. This QColor constructor ignores it and makes an opaque
        // colour either way.
        QTest::newRow("info") << NotificationTone::info << "" << QColor(0xFFFAEFEB) << QColor(0xFFB0512E) << "info";
        QTest::newRow("success") << NotificationTone::success << "" << QColor(0xFFE4F3EA) << QColor(0xFF0A6E3A)
                                 << "check_circle";
        QTest::newRow("warning") << NotificationTone::warning << "" << QColor(0xFFFEF1D6) << QColor(0xFFA0470A)
                                 << "warning";
        QTest::newRow("error") << NotificationTone::error << "" << QColor(0xFFFEECEC) << QColor(0xFFB91C1C)
                               << "error";
        // An icon given in the options replaces the tone's own one, while both colours still come
        // from the tone.
        QTest::newRow("own icon") << NotificationTone::success << "star" << QColor(0xFFE4F3EA)
                                  << QColor(0xFF0A6E3A) << "star";
    }
    void tones()
    {
        QFETCH(NotificationTone, tone);
        QFETCH(QString, icon);
        QFETCH(QColor, circle);
        QFETCH(QColor, iconColor);
        QFETCH(QString, expectedIcon);
        // The card is made without a manager and is never attached: its icon and colours can be
        // read straight after construction.
        TopCard card(3, {}, QStringLiteral("t"), {QString(), icon, {}, tone}, nullptr);
        QCOMPARE(card.circleColor(), circle);
        QCOMPARE(card.iconColor(), iconColor);
        QCOMPARE(card.icon(), expectedIcon);
    }
};

KESTROVA_TEST_MAIN(TestNotificationManager)
#include "tst_notification_manager.moc"
