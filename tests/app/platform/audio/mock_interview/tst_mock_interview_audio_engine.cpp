/*
 * Drives the mock-interview audio engine client against a fake host joined to it by an in-process
 * messenger pair. Commands travel from the engine over the method channel to scripted replies, and
 * each test checks the recorded calls; host events travel back over the event channel and come out
 * as typed events or failures. Generation 4, given by the default start reply, ties the two
 * directions together, because the engine passes on only events that carry its session's
 * generation. Tests wait for the host to see a listener before they push events.
 */
#include "channel_peer.h"
#include "coro_wait.h"
#include "platform/audio/mock_interview/mock_interview_audio_engine.h"

#include <QSignalSpy>
#include <QtTest>

using testsupport::awaitTask;

namespace {

QVariantMap format(int rate, const QString &encoding = QStringLiteral("pcmS16le"))
{
    return {{QStringLiteral("sampleRate"), rate}, {QStringLiteral("channels"), 1}, {QStringLiteral("encoding"), encoding}};
}

// The defaults make a reply that start accepts: generation 4, voice processing on, 16000 Hz input.
// A test of a refusal changes one of these and leaves the rest valid.
QVariantMap startReply(qint64 generation = 4, bool voiceProcessing = true, int inputRate = 16000)
{
    return {{QStringLiteral("generation"), generation},
            {QStringLiteral("voiceProcessingEnabled"), voiceProcessing},
            {QStringLiteral("input"), format(inputRate)},
            {QStringLiteral("output"), format(24000)}};
}

// The engine client and a fake host on both mock-interview audio channels.
struct Link {
    // Declared before the engine and the peers, which hold on to these messengers, so they are
    // destroyed after them.
    BinaryMessenger host, app;
    // The comma expression connects the pair first and then yields &app, so the engine is
    // constructed on a messenger that already has its other end.
    MethodChannelMockInterviewAudioEngine engine{(BinaryMessenger::connectPair(&host, &app), &app)};
    ChannelPeer methods{&host, MethodChannelMockInterviewAudioEngine::kMethodChannelName};
    ChannelPeer events{&host, MethodChannelMockInterviewAudioEngine::kEventChannelName};
    Link()
    {
        events.serveEvents();
        // Default answers for an ordinary session. A later reply() for the same method replaces
        // the one here, and methods left out, such as checkSupport and diagnostics, behave as ones
        // the host does not implement.
        methods.reply(QStringLiteral("start"), MethodResult::success(startReply()));
        methods.reply(QStringLiteral("stop"), MethodResult::success());
        methods.reply(QStringLiteral("dispose"), MethodResult::success());
        methods.reply(QStringLiteral("enqueue"), MethodResult::success(QVariantMap{{QStringLiteral("accepted"), true},
                                                                                  {QStringLiteral("queuedBytes"), 4}}));
    }
};

// Waits for the task and turns its outcome into a comparable string: the exception's code on
// failure, an empty string on success. Only MockInterviewAudioException is caught, so another
// exception type escapes to the test. The message is written only on failure.
template <typename T>
QString failureCode(QCoro::Task<T> task, QString *message = nullptr)
{
    try {
        if constexpr (std::is_void_v<T>)
            awaitTask(std::move(task));
        else
            (void)awaitTask(std::move(task));
    } catch (const MockInterviewAudioException &e) {
        if (message)
            *message = e.message;
        return e.code;
    }
    return QString();
}

QVariantMap hostEvent(const QString &type, QVariantMap more = {}, qint64 generation = 4)
{
    // The map was taken by value, so the caller's copy stays as it was. Type and generation go in
    // last and win over the same keys in the extra fields.
    more.insert(QStringLiteral("type"), type);
    more.insert(QStringLiteral("generation"), generation);
    return more;
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot with the same name plus _data exists, it
// runs first and fills the rows that QFETCH reads.
class TestMockInterviewAudioEngine : public QObject {
    Q_OBJECT
private slots:
    void readsHostEvents_data();
    void readsHostEvents();
    void startsOnceForOverlappingCallers();
    void refusedStartIsUndone_data();
    void refusedStartIsUndone();
    void enqueueChecksBeforeSending_data();
    void enqueueChecksBeforeSending();
    void channelErrorsBecomeOneException();
    void eventsOfAnotherGenerationAreDropped();
    void stopAndDisposeAreIdempotent();
    void diagnosticsWithoutHostSupportAreEmpty();
    void enginesShareOneSubscription();
};

void TestMockInterviewAudioEngine::readsHostEvents_data()
{
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QVariant>("expected"); // a MockInterviewAudioEvent, or a string: the failure message
    // Wraps the kind with generation 4, the default of hostEvent(), so the comparison covers the
    // generation as well as the payload.
    const auto typed = [](MockInterviewAudioEventKind kind) { return QVariant::fromValue(MockInterviewAudioEvent{4, kind}); };
    using Ended = MockInterviewAudioPlaybackEndedEvent;
    const QByteArray pcm("\x01\x02\x03\x04", 4);

    QTest::newRow("input frame") << QVariant(hostEvent("inputFrame", {{"pcm", pcm}, {"sequence", 9}}))
                                 << typed(MockInterviewAudioInputFrameEvent{pcm});
    // One byte cannot hold a whole 16-bit sample, so the frame is refused rather than trimmed.
    QTest::newRow("odd pcm") << QVariant(hostEvent("inputFrame", {{"pcm", QByteArray("\x01", 1)}}))
                             << QVariant("pcm must be non-empty, even-length Uint8List PCM S16LE.");
    // Integers count as numeric, 1 is still inside the range, and rms equal to peak is allowed.
    QTest::newRow("level") << QVariant(hostEvent("inputLevel", {{"rms", 1}, {"peak", 1}}))
                           << typed(MockInterviewAudioInputLevelEvent{1.0});
    // Both values lie between 0 and 1, so only the comparison of 0.5 with 0.4 can refuse this
    // event.
    QTest::newRow("rms above peak") << QVariant(hostEvent("inputLevel", {{"rms", 0.5}, {"peak", 0.4}}))
                                    << QVariant("inputLevel.rms must not exceed inputLevel.peak.");
    // Text is refused even though it would parse as 0.1.
    QTest::newRow("rms not numeric") << QVariant(hostEvent("inputLevel", {{"rms", "0.1"}, {"peak", 0.4}}))
                                     << QVariant("rms must be numeric.");
    QTest::newRow("peak above one") << QVariant(hostEvent("inputLevel", {{"rms", 0.1}, {"peak", 1.5}}))
                                    << QVariant("peak must be finite and between 0 and 1.");
    QTest::newRow("playback started") << QVariant(hostEvent("playbackStarted", {{"responseId", "r1"}}))
                                      << typed(MockInterviewAudioPlaybackStartedEvent{"r1"});
    QTest::newRow("blank response id") << QVariant(hostEvent("playbackStarted", {{"responseId", "  "}}))
                                       << QVariant("responseId must not be empty.");
    QTest::newRow("completed") << QVariant(hostEvent("playbackCompleted", {{"responseId", "r1"}, {"playedMs", 0}}))
                               << typed(Ended{Ended::Kind::completed, "r1", 0});
    // A qint64 is accepted here and a plain int in the row above, so both integer widths count as
    // integers.
    QTest::newRow("interrupted") << QVariant(hostEvent("playbackInterrupted", {{"responseId", "r1"}, {"playedMs", qint64(640)}}))
                                 << typed(Ended{Ended::Kind::interrupted, "r1", 640});
    QTest::newRow("stopped negative ms") << QVariant(hostEvent("playbackStopped", {{"responseId", "r1"}, {"playedMs", -1}}))
                                         << QVariant("playedMs must be a non-negative integer.");
    // The value is whole, but its type is double, and the parser judges the type.
    QTest::newRow("played ms as double") << QVariant(hostEvent("playbackStopped", {{"responseId", "r1"}, {"playedMs", 1.0}}))
                                         << QVariant("playedMs must be an integer.");
    QTest::newRow("route") << QVariant(hostEvent("routeChanged", {{"reason", "default_output_device_changed"}}))
                           << typed(MockInterviewAudioRouteChangedEvent{"default_output_device_changed"});
    // An empty reason is read as no reason, not as an empty string.
    QTest::newRow("status empty reason") << QVariant(hostEvent("status", {{"state", "running"}, {"reason", ""}}))
                                         << typed(MockInterviewAudioStatusEvent{"running", std::nullopt});
    QTest::newRow("status reason") << QVariant(hostEvent("status", {{"state", "stopped"}, {"reason", "lease"}}))
                                   << typed(MockInterviewAudioStatusEvent{"stopped", QStringLiteral("lease")});
    // The expected event holds the code alone, yet the next row shows that recoverable must still
    // be present as a bool.
    QTest::newRow("error") << QVariant(hostEvent("error", {{"code", "device_lost"}, {"message", "m"}, {"recoverable", false}}))
                           << typed(MockInterviewAudioErrorEvent{"device_lost"});
    QTest::newRow("error without recoverable") << QVariant(hostEvent("error", {{"code", "x"}, {"message", "m"}}))
                                               << QVariant("recoverable must be a bool.");
    // Zero is an integer but not a valid generation, so parsing fails before any comparison with a
    // session.
    QTest::newRow("generation zero") << QVariant(hostEvent("status", {{"state", "running"}}, 0))
                                     << QVariant("generation must be a positive integer.");
    QTest::newRow("unknown type") << QVariant(hostEvent("weather")) << QVariant("Unknown mock interview audio event type: weather.");
    QTest::newRow("not a map") << QVariant(QVariantList{1}) << QVariant("event must be a map.");
}

void TestMockInterviewAudioEngine::readsHostEvents()
{
    QFETCH(QVariant, raw);
    QFETCH(QVariant, expected);
    // The type of the expected value picks the path: a string means parsing must throw with that
    // message, anything else is the event it must return.
    if (expected.typeId() == QMetaType::QString) {
        try {
            (void)MethodChannelMockInterviewAudioEngine::parseEvent(raw);
            // QFAIL returns from the function, so a parse that wrongly succeeds cannot reach the
            // plain return below.
            QFAIL("expected a protocol failure");
        } catch (const MockInterviewAudioProtocolException &e) {
            QCOMPARE(e.code, QStringLiteral("invalid_native_payload"));
            QCOMPARE(e.message, expected.toString());
            QVERIFY(!e.recoverable);
        }
        return;
    }
    QVERIFY(MethodChannelMockInterviewAudioEngine::parseEvent(raw) == expected.value<MockInterviewAudioEvent>());
}

void TestMockInterviewAudioEngine::startsOnceForOverlappingCallers()
{
    Link link;
    // QCoro tasks start running when called, so both starts are under way before either is
    // awaited. The second must join the first instead of sending its own command.
    auto first = link.engine.start();
    auto second = link.engine.start();
    const MockInterviewAudioSession a = awaitTask(std::move(first));
    const MockInterviewAudioSession b = awaitTask(std::move(second));
    QCOMPARE(a, b);
    QCOMPARE(a.generation, 4);
    // A start after the session is up returns that session too, which is why the host has still
    // seen one call after three.
    QCOMPARE(awaitTask(link.engine.start()).generation, 4);
    QCOMPARE(link.methods.methods(), QStringList{QStringLiteral("start")});
    const QVariantMap lease = link.methods.calls().first().arguments.toMap();
    QCOMPARE(lease.value(QStringLiteral("clientLeaseId")).toString(), link.engine.clientLeaseId());
    // fromString gives a null UUID for text it cannot parse, so this checks that the lease id is
    // well formed.
    QVERIFY(!QUuid::fromString(link.engine.clientLeaseId()).isNull());
}

void TestMockInterviewAudioEngine::refusedStartIsUndone_data()
{
    QTest::addColumn<QVariantMap>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // Only the input rate is wrong in this row: 48000 where 16000 is required.
    QTest::newRow("48 kHz input") << startReply(4, true, 48000) << "invalid_native_payload"
                                  << "input format must be pcmS16le/16000Hz/1ch.";
    QTest::newRow("voice processing off") << startReply(4, false) << "voice_processing_unavailable"
                                          << "Voice processing (echo cancellation) must be enabled for mock interview.";
    QVariantMap noGeneration = startReply();
    // Removing the key tests an absent generation, which gets a different message from one that is
    // present but not positive.
    noGeneration.remove(QStringLiteral("generation"));
    QTest::newRow("no generation") << noGeneration << "invalid_native_payload" << "generation must be an integer.";
}

void TestMockInterviewAudioEngine::refusedStartIsUndone()
{
    QFETCH(QVariantMap, reply);
    QFETCH(QString, code);
    QFETCH(QString, message);
    Link link;
    // Replaces the good start reply that Link has set up.
    link.methods.reply(QStringLiteral("start"), MethodResult::success(reply));
    QString actualMessage;
    QCOMPARE(failureCode(link.engine.start(), &actualMessage), code);
    QCOMPARE(actualMessage, message);
    // The host did start, so the engine has to send stop when it rejects the reply. The list is
    // polled because that stop may arrive after the caller has its failure.
    QTRY_COMPARE(link.methods.methods(), (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));
    // The stop has to name the same lease as the start.
    QCOMPARE(link.methods.calls().at(1).arguments.toMap().value(QStringLiteral("clientLeaseId")).toString(),
             link.engine.clientLeaseId());
    QVERIFY(!link.engine.session());
    // The id and the two bytes are valid, so the missing session is the only ground for refusal.
    QCOMPARE(failureCode(link.engine.enqueue(QStringLiteral("r1"), QByteArray(2, 0), false)), QStringLiteral("not_started"));
}

void TestMockInterviewAudioEngine::enqueueChecksBeforeSending_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("responseId");
    QTest::addColumn<QByteArray>("pcm");
    QTest::addColumn<bool>("isFinal");
    QTest::addColumn<QString>("code"); // empty: sent
    QTest::newRow("odd bytes") << true << "r1" << QByteArray(3, 1) << false << "invalid_pcm";
    // Empty audio is allowed only with the final flag, as a way to end a response without more
    // samples. The next row has the same bytes without the flag and is refused.
    QTest::newRow("empty final is sent") << true << "r1" << QByteArray() << true << "";
    QTest::newRow("empty not final") << true << "r1" << QByteArray() << false << "invalid_pcm";
    QTest::newRow("blank id") << true << " " << QByteArray(2, 1) << false << "invalid_response_id";
    // The id and bytes would pass, which isolates the check for a session.
    QTest::newRow("before start") << false << "r1" << QByteArray(2, 1) << false << "not_started";
}

void TestMockInterviewAudioEngine::enqueueChecksBeforeSending()
{
    QFETCH(bool, started);
    QFETCH(QString, responseId);
    QFETCH(QByteArray, pcm);
    QFETCH(bool, isFinal);
    QFETCH(QString, code);
    Link link;
    if (started)
        awaitTask(link.engine.start());
    QCOMPARE(failureCode(link.engine.enqueue(responseId, pcm, isFinal)), code);
    const bool sent = link.methods.methods().contains(QStringLiteral("enqueue"));
    // A refused chunk must never reach the host, so a call is recorded exactly when no error code
    // is expected.
    QCOMPARE(sent, code.isEmpty());
    if (sent) {
        const QVariantMap arguments = link.methods.calls().last().arguments.toMap();
        // The caller never passes a generation; the engine adds the 4 it got from the start reply.
        QCOMPARE(arguments.value(QStringLiteral("generation")).toLongLong(), 4);
        QCOMPARE(arguments.value(QStringLiteral("responseId")).toString(), responseId);
        QCOMPARE(arguments.value(QStringLiteral("pcm")).toByteArray(), pcm);
        QCOMPARE(arguments.value(QStringLiteral("isFinal")).toBool(), isFinal);
    }
}

void TestMockInterviewAudioEngine::channelErrorsBecomeOneException()
{
    Link link;
    awaitTask(link.engine.start());
    // The blank message must be replaced by the engine's general text, while the code and the
    // recoverable flag in the details come through.
    link.methods.reply(QStringLiteral("enqueue"),
                       MethodResult::failure(QStringLiteral("queue_full"), QStringLiteral("  "),
                                             QVariantMap{{QStringLiteral("recoverable"), true}}));
    try {
        (void)awaitTask(link.engine.enqueue(QStringLiteral("r1"), QByteArray(2, 0), false));
        QFAIL("expected queue_full");
    } catch (const MockInterviewAudioException &e) {
        QCOMPARE(e.code, QStringLiteral("queue_full"));
        QCOMPARE(e.message, QStringLiteral("Native mock interview audio operation failed."));
        QVERIFY(e.recoverable);
    }
    // The details carry "yes" as text. Only a real bool counts, so the exception ends up not
    // recoverable, and the non-blank message is kept.
    link.methods.reply(QStringLiteral("interrupt"), MethodResult::failure(QStringLiteral("stale_generation"), QStringLiteral("old"),
                                                                          QVariantMap{{QStringLiteral("recoverable"), "yes"}}));
    try {
        awaitTask(link.engine.interrupt());
        QFAIL("expected stale_generation");
    } catch (const MockInterviewAudioException &e) {
        QCOMPARE(e.code, QStringLiteral("stale_generation"));
        QCOMPARE(e.message, QStringLiteral("old"));
        QVERIFY(!e.recoverable);
    }
    // The host does not know the method.
    QCOMPARE(failureCode(link.engine.checkSupport()), QStringLiteral("unsupported"));
}

void TestMockInterviewAudioEngine::eventsOfAnotherGenerationAreDropped()
{
    Link link;
    QSignalSpy events(&link.engine, &MockInterviewAudioEngine::audioEvent);
    QSignalSpy failures(&link.engine, &MockInterviewAudioEngine::eventFailed);
    link.engine.listenEvents();
    QTRY_VERIFY(link.events.hasListener());
    // No session exists yet, so even an event with generation 4 is dropped without a failure.
    link.events.pushEvent(hostEvent("status", {{"state", "running"}}));
    awaitTask(link.engine.start());
    // Generation 3 is well formed but belongs to another session and is dropped silently.
    link.events.pushEvent(hostEvent("status", {{"state", "running"}}, 3));
    // Generation 0 and the unknown type below cannot be parsed, so these two are reported as
    // failures instead of being dropped.
    link.events.pushEvent(hostEvent("status", {{"state", "running"}}, 0));
    link.events.pushEvent(hostEvent("weather"));
    link.events.pushEvent(hostEvent("playbackStarted", {{"responseId", "r1"}}));
    // The accepted event was pushed last. Once it has arrived, the earlier ones have been dealt
    // with and the failure count can be compared without waiting.
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures.at(0).at(0).toString(), QStringLiteral("invalid_native_payload"));
    QVERIFY(events.at(0).at(0).value<MockInterviewAudioEvent>()
            == (MockInterviewAudioEvent{4, MockInterviewAudioPlaybackStartedEvent{"r1"}}));
}

void TestMockInterviewAudioEngine::stopAndDisposeAreIdempotent()
{
    Link link;
    // With nothing started, stop completes without a call to the host.
    awaitTask(link.engine.stop());
    QVERIFY(link.methods.calls().isEmpty());
    awaitTask(link.engine.start());
    // Two overlapping disposals share one run, which stops the live session before it disposes of
    // the host side.
    auto a = link.engine.dispose();
    auto b = link.engine.dispose();
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    QCOMPARE(link.methods.methods(), (QStringList{"start", "stop", "dispose"}));
    // Disposal is checked before the channel is used; otherwise this unscripted method would give
    // "unsupported".
    QCOMPARE(failureCode(link.engine.checkSupport()), QStringLiteral("disposed"));
    QCOMPARE(failureCode(link.engine.start()), QStringLiteral("disposed"));
    // Unlike start, stop still succeeds after disposal, and the count of three calls shows that it
    // sends nothing.
    awaitTask(link.engine.stop());
    QCOMPARE(link.methods.calls().size(), 3);
}

void TestMockInterviewAudioEngine::diagnosticsWithoutHostSupportAreEmpty()
{
    Link link;
    // No reply is scripted, but a missing method means an empty result here, where checkSupport
    // would throw.
    QVERIFY(awaitTask(link.engine.diagnostics()).isEmpty());
    // Only the integer 12 survives as a counter; the text and the fraction 0.5 are left out
    // without failing the call.
    link.methods.reply(QStringLiteral("diagnostics"),
                       MethodResult::success(QVariantMap{{"captureLostMs", 12}, {"label", "x"}, {"ratio", 0.5}}));
    const QMap<QString, qint64> counters = awaitTask(link.engine.diagnostics());
    QCOMPARE(counters, (QMap<QString, qint64>{{QStringLiteral("captureLostMs"), 12}}));
}

void TestMockInterviewAudioEngine::enginesShareOneSubscription()
{
    Link link;
    // Uses the same app messenger as the first engine, so both listen on one event channel.
    MethodChannelMockInterviewAudioEngine second(&link.app);
    QSignalSpy firstEvents(&link.engine, &MockInterviewAudioEngine::eventFailed);
    QSignalSpy secondEvents(&second, &MockInterviewAudioEngine::eventFailed);
    link.engine.listenEvents();
    second.listenEvents();
    QTRY_VERIFY(link.events.hasListener());
    // Neither engine has a session, so a valid event would be dropped. An unknown type is reported
    // regardless and shows that both engines received it.
    link.events.pushEvent(hostEvent("weather"));
    QTRY_COMPARE(firstEvents.size(), 1);
    QTRY_COMPARE(secondEvents.size(), 1);
    // A second listen on the host would have replaced the first and left one engine deaf.
}

// Runs the tests under a core application without a GUI. The moc include below is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMockInterviewAudioEngine)
#include "tst_mock_interview_audio_engine.moc"
