#include "channel_peer.h"
#include "platform/window/desktop_window_client.h"
#include "utils/app_exception.h"
#include "coro_wait.h"
#include "test_environment.h"

#include <QCoroTask>
#include <QtTest>

class TestDesktopWindowClient : public QObject {
    Q_OBJECT
private slots:
    void answersHostRequests_data();
    void answersHostRequests();
    void callsReachTheHost();
    void hostErrorReachesTheCaller();
    void unhandledCallNamesItsMethod();
};

void TestDesktopWindowClient::answersHostRequests_data()
{
    QTest::addColumn<bool>("withHandler");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("handled");
    QTest::newRow("close, no handler") << false << "closeRequested" << false << "";
    QTest::newRow("quit, no handler") << false << "quitRequested" << false << "";
    QTest::newRow("close, handler") << true << "closeRequested" << true << "close";
    QTest::newRow("quit, handler") << true << "quitRequested" << true << "quit";
    QTest::newRow("unknown, handler") << true << "minimise" << false << "";
}

void TestDesktopWindowClient::answersHostRequests()
{
    QFETCH(bool, withHandler);
    QFETCH(QString, method);
    QFETCH(bool, answer);
    QFETCH(QString, handled);
    BinaryMessenger host, app;
    BinaryMessenger::connectPair(&host, &app);
    MethodChannelDesktopWindowClient client(&app);
    ChannelPeer hostSide(&host, MethodChannelDesktopWindowClient::kChannelName);
    QStringList requests;
    if (withHandler) {
        client.setRequestHandler([&](DesktopWindowRequest r) {
            requests << (r == DesktopWindowRequest::close ? QStringLiteral("close") : QStringLiteral("quit"));
        });
    }
    const MethodResult result = hostSide.invoke(method);
    QVERIFY(result.isSuccess());
    QCOMPARE(result.value().typeId(), QMetaType::Bool);
    QCOMPARE(result.value().toBool(), answer);
    QCOMPARE(requests, handled.isEmpty() ? QStringList() : QStringList{handled});

    // Removing the handler makes the host fall back again.
    client.setRequestHandler({});
    QCOMPARE(hostSide.invoke(QStringLiteral("closeRequested")).value().toBool(), false);
}

void TestDesktopWindowClient::callsReachTheHost()
{
    BinaryMessenger host, app;
    BinaryMessenger::connectPair(&host, &app);
    MethodChannelDesktopWindowClient client(&app);
    ChannelPeer hostSide(&host, MethodChannelDesktopWindowClient::kChannelName);
    for (const char *m : {"setCloseGuard", "hideWindow", "quit"})
        hostSide.reply(QString::fromLatin1(m), MethodResult::success());
    testsupport::awaitTask(client.setCloseGuard(false));
    testsupport::awaitTask(client.setCloseGuard(true));
    testsupport::awaitTask(client.hideWindow());
    testsupport::awaitTask(client.quit());
    const auto calls = hostSide.calls();
    QCOMPARE(hostSide.methods(), (QStringList{QStringLiteral("setCloseGuard"), QStringLiteral("setCloseGuard"),
                                             QStringLiteral("hideWindow"), QStringLiteral("quit")}));
    QCOMPARE(calls.at(0).arguments, QVariant(QVariantMap{{QStringLiteral("enabled"), false}}));
    QCOMPARE(calls.at(1).arguments, QVariant(QVariantMap{{QStringLiteral("enabled"), true}}));
}

void TestDesktopWindowClient::hostErrorReachesTheCaller()
{
    BinaryMessenger host, app;
    BinaryMessenger::connectPair(&host, &app);
    MethodChannelDesktopWindowClient client(&app);
    ChannelPeer hostSide(&host, MethodChannelDesktopWindowClient::kChannelName);
    hostSide.reply(QStringLiteral("setCloseGuard"), MethodResult::failure(QStringLiteral("window_gone"), QStringLiteral("窗口不存在")));
    bool caught = false;
    try {
        testsupport::awaitTask(client.setCloseGuard(true));
    } catch (const PlatformException &e) {
        caught = e.code == QLatin1String("window_gone") && e.message == QStringLiteral("窗口不存在");
    }
    QVERIFY(caught);
}

// The failure names the call, read after the wait: the name must outlive the caller's
// temporary.
void TestDesktopWindowClient::unhandledCallNamesItsMethod()
{
    BinaryMessenger host, app;
    BinaryMessenger::connectPair(&host, &app);
    MethodChannelDesktopWindowClient client(&app);
    ChannelPeer hostSide(&host, MethodChannelDesktopWindowClient::kChannelName);
    QString message;
    try {
        testsupport::awaitTask(client.quit());
    } catch (const PlatformException &e) {
        QCOMPARE(e.code, QStringLiteral("not_implemented"));
        message = e.message;
    }
    QCOMPARE(message, QStringLiteral("No handler for quit on ") + MethodChannelDesktopWindowClient::kChannelName);
}

KESTROVA_TEST_MAIN(TestDesktopWindowClient)
#include "tst_desktop_window_client.moc"
