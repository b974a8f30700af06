#include "ui/mock_interview/view_models/mock_interview_live_view_model.h"

#include "application/mock_interview/fake_mock_interview_audio_engine.h"
#include "data/repositories/mock_interview/mock_interview_prep_pending_store.h"
#include "fake_clock.h"
#include "idle_frames.h"
#include "local_service_fixture.h"
#include "mock_interview_routes.h"
#include "platform/app_lifecycle.h"
#include "platform/window/desktop_window_client.h"
#include "screen_checks.h"
#include "stand_in_api_client.h"
#include "test_environment.h"
#include "quick_item_search.h"
#include "ui/core/utils/accessible_press.h"
#include <QAccessible>
#include "ui/outside_text_checks.h"
#include "ui/qml_text_scene.h"
#include "ui/sign_in_test_support.h"

#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

#include <algorithm>

namespace {

using Step = MockInterviewRoutesState::Step;
namespace frames = mock_interview_frames;
using VM = MockInterviewLiveViewModel;
using S = MockInterviewAudioPermissionStatus;

// The engine's answers to the preflight as a test sets them.
class PreflightEngine : public FakeMockInterviewAudioEngine {
public:
    MockInterviewAudioSupport support{true, MockInterviewAudioPlatform::macos, true};
    S permission = S::granted;
    // The answer a permission request will get, kept apart from the present state so that a test
    // can have a request change the permission.
    S afterRequest = S::granted;

    QCoro::Task<MockInterviewAudioSupport> checkSupport() override { co_return support; }
    QCoro::Task<S> checkPermission() override { co_return permission; }
    QCoro::Task<S> requestPermission() override
    {
        // Stored as well as returned, so a later checkPermission() agrees with what the request
        // answered.
        permission = afterRequest;
        co_return afterRequest;
    }
};

// Stands for the desktop window and records what is asked of it instead of doing it. The calls are
// kept in order as plain words, so a test that compares the whole list also proves that nothing
// else was asked.
class FakeWindow : public DesktopWindowClient {
public:
    QStringList calls;
    RequestHandler handler;

    QCoro::Task<> setCloseGuard(bool enabled) override
    {
        calls << QStringLiteral("guard %1").arg(enabled ? "on" : "off");
        co_return;
    }
    QCoro::Task<> hideWindow() override
    {
        calls << QStringLiteral("hide");
        co_return;
    }
    QCoro::Task<> quit() override
    {
        calls << QStringLiteral("quit");
        co_return;
    }
    void setRequestHandler(RequestHandler h) override { handler = std::move(h); }
    // Plays the user closing the window or quitting the app. With no handler registered the
    // request is logged as "native", which would show up in any comparison of the whole call list.
    void request(DesktopWindowRequest r) { handler ? handler(r) : void(calls << QStringLiteral("native")); }
};

// Keeps the answer choice in memory. An empty optional means that nothing was ever chosen, which
// is not the same as a stored false.
class MemoryAnswerChoices : public MockInterviewAnswerChoiceStore {
public:
    std::optional<bool> stored;
    std::optional<bool> readShowsAnswers() override { return stored; }
    void writeShowsAnswers(bool value) override { stored = value; }
};

struct Fixture {
    LocalServiceFixture service;
    StandInApiClient api{service};
    MockInterviewRoutesState &server = mockInterviewRoutesState(service.service());
    FakeClock clock;
    FakeWindow window;
    MemoryAnswerChoices choices;
    AppLifecycle lifecycle{Qt::ApplicationActive};
    RecordingNotifications notifications;
    MockInterviewLiveCallback callback;
    QStringList ends;
    // Given to the view model in make(). Tests keep using this pointer to change the preflight
    // answers, to look at the enqueued audio and to push playback events.
    PreflightEngine *engine = new PreflightEngine;
    std::unique_ptr<VM> vm;

    // Sets the usual replies: the clock sync is answered with the ready frame and a stop with an
    // ended frame. A test that wants another reply replaces it before the session gets that far,
    // as confirmedQuitStopsThenQuits() does by clearing onStop.
    Fixture()
    {
        server.onClockSync = {Step::text(frames::ready())};
        server.onStop = {Step::text(frames::ended(QStringLiteral("user_stopped")))};
        // Each end reason is appended, not overwritten, so that comparing the list also catches a
        // second notification.
        QObject::connect(&callback, &MockInterviewLiveCallback::notified, [this](const QString &r) { ends << r; });
    }
    // Creates the view model. Anything the first preflight check or the first read of the answer
    // choice should see must be set before this call. The session id is 42, which is where the
    // "#42" of the fallback title comes from.
    void make(bool trial = false, std::optional<QString> title = std::nullopt)
    {
        VM::Arguments args{42, QStringLiteral("/api/mock-interview/session?session_id=42"), title, trial, &callback};
        VM::Services s;
        s.engine = engine;
        s.transport = std::make_shared<IoMockInterviewSessionTransport>(api.client.get());
        s.answerChoices = &choices;
        s.window = &window;
        s.lifecycle = &lifecycle;
        s.notifications = &notifications;
        s.clock = &clock;
        vm = std::make_unique<VM>(std::move(args), std::move(s));
    }
    // The interviewer's turn played to its end, so its caption settles into the transcript.
    bool interviewerSays(const QString &responseId, const QString &text)
    {
        // The caption has its own id, made from the response's: "r2" gives "a-r2". The response id
        // is passed along too and is what the segment and playback events below also carry.
        server.sendText(frames::caption(QStringLiteral("a-") + responseId, QStringLiteral("ai"), text, true, responseId));
        server.sendText(frames::segmentStart(responseId));
        // The same 200 is used for the tone, the segment's end and the playback's end, so that the
        // turn counts as played in full and not as cut short.
        server.sendBinary(frames::tone(200));
        server.sendText(frames::segmentEnd(responseId, 200));
        // The engine plays the turn once its end has arrived: the end goes to the engine last.
        const bool arrived = QTest::qWaitFor([&] {
            return std::any_of(engine->enqueued.cbegin(), engine->enqueued.cend(),
                               [&](const auto &e) { return e.responseId == responseId && e.isFinal; });
        }, testsupport::kEventWaitMs);
        // The playback events are pushed even when the wait ran out, so the result has to be
        // checked by the caller: false means that the final piece of this response never reached
        // the engine.
        engine->push(MockInterviewAudioPlaybackStartedEvent{responseId});
        engine->push(MockInterviewAudioPlaybackEndedEvent{MockInterviewAudioPlaybackEndedEvent::Kind::completed, responseId, 200});
        return arrived;
    }
    bool waitFor(VM::Page page) { return QTest::qWaitFor([&] { return vm->page() == page; }, testsupport::kEventWaitMs); }
    // Brings a non-trial session live. The start has to wait for the Ready preflight; if that
    // never comes, the result is false and nothing is started. The session pointer is tested
    // before its phase because there is no session until the interview starts.
    bool startLive()
    {
        if (!QTest::qWaitFor([&] { return vm->preflight() == VM::PreflightState::Ready; }, testsupport::kEventWaitMs))
            return false;
        vm->startInterview();
        return QTest::qWaitFor([&] { return vm->session() && vm->session()->phase() == MockInterviewConnectionPhase::live; },
                               testsupport::kEventWaitMs);
    }
};

// The route's page in a window of the given width.
const char *kScene = "import QtQuick\n"
                     "import Kestrova\n"
                     "Item {\n"
                     "    id: scene\n"
                     "    required property MockInterviewLiveViewModel model\n"
                     "    MockInterviewLiveScreen {\n"
                     "        anchors.fill: parent\n"
                     "        viewModel: scene.model\n"
                     "        routeEntry: null\n"
                     "        router: null\n"
                     "    }\n"
                     "}\n";

// One window with the page in it. The directory is declared before the view, so the view goes
// first when both are destroyed. Tests declare the Window after its Fixture for the same reason:
// the scene refers to the view model and must be gone before it.
struct Window {
    QTemporaryDir dir;
    QQuickView view;
    // The root item is resized with the view, so the width given here is the page's width and
    // decides whether it lays itself out for desktop or phone. The model is handed over at
    // creation because the scene declares it as a required property.
    bool load(VM *vm, int width)
    {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(width, 800);
        return showQmlTextScene(view, dir, kScene, {{QStringLiteral("model"), QVariant::fromValue(vm)}});
    }
    // Looks the item up anew on each call, since items come and go as the page changes; don't hold
    // on to the result across a page change. Null means that no shown item has the name, which is
    // how the tests check that something is gone.
    QQuickItem *item(const QString &name) { return testsupport::findShownItem(view.contentItem(), name); }
    // Gives an empty string when the item is missing, so that a comparison with the expected text
    // fails with a readable message instead of reading through a null pointer.
    QString text(const QString &name)
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // Searches inside one parent, for names that may occur in several places, such as a question's
    // tag. Null can mean that either the parent or the child isn't shown.
    QQuickItem *within(const QString &parent, const QString &name)
    {
        QQuickItem *found = item(parent);
        return found ? testsupport::findShownItem(found, name) : nullptr;
    }
    // Sends a real mouse click through the window, so an item lying on top would receive it. True
    // means only that the item was found and the click sent; callers check the effect themselves,
    // mostly with a wait.
    bool click(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        // The centre is worked out in the item's own coordinates and then mapped to the scene: a
        // 100 by 40 item placed unscaled at (20, 10) has its centre at (50, 20) and is clicked at
        // (70, 30).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
};

} // namespace

// QtTest runs each private slot as a test, once per row where a slot with the same name and the
// ending _data supplies rows. Every test builds its own Fixture, so no session or stored choice
// carries over from one to the next.
class TestMockInterviewLiveScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As when a screen reader is attached, with the app's press handling.
        installAccessiblePressForwarding();
        QAccessible::setActive(true);
    }
    // Called before every test and every data row, so the rule that QML warnings fail a test is
    // set afresh for each of them.
    void init() { testsupport::failOnQmlWarnings(); }

    // To assistive technology the answer choice is a pair of radio buttons, the chosen one
    // checked, and the transcript toggle a check box, checked while the rail shows; a press
    // on either acts as a click does.
    void choicesKeepTheirRolesOnTheBus()
    {
        Fixture f;
        f.choices.stored = true;
        f.make();
        Window w;
        QVERIFY(w.load(f.vm.get(), 1440));
        QTRY_VERIFY(w.item(QStringLiteral("mock-interview-answers-off")));
        const auto read = [&](const char *name) { return testsupport::accessibleRead(w.item(QLatin1String(name))); };
        const auto press = [&](const char *name) {
            // Goes through the accessibility interface and not through the mouse, so the press
            // takes the path a screen reader's would. The item's name is the failure message when
            // it has no interface or offers no actions.
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(w.item(QLatin1String(name)));
            QVERIFY2(node && node->actionInterface(), name);
            node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        using Read = testsupport::AccessibleRead;
        QCOMPARE(read("mock-interview-answers-on"), Read(QAccessible::RadioButton, true));
        QCOMPARE(read("mock-interview-answers-off"), Read(QAccessible::RadioButton, false));
        press("mock-interview-answers-off");
        // The model is checked first and the page second: the press has to change the choice
        // itself, not just the look of the button. Once the new button reads as checked, the other
        // must already read as unchecked.
        QTRY_VERIFY(!f.vm->answerChoice());
        QTRY_COMPARE(read("mock-interview-answers-off"), Read(QAccessible::RadioButton, true));
        QCOMPARE(read("mock-interview-answers-on"), Read(QAccessible::RadioButton, false));

        QVERIFY(f.startLive());
        QTRY_VERIFY(w.item(QStringLiteral("mock-interview-toggle-transcript")));
        // The rail is closed when a session starts, so the toggle begins unchecked and becomes
        // checked only after the press has opened the rail.
        QCOMPARE(read("mock-interview-toggle-transcript"), Read(QAccessible::CheckBox, false));
        press("mock-interview-toggle-transcript");
        QTRY_VERIFY(w.item(QStringLiteral("mock-interview-live-transcript-rail")));
        QCOMPARE(read("mock-interview-toggle-transcript"), Read(QAccessible::CheckBox, true));
    }

    // A missing title and one made only of spaces both fall back to the session's number, because
    // the title is trimmed before it is judged empty. A real title is shown trimmed: " Backend "
    // becomes "Backend".
    void titleFallsBackToTheSession_data()
    {
        QTest::addColumn<std::optional<QString>>("jdTitle");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << std::optional<QString>() << "Mock interview · #42";
        QTest::newRow("blank") << std::optional<QString>(QStringLiteral("  ")) << "Mock interview · #42";
        QTest::newRow("trimmed") << std::optional<QString>(QStringLiteral(" Backend ")) << "Backend";
    }
    void titleFallsBackToTheSession()
    {
        QFETCH(std::optional<QString>, jdTitle);
        QFETCH(QString, title);
        Fixture f;
        f.make(false, jdTitle);
        QCOMPARE(f.vm->title(), title);
    }

    // No voice processing, then a denied permission, then granted in the system settings and
    // seen when the app comes back to the front.
    void preflightFollowsTheDevicesAndThePermission()
    {
        Fixture f;
        f.engine->support.voiceProcessingAvailable = false;
        f.make();
        QTRY_COMPARE(f.vm->preflight(), VM::PreflightState::Unsupported);
        QCOMPARE(f.vm->microphoneStatus(), QStringLiteral("Waiting for another audio device"));
        // An unsupported device counts as a failure but not as a microphone failure; the denied
        // permission further down counts as both.
        QVERIFY(f.vm->hasFailure() && !f.vm->failureIsMicrophone());

        f.engine->support.voiceProcessingAvailable = true;
        f.engine->permission = S::denied;
        // Changing the engine's answers does nothing by itself; the view model has to ask again.
        // Here the retry command makes it do so, and below it is the app's return to the front.
        f.vm->checkPreflightCommand()->trigger();
        QTRY_COMPARE(f.vm->preflight(), VM::PreflightState::PermissionBlocked);
        QVERIFY(f.vm->failureIsMicrophone());

        f.engine->permission = S::granted;
        f.lifecycle.setState(Qt::ApplicationInactive);
        // Going to the back must not start a check. The engine would already answer granted, so
        // only the change to active may turn the page to Ready.
        QCOMPARE(f.vm->preflight(), VM::PreflightState::PermissionBlocked);
        f.lifecycle.setState(Qt::ApplicationActive);
        QTRY_COMPARE(f.vm->preflight(), VM::PreflightState::Ready);
        QVERIFY(!f.vm->hasFailure());
        QVERIFY(!f.vm->session()); // outside the trial the user starts it
    }

    void answerChoiceIsKeptAndWritten()
    {
        Fixture f;
        f.choices.stored = true;
        f.make();
        QVERIFY(f.vm->answerChoice());
        f.vm->chooseAnswers(false);
        QVERIFY(f.startLive());
        // Compared only after the start, so the test accepts a choice written at once as well as
        // one written when the interview begins.
        QCOMPARE(f.choices.stored, std::optional<bool>(false));
        QVERIFY(!f.vm->session()->asksForAnswers());
        f.vm->chooseAnswers(true); // fixed once started
        QVERIFY(!f.vm->answerChoice());
    }

    void sessionRunsToTheEndedPage()
    {
        Fixture f;
        f.make();
        QVERIFY(f.startLive());
        QVERIFY(f.vm->running());
        QCOMPARE(f.window.calls, QStringList{QStringLiteral("guard on")});
        // The caption is sent with spaces around it; the copied text at the end of this test has
        // none.
        f.server.sendText(frames::caption(QStringLiteral("c1"), QStringLiteral("user"), QStringLiteral(" Tell me about you "), true));
        QTRY_COMPARE(f.vm->transcript()->rowCount(), 1);
        f.server.sendText(frames::ended(QStringLiteral("completed")));
        QVERIFY(f.waitFor(VM::Page::Ended));
        QCOMPARE(f.ends, QStringList{QStringLiteral("completed")});
        QCOMPARE(f.window.calls, (QStringList{QStringLiteral("guard on"), QStringLiteral("guard off")}));

        // Shown: the ended page, and the transcript copied with a toast.
        Window w;
        // The window is opened only after the session has ended, so the page has to build the
        // ended view directly from the model's state, without having seen the session.
        QVERIFY(w.load(f.vm.get(), 1200));
        QCOMPARE(w.text(QStringLiteral("mock-interview-ended-title")), QStringLiteral("This interview has ended"));
        QVERIFY(w.click(QStringLiteral("mock-interview-open-transcript")));
        QTRY_VERIFY(w.item(QStringLiteral("transcriptSheetLine0")));
        // The copy button isn't there when the sheet opens; clicking a line brings it up for that
        // line.
        QVERIFY(w.click(QStringLiteral("transcriptSheetLine0")));
        QTRY_VERIFY(w.item(QStringLiteral("transcriptSheetCopy")));
        QVERIFY(w.click(QStringLiteral("transcriptSheetCopy")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tell me about you"));
        QCOMPARE(f.notifications.infos, QStringList{QStringLiteral("Copied to clipboard")});
    }

    // A live session waiting on the user, and the ended page, left alone: nothing keeps
    // drawing but the session clock's tick, once a second.
    void pageLeftAloneDrawsOnlyItsClock_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("ended");
        QTest::newRow("live, desktop") << 1440 << false;
        QTest::newRow("live, phone") << 400 << false;
        QTest::newRow("ended") << 1200 << true;
    }
    void pageLeftAloneDrawsOnlyItsClock()
    {
        QFETCH(int, width);
        QFETCH(bool, ended);
        Fixture f;
        f.make();
        QVERIFY(f.startLive());
        f.server.sendText(frames::caption(QStringLiteral("c1"), QStringLiteral("user"), QStringLiteral("Tell me about you"), true));
        QTRY_COMPARE(f.vm->transcript()->rowCount(), 1);
        // Only the "ended" row goes on to the ended page; the other rows leave the session live
        // with one settled user line and nothing more arriving.
        if (ended) {
            f.server.sendText(frames::ended(QStringLiteral("completed")));
            QVERIFY(f.waitFor(VM::Page::Ended));
        }
        Window w;
        QVERIFY(w.load(f.vm.get(), width));
        const int frames = testsupport::framesWhileIdle(&w.view, 2000, 700, 3000);
        const QStringList running = testsupport::animatingObjects(&w.view);
        // A clock ticking once a second draws about two frames in two seconds, and the limit of
        // three leaves room for one more. The objects still animating must be none at all, and the
        // failure message lists them so that the cause can be found.
        QVERIFY2(frames <= 3 && running.isEmpty(),
                 qPrintable(QStringLiteral("%1 frames in 2 s; running: %2").arg(frames).arg(running.join(QStringLiteral("; ")))));
    }

    // A close request while the session runs: "Cancel" keeps it, "End Interview" stops it and
    // the window stays, on the ended page.
    void closeRequestAsksFirst()
    {
        Fixture f;
        f.make();
        QVERIFY(f.startLive());
        QSignalSpy dialogs(f.vm.get(), &VM::endDialogRequested);
        f.window.request(DesktopWindowRequest::close);
        QCOMPARE(dialogs.count(), 1);
        // Only one dialog may be open. A further request is swallowed until answerEndDialog() has
        // been called, after which the next request asks again, hence the count of 2 below.
        f.window.request(DesktopWindowRequest::close); // while answering: nothing more
        QCOMPARE(dialogs.count(), 1);
        f.vm->answerEndDialog(false);
        // Lets the event loop run for a moment, so that a stop wrongly set off by "Cancel" would
        // have time to show.
        QTest::qWait(20);
        QVERIFY(f.vm->running());

        f.window.request(DesktopWindowRequest::close);
        QCOMPARE(dialogs.count(), 2);
        f.vm->answerEndDialog(true);
        QVERIFY(f.waitFor(VM::Page::Ended));
        // The whole list is compared: the guard goes on and off once, and there is no "hide" or
        // "quit", so a confirmed close leaves the window open on the ended page.
        QTRY_COMPARE(f.window.calls, (QStringList{QStringLiteral("guard on"), QStringLiteral("guard off")}));
    }

    // The top bar's end button of every session view asks first, in a dialog that says what
    // it asks: "Cancel" keeps the session, "End Interview" ends it.
    void endButtonAsksFirst_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("button");
        QTest::newRow("stage, desktop") << false << 1200 << "desktopEnd";
        QTest::newRow("stage, phone") << false << 600 << "phoneEnd";
        QTest::newRow("answers, desktop") << true << 1200 << "desktopEnd";
        QTest::newRow("answers, phone") << true << 600 << "phoneEnd";
    }
    void endButtonAsksFirst()
    {
        QFETCH(bool, answers);
        QFETCH(int, width);
        QFETCH(QString, button);
        Fixture f;
        f.choices.stored = answers;
        f.make();
        Window w;
        // Loaded before the interview starts, so this same window moves from the preflight to the
        // session view, and the page's dialog is there to react when the end is requested.
        QVERIFY(w.load(f.vm.get(), width));
        QVERIFY(f.startLive());
        QSignalSpy dialogs(f.vm.get(), &VM::endDialogRequested);
        QTRY_VERIFY(w.item(button));
        QVERIFY(w.click(button));
        QTRY_VERIFY(w.item(QStringLiteral("mock-interview-end-cancel")));
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(w.text(QStringLiteral("mock-interview-end-message")),
                 QStringLiteral("Are you sure you want to end the current session?"));
        QVERIFY(w.click(QStringLiteral("mock-interview-end-cancel")));
        // The dialog has to be gone before the button is clicked again, so that the second click
        // reaches the button.
        QTRY_VERIFY(!w.item(QStringLiteral("mock-interview-end-cancel")));
        QTest::qWait(50);
        QVERIFY(f.vm->running());

        QVERIFY(w.click(button));
        QTRY_VERIFY(w.item(QStringLiteral("mock-interview-end-confirm")));
        QVERIFY(w.click(QStringLiteral("mock-interview-end-confirm")));
        QVERIFY(f.waitFor(VM::Page::Ended));
    }

    // A stop the service never answers still lets the quit go on after 10 seconds.
    void confirmedQuitStopsThenQuits_data()
    {
        QTest::addColumn<bool>("serviceAnswers");
        QTest::newRow("ended answered") << true;
        QTest::newRow("stop unanswered, 10 s") << false;
    }
    void confirmedQuitStopsThenQuits()
    {
        QFETCH(bool, serviceAnswers);
        Fixture f;
        // With no reply scripted, the stop is sent but the session gets no ended frame. This must
        // happen before the session is stopped.
        if (!serviceAnswers)
            f.server.onStop.clear();
        f.make();
        QVERIFY(f.startLive());
        f.window.request(DesktopWindowRequest::quit);
        f.vm->answerEndDialog(true);
        if (!serviceAnswers) {
            // The stopping phase is awaited before the clock moves, so that the wait for the
            // service has begun. Advancing the fake clock then lets the whole stop wait pass
            // without a real delay, and the check in between proves that the quit didn't come
            // early.
            QTRY_COMPARE(f.vm->session()->phase(), MockInterviewConnectionPhase::stopping);
            QVERIFY(!f.window.calls.contains(QStringLiteral("quit")));
            f.clock.advance(VM::kStopWaitMs);
        }
        QTRY_VERIFY(f.window.calls.contains(QStringLiteral("quit")));
        // A quit goes straight to quit(); hiding the window belongs to a close request.
        QVERIFY(!f.window.calls.contains(QStringLiteral("hide")));
    }

    // Without a session the requests do what the host would.
    void requestsWithoutASession()
    {
        Fixture f;
        f.make();
        QCoro::waitFor(f.vm->answerWindowRequest(DesktopWindowRequest::close));
        QCoro::waitFor(f.vm->answerWindowRequest(DesktopWindowRequest::quit));
        // Close becomes a hide and quit a quit, with no dialog to answer. No guard entry appears
        // either, since the guard goes on only with a session.
        QCOMPARE(f.window.calls, (QStringList{QStringLiteral("hide"), QStringLiteral("quit")}));
    }

    // A trial needs no startInterview(): passing the preflight is enough. It asks for answers
    // although no choice is stored, and when it ends it requests a pop in place of showing the
    // ended page.
    void trialStartsByItselfAndLeavesOnce()
    {
        Fixture f;
        f.make(true);
        QSignalSpy popped(f.vm.get(), &VM::popRequested);
        QTRY_VERIFY(f.vm->session());
        QVERIFY(f.vm->session()->asksForAnswers());
        QTRY_COMPARE(f.vm->session()->phase(), MockInterviewConnectionPhase::live);
        f.server.sendText(frames::ended(QStringLiteral("completed")));
        QTRY_COMPARE(popped.count(), 1);
        QCOMPARE(f.ends, QStringList{QStringLiteral("completed")});
        QCOMPARE(f.vm->page(), VM::Page::Session); // a trial keeps its session view until it closes
        // Both counts are taken again after a short wait, since a second pop or a second end
        // notice could arrive just after the first.
        QTest::qWait(20);
        QCOMPARE(popped.count(), 1);
        QCOMPARE(f.ends.size(), 1);
    }

    // With reference answers on a wide window: the question column counts a waiting row while
    // the interviewer asks ("Questions · 4" and row "04" after three cards), the answer card
    // follows the newest card, fades it and tags it as the previous question during a
    // follow-up, and a card the user picks stays until the next one arrives.
    void desktopAnswerViewFollowsTheCards()
    {
        QTranslator chinese;
        // Only loaded here; it is installed further down, around the second window, so the first
        // window is built with the English texts.
        QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        Fixture f;
        f.choices.stored = true;
        f.make();
        QVERIFY(f.startLive());
        QVERIFY(f.vm->showsAnswers());
        Window w;
        QVERIFY(w.load(f.vm.get(), 1440));
        QTRY_VERIFY(w.item(QStringLiteral("mock-session-desktop")));
        // The header counts the waiting row as well: no cards and one waiting row give 1, and the
        // row is numbered "01".
        QCOMPARE(w.text(QStringLiteral("questionColumnHeader")), QStringLiteral("Questions · 1"));
        QCOMPARE(w.text(QStringLiteral("questionColumnWaitingNumber")), QStringLiteral("01"));
        QVERIFY(w.item(QStringLiteral("answerCardEmpty")));

        f.server.sendText(frames::questionCard(QStringLiteral("r1"), QStringLiteral("First?"), QStringLiteral("One"), QStringLiteral("done")));
        f.server.sendText(frames::questionCard(QStringLiteral("r2"), QStringLiteral("Second?"), QString(), QStringLiteral("done")));
        f.server.sendText(frames::questionCard(QStringLiteral("r3"), QStringLiteral("Third?"), QStringLiteral("Thr"), QStringLiteral("writing")));
        QTRY_COMPARE(f.vm->questions()->count(), 3);
        // The newest card is still being written, yet the interviewer has the turn. That turn is
        // what adds the waiting row, 3 + 1 = 4, and what dims the card and tags it as previous.
        QCOMPARE(f.vm->indicator()->turn(), MockTurn::FollowingUp);
        QTRY_COMPARE(w.text(QStringLiteral("questionColumnHeader")), QStringLiteral("Questions · 4"));
        QCOMPARE(w.text(QStringLiteral("questionColumnWaitingNumber")), QStringLiteral("04"));
        QCOMPARE(w.text(QStringLiteral("answerCardQuestion")), QStringLiteral("Third?"));
        QCOMPARE(w.within(QStringLiteral("mock-answer-card"), QStringLiteral("mock-question-tag-label"))->property("text").toString(),
                 QStringLiteral("Previous question"));
        QVERIFY(w.item(QStringLiteral("mock-answer-card"))->property("dimmed").toBool());
        QCoreApplication::installTranslator(&chinese);
        // A second window on the same model, created while the translator is installed, so its
        // texts are Chinese from the start. Its count must also be 4.
        Window inChinese;
        const bool loaded = inChinese.load(f.vm.get(), 1440);
        const QString inChineseHeader = QStringLiteral(u"\u672c\u573a\u95ee\u9898 \u00b7 4");
        (void)QTest::qWaitFor([&] { return inChinese.text(QStringLiteral("questionColumnHeader")) == inChineseHeader; },
                              testsupport::kEventWaitMs);
        const QString chineseHeader = inChinese.text(QStringLiteral("questionColumnHeader"));
        // Taken out before the results are checked, because the rest of the test compares English
        // texts. The text is read beforehand, so a mismatch still reports what was shown.
        QCoreApplication::removeTranslator(&chinese);
        QVERIFY(loaded);
        QCOMPARE(chineseHeader, inChineseHeader);

        // The candidate answers: no waiting row, the newest question is live-assisted.
        f.server.sendText(frames::speechStarted(QStringLiteral("u1")));
        QTRY_COMPARE(f.vm->indicator()->turn(), MockTurn::Listening);
        QTRY_VERIFY(!w.item(QStringLiteral("questionColumnWaiting")));
        // Without the waiting row the count drops to the three cards alone. The card shown is
        // still the third; its tag and dimming change with the turn.
        QCOMPARE(w.text(QStringLiteral("questionColumnHeader")), QStringLiteral("Questions · 3"));
        QCOMPARE(w.within(QStringLiteral("mock-answer-card"), QStringLiteral("mock-question-tag-label"))->property("text").toString(),
                 QStringLiteral("Live assist"));
        QVERIFY(!w.item(QStringLiteral("mock-answer-card"))->property("dimmed").toBool());

        QVERIFY(w.click(QStringLiteral("questionRow0")));
        QTRY_COMPARE(w.text(QStringLiteral("answerCardQuestion")), QStringLiteral("First?"));
        // Sent without an answer or a status, so the card has nothing to build a tag from. Its
        // arrival also ends the user's pick of the first question.
        f.server.sendText(frames::questionCard(QStringLiteral("r4"), QStringLiteral("Fourth?")));
        QTRY_COMPARE(w.text(QStringLiteral("answerCardQuestion")), QStringLiteral("Fourth?"));
        QVERIFY(!w.within(QStringLiteral("mock-answer-card"), QStringLiteral("mock-question-tag-label"))); // no answer status

        // The end button asks in the same dialog as the back button, then stops.
        QSignalSpy dialogs(f.vm.get(), &VM::endDialogRequested);
        QVERIFY(w.click(QStringLiteral("desktopEnd")));
        QCOMPARE(dialogs.count(), 1);
        f.vm->answerEndDialog(true);
        QVERIFY(f.waitFor(VM::Page::Ended));
    }

    // With reference answers on a narrow window: the empty state, then one page per card, the
    // counter following the newest, and the question sheet jumping back.
    void phoneAnswerViewPagesThroughTheCards()
    {
        Fixture f;
        f.choices.stored = true;
        f.make();
        QVERIFY(f.startLive());
        Window w;
        QVERIFY(w.load(f.vm.get(), 600));
        QTRY_VERIFY(w.item(QStringLiteral("mock-session-phone")));
        QVERIFY(w.item(QStringLiteral("mock-session-empty")));
        // Unlike the desktop header, the phone's counter leaves out the waiting question: it
        // starts at 0 and then shows the page and the number of cards, "2 / 2" after two.
        QCOMPARE(w.text(QStringLiteral("phoneQuestionsCount")), QStringLiteral("0"));

        f.server.sendText(frames::questionCard(QStringLiteral("r1"), QStringLiteral("First?"), QStringLiteral("One"), QStringLiteral("done")));
        f.server.sendText(frames::questionCard(QStringLiteral("r2"), QStringLiteral("Second?"), QStringLiteral("Two"), QStringLiteral("done")));
        QTRY_COMPARE(w.text(QStringLiteral("phoneQuestionsCount")), QStringLiteral("2 / 2"));
        QVERIFY(!w.item(QStringLiteral("mock-session-empty")));
        // Pages are numbered from zero, so page1 belongs to the second card, and a contentX above
        // zero shows that the pager has moved on from the first.
        QTRY_VERIFY(w.item(QStringLiteral("mock-question-page1")));
        QCOMPARE(w.item(QStringLiteral("mock-question-page1"))->opacity(), 0.45); // followed up on
        QTRY_VERIFY(w.item(QStringLiteral("mock-question-pager"))->property("contentX").toReal() > 0);

        QVERIFY(w.click(QStringLiteral("phoneQuestionsButton")));
        QTRY_VERIFY(w.item(QStringLiteral("questionSheetRow0")));
        QVERIFY(testsupport::waitUntilStill(&w.view)); // the sheet has opened
        QVERIFY(w.click(QStringLiteral("questionSheetRow0")));
        QTRY_COMPARE(w.text(QStringLiteral("phoneQuestionsCount")), QStringLiteral("1 / 2"));
    }

    // The job's title, the interviewer's questions and what was said come from the service:
    // the top bar, the question and transcript columns and the phone's pages show them as
    // written and fetch nothing.
    void outsideTextIsShownAsWritten_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("live");
        // The least number of places where the text must be found. Without it the test could pass
        // on a page that doesn't show the text at all.
        QTest::addColumn<int>("fields");
        // The title in the top bar.
        QTest::newRow("preflight") << 1000 << false << 1;
        // The question's row and card, its transcript line.
        QTest::newRow("desktop session") << 1440 << true << 3;
        // The question's page, its transcript line.
        QTest::newRow("phone session") << 600 << true << 2;
    }
    void outsideTextIsShownAsWritten()
    {
        QFETCH(int, width);
        QFETCH(bool, live);
        QFETCH(int, fields);
        testsupport::MarkupBait bait;
        // Checked first: if the bait weren't listening, a count of no fetches at the end would
        // prove nothing.
        QVERIFY(bait.listening());
        const QString text = bait.text();
        Fixture f;
        f.choices.stored = true;
        f.make(false, text);
        Window w;
        if (live) {
            QVERIFY(f.startLive());
            QVERIFY(w.load(f.vm.get(), width));
            QTRY_VERIFY(w.item(width >= 1000 ? QStringLiteral("mock-session-desktop") : QStringLiteral("mock-session-phone")));
            // The same text serves as question and answer, and the title already holds it, so each
            // place that shows outside text gets it in a single run.
            f.server.sendText(frames::questionCard(QStringLiteral("r1"), text, text, QStringLiteral("done")));
            QVERIFY(f.interviewerSays(QStringLiteral("r2"), text));
            QTRY_COMPARE(f.vm->transcript()->count(), 1);
            // Wide, the transcript column stands beside the answers; narrow, it is a sheet.
            if (width < 1000) {
                QVERIFY(w.click(QStringLiteral("mock-interview-open-transcript")));
            }
        } else {
            QVERIFY(w.load(f.vm.get(), width));
            QTRY_COMPARE(f.vm->preflight(), VM::PreflightState::Ready);
        }
        QVERIFY(testsupport::waitUntilStill(&w.view)); // a sheet has opened, the texts are laid out
        const testsupport::TextsHolding shown = testsupport::textsHolding(w.view.contentItem(), text);
        // More places than listed are accepted, fewer are not.
        QVERIFY2(shown.count >= fields, qPrintable(QStringLiteral("%1 of %2 fields").arg(shown.count).arg(fields)));
        QVERIFY2(shown.asMarkup.isEmpty(), qPrintable(shown.asMarkup.join(QStringLiteral(", "))));
        // A fetch set off by the text would need a moment to arrive, so the count is read only
        // after a second and a half.
        QTest::qWait(1500);
        QCOMPARE(bait.fetches(), 0);
    }

    // Every page at the three widths in both languages, laid out without overlaps; saved as
    // pictures to look at.
    void pictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Two languages by three widths make six rows, with names such as "zh_CN-600" and
        // "en-1440".
        for (const char *language : {"zh_CN", "en"})
            for (int width : {600, 1000, 1440})
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
    }
    void pictures()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QTranslator chinese;
        if (language == QLatin1String("zh_CN")) {
            QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
            QCoreApplication::installTranslator(&chinese);
        }
        // Runs on every way out, including a failed check. For English nothing was installed and
        // the removal has no effect.
        const auto cleanup = qScopeGuard([&] { QCoreApplication::removeTranslator(&chinese); });
        const auto shoot = [&](Window &w, const char *page) {
            // Gives the page a moment to settle, so that neither the layout check nor the picture
            // catches it halfway. The files get names such as "preflight-en-600".
            QTest::qWait(150);
            KESTROVA_VERIFY_LAYOUT(&w.view, QString::fromLatin1(page));
            QVERIFY(testsupport::savePicture(w.view.grabWindow(), QStringLiteral("mock_interview_pictures"),
                                             QStringLiteral("%1-%2-%3").arg(QLatin1String(page), language).arg(width)));
        };
        Fixture f;
        f.make(false, QStringLiteral("Senior backend engineer"));
        Window w;
        QVERIFY(w.load(f.vm.get(), width));
        QTRY_COMPARE(f.vm->preflight(), VM::PreflightState::Ready);
        shoot(w, "preflight");

        QVERIFY(f.startLive());
        QVERIFY(f.interviewerSays(QStringLiteral("r1"), QStringLiteral("Walk me through a system you designed.")));
        // The interviewer's line must have settled before the candidate's is sent, so that the
        // transcript has a fixed order in the pictures.
        QTRY_COMPARE(f.vm->transcript()->count(), 1);
        f.server.sendText(frames::caption(QStringLiteral("u1"), QStringLiteral("user"),
                                          QStringLiteral("Our payments ledger: one writer, many readers."), true));
        f.server.sendText(frames::speechStarted(QStringLiteral("u2")));
        QTRY_COMPARE(f.vm->indicator()->turn(), MockTurn::Listening);
        shoot(w, "session");
        // The end button's question.
        QTRY_VERIFY(w.item(width >= 1000 ? QStringLiteral("desktopEnd") : QStringLiteral("phoneEnd")));
        QVERIFY(w.click(width >= 1000 ? QStringLiteral("desktopEnd") : QStringLiteral("phoneEnd")));
        QTRY_VERIFY(w.item(QStringLiteral("mock-interview-end-message")));
        QTest::qWait(300);
        shoot(w, "end-dialog");
        QVERIFY(w.click(QStringLiteral("mock-interview-end-cancel")));
        QTRY_VERIFY(!w.item(QStringLiteral("mock-interview-end-message")));
        // The transcript: a rail beside the stage on wide windows, a sheet on narrow ones.
        QVERIFY(w.click(width >= 1000 ? QStringLiteral("mock-interview-toggle-transcript")
                                      : QStringLiteral("mock-interview-open-transcript")));
        QTest::qWait(300);
        shoot(w, "session-transcript");
        // The narrow layout's sheet is closed before the interview ends, so that it doesn't cover
        // the ended page. The rail of the wide layout stands beside the stage and can stay.
        if (width < 1000)
            QTest::keyClick(&w.view, Qt::Key_Escape);

        f.server.sendText(frames::ended(QStringLiteral("completed")));
        QVERIFY(f.waitFor(VM::Page::Ended));
        shoot(w, "ended");

        // With reference answers: three cards, the newest being written, the candidate speaking.
        Fixture g;
        // A fresh fixture and window, since the first session has already ended and the choice for
        // reference answers must be stored before the view model is made.
        g.choices.stored = true;
        g.make(false, QStringLiteral("Senior backend engineer"));
        Window answers;
        QVERIFY(answers.load(g.vm.get(), width));
        QVERIFY(g.startLive());
        // Live with no card yet, which gives the picture of the empty answer view.
        shoot(answers, "answers-waiting");
        QVERIFY(g.interviewerSays(QStringLiteral("r1"), QStringLiteral("Walk me through a system you designed.")));
        g.server.sendText(frames::questionCard(QStringLiteral("r1"), QStringLiteral("Walk me through a system you designed."),
                                               QStringLiteral("**Context**: a payments ledger serving 2k requests a second.\n\n"
                                                              "- Split writes from reads\n- Idempotent retries keyed by request id"),
                                               QStringLiteral("done")));
        g.server.sendText(frames::questionCard(QStringLiteral("r2"), QStringLiteral("How did you keep it consistent?"),
                                               QStringLiteral("Every transfer is one transaction; balances are derived."),
                                               QStringLiteral("done")));
        g.server.sendText(frames::questionCard(QStringLiteral("r3"), QStringLiteral("What would you change today?"),
                                               QStringLiteral("I would move the reconciliation"), QStringLiteral("writing")));
        g.server.sendText(frames::caption(QStringLiteral("u1"), QStringLiteral("user"),
                                          QStringLiteral("I would move the reconciliation into a separate service."), true));
        g.server.sendText(frames::speechStarted(QStringLiteral("u2")));
        QTRY_COMPARE(g.vm->indicator()->turn(), MockTurn::Listening);
        // Turn and cards are both awaited, so the picture shows all three questions with the
        // candidate speaking.
        QTRY_COMPARE(g.vm->questions()->count(), 3);
        QTest::qWait(400); // the phone pager's turn to the newest page
        shoot(answers, "answers");

        // A service failure ends on the failure page.
        g.server.sendText(frames::error());
        QVERIFY(g.waitFor(VM::Page::Failure));
        shoot(answers, "failure");
    }

    void preflightPageInChinese()
    {
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        // Installed before the page is created, so that its texts are looked up in Chinese from
        // the start.
        QCoreApplication::installTranslator(&chinese);
        Fixture f;
        f.engine->permission = S::denied;
        f.make();
        Window w;
        const bool loaded = w.load(f.vm.get(), 1200);
        // The results are kept in variables and checked at the end, because a failed check returns
        // at once and would skip the removal of the translator.
        const bool blocked =
            QTest::qWaitFor([&] { return f.vm->preflight() == VM::PreflightState::PermissionBlocked; }, testsupport::kEventWaitMs);
        QTest::qWait(10);
        const QString status = w.text(QStringLiteral("mock-interview-microphone-status"));
        // The label is read only if the button is shown; otherwise the string stays empty and the
        // comparison below fails cleanly.
        const QString primary = w.item(QStringLiteral("mock-interview-preflight-primary"))
                                    ? w.item(QStringLiteral("mock-interview-preflight-primary"))->property("label").toString()
                                    : QString();
        QCoreApplication::removeTranslator(&chinese);
        QVERIFY(loaded && blocked);
        QCOMPARE(status, QStringLiteral(u"\u9700\u8981\u5728\u7cfb\u7edf\u8bbe\u7f6e\u91cc\u5f00\u542f"));
        QCOMPARE(primary, QStringLiteral(u"\u53bb\u8bbe\u7f6e\u5f00\u542f\u9ea6\u514b\u98ce"));
    }
};

// Supplies the program's main function. The .moc file is included after it because the test class
// is declared in a source file and not in a header; without it the meta-object through which
// QtTest finds the slots would be missing.
KESTROVA_GUI_TEST_MAIN(TestMockInterviewLiveScreen)
#include "tst_mock_interview_live_screen.moc"
