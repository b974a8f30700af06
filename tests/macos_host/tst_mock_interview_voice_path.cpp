/*
 * Drives the interview audio engine over a real PulseAudio backend and judges it by the events it
 * sends to onEvent. makeEngine empties the shared event list and restarts the clock, so indices
 * and times belong to the current engine. A test then starts the engine, passes the generation
 * from start() along with its PCM, and finds events by type to compare their order, arrival times
 * and payloads. The echo test also needs the null sink that initTestCase loads and cleanupTestCase
 * unloads.
 */
#include "event_wait.h"
#include "l10n/app_translator.h"
#include "mac_mock_interview_audio_engine.h"
#include "platform/pulse_audio_voice_backend.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace {

const QByteArray kEchoSink = "kestrova_echo_sink";

// Spoken English as 24 kHz mono 16-bit PCM, the interviewer's format.
QByteArray speech(const QString &text)
{
    // Holds both intermediate files and deletes them on return. If either tool fails the result is
    // empty, which the caller's length check turns into a test failure.
    QTemporaryDir dir;
    const QString wav = dir.filePath("speech.wav");
    const QString raw = dir.filePath("speech.raw");
    if (QProcess::execute("espeak-ng", {"-s", "150", "-w", wav, text}) != 0
        || QProcess::execute("sox", {wav, "-r", "24000", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", raw}) != 0)
        return {};
    QFile file(raw);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray tone(int frames)
{
    // Two bytes per mono sample, so 24000 frames make 48000 bytes, one second at 24 kHz. The
    // buffer can start uninitialized because the loop writes every sample.
    QByteArray bytes(frames * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 440 * i / 24000.0)), bytes.data() + 2 * i);
    return bytes;
}

// Level relative to full scale, over the samples of the frames taken together. A sine with peak
// 12000 gives 12000 / 32768 / sqrt(2), about 0.26. No samples gives 0, so a caller must check
// separately that it had frames at all.
double rms(const QList<QByteArray> &frames)
{
    double sum = 0;
    qint64 count = 0;
    for (const QByteArray &frame : frames) {
        for (qsizetype i = 0; i + 1 < frame.size(); i += 2) {
            const double s = qFromLittleEndian<qint16>(frame.constData() + i) / 32768.0;
            sum += s * s;
            ++count;
        }
    }
    return count ? std::sqrt(sum / count) : 0;
}

} // namespace

class MockInterviewVoicePathTest : public QObject {
    Q_OBJECT
    AppTranslator translator{nullptr};
    QString echoModule;
    QList<QVariantMap> events;
    // Runs parallel to events: eventMs[i] is when events[i] arrived, in milliseconds since
    // makeEngine. The two must be cleared and appended together.
    QList<qint64> eventMs;
    QElapsedTimer elapsed;

    // The callback writes into this fixture's members, so two engines alive at once would mix
    // their events. Callers keep the engine in a local variable, which ends it before the next one
    // is made.
    std::unique_ptr<MacMockInterviewAudioEngine> makeEngine(PulseAudioVoiceBackend::Devices devices = {})
    {
        auto engine = std::make_unique<MacMockInterviewAudioEngine>(
            std::make_unique<PulseAudioVoiceBackend>(std::move(devices)), Clock::system());
        events.clear();
        eventMs.clear();
        elapsed.start();
        engine->onEvent = [this](const QVariantMap &e) {
            events.append(e);
            eventMs.append(elapsed.elapsed());
        };
        return engine;
    }

    qsizetype indexOf(const QString &type, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < events.size(); ++i)
            if (events[i].value("type") == type)
                return i;
        return -1;
    }

    // Plays the PCM as the application would, in 100 ms chunks with a final marker.
    static void enqueueAll(MacMockInterviewAudioEngine &engine, qint64 generation, const QString &id, const QByteArray &pcm)
    {
        // 4800 bytes are 2400 samples, or 100 ms at 24 kHz. One second of PCM goes out as ten
        // chunks, then the empty final one; mid() shortens the last chunk when the length doesn't
        // divide evenly.
        for (qsizetype at = 0; at < pcm.size(); at += 4800)
            engine.enqueue(generation, id, pcm.mid(at, 4800), false);
        engine.enqueue(generation, id, {}, true);
    }

    // The microphone's level while our own voice plays, after the canceller had a second
    // to settle.
    double echoLevel(bool cancel, const QByteArray &voice)
    {
        auto engine = makeEngine({kEchoSink, kEchoSink + ".monitor"});
        const qint64 generation = engine->start(cancel).value("generation").toLongLong();
        QTest::qWait(300);
        enqueueAll(*engine, generation, "voice", voice);
        if (!QTest::qWaitFor([this]() { return indexOf("playbackCompleted") >= 0; }, 20000))
            return -1;
        const qsizetype started = indexOf("playbackStarted");
        const qsizetype completed = indexOf("playbackCompleted");
        QList<QByteArray> frames;
        // Counts input frames between the start and the end of playback, so silence on either side
        // can't lower the level. The first second is left out by arrival time.
        for (qsizetype i = started; i < completed; ++i)
            if (events[i].value("type") == "inputFrame" && eventMs[i] > eventMs[started] + 1000)
                frames.append(events[i].value("pcm").toByteArray());
        engine->stop();
        // Ten frames are about a second of sound. Fewer give -1, which keeps "nothing measured"
        // apart from 0, a truly silent microphone.
        return frames.size() >= 10 ? rms(frames) : -1;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QFAIL("run through ctest: the audio fixture provides the PulseAudio server");
        // Our own device pair for the echo: what is played into this sink comes back as
        // the microphone through its monitor.
        QProcess pactl;
        pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=" + kEchoSink, "rate=48000", "channels=1"});
        QVERIFY(pactl.waitForFinished(10000));
        // pactl prints the new module's index on standard output; cleanupTestCase needs it to
        // unload the module. On failure the output is empty and the next check shows pactl's error
        // text.
        echoModule = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        QVERIFY2(!echoModule.isEmpty(), pactl.readAllStandardError().constData());
    }
    void cleanupTestCase()
    {
        if (!echoModule.isEmpty())
            QProcess::execute("pactl", {"unload-module", echoModule});
    }

    void runningDeliversFramesEvery100ms()
    {
        auto engine = makeEngine();
        const QVariantMap started = engine->start();
        // Read straight after start() without running the event loop, so the engine must report
        // "running" before start() returns. value(0) yields an empty map if there is no event,
        // which fails the comparison instead of crashing.
        QCOMPARE(events.value(0).value("state"), QVariant("running"));
        QVERIFY(engine->backend()->inputVoiceProcessingEnabled());
        // The pace check below reads frames[40], so at least 41 frames must have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(events.begin(), events.end(),
                                               [](const QVariantMap &e) { return e.value("type") == "inputFrame"; })
                                     >= 41,
                                 20000);
        QList<QVariantMap> frames;
        for (const QVariantMap &e : events)
            if (e.value("type") == "inputFrame")
                frames.append(e);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            // 3200 bytes are 1600 samples of 16 bits, the 100 ms of one frame at 16 kHz mono.
            QCOMPARE(frames[i].value("pcm").toByteArray().size(), 3200);
            QCOMPARE(frames[i].value("sequence").toLongLong(), i + 1);
            QCOMPARE(frames[i].value("generation"), started.value("generation"));
        }
        // A null source that sat idle may first hand over its backlog at once, and a busy
        // machine delivers in bursts; over three seconds past the first the pace shows.
        const QVariantMap &from = frames[10];
        const QVariantMap &to = frames[40];
        // Thirty intervals lie between frame 10 and frame 40. If they span 3,000,000,000 ns, that
        // is 3000 ms / 30 = 100 ms each.
        const double spacingMs = double(to.value("hostTimeNs").toULongLong() - from.value("hostTimeNs").toULongLong())
                                 / 1e6 / 30.0;
        qInfo("input frames every %.1f ms", spacingMs);
        QVERIFY2(spacingMs > 70 && spacingMs < 130, qPrintable(QString::number(spacingMs)));
    }

    void oneSecondOfVoiceCompletes()
    {
        auto engine = makeEngine();
        const qint64 generation = engine->start().value("generation").toLongLong();
        enqueueAll(*engine, generation, "r1", tone(24000));
        QTRY_VERIFY_WITH_TIMEOUT(indexOf("playbackCompleted") >= 0, 10000);
        const qsizetype started = indexOf("playbackStarted");
        const qsizetype completed = indexOf("playbackCompleted");
        QVERIFY(started >= 0 && started < completed);
        QCOMPARE(events[completed].value("playedMs").toLongLong(), 1000);
        // From the first frame heard to the last: the second it lasts. (An idle null sink
        // may take up to its old latency before it first reads a new stream.)
        const qint64 tookMs = eventMs[completed] - eventMs[started];
        QVERIFY2(tookMs > 900 && tookMs < 1250, qPrintable(QString::number(tookMs)));
        QCOMPARE(engine->ledger().queuedBytes(), 0);
    }

    void interruptReportsWhatWasPlayed()
    {
        auto engine = makeEngine();
        const qint64 generation = engine->start().value("generation").toLongLong();
        // Two seconds of tone, so that much of it is still unplayed when the interrupt comes half
        // a second in.
        enqueueAll(*engine, generation, "r1", tone(48000));
        QTRY_VERIFY_WITH_TIMEOUT(indexOf("playbackStarted") >= 0, testsupport::kEventWaitMs);
        QTest::qWait(500);
        engine->interrupt(generation, QString("r1"));
        // Looked up without waiting: interrupt() has to report the interruption before it returns.
        const qsizetype interrupted = indexOf("playbackInterrupted");
        QVERIFY(interrupted >= 0);
        const qint64 played = events[interrupted].value("playedMs").toLongLong();
        QVERIFY2(played > 300 && played < 800, qPrintable(QString::number(played)));
        // Gives a completion sent in spite of the interrupt some time to show up.
        QTest::qWait(300);
        QCOMPARE(indexOf("playbackCompleted"), -1);
    }

    void cancellerRemovesOurOwnEcho()
    {
        const QByteArray voice = speech("Tell me about a project you are proud of, and what you would do differently "
                                        "if you could start it again today.");
        // 144000 bytes, three seconds. echoLevel drops the first second and needs ten frames after
        // it; this also catches the empty result of a failed speech().
        QVERIFY(voice.size() > 24000 * 2 * 3);
        const double off = echoLevel(false, voice);
        const double on = echoLevel(true, voice);
        // Without this the test could pass on a silent path: the echo must reach the microphone
        // before its removal means anything. A failed measurement, -1, stops here too.
        QVERIFY2(off > 0.01, qPrintable(QString::number(off)));
        QVERIFY(on >= 0);
        // A tenfold drop, say from 0.05 to 0.005, is 20 dB. The floor of 1e-6 avoids dividing by
        // zero when the canceller leaves pure silence.
        const double attenuationDb = 20 * std::log10(off / std::max(on, 1e-6));
        qInfo("echo attenuation with the canceller: %.1f dB (rms %.4f off, %.5f on)", attenuationDb, off, on);
        QVERIFY2(attenuationDb >= 20, qPrintable(QString::number(attenuationDb)));
    }
};

KESTROVA_TEST_MAIN(MockInterviewVoicePathTest)
#include "tst_mock_interview_voice_path.moc"
