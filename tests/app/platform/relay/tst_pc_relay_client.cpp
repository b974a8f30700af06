/*
 * Runs PcRelayClient and PcRelayAudioSource over a real WebSocket on loopback, and checks
 * PcRelayCodec by itself beside them. In the socket tests a local server plays the computer: the
 * test sends text frames by hand, and watches the signals, packets or end that come out of the
 * client. The table tests keep apart two ways a frame can be refused: one that is well formed but
 * not acceptable gives no event, while one that is broken throws FormatException. The server lives
 * on the test's own thread, so its frames move only while a wait spins the event loop.
 */
#include "coro_wait.h"
#include "platform/relay/pc_relay_client.h"
#include "platform/relay/pc_relay_codec.h"
#include "test_environment.h"

#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

using testsupport::awaitTask;

namespace {

// A computer's relay on loopback that the test drives by hand.
struct Relay {
    QWebSocketServer server{QStringLiteral("relay"), QWebSocketServer::NonSecureMode};
    // Null until the server has taken the connection. The socket belongs to the server, so this
    // only observes it and turns null if the socket is deleted.
    QPointer<QWebSocket> peer;

    Relay()
    {
        // No port is given, so the system picks a free one; connect() reads it back through
        // serverPort().
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server,
                         [this] { peer = server.nextPendingConnection(); });
    }
    // Returns only once both ends are up. The client's socket can report itself connected before
    // newConnection has set peer, and send() would then go through a null pointer. Use one Relay
    // per connection: peer stays set after the first, so the wait would prove nothing about the
    // server's side of a second.
    WebSocketChannel connect()
    {
        // deleteLater leaves the deletion to the event loop, so the channel can be let go from
        // inside one of the socket's own signals.
        WebSocketChannel socket(new QWebSocket(), [](QWebSocket *s) { s->deleteLater(); });
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
        if (!QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState && peer; }))
            qFatal("relay did not connect");
        return socket;
    }
    void send(const QByteArray &frame) { peer->sendTextMessage(QString::fromUtf8(frame)); }
};

} // namespace

class TestPcRelayClient : public QObject {
    Q_OBJECT
private slots:
    void parsesFrames_data();
    void parsesFrames();
    void brokenFramesFailTheParse_data();
    void brokenFramesFailTheParse();
    void audioSurvivesEncryption();
    void screenshotScramblingRoundTrips();
    void clientKeepsReadingAfterABadFrame();
    void audioSourceCarriesOnlyAudio();
    void relayEndEndsThePackets();
};

void TestPcRelayClient::parsesFrames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("expected"); // a summary of the event, or "none"
    QTest::newRow("ready") << "{\"type\":\"ready\",\"protocol_version\":1,\"purpose\":\"interview\"}" << "ready 1 interview";
    QTest::newRow("ready, version as text") << "{\"type\":\"ready\",\"protocol_version\":\"2\",\"purpose\":\"written_test\"}" << "none";
    QTest::newRow("ready, unknown purpose") << "{\"type\":\"ready\",\"protocol_version\":1,\"purpose\":\"chat\"}" << "none";
    // 1e300 is a valid JSON number that no 64-bit integer can hold, so the frame gives no event
    // instead of a clamped version.
    QTest::newRow("ready, version past 64 bits") << "{\"type\":\"ready\",\"protocol_version\":1e300,\"purpose\":\"interview\"}" << "none";
    QTest::newRow("ack") << "{\"type\":\"ack\",\"action\":\"screenshot\",\"request_id\":\"r1\"}" << "ack";
    QTest::newRow("ack without request id") << "{\"type\":\"ack\",\"action\":\"screenshot\",\"request_id\":\"\"}" << "none";
    QTest::newRow("error with empty request id") << "{\"type\":\"error\",\"code\":\"busy\",\"message\":\"m\",\"request_id\":\"\"}"
                                                 << "error busy m -";
    QTest::newRow("error with request id") << "{\"type\":\"error\",\"code\":\"busy\",\"message\":\"m\",\"request_id\":\"r2\"}"
                                           << "error busy m r2";
    // Decoding moves each character down by 7: H, I, J (72 to 74) become A, B, C (65 to 67). The
    // differing data member shows which of the two was read.
    QTest::newRow("screenshot prefers message") << "{\"type\":\"screenshot\",\"message\":\"HIJ\",\"data\":\"xyz\",\"request_id\":\"r\"}"
                                                << "screenshot ABC r";
    QTest::newRow("recognize from data") << "{\"type\":\"recognize\",\"data\":\"HIJ\"}" << "screenshot ABC -";
    // A message of the wrong type does not fall back to data, though data alone is enough in the
    // row above.
    QTest::newRow("screenshot, message a number") << "{\"type\":\"screenshot\",\"message\":3,\"data\":\"HIJ\"}" << "none";
    QTest::newRow("audio without message") << "{\"type\":\"audio\",\"message\":\"\"}" << "none";
    QTest::newRow("unknown type") << "{\"type\":\"hello\"}" << "none";
    QTest::newRow("array") << "[1,2]" << "none";
}

// Flattens the event to one line so that a single comparison covers the kinds of event. An ack or
// audio event is named by kind only, so its members are not compared here.
void TestPcRelayClient::parsesFrames()
{
    QFETCH(QString, frame);
    QFETCH(QString, expected);
    const auto event = PcRelayCodec::parseEvent(frame);
    QString summary = QStringLiteral("none");
    if (event) {
        if (const auto *r = std::get_if<PcRelayReadyEvent>(&*event))
            summary = QStringLiteral("ready %1 %2").arg(r->protocolVersion).arg(wireValue(r->purpose));
        else if (std::holds_alternative<PcRelayAckEvent>(*event))
            summary = QStringLiteral("ack");
        else if (const auto *e = std::get_if<PcRelayErrorEvent>(&*event))
            summary = QStringLiteral("error %1 %2 %3").arg(e->code, e->message, e->requestId.value_or(QStringLiteral("-")));
        else if (const auto *s = std::get_if<PcRelayScreenshotEvent>(&*event))
            summary = QStringLiteral("screenshot %1 %2").arg(s->base64Png, s->requestId.value_or(QStringLiteral("-")));
        else
            summary = QStringLiteral("audio");
    }
    QCOMPARE(summary, expected);
}

void TestPcRelayClient::brokenFramesFailTheParse_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("not JSON") << "{type";
    QTest::newRow("audio not Base64") << "{\"type\":\"audio\",\"message\":\"@@@\"}";
    // AAAA is valid Base64 for three bytes. That is not a whole 16-byte cipher block, so it passes
    // the first decoding and fails in the decryption.
    QTest::newRow("audio that does not decrypt") << "{\"type\":\"micaudio\",\"message\":\"AAAA\"}";
}

void TestPcRelayClient::brokenFramesFailTheParse()
{
    QFETCH(QString, frame);
    QVERIFY_THROWS_EXCEPTION(FormatException, PcRelayCodec::parseEvent(frame));
}

void TestPcRelayClient::audioSurvivesEncryption()
{
    QCOMPARE(PcRelayCodec::encryptAudio(QByteArray()).size(), 16); // PKCS#7 pads a whole block
    QByteArray pcm(3200, Qt::Uninitialized);
    // 7 shares no factor with 256, so the pattern goes through all 256 byte values before it
    // repeats, zero and the values above 127 among them.
    for (int i = 0; i < pcm.size(); ++i)
        pcm[i] = char(i * 7);
    QVERIFY(PcRelayCodec::encryptAudio(pcm) != pcm);
    const auto event = PcRelayCodec::parseEvent(QString::fromUtf8(PcRelayCodec::encodeAudioMessage(PcRelayAudioType::microphone, pcm)));
    QVERIFY(event && std::holds_alternative<PcRelayAudioEvent>(*event));
    QVERIFY(std::get<PcRelayAudioEvent>(*event) == (PcRelayAudioEvent{PcRelayAudioType::microphone, pcm}));
    QVERIFY(PcRelayCodec::encodeAudioMessage(PcRelayAudioType::system, pcm).startsWith("{\"type\":\"audio\",\"message\":\""));
}

// The highest character here is w (119), which becomes 126, so this text stays within ASCII when
// scrambled.
void TestPcRelayClient::screenshotScramblingRoundTrips()
{
    const QString base64 = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAA+/=");
    const QString scrambled = PcRelayCodec::shiftBase64Encode(base64);
    QCOMPARE(scrambled.size(), base64.size());
    QVERIFY(scrambled != base64);
    QCOMPARE(PcRelayCodec::shiftBase64Decode(scrambled), base64);
}

void TestPcRelayClient::clientKeepsReadingAfterABadFrame()
{
    Relay relay;
    PcRelayClient client(relay.connect());
    QSignalSpy events(&client, &PcRelayClient::event);
    QSignalSpy errors(&client, &PcRelayClient::eventError);
    relay.send("not json");
    relay.send("{\"type\":\"ready\",\"protocol_version\":1,\"purpose\":\"interview\"}");
    // Frames arrive in the order sent, so once the ready event is here the bad frame has been
    // dealt with, and its error can be counted without another wait.
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(errors.size(), 1);
    QVERIFY(!client.isEnded());
}

void TestPcRelayClient::audioSourceCarriesOnlyAudio()
{
    // The order of these locals matters: they are destroyed from the bottom up, so the listener
    // goes before the list it fills, the source before the client it points to, and the relay
    // last.
    Relay relay;
    auto client = PcRelayClient::create(relay.connect());
    PcRelayAudioSource source(client.get());
    QList<InterviewAudioPacket> packets;
    SignalSubscription listener =
        source.listenPackets(this, [&packets](const InterviewAudioPacket &p) { packets.append(p); });
    const QByteArray mic(640, '\x05');
    const QByteArray system(320, '\x06');
    relay.send("{\"type\":\"ack\",\"action\":\"screenshot\",\"request_id\":\"r\"}");
    relay.send(PcRelayCodec::encodeAudioMessage(PcRelayAudioType::microphone, mic));
    relay.send("{\"type\":\"error\",\"code\":\"busy\",\"message\":\"m\"}");
    relay.send(PcRelayCodec::encodeAudioMessage(PcRelayAudioType::system, system));
    // The system packet is sent last. When it arrives the ack and the error have already gone
    // through, so a count of two shows that neither became a packet.
    QTRY_COMPARE(packets.size(), 2);
    QVERIFY(packets.at(0) == (InterviewAudioPacket{InterviewAudioPacketSource::microphone, InterviewAudioPacketFormat::wavPcm16, mic}));
    QVERIFY(packets.at(1) == (InterviewAudioPacket{InterviewAudioPacketSource::system, InterviewAudioPacketFormat::wavPcm16, system}));
}

void TestPcRelayClient::relayEndEndsThePackets()
{
    Relay relay;
    auto client = PcRelayClient::create(relay.connect());
    PcRelayAudioSource source(client.get());
    bool done = false;
    QList<AppExceptionPtr> errors;
    SignalSubscription listener = source.listenPackets(
        this, [](const InterviewAudioPacket &) {}, [&errors](const AppExceptionPtr &e) { errors << e; },
        [&done] { done = true; });
    // A frame that cannot be parsed reaches the listener's error callback; the end is reported
    // separately, through the last callback, after the relay closes.
    relay.send("{broken");
    QTRY_COMPARE(errors.size(), 1);
    relay.peer->close();
    QTRY_VERIFY(done);
    QVERIFY(client->isEnded());
    // Closing an ended client completes at once.
    awaitTask(client->close());

    // Our own close completes once the socket has closed.
    Relay second;
    // A fresh Relay is needed, as the first one's connection has ended.
    auto other = PcRelayClient::create(second.connect());
    awaitTask(other->close());
    QTRY_VERIFY(other->isEnded());
}

KESTROVA_TEST_MAIN(TestPcRelayClient)
#include "tst_pc_relay_client.moc"
