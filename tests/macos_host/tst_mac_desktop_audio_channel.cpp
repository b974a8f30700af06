/*
 * Drives the desktop audio channel from the application's side and checks both its replies and
 * what it asks of the capture engine. A ChannelPeer sends calls through one messenger of a
 * connected pair; the channel, registered on the other, hands them to a FakeCapture that records
 * them and completes at once, so reply and record can be compared as soon as invoke returns.
 * Events travel the other way, from the fake's onEvent to peers on the event channel. The objects
 * are rebuilt around each test, so the recorded lists and counters start empty.
 */
#include "channel_peer.h"
#include "mac_desktop_audio_channel.h"
#include "test_environment.h"

namespace {

using SourceSet = QSet<QString>;

// Records what the channel asks of it and answers as scripted.
class FakeCapture : public QObject, public MacDesktopAudioCapturing {
public:
    QList<SourceSet> starts;
    std::optional<DesktopAudioError> startError;
    int stops = 0;

    QVariantMap permissionStatus() override
    {
        return {{"screen_capture_granted", true}, {"microphone_granted", false}};
    }
    void requestPermissions(const SourceSet &, std::function<void(const QVariantMap &)> completion) override
    {
        completion(permissionStatus());
    }
    void start(const SourceSet &sources, StartCompletion completion) override
    {
        // Recorded even when startError is set, so the list counts attempts, not successes.
        starts.append(sources);
        completion(startError);
    }
    void stop(std::function<void()> completion) override
    {
        ++stops;
        // The completion may be empty here, and calling an empty std::function throws.
        if (completion)
            completion();
    }
    // Calls onEvent without testing it, so a handler must be in place even while no application
    // listens.
    void send(const QVariantMap &event) { onEvent(event); }
};

QVariantMap sourcesArgument(const QVariant &sources)
{
    return {{"sources", sources}};
}

} // namespace

// Makes the set usable as a test data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SourceSet)

class MacDesktopAudioChannelTest : public QObject {
    Q_OBJECT

    BinaryMessenger *host = nullptr;
    BinaryMessenger *library = nullptr;
    FakeCapture *capture = nullptr;
    MacDesktopAudioChannel *channel = nullptr;
    ChannelPeer *app = nullptr;

private slots:
    void init()
    {
        host = new BinaryMessenger(this);
        library = new BinaryMessenger(this);
        BinaryMessenger::connectPair(host, library);
        capture = new FakeCapture;
        channel = new MacDesktopAudioChannel(capture, this); // takes the engine
        channel->registerChannels(host);
        app = new ChannelPeer(library, MacDesktopAudioChannel::kMethodChannelName, this);
    }
    void cleanup()
    {
        // Undone in the reverse order of init, so that the peer and the channel go before the
        // messengers they use. The capture is missing here because the channel took it; deleting
        // it as well would free it twice. The parent is the test object, which outlives the single
        // test, so without these deletes the objects would pile up.
        delete app;
        delete channel;
        delete library;
        delete host;
    }

    void startSources_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<SourceSet>("expected");
        // The fallback whenever the arguments name no usable source: both sources are started and
        // no error is replied.
        const SourceSet both{"system", "microphone"};
        QTest::newRow("no arguments") << QVariant() << both;
        QTest::newRow("not a map") << QVariant(QVariantList{"microphone"}) << both;
        QTest::newRow("no sources entry") << QVariant(QVariantMap{{"other", 1}}) << both;
        QTest::newRow("empty list") << QVariant(sourcesArgument(QVariantList{})) << both;
        QTest::newRow("only unknown") << QVariant(sourcesArgument(QVariantList{"bogus"})) << both;
        QTest::newRow("a text, not a list") << QVariant(sourcesArgument("system")) << both;
        // One entry of the wrong type spoils the whole list, so "system" alone is not the result;
        // an unknown text, as in the next row, is merely dropped.
        QTest::newRow("a number among them") << QVariant(sourcesArgument(QVariantList{"system", 1})) << both;
        QTest::newRow("microphone and unknown") << QVariant(sourcesArgument(QVariantList{"microphone", "x"}))
                                                << SourceSet{"microphone"};
        QTest::newRow("repeated microphone") << QVariant(sourcesArgument(QVariantList{"microphone", "microphone"}))
                                             << SourceSet{"microphone"};
        QTest::newRow("system alone") << QVariant(sourcesArgument(QVariantList{"system"})) << SourceSet{"system"};
        QTest::newRow("letter case counts") << QVariant(sourcesArgument(QVariantList{"System"})) << both;
    }
    void startSources()
    {
        QFETCH(QVariant, arguments);
        QFETCH(SourceSet, expected);
        const MethodResult result = app->invoke("start", arguments);
        QVERIFY(result.isSuccess());
        QVERIFY(result.value().isNull());
        // The whole list is compared, so one call must lead to exactly one start.
        QCOMPARE(capture->starts, QList<SourceSet>{expected});
    }

    void argumentsThatCannotTravelStartNothing()
    {
        // A date is no value of the channel codec: the call fails for the application and
        // the host never hears of it (it once arrived without arguments: both sources).
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not sent"));
        const MethodResult result = app->invoke(
            "start", QVariantMap{{"sources", QVariantList{"microphone"}}, {"at", QDateTime::currentDateTime()}});
        QVERIFY(result.isError());
        QCOMPARE(result.error().code, QStringLiteral("codec_error"));
        QVERIFY(capture->starts.isEmpty());

        // The refused call must leave the channel usable, and the single recorded start has to be
        // this one.
        QVERIFY(app->invoke("start", sourcesArgument(QVariantList{"microphone"})).isSuccess());
        QCOMPARE(capture->starts, QList<SourceSet>{SourceSet{"microphone"}});
    }

    void failedStartAnswersOneCode()
    {
        capture->startError = MacDesktopAudioCapture::captureError(
            "microphone_permission_denied", "未获得麦克风权限，请在系统设置中允许后重试。");
        const MethodResult result = app->invoke("start", sourcesArgument(QVariantList{"microphone"}));
        QVERIFY(result.isError());
        // The engine's own code is replaced by one fixed code; only its message reaches the
        // application.
        QCOMPARE(result.error().code, QStringLiteral("desktop_audio_start_failed"));
        QCOMPARE(result.error().message, QStringLiteral("未获得麦克风权限，请在系统设置中允许后重试。"));
        QVERIFY(result.error().details.isNull());
    }

    void methods_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        const QVariant permissions = QVariantMap{{"screen_capture_granted", true}, {"microphone_granted", false}};
        QTest::newRow("checkPermissions") << "checkPermissions" << int(MethodResult::Kind::Success) << permissions;
        QTest::newRow("requestPermissions") << "requestPermissions" << int(MethodResult::Kind::Success) << permissions;
        QTest::newRow("stop") << "stop" << int(MethodResult::Kind::Success) << QVariant();
        // Method names are compared with their letter case, so "Start" must not reach the engine
        // as "start" would.
        QTest::newRow("Start") << "Start" << int(MethodResult::Kind::NotImplemented) << QVariant();
        QTest::newRow("pause") << "pause" << int(MethodResult::Kind::NotImplemented) << QVariant();
    }
    void methods()
    {
        QFETCH(QString, method);
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        const MethodResult result = app->invoke(method);
        QCOMPARE(int(result.kind()), kind);
        // An invalid QVariant in the column stands for "no value expected".
        if (value.isValid())
            QCOMPARE(result.value(), value);
        else
            QVERIFY(result.value().isNull());
        QVERIFY(capture->starts.isEmpty());
        QCOMPARE(capture->stops, method == QLatin1String("stop") ? 1 : 0);
    }

    void eventsReachOnlyTheLatestListener()
    {
        ChannelPeer first(library, MacDesktopAudioChannel::kEventChannelName);
        ChannelPeer second(library, MacDesktopAudioChannel::kEventChannelName);
        const auto status = [](const QString &state) {
            return QVariantMap{{"type", "status"}, {"state", state}, {"message", ""}};
        };

        capture->send(status("before listening"));
        first.listen();
        QVERIFY(app->invoke("checkPermissions").isSuccess()); // the listen has been served
        capture->send(status("to first"));
        QTRY_COMPARE(first.events(), QVariantList{status("to first")});

        second.listen();
        QVERIFY(app->invoke("checkPermissions").isSuccess());
        // The length is given because the data ends in a zero byte, which would be lost from a
        // plain C string.
        const QVariantMap frame{{"type", "audio_frame"}, {"source", "system"}, {"sequence", qint64(0)},
                                {"bytes", QByteArray("\x01\x00", 2)}};
        capture->send(frame);
        QTRY_COMPARE(second.events(), QVariantList{frame});

        second.cancel();
        QVERIFY(app->invoke("checkPermissions").isSuccess());
        capture->send(status("after cancel"));
        second.listen();
        QVERIFY(app->invoke("checkPermissions").isSuccess());
        capture->send(status("again"));
        // Two events are the frame and "again": what was sent between cancel and the new listen is
        // dropped, not kept for later.
        QTRY_COMPARE(second.events().size(), 2);
        QCOMPARE(second.events().last(), QVariant(status("again")));
        // The first peer did not cancel; the second one's listen alone ended its supply.
        QCOMPARE(first.events().size(), 1);
    }
};

KESTROVA_TEST_MAIN(MacDesktopAudioChannelTest)
#include "tst_mac_desktop_audio_channel.moc"
