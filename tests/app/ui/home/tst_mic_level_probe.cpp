/*
 * Checks how a microphone probe turns recorder chunks into a meter level and a "heard" flag, and
 * how it starts, fails, stops and lets its recorder go. A test builds a fake microphone, hands its
 * factory to the probe, awaits the start and feeds PCM chunks by hand. It then compares the
 * probe's state, its change signals and the recorder's ordered list of calls. Gated steps hold one
 * recorder call open, so a test can act in the middle of a start or stop. The last two tests drive
 * the phone sound check, which owns such a probe and must stop it before it reports an outcome.
 */
#include "fake_microphone_recorder.h"

#include "coro_wait.h"
#include "platform/audio/audio_level.h"
#include "ui/home/view_models/home_interview_start_flow.h"
#include "ui/home/view_models/mic_level_probe.h"
#include "ui/home/view_models/phone_sound_check.h"
#include "utils/detach.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using Step = FakeMicrophoneRecorder::Step;
using testsupport::awaitTask;

namespace {

// Runs a task that may wait on a latch; done tells whether it has ended.
std::shared_ptr<bool> launch(QCoro::Task<> task)
{
    // The flag is shared because the tracking coroutine can still be waiting when this function
    // has returned.
    auto done = std::make_shared<bool>(false);
    // Task and flag are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would die with this lambda when launch returns.
    auto track = [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    };
    // Detached rather than awaited, so the test goes on while the task hangs on a gate.
    detach(track(std::move(task), done), nullptr, "test step");
    return done;
}

// 625 samples whose RMS is exactly 0.01 (64 of ±1024, the rest silent), peak 0.03125.
QByteArray rmsOfOneHundredth()
{
    // Starts from 625 silent samples because 625 is 25 squared, which keeps the root exact.
    QByteArray out = pcm16Spike(0, 625);
    // The sum of squares is 64 * 1024², so the RMS is 8 * 1024 / 25 = 327.68, and 327.68 / 32768 =
    // 0.01. The alternating sign changes neither RMS nor peak.
    for (int i = 0; i < 64; ++i)
        qToLittleEndian<qint16>(i % 2 ? -1024 : 1024, out.data() + 2 * i);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test; a slot with the suffix _data fills the table whose
// rows the slot of the same name runs through.
class TstMicLevelProbe : public QObject {
    Q_OBJECT
private slots:
    void visualLevel_data()
    {
        // The rows fit one curve: the larger of 4 * peak and 14 * rms, held within 0 to 1, to the
        // power 0.55.
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("shown");
        QTest::newRow("silence") << 0.0 << 0.0 << 0.0;
        QTest::newRow("below zero is zero") << -0.5 << -0.2 << 0.0;
        QTest::newRow("full scale") << 1.0 << 1.0 << 1.0;
        QTest::newRow("above full scale") << 3.0 << 2.0 << 1.0;
        QTest::newRow("rms of 1/14 fills it") << 0.0 << 1.0 / 14.0 << 1.0;
        QTest::newRow("peak of 0.25 fills it") << 0.25 << 0.0 << 1.0;
        // 4 * 0.05 = 0.2 beats 14 * 0.01 = 0.14, and 0.2 to the power 0.55 is about 0.41264.
        QTest::newRow("peak 0.05, rms 0.01: about 0.41") << 0.05 << 0.01 << 0.41264;
        // Peak and RMS weigh differently, so swapped arguments show.
        QTest::newRow("rms alone") << 0.0 << 0.05 << std::pow(0.7, 0.55);
    }
    void visualLevel()
    {
        QFETCH(double, peak);
        QFETCH(double, rms);
        QFETCH(double, shown);
        // The tolerance has to cover the 0.41264 in the table, which is rounded to five decimals.
        QVERIFY2(qAbs(micVisualLevel(peak, rms) - shown) < 1e-5, qPrintable(QString::number(micVisualLevel(peak, rms))));
    }

    void chunkAnalysis_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("heard");
        QTest::addColumn<bool>("notifies");
        // The level is 0 before and after, yet a signal is expected: a chunk with at least one
        // whole sample notifies even if nothing changed.
        QTest::newRow("silence") << QByteArray(640, '\0') << 0.0 << false << true;
        // 1638/32768 is the closest sample under 0.05; the RMS of 25 samples stays under 0.01.
        QTest::newRow("peak at 0.05, rms at 0.01: shown, not heard")
            << pcm16Spike(1638, 25) << std::pow(4 * 1638 / 32768.0, 0.55) << false << true;
        // 1639 / 32768 is about 0.05002. Over 100 samples the RMS is only about 0.005, so the peak
        // alone makes this heard.
        QTest::newRow("peak just over 0.05") << pcm16Spike(1639, 100) << std::pow(4 * 1639 / 32768.0, 0.55) << true
                                             << true;
        // The limit itself does not count as heard. 14 * 0.01 = 0.14 also exceeds 4 * 0.03125 =
        // 0.125, so the RMS sets the level.
        QTest::newRow("rms exactly 0.01") << rmsOfOneHundredth() << std::pow(0.14, 0.55) << false << true;
        // Peak and RMS are both 400 / 32768, about 0.0122: far below the peak limit, so here the
        // RMS alone makes it heard.
        QTest::newRow("steady rms just over 0.01")
            << pcm16({400, -400, 400, -400}) << std::pow(14 * 400 / 32768.0, 0.55) << true << true;
        // Read low byte first this is 0x0800 = 2048; the other way round it would be 8 and nearly
        // silent.
        QTest::newRow("little-endian byte order") << QByteArray("\x00\x08", 2) << std::pow(14 * 2048 / 32768.0, 0.55)
                                                  << true << true;
        // 0xf800 is -2048 as a signed sample, so the level equals that of the row above; read as
        // unsigned it would be 63488 and fill the meter.
        QTest::newRow("signed samples") << QByteArray("\x00\xf8", 2) << std::pow(14 * 2048 / 32768.0, 0.55) << true
                                        << true;
        // The magnitude of -32768 does not fit a 16-bit signed integer, so it must be widened
        // before the sign is dropped.
        QTest::newRow("negative full scale") << pcm16({0, -32768}) << 1.0 << true << true;
        QTest::newRow("one byte is ignored") << QByteArray("\x7f", 1) << 0.0 << false << false;
        QTest::newRow("empty chunk") << QByteArray() << 0.0 << false << false;
        // One silent sample and a stray 0x7f: the chunk notifies for the sample, and the level
        // stays 0 because the stray byte is left out.
        QTest::newRow("odd trailing byte is no sample") << QByteArray("\x00\x00\x7f", 3) << 0.0 << false << true;
    }
    void chunkAnalysis()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(double, level);
        QFETCH(bool, heard);
        QFETCH(bool, notifies);
        FakeMicrophone mic;
        MicLevelProbe probe(mic.factory());
        awaitTask(probe.start());
        QVERIFY(probe.running());
        QCOMPARE(mic.last().format.sampleRate, 16000);
        QCOMPARE(mic.last().format.channels, 1);
        // Connected after the start, so the count holds the chunk's signal alone.
        QSignalSpy changed(&probe, &MicLevelProbe::changed);
        mic.last().feed(chunk);
        QVERIFY2(qAbs(probe.level() - level) < 1e-9, qPrintable(QString::number(probe.level())));
        QCOMPARE(probe.heard(), heard);
        QCOMPARE(changed.count(), notifies ? 1 : 0);
    }

    // Heard is latched; the level follows each chunk.
    void heardStaysAfterSilence()
    {
        FakeMicrophone mic;
        MicLevelProbe probe(mic.factory());
        awaitTask(probe.start());
        mic.last().feed(pcm16({8000, -8000}));
        QVERIFY(probe.heard());
        QVERIFY(probe.level() > 0.9);
        mic.last().feed(QByteArray(320, '\0'));
        QVERIFY(probe.heard());
        QCOMPARE(probe.level(), 0.0);
    }

    void startFailure_data()
    {
        QTest::addColumn<Step>("open");
        QTest::addColumn<Step>("start");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("error");
        // Even a recorder that never opened is stopped and closed, but it is not started.
        QTest::newRow("open refused") << Step::fail << Step::ok << QStringList{"open", "stop", "close"}
                                      << "MicrophoneRecorderException: refused open";
        QTest::newRow("start refused") << Step::ok << Step::fail << QStringList{"open", "start", "stop", "close"}
                                       << "MicrophoneRecorderException: refused start";
    }
    // A refused microphone leaves the probe failed and stopped, the recorder released and the
    // meter flat; a later start tries afresh and clears the failure.
    void startFailure()
    {
        QFETCH(Step, open);
        QFETCH(Step, start);
        QFETCH(QStringList, calls);
        QFETCH(QString, error);
        FakeMicrophone mic;
        mic.openStep = open;
        mic.startStep = start;
        // The tear-down ignores failures of its own.
        mic.stopStep = Step::fail;
        MicLevelProbe probe(mic.factory());
        QSignalSpy changed(&probe, &MicLevelProbe::changed);
        awaitTask(probe.start());
        // Polled, so the release need not be over at the moment the start returns.
        QTRY_COMPARE(mic.last().calls, calls);
        QVERIFY(probe.failed());
        QVERIFY(!probe.running());
        QCOMPARE(probe.error()->toString(), error);
        QCOMPARE(changed.count(), 1);
        // A late chunk from the released recorder would fill the meter if the probe were still
        // listening.
        mic.last().feed(pcm16({20000, -20000}));
        QCOMPARE(probe.level(), 0.0);
        QVERIFY(!probe.heard());

        mic.openStep = Step::ok;
        mic.startStep = Step::ok;
        awaitTask(probe.start());
        // The second start takes a new recorder from the factory instead of reusing the refused
        // one.
        QCOMPARE(mic.made.size(), 2);
        QVERIFY(probe.running());
        QVERIFY(!probe.failed());
        QVERIFY(!probe.error());
    }

    void stop_data()
    {
        QTest::addColumn<Step>("stop");
        QTest::addColumn<Step>("close");
        QTest::newRow("both work") << Step::ok << Step::ok;
        QTest::newRow("stop fails") << Step::fail << Step::ok;
        QTest::newRow("close fails") << Step::ok << Step::fail;
        QTest::newRow("both fail") << Step::fail << Step::fail;
    }
    // Stop stops then closes the recorder whatever they answer, flattens the meter and
    // stops listening.
    void stop()
    {
        QFETCH(Step, stop);
        QFETCH(Step, close);
        FakeMicrophone mic;
        mic.stopStep = stop;
        mic.closeStep = close;
        MicLevelProbe probe(mic.factory());
        awaitTask(probe.start());
        mic.last().feed(pcm16({8000, -8000}));
        QVERIFY(probe.level() > 0);
        // Made after the chunk, so the single signal counted below belongs to the stop.
        QSignalSpy changed(&probe, &MicLevelProbe::changed);
        awaitTask(probe.stop());
        QCOMPARE(mic.last().calls, (QStringList{"open", "start", "stop", "close"}));
        QCOMPARE(probe.level(), 0.0);
        QVERIFY(!probe.running());
        // A recorder that refuses to stop or close does not count as a failure of the probe, and
        // what was heard outlives the stop.
        QVERIFY(!probe.failed());
        QVERIFY(probe.heard());
        QCOMPARE(changed.count(), 1);
        mic.last().feed(pcm16({8000, -8000}));
        QCOMPARE(probe.level(), 0.0);
        // A second stop has nothing to stop.
        awaitTask(probe.stop());
        QCOMPARE(mic.last().calls.size(), 4);
        QCOMPARE(changed.count(), 1);
    }

    // The probe waits for the recorder's stop before it reports.
    void stopWaitsForTheRecorder()
    {
        FakeMicrophone mic;
        mic.stopStep = Step::gated;
        MicLevelProbe probe(mic.factory());
        awaitTask(probe.start());
        mic.last().feed(pcm16({8000, -8000}));
        const auto stopped = launch(probe.stop());
        // Lets the event loop run, so a stop that did not wait would have time to end and be
        // caught.
        QTest::qWait(20);
        QVERIFY(!*stopped);
        // The probe already counts as not running while its recorder is still stopping; close
        // follows only once stop has answered.
        QVERIFY(!probe.running());
        QCOMPARE(mic.last().calls, (QStringList{"open", "start", "stop"}));
        mic.last().gate->open();
        QTRY_VERIFY(*stopped);
        QCOMPARE(mic.last().calls, (QStringList{"open", "start", "stop", "close"}));
        QCOMPARE(probe.level(), 0.0);
    }

    // Disposal releases the recorder without a signal and is final: later starts and stops do
    // nothing, so the factory is asked for one recorder in all.
    void dispose()
    {
        FakeMicrophone mic;
        MicLevelProbe probe(mic.factory());
        awaitTask(probe.start());
        QSignalSpy changed(&probe, &MicLevelProbe::changed);
        probe.dispose();
        QCOMPARE(mic.last().calls, (QStringList{"open", "start", "stop", "close"}));
        mic.last().feed(pcm16({8000, -8000}));
        awaitTask(probe.start());
        awaitTask(probe.stop());
        QCOMPARE(mic.made.size(), 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!probe.running());
        QVERIFY(!probe.heard());
    }

    void interruptedWhileOpening_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("stop") << "stop";
        QTest::newRow("dispose") << "dispose";
        QTest::newRow("destruction") << "destruction";
    }
    // A start whose recorder was let go while it opened neither starts recording nor reports.
    void interruptedWhileOpening()
    {
        QFETCH(QString, by);
        FakeMicrophone mic;
        mic.openStep = Step::gated;
        // Held by pointer so that the "destruction" row can delete the probe while its start is
        // suspended.
        auto probe = std::make_unique<MicLevelProbe>(mic.factory());
        QSignalSpy changed(probe.get(), &MicLevelProbe::changed);
        const auto started = launch(probe->start());
        QVERIFY(!*started);
        // A second start while the first runs makes no second recorder.
        const auto again = launch(probe->start());
        QVERIFY(*again);
        QCOMPARE(mic.made.size(), 1);
        if (by == QLatin1String("stop"))
            awaitTask(probe->stop());
        else if (by == QLatin1String("dispose"))
            probe->dispose();
        else
            probe.reset();
        // Counted after the interruption, since that may signal by itself; from here on the
        // resumed start must add nothing.
        const int reported = changed.count();
        // The open now succeeds, in one row after the probe is gone. The start must still run to
        // its end and leave "start" out of the calls.
        mic.last().gate->open();
        QTRY_VERIFY(*started);
        QCOMPARE(mic.last().calls, (QStringList{"open", "stop", "close"}));
        QCOMPARE(changed.count(), reported);
        if (probe)
            QVERIFY(!probe->running());
    }

    // Leaving waits for the probe's stop and reports the first choice only.
    void leaveOnce()
    {
        FakeMicrophone mic;
        mic.stopStep = Step::gated;
        PhoneSoundCheck check(mic.factory(), true);
        QVERIFY(check.forStart());
        check.open();
        // open() returns nothing to await, so the running probe is polled for.
        QTRY_VERIFY(check.probe()->running());
        QSignalSpy finished(&check, &PhoneSoundCheck::finished);
        check.leave(int(SoundCheckOutcome::start));
        check.leave(int(SoundCheckOutcome::dismissed));
        QTest::qWait(20);
        QCOMPARE(finished.count(), 0);
        mic.last().gate->open();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(SoundCheckOutcome::start));
        QVERIFY(!check.probe()->running());
        // A choice made after the report is ignored as well.
        check.leave(int(SoundCheckOutcome::skipped));
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
    }

    // A check that goes while its probe stops says nothing, and its probe is released.
    void checkDestroyedWhileLeaving()
    {
        FakeMicrophone mic;
        mic.stopStep = Step::gated;
        auto check = std::make_unique<PhoneSoundCheck>(mic.factory(), false);
        check->open();
        QTRY_VERIFY(check->probe()->running());
        QSignalSpy finished(check.get(), &PhoneSoundCheck::finished);
        check->leave(int(SoundCheckOutcome::skipped));
        // Destroyed with the recorder's stop still held, so the rest of the release has to finish
        // without the check.
        check.reset();
        mic.last().gate->open();
        QTRY_COMPARE(mic.last().calls, (QStringList{"open", "start", "stop", "close"}));
        QCOMPARE(finished.count(), 0);
    }
};

// The test class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TstMicLevelProbe)
#include "tst_mic_level_probe.moc"
