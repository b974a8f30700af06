// One mock interview through every real layer but the service: the stand-in's socket, the
// session coordinator, the engine client on a channel pair, the host's channel and engine,
// and the private PulseAudio. The interviewer's turn must come out of the speakers, and a
// tone played into the microphone must reach the service.
#include "../app/stand_in_api_client.h"
#include "application/mock_interview/mock_interview_session_coordinator.h"
#include "data/services/mock_interview/mock_interview_session_transport.h"
#include "event_wait.h"
#include "l10n/app_translator.h"
#include "mac_mock_interview_audio_channel.h"
#include "mac_mock_interview_audio_engine.h"
#include "mock_interview_routes.h"
#include "platform/audio/mock_interview/mock_interview_audio_engine.h"
#include "platform/pulse_audio_voice_backend.h"
#include "utils/detach.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// PulseAudio gives each sink a source named after it with ".monitor" added. The test records the
// speakers through one such source, and the engine records the microphone sink through the other.
const QByteArray kSpeakers = "kestrova_mock_speakers";
const QByteArray kMicrophone = "kestrova_mock_microphone";

// Level of mono S16LE audio as a fraction of full scale: samples that are all 16384 or -16384 give
// 0.5. A trailing odd byte is dropped by the division, and empty input gives 0, so callers can
// poll with whatever has arrived.
double rms(const QByteArray &pcm)
{
    double sum = 0;
    const qsizetype samples = pcm.size() / 2;
    for (qsizetype i = 0; i < samples; ++i) {
        const double s = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += s * s;
    }
    return samples ? std::sqrt(sum / double(samples)) : 0;
}

// The tone's frequency from its rising zero crossings, measured from the first to the last
// so silence at either end does not count.
double frequency(const QByteArray &pcm, int sampleRate)
{
    qsizetype first = -1, last = -1;
    int crossings = 0;
    const qsizetype samples = pcm.size() / 2;
    for (qsizetype i = 1; i < samples; ++i) {
        const qint16 a = qFromLittleEndian<qint16>(pcm.constData() + 2 * (i - 1));
        const qint16 b = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
        // A sample of exactly zero counts as the upper side, so a wave that lands on zero is still
        // counted once per cycle.
        if (a < 0 && b >= 0) {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // Between n rising crossings lie n - 1 whole cycles. For 440 Hz at 24 kHz a cycle is about
    // 54.5 samples, so 220 crossings span about 11,945 samples and 219 * 24000 / 11945 gives 440.
    // Fewer than two crossings give 0 and avoid dividing by zero.
    return crossings > 1 ? (crossings - 1) * double(sampleRate) / double(last - first) : 0;
}

// The loudest stretch of the given length, so silence around the turn does not count.
QByteArray loudest(const QByteArray &pcm, qsizetype bytes)
{
    // Windows overlap by three quarters: 24,000 bytes move on by 6,000 each time. The step must be
    // even, or a window would start in the middle of a sample, and above zero, or the loop would
    // not advance. Input shorter than one window gives an empty result, whose level is 0.
    QByteArray best;
    double bestLevel = -1;
    for (qsizetype at = 0; at + bytes <= pcm.size(); at += bytes / 4) {
        const QByteArray part = pcm.mid(at, bytes);
        const double level = rms(part);
        if (level > bestLevel) {
            bestLevel = level;
            best = part;
        }
    }
    return best;
}

// Returns the module index that pactl prints, which is what unload-module takes later. When
// loading fails nothing is printed there, so the result is empty and the caller checks for that.
QString loadNullSink(const QByteArray &name)
{
    QProcess pactl;
    pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=" + name, "rate=48000", "channels=1"});
    pactl.waitForFinished(10000);
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

} // namespace

class MockInterviewEndToEndTest : public QObject {
    Q_OBJECT
    AppTranslator translator{nullptr};
    // Indexes of the modules loaded in initTestCase, kept so that cleanupTestCase removes exactly
    // those from the server.
    QStringList modules;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QFAIL("run through ctest: the audio fixture provides the PulseAudio server");
        // Two devices of our own: the speakers, heard through their monitor, and a
        // microphone whose monitor the engine records.
        for (const QByteArray &sink : {kSpeakers, kMicrophone}) {
            const QString module = loadNullSink(sink);
            QVERIFY2(!module.isEmpty(), sink.constData());
            modules.append(module);
        }
    }

    void cleanupTestCase()
    {
        for (const QString &module : std::as_const(modules))
            QProcess::execute("pactl", {"unload-module", module});
    }

    void interviewerIsHeardAndTheMicrophoneReachesTheService()
    {
        LocalServiceFixture fixture;
        StandInApiClient api{fixture};
        MockInterviewRoutesState &server = mockInterviewRoutesState(fixture.service());
        using Step = MockInterviewRoutesState::Step;
        const QByteArray voice = mock_interview_frames::tone(1500, 440);
        server.onClockSync = {Step::text(mock_interview_frames::ready()),
                              Step::text(mock_interview_frames::segmentStart(QStringLiteral("r1")))};
        // At 24 kHz mono S16LE, 4800 bytes are 100 ms, so the 1500 ms turn goes out as 15 binary
        // frames between its start and end messages.
        for (qsizetype at = 0; at < voice.size(); at += 4800)
            server.onClockSync.append(Step::binary(voice.mid(at, 4800)));
        server.onClockSync.append(Step::text(mock_interview_frames::segmentEnd(QStringLiteral("r1"), 1500)));

        BinaryMessenger host, app;
        BinaryMessenger::connectPair(&host, &app);
        auto *hostEngine = new MacMockInterviewAudioEngine(
            std::make_unique<PulseAudioVoiceBackend>(PulseAudioVoiceBackend::Devices{kSpeakers, kMicrophone + ".monitor"}),
            Clock::system());
        // Declared before the channel that holds its address, so it is destroyed after it.
        MockInterviewAudioClientLease lease;
        MacMockInterviewAudioChannel channel(hostEngine, &lease);
        channel.registerChannels(&host);

        // Recording starts before the session does, so the beginning of the turn is not missed.
        // The 24 kHz rate here has to match the one given to frequency() below.
        QProcess speakers;
        speakers.start("parec", {"-d", kSpeakers + ".monitor", "--format=s16le", "--rate=24000", "--channels=1", "--raw"});
        QVERIFY(speakers.waitForStarted(5000));

        IoMockInterviewSessionTransport transport(api.client.get());
        auto *engine = new MethodChannelMockInterviewAudioEngine(&app);
        MockInterviewSessionCoordinator coordinator(QStringLiteral("/api/mock-interview/session?session_id=42"), false,
                                                    engine, {}, &transport, Clock::system());
        // The coordinator now deletes the engine. As the last declared of the connected objects it
        // is destroyed before the transport, the channel and the messengers, which both may still
        // use until then.
        engine->setParent(&coordinator);
        detach(coordinator.start(), &coordinator, "end-to-end start");

        // The first message of the given type that the service received for "r1", or an empty
        // object while there is none, which lets the wait below poll it.
        const auto receiptFor = [&server](const QString &type) {
            for (const QByteArray &text : server.receivedTexts()) {
                const QJsonObject o = QJsonDocument::fromJson(text).object();
                if (o.value("type") == type && o.value("response_id") == QLatin1String("r1"))
                    return o;
            }
            return QJsonObject();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!receiptFor("playback_completed").isEmpty(), 15000);
        QCOMPARE(coordinator.phase(), MockInterviewConnectionPhase::live);
        QVERIFY(!receiptFor("playback_started").isEmpty());
        // The full length of the turn: a receipt for audio that was cut short would carry less
        // than 1500.
        QCOMPARE(receiptFor("playback_completed").value("playedMs").toInt(), 1500);
        // Gives the recorder time to pass on the end of the turn; parec records until it is
        // killed, so its exit cannot be waited for.
        QTest::qWait(300);
        const QByteArray heard = speakers.readAllStandardOutput();
        speakers.kill();
        speakers.waitForFinished(2000);
        const QByteArray turn = loudest(heard, 24000); // half a second
        QVERIFY2(rms(turn) > 0.1, qPrintable(QString::number(rms(turn))));
        // Over half a second one crossing more or less moves the result by about 2 Hz, so 20 Hz
        // leaves room for a few while still telling this tone from the 660 Hz one.
        QVERIFY2(std::abs(frequency(turn, 24000) - 440) < 20, qPrintable(QString::number(frequency(turn, 24000))));

        // Speak into the microphone: a 660 Hz tone for two seconds.
        const qsizetype binariesBefore = server.receivedBinaries().size();
        QProcess microphone;
        microphone.start("pacat", {"-d", kMicrophone, "--format=s16le", "--rate=16000", "--channels=1", "--raw"});
        QVERIFY(microphone.waitForStarted(5000));
        microphone.write(mock_interview_frames::tone(2000, 660, 16000));
        // End of input lets pacat play out what it has and exit; otherwise the wait for it below
        // would run into its timeout.
        microphone.closeWriteChannel();
        QByteArray uploaded;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The expression runs again on each poll, so the audio is rebuilt from the start.
                // Frames before binariesBefore are left out because they were sent before the tone
                // was played.
                uploaded.clear();
                const QList<QByteArray> frames = server.receivedBinaries();
                for (qsizetype i = binariesBefore; i < frames.size(); ++i)
                    uploaded += frames.at(i);
                // 16,000 bytes are half a second at 16 kHz. Until that much has arrived loudest()
                // returns nothing and the level is 0.
                return rms(loudest(uploaded, 16000)) > 0.05;
            }(),
            10000);
        microphone.waitForFinished(5000);
        // Let the rest of the tone arrive before measuring it.
        QTest::qWait(1500);
        // The poll stopped as soon as one window was loud enough, so the audio is collected again
        // with the frames that came since.
        uploaded.clear();
        for (qsizetype i = binariesBefore; i < server.receivedBinaries().size(); ++i)
            uploaded += server.receivedBinaries().at(i);
        // Every upload, the ones before the tone included, is 100 ms: 1600 samples of two bytes at
        // 16 kHz.
        for (const QByteArray &frame : server.receivedBinaries())
            QCOMPARE(frame.size(), 3200);
        const QByteArray spoken = loudest(uploaded, 16000);
        qInfo("heard %.0f Hz at rms %.3f; uploaded %.0f Hz at rms %.3f", frequency(turn, 24000), rms(turn),
              frequency(spoken, 16000), rms(spoken));
        QVERIFY2(std::abs(frequency(spoken, 16000) - 660) < 30, qPrintable(QString::number(frequency(spoken, 16000))));

        detach(coordinator.stop(), &coordinator, "end-to-end stop");
        QTRY_COMPARE_WITH_TIMEOUT(coordinator.phase(), MockInterviewConnectionPhase::ended, testsupport::kEventWaitMs);
        QTRY_VERIFY(!server.closes.isEmpty());
        // 1000 is the WebSocket code for a normal closure.
        QCOMPARE(server.closes.last().code, 1000);
        QCOMPARE(server.closes.last().reason, QStringLiteral("completed"));
    }
};

QTEST_MAIN(MockInterviewEndToEndTest)
#include "tst_mock_interview_end_to_end.moc"
