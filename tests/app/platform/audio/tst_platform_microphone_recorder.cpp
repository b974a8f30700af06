/*
 * Runs the recorded microphone source end to end against a sound server and reads the WAV packets
 * it emits field by field. The first test takes one source through start, stop, a second start and
 * close; the other points the server address at a path where nothing listens. Packets arrive
 * through the event loop, so the waits run it until enough have come or the time limit passes.
 */
#include "coro_wait.h"
#include "platform/audio/recorded_microphone_audio_source.h"

#include <QtEndian>
#include <QtTest>

using testsupport::awaitTask;
using Phase = MobileMicrophoneCaptureHealthPhase;
using Reason = MobileMicrophoneCaptureHealthReason;

// The microphone source on the real recorder, against the audio fixture's private
// PulseAudio whose default source is a null source (silence at 48 kHz).
class TestPlatformMicrophoneRecorder : public QObject {
    Q_OBJECT
private slots:
    // Runs before the tests, and a failure here makes Qt Test skip them all. It also ensures that
    // PULSE_SERVER has a value to restore later.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QFAIL("run through ctest: the audio fixture provides the PulseAudio server");
    }

    void defaultSourceBecomesWavPackets()
    {
        QList<MobileMicrophoneCaptureHealthEvent> events;
        QList<InterviewAudioPacket> packets;
        RecordedMicrophoneAudioSource source;
        connect(&source, &MobileMicrophoneAudioSource::healthEvent, this,
                [&events](const MobileMicrophoneCaptureHealthEvent &e) { events << e; });
        connect(&source, &InterviewAudioSource::packet, this, [&packets](const InterviewAudioPacket &p) { packets << p; });

        awaitTask(source.start());
        QVERIFY(source.recorderOpen());
        QVERIFY(QTest::qWaitFor([&packets] { return packets.size() >= 2; }, testsupport::kEventWaitMs));
        QCOMPARE(source.healthPhase(), Phase::healthy);
        QCOMPARE(events.last().reason, Reason::firstFrame);

        // The server converted its 48 kHz to what was asked for: 16 kHz mono 16-bit.
        const QByteArray wav = packets.first().bytes;
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));
        const auto u16 = [&wav](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
        const auto u32 = [&wav](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
        // Offsets in the plain 44-byte WAV header: channel count at 22, sample rate at 24, bits
        // per sample at 34, data size at 40. With 6400 bytes of samples the packet has 6444, and
        // the field at 40 reads 6400.
        QCOMPARE(u16(22), quint16(1));
        QCOMPARE(u32(24), quint32(16000));
        QCOMPARE(u16(34), quint16(16));
        QCOMPARE(u32(40), quint32(wav.size() - 44));
        // Whole 16-bit samples only.
        QCOMPARE((wav.size() - 44) % 2, 0);
        QCOMPARE(source.audioChunkBytesTotal() % 2, 0);

        awaitTask(source.stop());
        QCOMPARE(source.healthPhase(), Phase::idle);
        QVERIFY(!source.isRecording());
        // The open recorder serves a second start.
        awaitTask(source.start());
        // Counted after the start, so a packet sent earlier, by the stop for example, cannot
        // satisfy the wait.
        const int before = packets.size();
        QVERIFY(QTest::qWaitFor([&] { return packets.size() > before; }, testsupport::kEventWaitMs));
        awaitTask(source.close());
        QVERIFY(!source.recorderOpen());
        awaitTask(source.dispose());
    }

    void unreachableServerFailsTheStart()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/kestrova/native");
        // Restores the address on every way out, including the early return of a failing check,
        // because the variable belongs to the whole process.
        const auto restore = qScopeGuard([&server] { qputenv("PULSE_SERVER", server); });
        RecordedMicrophoneAudioSource source;
        // Stays empty if start does not throw, and the check on its beginning then fails.
        QString message;
        try {
            awaitTask(source.start());
        } catch (const MicrophoneRecorderException &e) {
            message = e.message;
        }
        QVERIFY2(message.startsWith(QStringLiteral("Microphone recorder could not connect")), qPrintable(message));
        if (qEnvironmentVariableIsSet("KESTROVA_TEST_WITHOUT_LIBPULSE"))
            QVERIFY2(message.endsWith(QStringLiteral("PulseAudio cannot be loaded")), qPrintable(message));
        QCOMPARE(source.healthPhase(), Phase::failed);
        QVERIFY(!source.recorderOpen());
        awaitTask(source.dispose());
    }
};

QTEST_GUILESS_MAIN(TestPlatformMicrophoneRecorder)
#include "tst_platform_microphone_recorder.moc"
