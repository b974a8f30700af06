/*
 * Checks the mock interview audio channel from the application's side: argument checks, client
 * lease, run generations, error replies, events and teardown. Calls go from a ChannelPeer through
 * paired messengers to the channel, which passes the accepted ones to a FakeEngine. Two pieces of
 * state decide about a call: the lease, held by the test and shared with the channel by pointer,
 * names the owning client, and the generation that start returned must come back with enqueue and
 * interrupt. A test therefore starts as some client first, or its enqueue is answered with
 * stale_generation.
 */
#include "channel_peer.h"
#include "l10n/app_translator.h"
#include "mac_mock_interview_audio_channel.h"
#include "test_environment.h"

namespace {

// Records what the channel asks of it; starts hand out rising generations.
class FakeEngine : public QObject, public MacMockInterviewAudioEngineProtocol {
public:
    qint64 generation = 0;
    int stops = 0;
    int disposes = 0;
    QList<std::pair<qint64, QString>> enqueued;
    // An entry without a value is an interrupt that named no response.
    QList<std::optional<QString>> interrupts;
    std::optional<MockInterviewAudioFailure> enqueueFailure;
    bool throwPlainError = false;

    QVariantMap checkSupport() override
    {
        return {{"supported", true}, {"platform", QStringLiteral("macos")}, {"voiceProcessingAvailable", true}};
    }
    QVariantMap permissionStatus() override { return {{"status", QStringLiteral("granted")}}; }
    void requestPermission(std::function<void(const QVariantMap &)> completion) override
    {
        completion(permissionStatus());
    }
    QVariantMap start() override
    {
        // Thrown before the generation rises, and deliberately not a MockInterviewAudioFailure, so
        // the channel has to handle a foreign exception type.
        if (throwPlainError)
            throw std::runtime_error("the sound server went away");
        // Incremented before it is returned: the first run is 1, and 0 does not name a run.
        return {{"generation", ++generation}};
    }
    void stop() override { ++stops; }
    void dispose() override { ++disposes; }
    QVariantMap enqueue(std::optional<qint64> g, const QString &id, const QByteArray &, bool) override
    {
        if (enqueueFailure)
            throw *enqueueFailure;
        // -1 marks a missing generation; it cannot be confused with a real one, since those must
        // be positive.
        enqueued.append({g.value_or(-1), id});
        return {{"accepted", true}, {"queuedBytes", 4}};
    }
    void interrupt(std::optional<qint64>, const std::optional<QString> &id) override { interrupts.append(id); }
};

QVariantMap enqueueArgs(qint64 generation)
{
    // A valid call that the argument rows spoil one entry at a time. The blanks around the
    // response id are there to show that it reaches the engine untrimmed, unlike the lease id.
    return {{"generation", generation}, {"responseId", " r1 "}, {"pcm", QByteArray(4, '\0')}, {"isFinal", false}};
}

QVariantMap without(QVariantMap map, const QStringList &keys)
{
    // The map is a copy, so the caller's valid arguments stay whole for the next row; the same
    // holds for with.
    for (const QString &key : keys)
        map.remove(key);
    return map;
}

QVariantMap with(QVariantMap map, const QString &key, const QVariant &value)
{
    map.insert(key, value);
    return map;
}

} // namespace

class MacMockInterviewAudioChannelTest : public QObject {
    Q_OBJECT
    AppTranslator translator{nullptr};
    BinaryMessenger *host = nullptr;
    BinaryMessenger *library = nullptr;
    FakeEngine *engine = nullptr;
    // The channel keeps using this through a pointer, so it has to outlive the channel; as a
    // member it does.
    MockInterviewAudioClientLease lease;
    MacMockInterviewAudioChannel *channel = nullptr;
    ChannelPeer *app = nullptr;

    qint64 startAs(const QString &client)
    {
        const MethodResult result = app->invoke("start", QVariantMap{{"clientLeaseId", client}});
        // A failed start gives 0, because a missing value converts to 0, and no run has that
        // number.
        return result.value().toMap().value("generation").toLongLong();
    }

private slots:
    void init()
    {
        host = new BinaryMessenger(this);
        library = new BinaryMessenger(this);
        BinaryMessenger::connectPair(host, library);
        engine = new FakeEngine;
        // The member survives from test to test, and an owner left over from the last one would
        // change who may stop or take over.
        lease = {};
        channel = new MacMockInterviewAudioChannel(engine, &lease, this); // takes the engine
        channel->registerChannels(host);
        app = new ChannelPeer(library, MacMockInterviewAudioChannel::kMethodChannelName, this);
    }
    void cleanup()
    {
        // The channel goes before the messengers it is registered on. The engine was handed to the
        // channel, so it is not deleted here.
        delete app;
        delete channel;
        delete library;
        delete host;
    }

    void argumentChecks_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("message");
        // Generation 1 is the run that argumentChecks starts first, so a row is refused for its
        // spoiled argument and not for being stale.
        const QVariantMap good = enqueueArgs(1);
        QTest::newRow("start without arguments") << "start" << QVariant() << "arguments 必须是 map。";
        QTest::newRow("blank lease") << "start" << QVariant(QVariantMap{{"clientLeaseId", "  "}}) << "clientLeaseId 不能为空。";
        QTest::newRow("lease not a text") << "stop" << QVariant(QVariantMap{{"clientLeaseId", 3}}) << "clientLeaseId 必须是字符串。";
        // 2.0 and true could both be converted to a positive integer; the check looks at the type
        // and refuses them.
        QTest::newRow("generation 2.0") << "enqueue" << QVariant(with(good, "generation", 2.0)) << "generation 必须是正整数。";
        QTest::newRow("generation true") << "enqueue" << QVariant(with(good, "generation", true)) << "generation 必须是正整数。";
        QTest::newRow("generation 0") << "enqueue" << QVariant(with(good, "generation", 0)) << "generation 必须是正整数。";
        QTest::newRow("generation missing") << "enqueue" << QVariant(without(good, {"generation"})) << "generation 必须是正整数。";
        // With two entries missing only one is reported, which fixes the order: responseId is
        // checked before pcm.
        QTest::newRow("responseId and pcm missing") << "enqueue" << QVariant(without(good, {"responseId", "pcm"}))
                                                    << "responseId 必须是字符串。";
        QTest::newRow("pcm missing") << "enqueue" << QVariant(without(good, {"pcm"})) << "pcm 必须是 Uint8List。";
        QTest::newRow("isFinal not a Boolean") << "enqueue" << QVariant(with(good, "isFinal", 1)) << "isFinal 必须是布尔值。";
        QTest::newRow("interrupt responseId not a text")
            << "interrupt" << QVariant(QVariantMap{{"generation", 1}, {"responseId", 5}}) << "responseId 必须是字符串。";
        QTest::newRow("interrupt generation -1") << "interrupt" << QVariant(QVariantMap{{"generation", -1}})
                                                 << "generation 必须是正整数。";
    }
    void argumentChecks()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, message);
        startAs("client-a");
        const MethodResult result = app->invoke(method, arguments);
        QVERIFY(result.isError());
        QCOMPARE(result.error().code, QString("invalid_arguments"));
        QCOMPARE(result.error().message, message);
        QCOMPARE(result.error().details, QVariant(QVariantMap{{"recoverable", false}}));
        // The refusal must come before the engine is asked for anything.
        QVERIFY(engine->enqueued.isEmpty());
        QVERIFY(engine->interrupts.isEmpty());
    }

    void queriesAndUnknownMethods()
    {
        QCOMPARE(app->invoke("checkSupport").value(),
                 QVariant(QVariantMap{{"supported", true}, {"platform", "macos"}, {"voiceProcessingAvailable", true}}));
        QCOMPARE(app->invoke("checkPermission").value(), QVariant(QVariantMap{{"status", "granted"}}));
        QCOMPARE(app->invoke("requestPermission").value(), QVariant(QVariantMap{{"status", "granted"}}));
        QVERIFY(app->invoke("diagnostics").isNotImplemented());
        QVERIFY(app->invoke("setVolume", QVariantMap{}).isNotImplemented());
    }

    // A later client's start takes the engine over; the earlier client's requests then
    // belong to a run that is no longer its own.
    void leaseTakeoverMakesTheOldClientStale()
    {
        // No client has started, so generation 1 belongs to nobody yet, even though the arguments
        // are valid.
        QCOMPARE(app->invoke("enqueue", enqueueArgs(1)).error().code, QString("stale_generation"));
        const qint64 first = startAs("client-a");
        // The engine is still running for client-a, so it is stopped once before the new run. The
        // generations are then 1 for client-a and 2 for client-b.
        const qint64 second = startAs("client-b");
        QCOMPARE(engine->stops, 1);
        QCOMPARE(lease.ownerID, QString("client-b"));

        const MethodResult stale = app->invoke("enqueue", enqueueArgs(first));
        QCOMPARE(stale.error().code, QString("stale_generation"));
        QCOMPARE(stale.error().message, QString("请求不属于当前音频 generation。"));
        QCOMPARE(app->invoke("interrupt", QVariantMap{{"generation", first}}).error().code, QString("stale_generation"));
        // A stop from the former owner succeeds but does nothing: the count stays at 1, so a
        // client that closes late cannot cut off its successor.
        QVERIFY(app->invoke("stop", QVariantMap{{"clientLeaseId", "client-a"}}).isSuccess());
        QCOMPARE(engine->stops, 1);

        const MethodResult accepted = app->invoke("enqueue", enqueueArgs(second));
        QCOMPARE(accepted.value().toMap().value("queuedBytes").toInt(), 4);
        QCOMPARE(engine->enqueued, (QList<std::pair<qint64, QString>>{{second, " r1 "}}));
        QVERIFY(app->invoke("interrupt", QVariantMap{{"generation", second}}).isSuccess());
        // A missing responseId is passed on as no value and not as an empty text.
        QCOMPARE(engine->interrupts, QList<std::optional<QString>>{std::nullopt});
    }

    void ownerStopsUnderItsTrimmedId()
    {
        startAs("  client-a \n");
        QCOMPARE(lease.ownerID, QString("client-a"));
        // The owner's dispose reaches the engine as a stop, and it matches because the lease holds
        // the trimmed id.
        QVERIFY(app->invoke("dispose", QVariantMap{{"clientLeaseId", "client-a"}}).isSuccess());
        QCOMPARE(engine->stops, 1);
        QCOMPARE(engine->disposes, 0); // the engine lives on for the next client
        QVERIFY(!lease.ownerID);
        QVERIFY(!channel->activeGeneration());
        // The same generation was current until the dispose; giving up the lease makes it stale.
        QCOMPARE(app->invoke("enqueue", enqueueArgs(1)).error().code, QString("stale_generation"));
    }

    void onlyAFullQueueIsRecoverable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("recoverable");
        QTest::newRow("queue_full") << "queue_full" << true;
        QTest::newRow("response_mismatch") << "response_mismatch" << false;
    }
    void onlyAFullQueueIsRecoverable()
    {
        QFETCH(QString, code);
        QFETCH(bool, recoverable);
        const qint64 generation = startAs("client-a");
        // The failure's code has to reach the application unchanged; only the recoverable flag is
        // derived from it.
        engine->enqueueFailure = MockInterviewAudioFailure(code, "x");
        const MethodResult result = app->invoke("enqueue", enqueueArgs(generation));
        QCOMPARE(result.error().code, code);
        QCOMPARE(result.error().details, QVariant(QVariantMap{{"recoverable", recoverable}}));
    }

    void aSystemFailureHasNoDetails()
    {
        engine->throwPlainError = true;
        const MethodResult result = app->invoke("start", QVariantMap{{"clientLeaseId", "a"}});
        // For a plain exception the code comes from the method that failed and the message from
        // what(). The details are null, where a MockInterviewAudioFailure would bring a map.
        QCOMPARE(result.error().code, QString("start_failed"));
        QCOMPARE(result.error().message, QString("the sound server went away"));
        QCOMPARE(result.error().details.typeId(), QMetaType::Nullptr);
        // A start that failed must not leave its client holding the lease.
        QVERIFY(!lease.ownerID);
    }

    void eventsReachOnlyAListener()
    {
        ChannelPeer listener(library, MacMockInterviewAudioChannel::kEventChannelName);
        engine->onEvent({{"type", "status"}, {"generation", 1}, {"state", "running"}}); // nobody listens
        listener.listen();
        // listen only sends its request; running the event loop for a moment lets the channel
        // serve it before the next event.
        QTest::qWait(20);
        engine->onEvent({{"type", "status"}, {"generation", 1}, {"state", "stopped"}});
        // One event means that the earlier one was dropped and not saved up for the listener.
        QTRY_COMPARE(listener.events().size(), 1);
        QCOMPARE(listener.events().first().toMap().value("state"), QVariant("stopped"));
    }

    void teardownDisposesSilently()
    {
        ChannelPeer listener(library, MacMockInterviewAudioChannel::kEventChannelName);
        listener.listen();
        startAs("client-a");
        channel->tearDown();
        // A repeated teardown must do nothing, hence the single dispose below. The engine is still
        // read there, so teardown may not delete it.
        channel->tearDown();
        QCOMPARE(engine->disposes, 1);
        QVERIFY(!lease.ownerID);
        // With the handler removed, a late event from the engine cannot call into the channel.
        QVERIFY(!engine->onEvent);
        QVERIFY(channel->isTornDown());
    }
};

KESTROVA_TEST_MAIN(MacMockInterviewAudioChannelTest)
#include "tst_mac_mock_interview_audio_channel.moc"
