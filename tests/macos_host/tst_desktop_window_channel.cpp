/*
 * Checks the host side of a window channel by linking two in-memory messengers and scripting the
 * application's answers at the far end. A close or quit request travels from the channel to the
 * application peer; its answer, or silence until the fake clock reaches the reply timeout, decides
 * whether the hide or terminate callback runs. Those callbacks merely count, so the tests read
 * counters, the peer's list of received methods and the channel's own flags. Calls in the other
 * direction, such as setCloseGuard, go through the peer's invoke().
 */
#include "channel_peer.h"
#include "desktop_window_channel.h"
#include "fake_clock.h"
#include "test_environment.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

namespace {

// The callbacks capture this, so a Fixture has to stay where it was built. application is declared
// last and so destroyed first, while the messenger it points to still exists.
struct Fixture {
    BinaryMessenger host;
    BinaryMessenger app;
    FakeClock clock;
    QWindow window;
    int hides = 0;
    int terminates = 0;
    DesktopWindowChannel *channel = nullptr;
    std::unique_ptr<ChannelPeer> application;

    Fixture()
    {
        BinaryMessenger::connectPair(&host, &app);
        // Counting in place of hiding or terminating keeps the test process alive and lets a test
        // see a callback that runs twice.
        channel = DesktopWindowChannel::registerWith(
            &host, &window,
            {[this](QWindow *) { ++hides; }, [this]() { ++terminates; }, &clock}, &window);
        application = std::make_unique<ChannelPeer>(&app, DesktopWindowChannel::kChannelName);
    }

    // Gives messages real event-loop time to reach the peer. The timeout runs on the fake clock,
    // so waiting here brings it no closer.
    void settle() { QCoreApplication::processEvents(); QTest::qWait(5); }
};

} // namespace

class TestDesktopWindowChannel : public QObject {
    Q_OBJECT
private slots:
    void closeAnswer_data();
    void closeAnswer();
    void silenceHidesAfterTimeoutAndLateTrueIsIgnored();
    void oneRequestAtATime();
    void quitFallbackConfirmsAndTerminates();
    void setCloseGuardNeedsARealBoolean_data();
    void setCloseGuardNeedsARealBoolean();
    void hideQuitAndUnknownMethods();
};

// A boolean true is the one answer here that keeps the window. Null, the text "true", an error and
// a missing handler each hide it once.
void TestDesktopWindowChannel::closeAnswer_data()
{
    QTest::addColumn<MethodResult>("answer");
    QTest::addColumn<int>("hides");
    QTest::newRow("true keeps the window") << MethodResult::success(true) << 0;
    QTest::newRow("false hides") << MethodResult::success(false) << 1;
    QTest::newRow("null hides") << MethodResult::success() << 1;
    QTest::newRow("text true hides") << MethodResult::success(QStringLiteral("true")) << 1;
    QTest::newRow("error hides") << MethodResult::failure(QStringLiteral("boom")) << 1;
    QTest::newRow("not implemented hides") << MethodResult::notImplemented() << 1;
}

void TestDesktopWindowChannel::closeAnswer()
{
    QFETCH(MethodResult, answer);
    QFETCH(int, hides);
    Fixture f;
    f.application->reply(QStringLiteral("closeRequested"), answer);
    f.channel->requestClose();
    QTRY_VERIFY(!f.channel->awaitingReply());
    QCOMPARE(f.hides, hides);
    // hides is compared again past the timeout because a timer left armed after the answer would
    // raise it, for example from 1 to 2.
    f.clock.advance(DesktopWindowChannel::kReplyTimeoutMs + 1000); // the timeout changes nothing now
    QCOMPARE(f.hides, hides);
    QCOMPARE(f.application->methods(), QStringList{QStringLiteral("closeRequested")});
}

void TestDesktopWindowChannel::silenceHidesAfterTimeoutAndLateTrueIsIgnored()
{
    Fixture f;
    f.application->staySilent(QStringLiteral("closeRequested"));
    f.channel->requestClose();
    f.settle();
    // Stops one millisecond short to pin the boundary: at kReplyTimeoutMs - 1 the request is still
    // open, and the next millisecond hides the window.
    f.clock.advance(DesktopWindowChannel::kReplyTimeoutMs - 1);
    QCOMPARE(f.hides, 0);
    QVERIFY(f.channel->awaitingReply());
    f.clock.advance(1);
    QCOMPARE(f.hides, 1);
    QVERIFY(!f.channel->awaitingReply());
    // The application's late "true" for that request changes nothing.
    f.application->reply(QStringLiteral("closeRequested"), MethodResult::success(true));
    f.channel->requestClose();
    QTRY_VERIFY(!f.channel->awaitingReply());
    // Still the 1 from the timeout: the second request is answered true, which adds no hide.
    QCOMPARE(f.hides, 1);
}

void TestDesktopWindowChannel::oneRequestAtATime()
{
    Fixture f;
    f.application->staySilent(QStringLiteral("closeRequested"));
    // For quitRequested, false lets the quit go ahead, so terminates staying at 0 further down
    // shows that the earlier requestQuit() had no effect.
    f.application->reply(QStringLiteral("quitRequested"), MethodResult::success(false));
    f.channel->requestClose();
    f.channel->requestClose(); // dropped
    f.channel->requestQuit();  // dropped without asking
    f.settle();
    QCOMPARE(f.application->methods(), QStringList{QStringLiteral("closeRequested")});
    f.clock.advance(DesktopWindowChannel::kReplyTimeoutMs);
    QCOMPARE(f.hides, 1);
    QCOMPARE(f.terminates, 0);
    // Settled: the next request asks again.
    f.channel->requestQuit();
    QTRY_COMPARE(f.terminates, 1);
    // Exactly two entries: the dropped close and quit were not queued for later either.
    QCOMPARE(f.application->methods(),
             (QStringList{QStringLiteral("closeRequested"), QStringLiteral("quitRequested")}));
}

// Silence counts as consent to quit: quitConfirmed() is false while the answer is open, and at the
// timeout it turns true and the terminate callback runs once.
void TestDesktopWindowChannel::quitFallbackConfirmsAndTerminates()
{
    Fixture f;
    f.application->staySilent(QStringLiteral("quitRequested"));
    f.channel->requestQuit();
    f.settle();
    QVERIFY(!f.channel->quitConfirmed());
    f.clock.advance(DesktopWindowChannel::kReplyTimeoutMs);
    QVERIFY(f.channel->quitConfirmed());
    QCOMPARE(f.terminates, 1);
}

void TestDesktopWindowChannel::setCloseGuardNeedsARealBoolean_data()
{
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("true") << QVariant(QVariantMap{{QStringLiteral("enabled"), true}}) << true;
    QTest::newRow("false") << QVariant(QVariantMap{{QStringLiteral("enabled"), false}}) << false;
    // QVariant::toBool() would turn both this text and the number 1 into true, so these rows fail
    // if the type check is replaced by a conversion.
    QTest::newRow("text yes") << QVariant(QVariantMap{{QStringLiteral("enabled"), QStringLiteral("yes")}}) << false;
    QTest::newRow("number 1") << QVariant(QVariantMap{{QStringLiteral("enabled"), 1}}) << false;
    QTest::newRow("missing key") << QVariant(QVariantMap{}) << false;
    QTest::newRow("not a map") << QVariant(QVariantList{true}) << false;
}

void TestDesktopWindowChannel::setCloseGuardNeedsARealBoolean()
{
    QFETCH(QVariant, arguments);
    QFETCH(bool, enabled);
    Fixture f;
    // The guard is switched on first, so the rows expecting false prove that the call turned it
    // off and not that it was off from the start.
    QVERIFY(f.application->invoke(QStringLiteral("setCloseGuard"), QVariantMap{{QStringLiteral("enabled"), true}}).isSuccess());
    QVERIFY(f.channel->closeGuardEnabled());
    const MethodResult result = f.application->invoke(QStringLiteral("setCloseGuard"), arguments);
    // Malformed arguments still give a success with an empty value; the application sees no error
    // for them.
    QVERIFY(result.isSuccess());
    QVERIFY(!result.value().isValid() || result.value().isNull());
    QCOMPARE(f.channel->closeGuardEnabled(), enabled);
}

void TestDesktopWindowChannel::hideQuitAndUnknownMethods()
{
    Fixture f;
    f.application->invoke(QStringLiteral("setCloseGuard"), QVariantMap{{QStringLiteral("enabled"), true}});
    QVERIFY(f.application->invoke(QStringLiteral("hideWindow")).isSuccess());
    QCOMPARE(f.hides, 1); // the guard is not consulted

    QVERIFY(f.application->invoke(QStringLiteral("quit")).isSuccess());
    // Waits because the terminate callback may come after the reply to quit.
    QTRY_COMPARE(f.terminates, 1);
    QVERIFY(f.channel->quitConfirmed());

    QVERIFY(f.application->invoke(QStringLiteral("closeWindow")).isNotImplemented());
}

// The moc include has to follow the class, since a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same file.
KESTROVA_GUI_TEST_MAIN(TestDesktopWindowChannel)
#include "tst_desktop_window_channel.moc"
