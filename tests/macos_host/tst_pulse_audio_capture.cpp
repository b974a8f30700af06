/*
 * Runs the desktop audio capture against real PulseAudio servers and checks the events it emits:
 * audio frames, levels, status changes and errors. A test collects events through onEvent, calls
 * start() and waits in the event loop for its callback, then picks out events by type and source.
 * Sound is checked by pitch and loudness, continuity by sequence numbers that count up from 0.
 * Tests that need an unreachable or vanishing server point PULSE_SERVER elsewhere and put it back
 * through a scope guard, since the variable is shared by the whole process.
 */
#include "l10n/app_translator.h"
#include "mac_desktop_audio_capture.h"
#include "private_pulse_server.h"
#include "test_environment.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

#include <pulse/def.h>
#include <pulse/error.h>

#include <cmath>

namespace {

constexpr double kToneHz = 1000;
constexpr int kPlayRate = 48000;
constexpr double kPlaySeconds = 1.5;

// A 1 kHz tone at half scale, 48 kHz stereo: the sink's own rate, so the 16 kHz frames
// prove the conversion.
QByteArray tone()
{
    QByteArray bytes;
    // 48000 * 1.5 = 72000 frames. Each holds the same sample for left and right, four bytes, so
    // the whole tone is 288000 bytes.
    const int frames = int(kPlayRate * kPlaySeconds);
    for (int i = 0; i < frames; ++i) {
        const auto sample = qint16(16384 * std::sin(2 * M_PI * kToneHz * i / kPlayRate));
        char raw[2];
        qToLittleEndian<qint16>(sample, raw);
        bytes.append(raw, 2).append(raw, 2);
    }
    return bytes;
}

// Reads 16-bit little-endian samples whatever the host's byte order. An odd byte at the end is
// ignored.
QList<qint16> samplesOf(const QByteArray &bytes)
{
    QList<qint16> samples;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        samples.append(qFromLittleEndian<qint16>(bytes.constData() + i));
    return samples;
}

// The pitch of 16 kHz samples from their zero crossings.
double pitchOf(const QList<qint16> &samples)
{
    // A cycle crosses zero twice, hence the division by two. A 440 Hz tone over 14400 samples, 0.9
    // s, crosses about 792 times: 792 / 2 / 0.9 = 440. A sample of exactly 0 counts as positive,
    // so touching zero from above is no crossing.
    int crossings = 0;
    for (qsizetype i = 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return samples.size() > 1 ? crossings / 2.0 / (samples.size() / 16000.0) : 0;
}

} // namespace

class PulseAudioCaptureTest : public QObject {
    Q_OBJECT
    // The library's translator for the process, Chinese: the host's messages come from its catalogue.
    AppTranslator translator{nullptr};

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so without the fixture
        // there is one clear message and not a series of timeouts.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QFAIL("run through ctest: the audio fixture provides the PulseAudio server");
    }

    void soundPlayedIntoTheSinkArrivesAsSystemFrames()
    {
        MacDesktopAudioCapture capture;
        QList<QVariantMap> events;
        capture.onEvent = [&events](const QVariantMap &event) { events.append(event); };

        // Set when the callback arrives, whether the start worked or not. The outcome is in
        // failure, so a refused start shows its own text at once and doesn't run into the timeout.
        bool started = false;
        std::optional<DesktopAudioError> failure;
        capture.start({"system", "microphone"}, [&](const std::optional<DesktopAudioError> &error) {
            started = true;
            failure = error;
        });
        QTRY_VERIFY_WITH_TIMEOUT(started, 10000);
        QVERIFY2(!failure, failure ? qPrintable(failure->localizedDescription) : "");

        QProcess player;
        player.start("pacat", {"--playback", "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                               "--device=" + qEnvironmentVariable("KESTROVA_TEST_SINK")});
        QVERIFY(player.waitForStarted());
        player.write(tone());
        // pacat reads the raw samples from its standard input. Closing it marks the end of the
        // tone, so pacat plays out what it has and exits; waitForFinished below depends on that.
        player.closeWriteChannel();

        // Gather the system frames' samples until most of the tone is in.
        QList<qint16> heard;
        QList<qint64> systemSequences;
        int microphoneFrames = 0;
        // Position of the next event to look at. It outlives a single call because collect runs
        // again on each poll, and a sample counted twice would distort both length and pitch.
        qsizetype seen = 0;
        const auto collect = [&]() {
            for (; seen < events.size(); ++seen) {
                const QVariantMap &e = events.at(seen);
                if (e.value("type") != "audio_frame")
                    continue;
                // Returns without advancing seen, so later polls stop at the same event and the
                // wait times out: a single frame in a wrong format fails the test.
                if (e.value("format") != "pcm_s16le_16k_mono")
                    return false;
                if (e.value("source") == "microphone") {
                    ++microphoneFrames;
                    continue;
                }
                systemSequences.append(e.value("sequence").toLongLong());
                // Drops the silence before the tone, so heard begins with its first nonzero
                // sample. Later zeros are kept, as the tone itself passes through zero and
                // removing them would raise the measured pitch.
                for (qint16 s : samplesOf(e.value("bytes").toByteArray()))
                    if (s != 0 || !heard.isEmpty())
                        heard.append(s);
            }
            return true;
        };
        // 16000 * 1.5 * 0.8 = 19200 samples, 1.2 of the 1.5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(collect() && heard.size() >= int(16000 * kPlaySeconds * 0.8), 15000);
        QVERIFY(player.waitForFinished(10000));

        // Numbered without gaps from 0.
        for (qsizetype i = 0; i < systemSequences.size(); ++i)
            QCOMPARE(systemSequences.at(i), qint64(i));
        QVERIFY(microphoneFrames > 0);

        // Same pitch at 16 kHz: wrong rate or channel handling would move it.
        const QList<qint16> middle = heard.mid(1600, 16000);
        int crossings = 0;
        double energy = 0;
        for (qsizetype i = 1; i < middle.size(); ++i) {
            crossings += (middle[i - 1] < 0) != (middle[i] < 0);
            energy += double(middle[i]) * middle[i];
        }
        // 1 kHz crosses zero about 2000 times in this second: 2000 / 2 / 1.0 = 1000.
        const double hz = crossings / 2.0 / (middle.size() / 16000.0);
        QVERIFY2(std::abs(hz - kToneHz) < 30, qPrintable(QString::number(hz)));
        // A sine at half scale has an RMS of 0.5 / sqrt(2), about 0.35, so the bounds leave room
        // on both sides but catch a halved or doubled level.
        const double rms = std::sqrt(energy / middle.size()) / 32767;
        QVERIFY2(rms > 0.25 && rms < 0.45, qPrintable(QString::number(rms)));

        bool levelSeen = false;
        // Levels come as events of their own, apart from the frames. The same 0.35 must show
        // there, and 0.2 is well above silence.
        for (const QVariantMap &e : events)
            levelSeen |= e.value("type") == "level" && e.value("source") == "system" && e.value("rms").toDouble() > 0.2;
        QVERIFY(levelSeen);

        bool stopped = false;
        capture.stop([&stopped]() { stopped = true; });
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 10000);
        // Nothing may follow the "stopped" status, not even a late frame, once the stop callback
        // has run.
        QCOMPARE(events.last().value("state").toString(), QStringLiteral("stopped"));
        QVERIFY(!capture.isRunning());
    }

    // Without a sound server a start fails with the sound system's own text, and the
    // microphone's failure says so first; without libpulse it fails the same way, saying that.
    void unreachableServer_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("message");
        // The expected text is taken from libpulse itself, so it follows the installed library's
        // wording. The conditional calls pa_strerror only when the variable for running without
        // libpulse is not set.
        const QString refused = qEnvironmentVariableIsSet("KESTROVA_TEST_WITHOUT_LIBPULSE")
            ? QStringLiteral("PulseAudio cannot be loaded")
            : QString::fromUtf8(pa_strerror(PA_ERR_CONNECTIONREFUSED));
        // With both sources requested the reason stands alone; with the microphone alone the same
        // reason follows the translated prefix.
        QTest::newRow("system and microphone") << QStringList{"system", "microphone"} << refused;
        QTest::newRow("microphone") << QStringList{"microphone"} << QStringLiteral("麦克风采集启动失败：") + refused;
    }
    void unreachableServer()
    {
        QFETCH(QStringList, sources);
        QFETCH(QString, message);
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/kestrova/native");
        // A failed check returns from the function early. The guard still restores the variable
        // then, so the following tests reach the fixture's server again.
        const auto restore = qScopeGuard([&server]() { qputenv("PULSE_SERVER", server); });
        MacDesktopAudioCapture capture;
        bool done = false;
        std::optional<DesktopAudioError> failure;
        capture.start(QSet<QString>(sources.begin(), sources.end()),
                      [&](const std::optional<DesktopAudioError> &error) {
                          done = true;
                          failure = error;
                      });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(failure);
        QCOMPARE(failure->localizedDescription, message);
        QVERIFY(!capture.isRunning());
    }

    // A sound server that goes away ends the capture with an error, then "stopped".
    void serverGoingAwayStopsCapture()
    {
        // This server gets a directory of its own, so stopping it leaves the fixture's server
        // running for the other tests.
        QTemporaryDir dir("/tmp/kestrova-pulse-XXXXXX");
        const QString fixture = qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/scripts/pulse-fixture.sh";
        QCOMPARE(QProcess::execute(fixture, {"start", dir.path()}), 0);
        // Covers an early return. Being declared after dir, it runs first, while the directory the
        // script is given still exists.
        auto stopServer = qScopeGuard([&]() { QProcess::execute(fixture, {"stop", dir.path()}); });
        const QByteArray server = qgetenv("PULSE_SERVER");
        const auto restore = qScopeGuard([&server]() { qputenv("PULSE_SERVER", server); });
        // Set before the capture is started, so that it connects to the server about to be
        // stopped.
        qputenv("PULSE_SERVER", "unix:" + dir.filePath("native").toLocal8Bit());

        MacDesktopAudioCapture capture;
        QList<QVariantMap> events;
        capture.onEvent = [&events](const QVariantMap &event) { events.append(event); };
        bool started = false;
        capture.start({"system", "microphone"}, [&](const std::optional<DesktopAudioError> &error) {
            started = !error;
        });
        QTRY_VERIFY_WITH_TIMEOUT(started, 10000);

        // Forgets the events of the start, so that the notices counted below come from the
        // server's disappearance.
        events.clear();
        // The next line stops the server itself, and without this the guard would stop it a second
        // time.
        stopServer.dismiss();
        QCOMPARE(QProcess::execute(fixture, {"stop", dir.path()}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty() && events.last().value("state") == "stopped", 10000);
        QList<QVariantMap> notices;
        // Frames and levels may still arrive before the loss is noticed, in unknown number.
        // Without them exactly two events remain: the error, then the "stopped" status that the
        // wait above saw last.
        for (const QVariantMap &e : events)
            if (e.value("type") != "audio_frame" && e.value("type") != "level")
                notices.append(e);
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.first().value("code").toString(), QStringLiteral("desktop_audio_stream_stopped"));
        // The loss ends the capture as a whole, so the error names no single source.
        QVERIFY(!notices.first().contains("source"));
        QVERIFY(!notices.first().value("message").toString().isEmpty());
        QVERIFY(!capture.isRunning());
    }

    // A new default input while capture runs: after the settling delay the microphone is
    // reopened on it, with the reconnect notices, and its frames continue the numbering.
    void newDefaultSourceReconnectsTheMicrophone()
    {
        // Declared before the capture and so destroyed after it. Were the server to go first, the
        // capture would see it as lost and report an error.
        testsupport::PrivatePulseServer pulse;
        QVERIFY(pulse.isRunning());
        // Added before capture starts: a device appearing while it runs is a change too.
        QVERIFY(pulse.addSineSource(QStringLiteral("kestrova_tone"), 440));

        MacDesktopAudioCapture capture;
        QList<QVariantMap> events;
        capture.onEvent = [&events](const QVariantMap &event) { events.append(event); };
        bool started = false;
        capture.start({"microphone"}, [&](const std::optional<DesktopAudioError> &error) { started = !error; });
        QTRY_VERIFY_WITH_TIMEOUT(started, 10000);

        // Scans the list again from the given index on each call, so it also sees events that
        // arrived since the last one.
        const auto microphoneFrames = [&events](qsizetype from) {
            QList<QVariantMap> frames;
            for (qsizetype i = from; i < events.size(); ++i)
                if (events[i].value("type") == "audio_frame" && events[i].value("source") == "microphone")
                    frames.append(events[i]);
            return frames;
        };
        // The null source: silence.
        QTRY_VERIFY_WITH_TIMEOUT(microphoneFrames(0).size() >= 10, 10000);
        // Shows that the tone isn't being captured yet. Otherwise hearing it later would prove
        // nothing about the switch.
        for (const QVariantMap &frame : microphoneFrames(0))
            for (qint16 sample : samplesOf(frame.value("bytes").toByteArray()))
                QCOMPARE(sample, qint16(0));

        // Taken before the default changes, so that no notice about the switch can fall in front
        // of it.
        const qsizetype switched = events.size();
        QVERIFY(pulse.setDefaultSource(QStringLiteral("kestrova_tone")));
        // Two "recording" statuses follow the switch. The first, for the opened stream, has an
        // empty message; the search passes over it and finds the one that announces the reconnect.
        const auto reconnectedAt = [&events, switched]() -> qsizetype {
            for (qsizetype i = switched; i < events.size(); ++i)
                if (events[i].value("type") == "status" && !events[i].value("message").toString().isEmpty()
                    && events[i].value("state") == "recording")
                    return i;
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reconnectedAt() >= 0, 10000);

        QList<QVariantMap> notices;
        // Errors are gathered as well, so an unexpected one breaks the count of three. Frames and
        // levels in between are left out.
        for (qsizetype i = switched; i <= reconnectedAt(); ++i)
            if (events[i].value("type") == "status" || events[i].value("type") == "error")
                notices.append(events[i]);
        QCOMPARE(notices.size(), 3);
        const QVariantMap restarting{{"type", "status"},
                                     {"state", "restarting"},
                                     {"source", "microphone"},
                                     {"message", QString::fromUtf16(u"\u9ea6\u514b\u98ce\u8bbe\u5907\u53d8\u5316\uff0c"
                                                                    u"\u6b63\u5728\u91cd\u65b0\u8fde\u63a5\u3002")}};
        const QVariantMap opened{{"type", "status"}, {"state", "recording"}, {"source", "microphone"}, {"message", QString()}};
        const QVariantMap reconnected{
            {"type", "status"},
            {"state", "recording"},
            {"source", "microphone"},
            {"message", QString::fromUtf16(u"\u9ea6\u514b\u98ce\u5df2\u91cd\u65b0\u8fde\u63a5\u3002")}};
        // Compares order as well as content: restarting, opened, reconnected, with no extra keys
        // in any of the maps.
        QCOMPARE(notices, (QList<QVariantMap>{restarting, opened, reconnected}));

        // The frames now come from the tone, numbered on from before the reconnect.
        QList<qint16> heard;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                // The wait calls this lambda repeatedly and it rebuilds the list from the first
                // frame after the reconnect. Without clearing, the same frames would be counted
                // again on each poll.
                heard.clear();
                for (const QVariantMap &frame : microphoneFrames(reconnectedAt()))
                    heard.append(samplesOf(frame.value("bytes").toByteArray()));
                return heard.size() >= 16000;
            }(),
            10000);
        // Leaves out 800 samples, 50 ms, at each end of the first 16000 and measures the 0.9 s
        // between. Only frames after the reconnect notice are in there, so silence from the old
        // source can't lower the pitch.
        const double hz = pitchOf(heard.mid(800, 14400));
        QVERIFY2(std::abs(hz - 440) < 15, qPrintable(QString::number(hz)));
        QList<qint64> sequences;
        // Starts at event 0, not at the switch, so the check spans the reconnect: a numbering that
        // began again at 0 or skipped a frame would fail.
        for (const QVariantMap &frame : microphoneFrames(0))
            sequences.append(frame.value("sequence").toLongLong());
        for (qsizetype i = 0; i < sequences.size(); ++i)
            QCOMPARE(sequences.at(i), qint64(i));

        bool stopped = false;
        capture.stop([&stopped]() { stopped = true; });
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 10000);
    }

    void microphoneAloneYieldsFrames()
    {
        MacDesktopAudioCapture capture;
        QList<QVariantMap> events;
        capture.onEvent = [&events](const QVariantMap &event) { events.append(event); };
        bool started = false;
        std::optional<DesktopAudioError> failure;
        capture.start({"microphone"}, [&](const std::optional<DesktopAudioError> &error) {
            started = true;
            failure = error;
        });
        QTRY_VERIFY_WITH_TIMEOUT(started, 10000);
        QVERIFY2(!failure, failure ? qPrintable(failure->localizedDescription) : "");
        const auto frames = [&events](const QString &source) {
            QList<qint64> sequences;
            for (const QVariantMap &e : events)
                if (e.value("type") == "audio_frame" && e.value("source") == source)
                    sequences.append(e.value("sequence").toLongLong());
            return sequences;
        };
        QTRY_VERIFY_WITH_TIMEOUT(frames("microphone").size() >= 5, 10000);
        // More than five frames may have arrived by now, so just the first five are compared. They
        // must be numbered from 0 without a gap.
        QCOMPARE(frames("microphone").mid(0, 5), (QList<qint64>{0, 1, 2, 3, 4}));
        // A source that wasn't asked for must not deliver frames, even though the server has a
        // sink that could be recorded.
        QVERIFY(frames("system").isEmpty());
    }
};

KESTROVA_TEST_MAIN(PulseAudioCaptureTest)
#include "tst_pulse_audio_capture.moc"
