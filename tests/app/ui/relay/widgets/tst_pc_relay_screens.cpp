/*
 * Runs the app in a window and checks the relay's home card, its own page and the stop prompt, in
 * Chinese and English and, for most of them, at several widths. The relay tests swap the factory
 * of relay view models before the app starts, so the relays work on fakes the test can reach. A
 * test acts through clicks, accessible actions, the router or the view model, then polls the named
 * items until the screen has followed. Phones are real web sockets connecting to the address the
 * relay gives out. Pictures are saved along the way and do not decide whether texts or states are
 * right.
 */
#include "../../app_scene.h"
#include "../view_models/pc_relay_rig.h"
#include "event_wait.h"
#include "platform/relay/pc_relay_codec.h"
#include "ui/home/view_models/interview_home_screen_model.h"
#include "ui/relay/view_models/home_relay_controller.h"

#include <QAccessible>
#include <QCoroTask>
#include <QWebSocket>
#include <QtTest>

using namespace pcrelaytest;

namespace {

// The whole app, its relays over loopback rigs (fake clock, capture and screenshots).
struct RelayScene {
    // Declared before the app so that it is destroyed after it: the app's view models use the
    // fakes in these rigs. The rigs are held by pointer, so a reference to one stays valid when
    // the vector grows.
    std::vector<std::unique_ptr<Rig>> rigs;
    AppScene app;

    // The factory is replaced while the app is built but not yet started, before a screen can ask
    // for a relay. The lambdas hold this, so a scene must stay where it was constructed.
    RelayScene(int width, const QString &language) : app(QSize(width, 760), language)
    {
        app.container->replace<PcRelayViewModelFactory>(ServiceContainer::Kind::Plain, [this](ServiceContainer &) {
            return new PcRelayViewModelFactory([this](PcRelayPurpose purpose, bool preselect) {
                // One rig per view model asked for, in order of asking. Tests rely on that:
                // front() belongs to the home relay, back() to the page opened last.
                rigs.push_back(std::make_unique<Rig>(purpose, preselect));
                // Ownership of the view model passes to the caller while the rig keeps the fakes.
                // From here on rig.viewModel is null, and tests reach the object through the home
                // controller or the screen.
                return rigs.back()->viewModel.release();
            });
        });
    }
    bool home()
    {
        // The steps are short-circuited, so a failed start or sign-in returns false at once
        // instead of waiting for a location that cannot come.
        return app.start() && app.signIn() && QTest::qWaitFor([this] { return app.location() == QLatin1String("/"); }, testsupport::kEventWaitMs);
    }
    QString badge(const QString &name) const
    {
        QQuickItem *item = app.item(name);
        // A missing item gives an empty text rather than a crash, so QTRY_COMPARE can call this
        // while the badge is still being created.
        return item ? item->property("label").toString() : QString();
    }
    void save(const QString &name)
    {
        const QString dir = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
        // Without the environment variable nothing is saved and no time is spent waiting, so
        // ordinary runs skip the 250 ms below.
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QTest::qWait(250);
        const QImage picture = app.picture();
        // QVERIFY returns from this helper, not from the calling test. The failure is recorded,
        // but the caller carries on with its next line.
        QVERIFY(!picture.isNull());
        QVERIFY(picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

bool zh(const QString &language)
{
    return language == QLatin1String("zh");
}

// What assistive technology reads of a named item: its role and name.
std::pair<QAccessible::Role, QString> accessible(const AppScene &app, const QString &name)
{
    // Items that are missing or have no accessible node both come back as NoRole with an empty
    // name, so comparisons fail cleanly and can be polled.
    QQuickItem *item = app.item(name);
    QAccessibleInterface *node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return node ? std::pair(node->role(), node->text(QAccessible::Name)) : std::pair(QAccessible::NoRole, QString());
}

// How many shown texts read exactly this: a title shown twice counts two.
int shownTextsReading(const AppScene &app, const QString &text)
{
    int count = 0;
    // A std::function because the lambda calls itself by name, which a plain auto lambda cannot
    // do.
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        // A hidden item ends the walk for its whole subtree, so texts below a hidden parent are
        // not counted even if they are themselves marked visible.
        if (!testsupport::screencheck::shown(item))
            return;
        // Compares the complete text by its Qt class name, so a title that is merely part of a
        // longer sentence is not counted.
        if (item->inherits("QQuickText") && item->property("text").toString() == text)
            ++count;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(app.window.contentItem());
    return count;
}

} // namespace

class TestPcRelayScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void homeCardSaysWhyTheRelayCannotStart_data();
    void homeCardSaysWhyTheRelayCannotStart();
    void writtenTestPairsByCountdownCode_data();
    void writtenTestPairsByCountdownCode();
    void homeCardRelaysTheInterview_data();
    void homeCardRelaysTheInterview();
    void interviewRelayChecksTheSoundFirst_data();
    void interviewRelayChecksTheSoundFirst();
    void stopPromptAnswersWhatWasChosen_data();
    void stopPromptAnswersWhatWasChosen();
};

// Qt Test calls this once before the first test, so accessibility is on before a scene creates its
// controls. Switched on later, the roles read by the home card test could be absent.
void TestPcRelayScreens::initTestCase()
{
    // As with a screen reader attached from the start: Qt's controls set their roles then.
    QAccessible::setActive(true);
}

void TestPcRelayScreens::homeCardSaysWhyTheRelayCannotStart_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("checkAgain");
    // Ends in a space on purpose: the test appends the relay's address to it and compares the
    // result with the whole accessible name.
    QTest::addColumn<QString>("addressLabel");
    QTest::newRow("zh") << "zh"
                        << QStringLiteral("\u672a\u627e\u5230\u53ef\u7528\u7684 IPv4 \u5730\u5740\uff0c\u8bf7\u8fde\u63a5 Wi-Fi "
                                          "\u6216\u6709\u7ebf\u7f51\u7edc\u540e\u5237\u65b0\u3002")
                        << QStringLiteral("\u91cd\u65b0\u68c0\u67e5") << QStringLiteral("\u8fde\u63a5\u5730\u5740 ");
    QTest::newRow("en") << "en"
                        << QStringLiteral("No usable IPv4 address found. Connect to Wi-Fi or a wired network and refresh.")
                        << QStringLiteral("Check again") << QStringLiteral("Connection address ");
}

// Without a usable address the card's start cannot act, and a blind user learns why: from the
// network row, from the start's description and, pressing it anyway, from an alert. The links
// beside it are links; once the relay runs its address is on the bus.
void TestPcRelayScreens::homeCardSaysWhyTheRelayCannotStart()
{
    QFETCH(QString, language);
    QFETCH(QString, reason);
    QFETCH(QString, checkAgain);
    QFETCH(QString, addressLabel);
    RelayScene scene(1440, language);
    QVERIFY(scene.home());
    QTRY_VERIFY(scene.app.item(QStringLiteral("interviewHomeScreen")));
    // The screen exposes its model as a property. If the property held another type the cast would
    // give null, which the next line catches before the pointer is used.
    auto *model = scene.app.item(QStringLiteral("interviewHomeScreen"))->property("viewModel").value<InterviewHomeScreenModel *>();
    QVERIFY(model && model->homeRelay());
    // These two selections have to come first: the card with the start button is waited for after
    // them.
    model->interview()->selectMode(0);
    model->interview()->selectAnswerSurface(1);
    QTRY_VERIFY(scene.app.item(QStringLiteral("home-relay-start")));
    QTRY_VERIFY(!scene.rigs.empty());
    PcRelayViewModel *relay = model->homeRelay()->viewModel();
    // Emptying the fake's list is not enough by itself; the refresh after it makes the view model
    // read the list again and compute the reason.
    scene.rigs.front()->candidates.clear();
    testsupport::awaitTask(relay->refreshNetworkCandidates());
    QCOMPARE(relay->startBlockedReason(), reason);

    QTRY_COMPARE(accessible(scene.app, QStringLiteral("home-relay-network-value")).second, reason);
    // The named item wraps the actual control. Role, description and press action sit on the inner
    // buttonControl, so that is the one to query.
    QQuickItem *startButton = scene.app.item(QStringLiteral("home-relay-start"))->findChild<QQuickItem *>(QStringLiteral("buttonControl"));
    QVERIFY(startButton);
    QAccessibleInterface *start = QAccessible::queryAccessibleInterface(startButton);
    QVERIFY(start && start->actionInterface());
    // The reason is expected in the description and not in the name, so the button is still
    // announced as what it is, with the obstacle after it.
    QCOMPARE(start->text(QAccessible::Description), reason);
    using Read = std::pair<QAccessible::Role, QString>;
    QCOMPARE(accessible(scene.app, QStringLiteral("home-relay-network-retry")), Read(QAccessible::Link, checkAgain));
    QCOMPARE(accessible(scene.app, QStringLiteral("relay-app-download-link")).first, QAccessible::Link);

    // The alert must be absent before the press; otherwise finding it afterwards would not show
    // that the press caused it.
    QVERIFY(!scene.app.item(QStringLiteral("home-relay-start-refusal")));
    // Pressed through the accessibility interface, as a screen reader would do it. The button has
    // to accept the press even though the relay cannot start, or there would be no alert to
    // explain why.
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(scene.app.item(QStringLiteral("home-relay-start-refusal")));
    QAccessibleInterface *alert = nullptr;
    // Searches the descendants because the alert role may sit on any part inside the named item.
    // The text is then read from that node, since it is what gets announced.
    for (QQuickItem *part : scene.app.item(QStringLiteral("home-relay-start-refusal"))->findChildren<QQuickItem *>()) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(part);
        if (node && node->role() == QAccessible::AlertMessage)
            alert = node;
    }
    QVERIFY(alert);
    QCOMPARE(alert->text(QAccessible::Name), reason);
    QCOMPARE(relay->state(), PcRelayViewModel::State::idle); // nothing started
    scene.save(QStringLiteral("home-card-no-network-") + language);

    // Back on a network: checking again through the link lets the relay start.
    scene.rigs.front()->candidates = {kLoopbackCandidate};
    // The accessible node is looked up on the link itself, so this also proves that the link can
    // be operated and not just read.
    QAccessibleInterface *retry = QAccessible::queryAccessibleInterface(scene.app.item(QStringLiteral("home-relay-network-retry")));
    QVERIFY(retry && retry->actionInterface());
    retry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(relay->canStartRelay());
    // Checked without polling: by the time the relay can start, the old refusal has to be gone,
    // and with it the button's description.
    QVERIFY(!scene.app.item(QStringLiteral("home-relay-start-refusal")));
    QCOMPARE(start->text(QAccessible::Description), QString());
    // Started on the view model directly, so this part is about the running card and not about
    // what the start button does first.
    testsupport::awaitTask(relay->start());
    QTRY_VERIFY(scene.app.item(QStringLiteral("home-relay-running")));
    QTRY_COMPARE(accessible(scene.app, QStringLiteral("home-relay-address")).second, addressLabel + relay->address());
    QCOMPARE(accessible(scene.app, QStringLiteral("home-relay-copy")).first, QAccessible::Link);
    testsupport::awaitTask(relay->stop());
}

void TestPcRelayScreens::writtenTestPairsByCountdownCode_data()
{
    // Width 600 lies under the 700 limit used in the test and so takes the router path; the wider
    // rows go through the sidebar entry.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("language");
    QTest::newRow("zh 1000") << 1000 << "zh";
    QTest::newRow("en 1000") << 1000 << "en";
    QTest::newRow("zh 600") << 600 << "zh";
    QTest::newRow("en 600") << 600 << "en";
    QTest::newRow("zh 1440") << 1440 << "zh";
    QTest::newRow("en 1300") << 1300 << "en";
    QTest::newRow("en 1440") << 1440 << "en";
}

void TestPcRelayScreens::writtenTestPairsByCountdownCode()
{
    QFETCH(int, width);
    QFETCH(QString, language);
    RelayScene scene(width, language);
    QVERIFY(scene.home());
    const QString tag = QStringLiteral("%1-%2").arg(language).arg(width);

    // The sidebar's written-test entry (the bottom bar has none on narrow windows).
    if (width >= 700)
        QVERIFY(scene.app.clickNamed(QStringLiteral("sidebarWrittenTest")));
    else
        scene.app.mainApp->router()->push(QStringLiteral("/copilot/pc-relay"), QVariant::fromValue(PcRelayPurpose::writtenTest));
    QTRY_COMPARE(scene.app.location(), QStringLiteral("/copilot/pc-relay"));
    QTRY_VERIFY(scene.app.item(QStringLiteral("pc-relay-screen")));
    QTRY_VERIFY(!scene.app.item(QStringLiteral("interviewHomeScreen"))); // the push has ended
    // The page's own relay, beside the home relay's.
    Rig &rig = *scene.rigs.back();
    // Existence is tested first because item() may still return null; the button becomes enabled
    // once a network has been settled.
    QTRY_VERIFY(scene.app.item(QStringLiteral("pcRelayStart")) && scene.app.item(QStringLiteral("pcRelayStart"))->isEnabled());
    QVERIFY(scene.app.item(QStringLiteral("pcRelayPairingPlaceholder")));
    // One title, in the app bar on narrow windows and in the page's header on wide ones.
    QCOMPARE(shownTextsReading(scene.app, zh(language) ? QStringLiteral("\u7b14\u8bd5\u622a\u56fe\u8f6c\u53d1")
                                                       : QStringLiteral("Written-test screenshot relay")), 1);
    scene.save(QStringLiteral("relay-idle-") + tag);

    QVERIFY(scene.app.clickNamed(QStringLiteral("pcRelayStart")));
    QTRY_VERIFY(scene.app.item(QStringLiteral("pc-relay-pairing-countdown")));
    QVERIFY(scene.app.item(QStringLiteral("pc-relay-secure-pairing-qr")));
    // The full five minutes can be compared exactly because the rig's clock stands still until the
    // test moves it, however slowly the page opens.
    const QString countdown = scene.badge(QStringLiteral("pc-relay-pairing-countdown"));
    QCOMPARE(countdown, zh(language) ? QStringLiteral("\u4e8c\u7ef4\u7801\u6709\u6548\u65f6\u95f4 05:00") : QStringLiteral("QR code valid for 05:00"));
    QCOMPARE(scene.badge(QStringLiteral("pcRelayStatusBadge")), zh(language) ? QStringLiteral("\u7b49\u5f85\u624b\u673a\u8fde\u63a5") : QStringLiteral("Waiting for the phone"));
    // One second on the fake clock turns 05:00 into 04:59. The label is polled, since it is
    // redrawn some real time after the clock has moved.
    rig.clock.advance(1'000);
    QTRY_COMPARE(scene.badge(QStringLiteral("pc-relay-pairing-countdown")),
                 zh(language) ? QStringLiteral("\u4e8c\u7ef4\u7801\u6709\u6548\u65f6\u95f4 04:59") : QStringLiteral("QR code valid for 04:59"));
    scene.save(QStringLiteral("relay-waiting-") + tag);

    // The phone pairs: the code goes and the badge says so.
    const PcRelayServerEndpoint endpoint = *rig.server->endpoint();
    QWebSocket phone;
    phone.open(QUrl(endpoint.pairingInfo().webSocketUri()));
    QTRY_COMPARE(phone.state(), QAbstractSocket::ConnectedState);
    // The open socket does not count as a phone yet; the hello with the token from the code does
    // the pairing, and the badge follows it.
    phone.sendTextMessage(QString::fromUtf8(PcRelayCodec::encodeHello(*endpoint.pairingToken)));
    QTRY_COMPARE(scene.badge(QStringLiteral("pcRelayStatusBadge")), zh(language) ? QStringLiteral("\u624b\u673a\u5df2\u8fde\u63a5") : QStringLiteral("Phone connected"));
    // Code and countdown must vanish together, with the "hidden" item in their place. A code left
    // on screen would invite a scan with a token already used.
    QVERIFY(!scene.app.item(QStringLiteral("pc-relay-secure-pairing-qr")));
    QVERIFY(!scene.app.item(QStringLiteral("pc-relay-pairing-countdown")));
    QVERIFY(scene.app.item(QStringLiteral("pc-relay-secure-pairing-hidden")));
    scene.save(QStringLiteral("relay-connected-") + tag);

    // Gone again: only a new code helps.
    phone.close();
    // The relay still runs after the phone has left, but the page shows that a refresh is required
    // instead of showing the old code again.
    QTRY_VERIFY(scene.app.item(QStringLiteral("pc-relay-secure-pairing-refresh-required")));
    QVERIFY(scene.app.checkLayout());

    // Leaving the page stops the relay.
    QPointer<PcRelayServer> server = rig.server;
    scene.app.mainApp->router()->pop();
    QTRY_VERIFY(!server || !server->endpoint());
}

void TestPcRelayScreens::homeCardRelaysTheInterview_data()
{
    // The test branches at 980: the 600 rows expect no steps beside the card, while the 1000 and
    // 1440 rows also go through the download popover.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("language");
    QTest::newRow("zh 1000") << 1000 << "zh";
    QTest::newRow("en 1000") << 1000 << "en";
    QTest::newRow("zh 600") << 600 << "zh";
    QTest::newRow("zh 1440") << 1440 << "zh";
    QTest::newRow("en 1440") << 1440 << "en";
    QTest::newRow("en 600") << 600 << "en";
}

void TestPcRelayScreens::homeCardRelaysTheInterview()
{
    QFETCH(int, width);
    QFETCH(QString, language);
    RelayScene scene(width, language);
    QVERIFY(scene.home());
    const QString tag = QStringLiteral("%1-%2").arg(language).arg(width);
    QTRY_VERIFY(scene.app.item(QStringLiteral("interviewHomeScreen")));
    auto *model = scene.app.item(QStringLiteral("interviewHomeScreen"))->property("viewModel").value<InterviewHomeScreenModel *>();
    QVERIFY(model && model->homeRelay());
    model->interview()->selectMode(0);
    model->interview()->selectAnswerSurface(1);

    QTRY_VERIFY(scene.app.item(QStringLiteral("home-relay-start")));
    QCOMPARE(scene.app.text(QStringLiteral("home-relay-start")), zh(language) ? QStringLiteral("\u5f00\u59cb\u8f6c\u53d1") : QStringLiteral("Start relaying"));
    // The button can exist before the network lookup has finished, so being enabled is waited for
    // separately.
    QTRY_VERIFY(scene.app.item(QStringLiteral("home-relay-start"))->isEnabled());
    QVERIFY(!scene.app.item(QStringLiteral("home-relay-running")));
    scene.save(QStringLiteral("home-card-ready-") + tag);

    // Beside the card on wide homes: the steps, and the apps' codes under their link.
    if (width < 980) {
        QVERIFY(!scene.app.item(QStringLiteral("relayConnectSteps")));
    } else {
        QVERIFY(scene.app.item(QStringLiteral("relayConnectSteps")));
        QVERIFY(!scene.app.item(QStringLiteral("likelyBeside")));
        QVERIFY(scene.app.clickNamed(QStringLiteral("relay-app-download-link")));
        QTRY_VERIFY(scene.app.item(QStringLiteral("relay-app-download-popover")));
        QVERIFY(scene.app.item(QStringLiteral("relay-download-ios")));
        // The item's name contains the link it encodes, so finding it under this name ties the
        // code to the model's URL. For Android the path is checked as well, without fixing the
        // host.
        QVERIFY(scene.app.item(QStringLiteral("relay-download-qr:") + model->iPhoneAppUrl()));
        QVERIFY(model->androidAppUrl().endsWith(QStringLiteral("/api/app/update/download/android")));
        QVERIFY(scene.app.item(QStringLiteral("relay-download-qr:") + model->androidAppUrl()));
        QTRY_COMPARE(scene.app.text(QStringLiteral("relayDownloadAccountText")),
                     zh(language) ? QStringLiteral("\u88c5\u597d\u540e\u7528 138****0000 \u767b\u5f55\uff0c\u70b9\u6570\u548c\u7b80\u5386\u901a\u7528\u3002")
                                  : QStringLiteral("Once installed, sign in with 138****0000; points and resumes are shared."));
        // Near the window's bottom the card stands above its link, inside the window.
        QQuickItem *popover = scene.app.item(QStringLiteral("relay-app-download-popover"));
        QQuickItem *link = scene.app.item(QStringLiteral("relay-app-download-link"));
        // Positions are measured after the popover has come to rest; during its opening movement
        // the rectangles below would be chance values.
        scene.app.waitUntilStill(popover);
        const QRectF card(popover->mapToScene(QPointF()), popover->size());
        const QRectF anchor(link->mapToScene(QPointF()), link->size());
        // Either side of the link is accepted as long as the two do not overlap vertically, so the
        // card may open upwards or downwards depending on the room.
        QVERIFY2(card.bottom() <= anchor.top() || card.top() >= anchor.bottom(), "the card covers its link");
        // At least 12 pixels stay free on both sides: at width 1000 the card has to lie between 12
        // and 988.
        QVERIFY(card.left() >= 12 && card.right() <= width - 12);
        scene.save(QStringLiteral("home-download-popover-") + tag);
        // A press outside the card closes it.
        QTest::mouseClick(&scene.app.window, Qt::LeftButton, {}, QPoint(6, 6));
        QTRY_VERIFY(!scene.app.item(QStringLiteral("relay-app-download-popover")));
    }

    // The home's own start checks the capture permissions first; here the relay starts itself.
    PcRelayViewModel *relay = model->homeRelay()->viewModel();
    testsupport::awaitTask(relay->start());
    QTRY_VERIFY(scene.app.item(QStringLiteral("home-relay-running")));
    QTRY_VERIFY(!scene.app.item(QStringLiteral("home-relay-ready")));
    // The code and the address show the same host:port.
    QVERIFY(scene.app.item(QStringLiteral("home-relay-qr:") + relay->address()));
    QCOMPARE(scene.app.item(QStringLiteral("home-relay-qr:") + relay->address())->property("text").toString(), relay->address());
    QCOMPARE(scene.app.text(QStringLiteral("home-relay-address")), relay->address());
    QVERIFY(scene.app.item(QStringLiteral("home-relay-level-system")));
    QVERIFY(scene.app.item(QStringLiteral("home-relay-level-microphone")));
    QCOMPARE(scene.app.text(QStringLiteral("homeRelayConnectionText")), zh(language) ? QStringLiteral("\u7b49\u5f85\u624b\u673a\u8fde\u63a5") : QStringLiteral("Waiting for the phone"));
    // No check follows from this level; it gives the system meter something to show in the picture
    // saved below.
    scene.rigs.front()->capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::system, 0.05, 0.2});
    QWebSocket phone;
    // The interview relay needs no token: the plain address is enough and no hello is sent, unlike
    // in the written-test page.
    phone.open(QUrl(QStringLiteral("ws://") + relay->address()));
    QTRY_COMPARE(scene.app.text(QStringLiteral("homeRelayConnectionText")), zh(language) ? QStringLiteral("\u624b\u673a\u5df2\u8fde\u63a5") : QStringLiteral("Phone connected"));
    scene.save(QStringLiteral("home-card-running-") + tag);
    phone.close();

    testsupport::awaitTask(relay->stop());
    // After stopping, the card must return to its ready part, which was shown to be gone while the
    // relay ran.
    QTRY_VERIFY(scene.app.item(QStringLiteral("home-relay-ready")));
}

void TestPcRelayScreens::interviewRelayChecksTheSoundFirst_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("language");
    QTest::newRow("zh 1440") << 1440 << "zh";
    QTest::newRow("en 1440") << 1440 << "en";
    QTest::newRow("zh 1000") << 1000 << "zh";
    QTest::newRow("en 1000") << 1000 << "en";
    QTest::newRow("zh 600") << 600 << "zh";
    QTest::newRow("en 600") << 600 << "en";
}

void TestPcRelayScreens::interviewRelayChecksTheSoundFirst()
{
    QFETCH(int, width);
    QFETCH(QString, language);
    RelayScene scene(width, language);
    QVERIFY(scene.home());
    const QString tag = QStringLiteral("%1-%2").arg(language).arg(width);
    // The page is opened through the router at each width, with the purpose as the argument that
    // selects the interview variant.
    scene.app.mainApp->router()->push(QStringLiteral("/copilot/pc-relay"), QVariant::fromValue(PcRelayPurpose::interview));
    QTRY_VERIFY(scene.app.item(QStringLiteral("pc-relay-screen")));
    QTRY_VERIFY(!scene.app.item(QStringLiteral("interviewHomeScreen"))); // the push has ended
    Rig &rig = *scene.rigs.back();
    QVERIFY(rig.viewModel == nullptr); // the page took it over
    QTRY_VERIFY(scene.app.item(QStringLiteral("pcRelayAudioPreflight")));
    // Polled because the check runs on its own after the page opens. Nothing has been clicked yet,
    // so the page must have asked by itself.
    QTRY_VERIFY(rig.capture.calls.contains(QStringLiteral("checkPermissions"))); // asked when the page opens
    QCOMPARE(scene.app.text(QStringLiteral("pcRelayAddress")),
             zh(language) ? QStringLiteral("\u542f\u52a8\u670d\u52a1\u540e\u663e\u793a\u5730\u5740") : QStringLiteral("The address appears once the service runs"));
    // With no address there is nothing to copy, so the button is present but disabled, and the
    // code is left out.
    QVERIFY(!scene.app.item(QStringLiteral("pcRelayCopyAddress"))->isEnabled());
    QVERIFY(!scene.app.item(QStringLiteral("pcRelayAddressQr")));
    QTRY_COMPARE(scene.app.text(QStringLiteral("preflightButton")),
                 zh(language) ? QStringLiteral("\u68c0\u6d4b\u97f3\u9891") : QStringLiteral("Check audio"));
    scene.save(QStringLiteral("relay-interview-idle-") + tag);

    // The check listens to both sources; sound on the computer shows on its meter.
    QVERIFY(scene.app.clickNamed(QStringLiteral("preflightButton")));
    // Waited for before the level is sent, because an event emitted before the check listens would
    // not be counted by it.
    QTRY_VERIFY(scene.app.item(QStringLiteral("preflightListening")));
    // 0.05 and 0.2 are well above the limits for being heard, so the line changes to say that
    // sound was received.
    rig.capture.emitEvent(DesktopAudioLevelEvent{DesktopAudioCaptureSource::system, 0.05, 0.2});
    QTRY_COMPARE(scene.app.text(QStringLiteral("systemAudioLine")),
                 zh(language) ? QStringLiteral("\u5df2\u5728\u672c\u8f6e\u68c0\u6d4b\u4e2d\u6536\u5230\u7535\u8111\u58f0\u97f3\u3002")
                              : QStringLiteral("Computer sound was received in this check."));
    scene.save(QStringLiteral("relay-interview-check-") + tag);

    // Started: the check goes, the address and its code show.
    QVERIFY(scene.app.clickNamed(QStringLiteral("pcRelayStart")));
    QTRY_VERIFY(scene.app.item(QStringLiteral("pcRelayAddressQr")));
    QVERIFY(!scene.app.item(QStringLiteral("pcRelayAudioPreflight")));
    // Taken from the server and not from the screen, so the shown text and the code are both
    // compared with where the relay really listens.
    const QString address = rig.server->endpoint()->address();
    QCOMPARE(scene.app.text(QStringLiteral("pcRelayAddress")), address);
    QCOMPARE(scene.app.item(QStringLiteral("pcRelayAddressQr"))->property("text").toString(), address);
    QVERIFY(scene.app.item(QStringLiteral("pcRelayCopyAddress"))->isEnabled());
    // Exactly one stop: the check has been ended, and the relay's own capture is still going. A
    // second stop would mean the running relay had lost its sound.
    QCOMPARE(rig.capture.calls.count(QStringLiteral("stop")), 1); // the check's capture ended first
    scene.save(QStringLiteral("relay-interview-running-") + tag);
}

// Definitions of member functions may follow this line because the class above already declares
// them; the moc include stays last.
KESTROVA_WEB_VIEW_TEST_MAIN(TestPcRelayScreens)
void TestPcRelayScreens::stopPromptAnswersWhatWasChosen_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("answers"); // how each of two askings in turn is answered
    // Runs parallel to answers, index by index. In the row en-600, "continue" expects true and
    // then "escape" expects false, so an earlier yes must not carry over to the next asking.
    QTest::addColumn<QList<bool>>("proceeds");
    QTest::newRow("en-600") << "en" << 600 << QStringList{"continue", "escape"} << QList<bool>{true, false};
    QTest::newRow("zh-600") << "zh" << 600 << QStringList{"cancel", "continue"} << QList<bool>{false, true};
    QTest::newRow("en-1000") << "en" << 1000 << QStringList{"continue", "outside"} << QList<bool>{true, false};
    QTest::newRow("zh-1000") << "zh" << 1000 << QStringList{"escape", "continue"} << QList<bool>{false, true};
    QTest::newRow("en-1440") << "en" << 1440 << QStringList{"outside", "cancel"} << QList<bool>{false, false};
    // Two times yes shows that the prompt can be confirmed again, and not just refused, after it
    // has been used once.
    QTest::newRow("zh-1440") << "zh" << 1440 << QStringList{"continue", "continue"} << QList<bool>{true, true};
}

// Asking to stop the relay shows the window's prompt; Continue answers yes and Cancel, Escape
// and a tap beside it answer no, also when an earlier asking was answered yes.
void TestPcRelayScreens::stopPromptAnswersWhatWasChosen()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    QFETCH(QStringList, answers);
    QFETCH(QList<bool>, proceeds);
    // Uses the plain app scene without relay rigs or a sign-in, since asking alone is tested and
    // no relay is started.
    AppScene app(QSize(width, 760), language);
    QVERIFY(app.start());
    HomeRelayController *relay = app.mainApp->homeRelay();
    const QString message = HomeRelayController::collisionMessage(HomeRelayCollision::localInterview, false);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // The coroutine starts running as soon as it is called and then waits for the user. The
        // task is kept in a local so that the test can answer the prompt before collecting the
        // result.
        QCoro::Task<bool> asked = relay->confirmStop(message);
        QTRY_VERIFY(app.item(QStringLiteral("homeRelayCollisionContinue")));
        QCOMPARE(app.item(QStringLiteral("homeRelayCollisionMessage"))->property("text").toString(), message);
        // One picture per row is enough, so the pause for it is spent on the first asking alone.
        if (i == 0) {
            QTest::qWait(250);
            const QImage picture = app.picture();
            QVERIFY(!picture.isNull());
            QVERIFY(testsupport::savePicture(picture, QStringLiteral("relay_pictures"),
                                             QStringLiteral("relay-stop-prompt-%1-%2").arg(language).arg(width)));
        }
        if (answers[i] == QLatin1String("continue"))
            QVERIFY(app.clickNamed(QStringLiteral("homeRelayCollisionContinue")));
        else if (answers[i] == QLatin1String("cancel"))
            QVERIFY(app.clickNamed(QStringLiteral("homeRelayCollisionCancel")));
        else if (answers[i] == QLatin1String("escape"))
            QTest::keyClick(&app.window, Qt::Key_Escape);
        else
            QTest::mouseClick(&app.window, Qt::LeftButton, {}, QPoint(4, 4));
        // Runs the event loop until the answer arrives, then compares it. The task can be moved
        // but not copied, hence std::move. Finishing it here also means the first asking is over
        // before the second begins.
        QCOMPARE(QCoro::waitFor(std::move(asked)), proceeds[i]);
    }
}

#include "tst_pc_relay_screens.moc"
