#include "application/interview/session_harness.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "ui/core/notifications/notification_manager.h"
#include "ui/interview/view_models/copilot_view_model.h"
#include "ui/interview/view_models/interview_screen_view_model.h"
#include "ui/purchase/paywall_service.h"
#include "idle_frames.h"
#include "quick_item_search.h"
#include "ui/qml_text_scene.h"

#include <QAccessible>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records what the screen tells the user; cards keep their action for the test to tap.
class RecordingNotifications : public NotificationManager {
public:
    struct Card {
        int seconds;
        QString message;
        QString title;
        TopCard::Options options;
    };
    QStringList errorToasts;
    QStringList infoToasts;
    QList<Card> cards;

    void showErrorToast(const QString &message) override { errorToasts << message; }
    void showInfoToast(const QString &message) override { infoToasts << message; }
    QCoro::Task<TopCard *> showTopSnackBar(int seconds, const QString &message, const QString &title,
                                           TopCard::Options options) override
    {
        cards.append({seconds, message, title, std::move(options)});
        co_return nullptr;
    }
    const Card *last() const { return cards.isEmpty() ? nullptr : &cards.constLast(); }
};

class OtherFailure : public AppException {
public:
    QString toString() const override { return QStringLiteral("socket gone"); }
    KESTROVA_EXCEPTION_SHARE(OtherFailure)
};

InterviewCopilotMessage message(const QString &id, const QString &question, const QString &answer,
                                const QString &sound = {})
{
    InterviewCopilotMessage m;
    m.id = id;
    m.question = question;
    m.answer = answer;
    m.sound = sound;
    return m;
}

// The real copilot view model over the stand-in, and the screen's view model on it.
struct Fixture {
    SessionHarness h;
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(h.prefs.filePath());
    InterviewSharedPreferencesRepository preferences{store};
    std::unique_ptr<CopilotViewModel> copilot{
        new CopilotViewModel(&h.analytics, &preferences, &h.scripted, &h.capture, &h.clock)};
    RecordingNotifications notifications;
    // The window's paywall, answered by the test in place of its host.
    PaywallService paywall;
    QObject paywallHost;
    std::unique_ptr<InterviewScreenViewModel> screen{
        new InterviewScreenViewModel(copilot.get(), &notifications, nullptr, &h.clock, &paywall)};

    Fixture() { paywall.registerHost(&paywallHost); }

    ~Fixture()
    {
        screen.reset();
        auto disposing = copilot->dispose();
        h.clock.advance(60'000);
        try {
            testsupport::awaitTask(std::move(disposing));
        } catch (...) {
        }
    }
    bool load() { return QTest::qWaitFor([&] { return copilot->loadCommand()->hasResult(); }, testsupport::kEventWaitMs); }
    bool start()
    {
        screen->startCommand()->trigger();
        return QTest::qWaitFor([&] { return copilot->isConnected(); }, testsupport::kEventWaitMs);
    }
    void send(const InterviewCopilotMessage &m) { copilot->handleIncomingServerMessage(m); }
    // Lets the reactions that wait for the end of the frame run.
    static void nextFrame() { QTest::qWait(5); }
};

// The route's page in a window of the given width.
const char *kScene =
    "import QtQuick\n"
    "import Kestrova\n"
    "Item {\n"
    "    id: scene\n"
    "    required property InterviewScreenViewModel screenModel\n"
    "    InterviewScreen {\n"
    "        objectName: \"screen\"\n"
    "        anchors.fill: parent\n"
    "        viewModel: scene.screenModel\n"
    "        routeEntry: null\n"
    "        router: null\n"
    "    }\n"
    "}\n";

struct Window {
    QTemporaryDir dir;
    QQuickView view;
    bool load(InterviewScreenViewModel *screen, int width)
    {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(width, 800);
        return showQmlTextScene(view, dir, kScene, {{QStringLiteral("screenModel"), QVariant::fromValue(screen)}});
    }
    QQuickItem *item(const QString &name) { return testsupport::findShownItem(view.contentItem(), name); }
    // A click in the middle of a shown item, as the user's mouse makes it.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
};

} // namespace

class TestInterviewScreen : public QObject {
    Q_OBJECT
private slots:
    void messagesBecomeRowsWithoutResets()
    {
        Fixture f;
        QVERIFY(f.load());
        QSignalSpy resets(f.screen->questions(), &QAbstractItemModel::modelReset);
        f.send(message("1", QString(), QString(), "Hello there"));
        f.send(message("1", "Tell me about you", QString(), "Hello there, tell me about you"));
        f.send(message("2", "Why us?", "Because", "Why us?"));
        QCOMPARE(f.screen->questions()->count(), 2);
        QCOMPARE(f.screen->transcript()->count(), 2);
        QCOMPARE(f.screen->transcript()->lastText(), QStringLiteral("Why us?"));
        QCOMPARE(resets.count(), 0);
        f.screen->setCurrentIndex(1);
        QCOMPARE(f.screen->selectedQuestionText(), QStringLiteral("Why us?"));

        // A reset session leaves no stale rows behind.
        f.copilot->resetInterview();
        QCOMPARE(f.screen->questions()->count(), 0);
        QCOMPARE(f.screen->transcript()->count(), 0);
    }

    // With auto-jump off a new question is marked on the desktop and announced by a
    // 3-second card on the phone, whose View selects it.
    void newQuestionBadgeOrCard_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("desktop") << true;
        QTest::newRow("phone") << false;
    }
    void newQuestionBadgeOrCard()
    {
        QFETCH(bool, expanded);
        Fixture f;
        QVERIFY(f.load());
        f.screen->setExpanded(expanded);
        f.send(message("a", "First?", "Yes"));
        f.send(message("b", "Second?", QString()));
        f.send(message("b", "Second?", "Sure"));
        Fixture::nextFrame();
        QVERIFY(!f.copilot->newQuestion()); // handled once
        if (expanded) {
            QCOMPARE(f.screen->newQuestionIds(), (QStringList{"a", "b"}));
            QVERIFY(f.notifications.cards.isEmpty());
            f.screen->selectQuestion(1);
            QCOMPARE(f.screen->newQuestionIds(), QStringList{"a"});
        } else {
            QVERIFY(f.screen->newQuestionIds().isEmpty());
            QCOMPARE(f.notifications.cards.size(), 2);
            const auto *card = f.notifications.last();
            QCOMPARE(card->seconds, 3);
            QCOMPARE(card->title, QStringLiteral("New question 2"));
            QCOMPARE(card->message, QStringLiteral("Second?"));
            QCOMPARE(card->options.actionLabel, QStringLiteral("View"));
            f.screen->setCurrentIndex(0);
            card->options.onTap();
            QCOMPARE(f.screen->currentIndex(), 1);
        }
    }

    void typedQuestionOutcomes()
    {
        Fixture f;
        QVERIFY(f.load());
        using S = InterviewScreenViewModel;
        QCOMPARE(f.screen->sendQuestion(QStringLiteral("   ")), int(S::Failed));
        QCOMPARE(f.notifications.errorToasts.takeLast(), QStringLiteral("Input cannot be empty"));
        // Not connected: not sent.
        QCOMPARE(f.screen->sendQuestion(QStringLiteral("What next?")), int(S::Failed));
        QCOMPARE(f.notifications.errorToasts.takeLast(),
                 QStringLiteral("Send failed, please check the connection or try again later"));
        QCOMPARE(f.screen->reportSend(Result<bool>::error(OtherFailure())), int(S::Failed));
        QCOMPARE(f.notifications.errorToasts.takeLast(), QStringLiteral("Unknown error: socket gone"));
        QVERIFY(f.notifications.errorToasts.isEmpty() && f.notifications.infoToasts.isEmpty());
        // The dialog's draft stays unless it went out.
        f.screen->setQuestionDraft(QStringLiteral("Kept"));
        QCOMPARE(f.screen->sendDraft(), int(S::Failed));
        QCOMPARE(f.screen->questionDraft(), QStringLiteral("Kept"));
        f.notifications.errorToasts.clear();
        // Live: sent, then the cooldown until five seconds have passed.
        QVERIFY(f.start());
        QCOMPARE(f.screen->sendDraft(), int(S::Sent));
        QCOMPARE(f.screen->questionDraft(), QString());
        QVERIFY(f.notifications.errorToasts.isEmpty() && f.notifications.infoToasts.isEmpty());
        f.h.clock.advance(1'200);
        f.screen->setQuestionDraft(QStringLiteral("Again"));
        QCOMPARE(f.screen->sendDraft(), int(S::Cooldown));
        QCOMPARE(f.notifications.infoToasts.takeLast(), QStringLiteral("Please wait 4 seconds before sending again"));
        QCOMPARE(f.screen->questionDraft(), QStringLiteral("Again"));
    }

    void networkErrorBecomesTheRelayHint()
    {
        QCOMPARE(InterviewScreenViewModel::errorCardMessage(QStringLiteral("network error")),
                 InterviewScreenViewModel::relayNetworkHint());
        QVERIFY(InterviewScreenViewModel::relayNetworkHint().contains(QStringLiteral("firewall")));
        QCOMPARE(InterviewScreenViewModel::errorCardMessage(QStringLiteral("Network error")),
                 QStringLiteral("Network error"));
    }

    void audioNoticeCardTone()
    {
        Fixture f;
        QVERIFY(f.load());
        QVERIFY(f.start());
        f.h.capture.emitEvent(DesktopAudioStatusEvent{std::nullopt, QStringLiteral("reconnected"),
                                                      QStringLiteral("Microphone changed")});
        QTRY_VERIFY(!f.notifications.cards.isEmpty());
        QCOMPARE(f.notifications.last()->title, QStringLiteral("Audio device"));
        QCOMPARE(f.notifications.last()->options.tone, NotificationTone::warning);
        QCOMPARE(f.notifications.last()->options.icon, QStringLiteral("mic_off"));
        // Shown once, then cleared on the view model.
        QTRY_VERIFY(f.copilot->audioNotice().isEmpty());
    }

    void endKeepsTheQuestionsAndBackLeaves()
    {
        Fixture f;
        QVERIFY(f.load());
        QVERIFY(f.start());
        QSignalSpy dialogs(f.screen.get(), &InterviewScreenViewModel::endDialogRequested);
        QSignalSpy pops(f.screen.get(), &InterviewScreenViewModel::popRequested);
        f.send(message("q", "Why?", "Because"));
        f.screen->back();
        QCOMPARE(dialogs.takeFirst().at(0).toBool(), true); // back while live asks, then leaves
        f.screen->requestEnd();
        QCOMPARE(dialogs.takeFirst().at(0).toBool(), false);
        f.screen->confirmEnd(false);
        QTRY_VERIFY(!f.screen->live());
        QCOMPARE(pops.count(), 0);
        QCOMPARE(f.screen->questions()->count(), 1);
        f.screen->back();
        QCOMPARE(pops.count(), 1); // not live: leaves at once
        QCOMPARE(dialogs.count(), 0);
    }

    // The service stops the session for lack of points: the dialog, the paywall from it and,
    // after a purchase, the restart card.
    void exhaustedBalanceDialogPaywallAndRestart()
    {
        Fixture f;
        QVERIFY(f.load());
        QVERIFY(f.start());
        QSignalSpy dialog(f.screen.get(), &InterviewScreenViewModel::balanceExhaustedDialogRequested);
        QSignalSpy paywall(&f.paywall, &PaywallService::showRequested);
        f.h.service.sendToSessions(interview_frames::envelope(407002, QStringLiteral("no points")));
        QTRY_COMPARE(dialog.count(), 1);
        f.screen->confirmEnd(false); // the service closes a session it stopped
        QTRY_VERIFY(!f.screen->live());
        f.screen->balanceDialogClosed(false); // "Got it"
        QCOMPARE(paywall.count(), 0);
        f.screen->balanceDialogClosed(true);
        QCOMPARE(paywall.takeFirst().at(0).toString(), QStringLiteral("interview_balance_exhausted"));
        QVERIFY(f.screen->paywallOpen());
        f.paywall.finish(true);
        QTRY_VERIFY(f.notifications.last());
        QCOMPARE(f.notifications.last()->title, QStringLiteral("Points added"));
        QCOMPARE(f.notifications.last()->options.actionLabel, QStringLiteral("Restart"));
        QCOMPARE(f.notifications.last()->seconds, 10);
        f.notifications.last()->options.onTap();
        QTRY_VERIFY(f.screen->live());
    }

    // While the paywall from the low-balance card is open, running out is remembered; no
    // purchase then brings the exhausted dialog, a purchase the restart card.
    void exhaustedWhileBuyingFromTheWarning_data()
    {
        QTest::addColumn<bool>("purchased");
        QTest::newRow("no purchase") << false;
        QTest::newRow("purchase") << true;
    }
    void exhaustedWhileBuyingFromTheWarning()
    {
        QFETCH(bool, purchased);
        Fixture f;
        QVERIFY(f.load());
        QVERIFY(f.start());
        QSignalSpy dialog(f.screen.get(), &InterviewScreenViewModel::balanceExhaustedDialogRequested);
        QSignalSpy paywall(&f.paywall, &PaywallService::showRequested);
        f.screen->buyPointsDuringInterview();
        QCOMPARE(paywall.takeFirst().at(0).toString(), QStringLiteral("interview_low_balance_warning"));
        f.screen->buyPointsDuringInterview(); // refused while open
        QCOMPARE(paywall.count(), 0);
        QSignalSpy exhausted(f.copilot.get(), &CopilotViewModel::balanceExhaustedChanged);
        f.h.service.sendToSessions(interview_frames::envelope(407002, QStringLiteral("no points")));
        QTRY_VERIFY(!exhausted.isEmpty());
        f.screen->confirmEnd(false);
        QTRY_VERIFY(!f.screen->live());
        Fixture::nextFrame();
        QCOMPARE(dialog.count(), 0); // deferred
        f.paywall.finish(purchased);
        if (purchased) {
            QTRY_VERIFY(f.notifications.last() && f.notifications.last()->title == QStringLiteral("Points added"));
            QCOMPARE(dialog.count(), 0);
        } else {
            QTRY_COMPARE(dialog.count(), 1);
        }
    }

    // The in-session settings open from the live page's own button in both layouts, and a
    // change made there reaches the running session.
    void settingsOpenDuringTheInterview_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("button");
        QTest::newRow("desktop 1440") << 1440 << QStringLiteral("desktopSettings");
        QTest::newRow("desktop 1000") << 1000 << QStringLiteral("desktopSettings");
        QTest::newRow("phone 600") << 600 << QStringLiteral("phoneSettings");
    }
    void settingsOpenDuringTheInterview()
    {
        QFETCH(int, width);
        QFETCH(QString, button);
        QAccessible::setActive(true);
        Fixture f;
        QVERIFY(f.load());
        Window w;
        QVERIFY(w.load(f.screen.get(), width));
        QVERIFY(f.start());
        QVERIFY(f.h.waitForFrames(QStringLiteral("knowledge_base"), 1)); // the start's own
        const bool before = f.copilot->knowledgeBaseEnabled();

        // Clicked once: a second click would land on the opening sheet's outside and close it.
        QTRY_VERIFY(w.item(button));
        QVERIFY(w.click(button));
        QTRY_VERIFY(w.item(QStringLiteral("settingsKnowledgeBase")));
        // A screen reader finds the row by its name too.
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(w.item(QStringLiteral("settingsKnowledgeBase")));
        QVERIFY(row);
        QCOMPARE(row->text(QAccessible::Name), before ? QStringLiteral("KB Enabled") : QStringLiteral("KB Disabled"));
        // For a person to look at: the sheet over the live page.
        QTest::qWait(400);
        const QString pictures = QDir::currentPath() + QStringLiteral("/interview_screen_pictures");
        QDir().mkpath(pictures);
        QVERIFY(w.view.grabWindow().save(pictures + QStringLiteral("/settings_%1.png").arg(width)));
        QVERIFY(w.click(QStringLiteral("settingsKnowledgeBase")));
        QTRY_COMPARE(f.copilot->knowledgeBaseEnabled(), !before);
        // The start may send the switch more than once; the latest frame carries the change.
        QTRY_COMPARE(f.h.framesWith(QStringLiteral("knowledge_base")).constLast().value("knowledge_base"),
                     QJsonValue(!before));

        QVERIFY(w.click(QStringLiteral("settingsConfirm")));
        QTRY_VERIFY(!w.item(QStringLiteral("settingsKnowledgeBase")));
        QVERIFY(f.copilot->isConnected()); // the session carried on
    }

    // A screen reader can follow the interview at desktop width: the question, its answer, the
    // transcript lines, the session state and the balance are on the bus, and a new question
    // and a written answer are said as they come.
    void theInterviewCanBeFollowedByAScreenReader()
    {
        QAccessible::setActive(true);
        Fixture f;
        QVERIFY(f.load());
        Window w;
        QVERIFY(w.load(f.screen.get(), 1280));
        const auto spoken = [&w]() {
            QList<QPair<QAccessible::Role, QString>> nodes;
            std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
                if (!node || node->state().invisible)
                    return;
                nodes.append({node->role(), node->text(QAccessible::Name)});
                for (int i = 0; i < node->childCount(); ++i)
                    walk(node->child(i));
            };
            walk(QAccessible::queryAccessibleInterface(&w.view));
            return nodes;
        };
        const auto says = [&spoken](QAccessible::Role role, const QString &part) {
            for (const auto &[r, name] : spoken())
                if (r == role && name.contains(part))
                    return true;
            return false;
        };
        QVERIFY(says(QAccessible::StaticText, QStringLiteral("Not started")));
        QVERIFY(says(QAccessible::StaticText, QStringLiteral("No content"))); // the empty question list

        f.send(message("1", "Tell me about yourself", QString(), "Tell me about yourself"));
        QTRY_COMPARE(f.screen->announcement(), QStringLiteral("New question: Tell me about yourself"));
        QTRY_VERIFY(says(QAccessible::AlertMessage, QStringLiteral("New question: Tell me about yourself")));
        f.send(message("1", "Tell me about yourself", "I build **reliable** systems.", "Tell me about yourself"));
        QTRY_COMPARE(f.screen->announcement(), QStringLiteral("Answer: I build reliable systems."));
        QTRY_VERIFY(says(QAccessible::Heading, QStringLiteral("Tell me about yourself")));
        QTRY_VERIFY(says(QAccessible::StaticText, QStringLiteral("I build reliable systems.")));
        QTRY_VERIFY(says(QAccessible::ListItem, QStringLiteral("Tell me about yourself")));
        // The same answer growing or read again is not said again.
        f.send(message("1", "Tell me about yourself", "I build **reliable** systems.", "Tell me about yourself"));
        QCOMPARE(f.screen->announcement(), QStringLiteral("Answer: I build reliable systems."));
    }

    // A question that arrives with its answer already written is said whole: the question, then
    // the answer, once.
    void aQuestionWithItsAnswerIsSaidWhole()
    {
        Fixture f;
        QVERIFY(f.load());
        f.send(message("1", "Why us?", "Your team ships **weekly**.", "Why us?"));
        QTRY_COMPARE(f.screen->announcement(), QStringLiteral("New question: Why us? Answer: Your team ships weekly."));
        f.send(message("1", "Why us?", "Your team ships **weekly**.", "Why us?"));
        QCOMPARE(f.screen->announcement(), QStringLiteral("New question: Why us? Answer: Your team ships weekly."));
    }

    // A running session with nothing new arriving draws only its clock's tick, once a
    // second: no spinner or animation of the start, the first answer or the top bar keeps
    // running.
    void aSessionLeftAloneDrawsOnlyItsClock_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop 1280") << 1280;
        QTest::newRow("phone 400") << 400;
    }
    void aSessionLeftAloneDrawsOnlyItsClock()
    {
        QFETCH(int, width);
        Fixture f;
        QVERIFY(f.load());
        Window w;
        QVERIFY(w.load(f.screen.get(), width));
        QVERIFY(f.start());
        f.send(message("1", "Tell me about yourself", QString(), "Tell me about yourself"));
        f.send(message("1", "Tell me about yourself", "I build reliable systems.", "Tell me about yourself"));
        QTRY_VERIFY(w.item(width >= 980 ? "desktopEnd" : "phoneEnd"));
        const int frames = testsupport::framesWhileIdle(&w.view, 2000, 700, 3000);
        const QStringList running = testsupport::animatingObjects(&w.view);
        QVERIFY2(frames <= 3 && running.isEmpty(),
                 qPrintable(QStringLiteral("%1 frames in 2 s; running: %2").arg(frames).arg(running.join(QStringLiteral("; ")))));
    }

    // The page in both layouts over the same session.
    void pageShowsTheSession_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop 1280") << 1280;
        QTest::newRow("phone 400") << 400;
    }
    void pageShowsTheSession()
    {
        QFETCH(int, width);
        Fixture f;
        QVERIFY(f.load());
        Window w;
        QVERIFY(w.load(f.screen.get(), width));
        const bool desktop = width >= 980;
        QVERIFY(w.item(desktop ? "interviewExpandedView" : "interviewPhoneView"));
        QVERIFY(w.item(desktop ? "desktopStart" : "phoneStart"));
        f.send(message("1", "Tell me about yourself", QString(), "Tell me about yourself"));
        f.send(message("1", "Tell me about yourself", "I build **reliable** systems with $O(n)$ cost.",
                       "Tell me about yourself"));
        f.send(message("2", "Why us?", QString(), "Why us?"));
        f.send(message("2", "Why us?", "Your **product**.", "Why us?"));
        Fixture::nextFrame();
        if (desktop) {
            QTRY_VERIFY(w.item("questionRow1"));
            // The first question is on screen; the second is marked new until opened.
            QVERIFY(!testsupport::findShownItem(w.item("questionRow0"), QStringLiteral("newBadge")));
            QVERIFY(testsupport::findShownItem(w.item("questionRow1"), QStringLiteral("newBadge")));
            QVERIFY(!w.item("questionFollowPill")); // the list fits
            QTRY_VERIFY(w.item("answerText"));
            QTRY_VERIFY(w.item("answerText")->property("text").toString().contains(QStringLiteral("<i>n</i>")));
            f.screen->selectQuestion(1);
            QTRY_VERIFY(!testsupport::findShownItem(w.item("questionRow1"), QStringLiteral("newBadge")));
        } else {
            QTRY_VERIFY(w.item("phonePages"));
            QTRY_COMPARE(w.item("phoneQuestionsCount")->property("text").toString(), QStringLiteral("1 / 2"));
            QCOMPARE(w.item("captionLine")->property("text").toString(), QStringLiteral("Why us?"));
            // The page follows the question chosen elsewhere, also after the user swiped.
            QQuickItem *pages = w.item("phonePages");
            f.screen->setCurrentIndex(1);
            QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
            pages->setProperty("currentIndex", 0);
            f.screen->setCurrentIndex(0);
            f.screen->setCurrentIndex(1);
            QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
        }
        QVERIFY(f.start());
        QTRY_VERIFY(w.item(desktop ? "desktopEnd" : "phoneEnd"));
        f.screen->confirmEnd(false);
        QTRY_VERIFY(w.item(desktop ? "desktopStart" : "phoneStart"));
        QCOMPARE(f.screen->questions()->count(), 2);
    }
};

QTEST_MAIN(TestInterviewScreen)
#include "tst_interview_screen.moc"
