/*
 * Drives InterviewSessionTransport over sessions opened through the repository and compares what
 * both ends see: the frames the service recorded and the events the transport signalled. Tests
 * that need scripted answers set the script before open() and attach their spies before the first
 * send, so that no event is missed. Delivery is asynchronous, so they wait for a count before
 * reading the recorded frames or events by index.
 */
#include "data/services/interview_audio_packet.h"
#include "data/services/interview_session_transport.h"
#include "interview_routes.h"
#include "stand_in_interview_repository.h"
#include "test_environment.h"

#include <QSignalSpy>

using Frame = InterviewRoutesState::ReceivedFrame;

namespace {

struct Session : StandInInterviewRepository {
    // Base classes are built before members, so the fixture already exists when this reference is
    // bound.
    InterviewRoutesState &state = interviewRoutesState(fixture.service());

    // Waits until the session is open, so callers can send at once. A failed start ends the whole
    // test program, as there is no transport to return.
    std::unique_ptr<InterviewSessionTransport> open()
    {
        InterviewCopilotSessionSettings settings = InterviewCopilotSessionSettings().copyWith(
            {.mode = InterviewCopilotSessionMode::doubleStream,
             .modelTier = std::make_shared<const InterviewModelTier>(InterviewModelTier{QStringLiteral("speed")})});
        auto channel = awaitTask(repository.startInterviewCopilotSession(settings));
        if (channel.isError())
            qFatal("session did not open: %s", qPrintable(channel.toString()));
        // The encoder captures this, so the Session must outlive the transport. The tests declare
        // the Session first, and locals are destroyed in reverse order.
        return std::make_unique<InterviewSessionTransport>(
            channel.value(), [this](const InterviewCopilotInSessionSettings &s) {
                return repository.encodeInterviewCopilotInSessionSettings(s);
            });
    }
};

OrderedJsonObject lifecycleMessage(int seq)
{
    OrderedJsonObject m;
    m.insert(QStringLiteral("state"), QStringLiteral("resumed"))
        .insert(QStringLiteral("reason"), QStringLiteral("initial_snapshot"))
        .insert(QStringLiteral("seq"), seq)
        .insert(QStringLiteral("client_ts_ms"), qint64(1700000000000))
        .insert(QStringLiteral("app_lifecycle_state"), QStringLiteral("resumed"));
    return m;
}

// Copies the events and leaves the spy's records in place, so its size can still be checked
// afterwards.
QList<InterviewSessionTransportEvent> events(const QSignalSpy &spy)
{
    QList<InterviewSessionTransportEvent> out;
    for (const auto &args : spy)
        out.append(args.at(0).value<InterviewSessionTransportEvent>());
    return out;
}

} // namespace

class TestInterviewSessionTransport : public QObject {
    Q_OBJECT
private slots:
    // Mixes text and binary sends to show that they share one order on the wire. Seven calls are
    // made and six frames arrive, because the empty audio is refused.
    void framesLeaveInCallOrder()
    {
        Session s;
        auto transport = s.open();
        // At 16 bits, 16 kHz and one channel, 3200 bytes are 1600 samples, or 100 ms.
        const QByteArray pcm(3200, '\x01');
        // 258 is 0x0102, so its bytes differ and a wrong byte order shows: reversed as 32 bits it
        // would read 33619968.
        const QByteArray framed = InterviewAudioFrameCodec::encodeFramedV1(
            {InterviewAudioPacketSource::microphone, InterviewAudioPacketFormat::pcmS16le16kMono, pcm}, 258);

        QVERIFY(transport->sendDiagnostics(OrderedJsonObject().insert(QStringLiteral("ws_state"), QStringLiteral("open"))));
        QVERIFY(transport->sendSettings({.modelTier = QStringLiteral("speed")}));
        QVERIFY(transport->sendAudio(framed));
        QVERIFY(!transport->sendAudio(QByteArray()));
        QVERIFY(transport->sendLifecycle(lifecycleMessage(1), true));
        QVERIFY(transport->sendAudio(pcm));
        QVERIFY(transport->sendSettings({.knowledgeBase = false}));

        // A send returning true does not mean the service has the frame yet, so this waits, and
        // the indexes below are valid only once six have arrived.
        QTRY_COMPARE(s.state.receivedFrames.size(), 6);
        const auto &f = s.state.receivedFrames;
        QCOMPARE(f[0].bytes, QByteArray("{\"diagnostics\":{\"ws_state\":\"open\"}}"));
        // Unset texts are sent as empty strings but an unset knowledge base as null, which keeps
        // it distinct from the false sent in the last frame.
        QCOMPARE(f[1].bytes, QByteArray("{\"question\":\"\",\"cut\":\"\",\"model_tier\":\"speed\",\"knowledge_base\":null,\"answer_instruction\":\"\"}"));
        QCOMPARE(f[2].kind, Frame::Kind::Framed);
        QCOMPARE(f[2].source, 2);
        QCOMPARE(f[2].format, 2);
        QCOMPARE(f[2].sequence, quint32(258));
        QVERIFY(f[3].bytes.startsWith("{\"client_capabilities\":{\"session_lifecycle\":1},\"client_lifecycle\":{\"state\":\"resumed\""));
        // The same samples sent without the codec's header must arrive unchanged and be recognised
        // as bare audio.
        QCOMPARE(f[4].kind, Frame::Kind::BarePcm);
        QCOMPARE(f[4].bytes, pcm);
        QVERIFY(f[5].bytes.contains("\"knowledge_base\":false"));
    }

    void serverFramesBecomeEventsInOrder()
    {
        Session s;
        // The unreadable frame sits between two good ones, so the test also shows that it does not
        // stop the events after it.
        s.state.script = {
            defaultInterviewSessionScript().at(0),
            "not json",
            defaultInterviewSessionScript().at(3),
        };
        auto transport = s.open();
        QSignalSpy spy(transport.get(), &InterviewSessionTransport::event);
        QVERIFY(transport->sendLifecycle(lifecycleMessage(1), true));
        // Three scripted frames give three events; the fourth is the service's answer to the
        // lifecycle message, and its ackSeq 1 matches the seq sent.
        QTRY_COMPARE(spy.size(), 4);
        const auto got = events(spy);
        QCOMPARE(got[0], InterviewSessionTransportEvent(InterviewSessionReadyEvent{42, true}));
        const auto *error = std::get_if<InterviewSessionTransportErrorEvent>(&got[1]);
        QVERIFY(error && !error->isFatal && error->message.startsWith(QStringLiteral("Failed to process data: ")));
        QCOMPARE(std::get<InterviewSessionMessageEvent>(got[2]).message.id, QStringLiteral("m-1"));
        const auto &ack = std::get<InterviewSessionLifecycleEvent>(got[3]);
        QCOMPARE(ack.ackSeq, 1);
        QVERIFY(ack.state == InterviewServerLifecycleState::active);
    }

    void sendsAfterCloseReturnFalse()
    {
        Session s;
        auto transport = s.open();
        QSignalSpy ended(transport.get(), &InterviewSessionTransport::eventsEnded);
        QCoro::waitFor(transport->close());
        // The end signal must already have been given, exactly once, when close() completes.
        QCOMPARE(ended.size(), 1);
        QVERIFY(!transport->sendAudio("pcm"));
        QVERIFY(!transport->sendSettings({.question = QStringLiteral("q")}));
        QVERIFY(!transport->sendLifecycle(lifecycleMessage(2), false));
        QVERIFY(!transport->sendDiagnostics(OrderedJsonObject()));
        // Gives a frame sent by mistake time to reach the service; without the wait the empty list
        // would prove little.
        QTest::qWait(50);
        QVERIFY(s.state.receivedFrames.isEmpty());
        QTRY_COMPARE(s.state.openSessionSockets, 0);
    }

    // Both rounds use the same service and get the same id, so the numbering belongs to the
    // transport and starts again with each one.
    void eachTransportNumbersEdgeTranscriptsFromOne()
    {
        Session s;
        s.state.script = {defaultInterviewSessionScript().at(1)};
        for (int round = 0; round < 2; ++round) {
            auto transport = s.open();
            QSignalSpy spy(transport.get(), &InterviewSessionTransport::event);
            QVERIFY(transport->sendDiagnostics(OrderedJsonObject()));
            QTRY_COMPARE(spy.size(), 1);
            QCOMPARE(std::get<InterviewSessionMessageEvent>(events(spy).at(0)).message.id,
                     QStringLiteral("edge-asr-42-system-1"));
            QCoro::waitFor(transport->close());
        }
    }

    void oversizedMessageEndsTheSession()
    {
        Session s;
        // The filler alone is as long as the limit, and the JSON around it takes the message past
        // it. The frame is otherwise a valid message, so only its size can end the session.
        s.state.script = {QByteArray("{\"code\":0,\"data\":{\"id\":\"big\",\"answer\":\"")
                          + QByteArray(InterviewSessionTransport::kMaxIncomingMessageBytes, 'a') + "\"}}"};
        auto transport = s.open();
        QSignalSpy eventsSpy(transport.get(), &InterviewSessionTransport::event);
        QSignalSpy ended(transport.get(), &InterviewSessionTransport::eventsEnded);
        QVERIFY(transport->sendDiagnostics(OrderedJsonObject()));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        // Read after the end signal: the large message must not have come through as an event, not
        // even as an error event.
        QCOMPARE(eventsSpy.size(), 0);
    }
};

KESTROVA_TEST_MAIN(TestInterviewSessionTransport)
#include "tst_interview_session_transport.moc"
