/*
 * Runs the mock interview audio engine against a sound system and a clock that the test moves by
 * hand. capture feeds the engine's input handler, renderFrames and playOutFirst advance playback,
 * and the backend's signals announce route changes and sleep. The engine reports through onEvent
 * into events, which summary turns into short lines and empties, so each comparison covers only
 * what came since the last one. Results of captured or rendered audio are polled for, as they may
 * come later, while those of direct calls and clock steps are compared at once.
 */
#include "fake_clock.h"
#include "case_cost.h"
#include "l10n/app_translator.h"
#include "mac_mock_interview_audio_engine.h"
#include "test_environment.h"

#include <deque>

namespace {

// The sound system as the engine sees it, driven by hand.
class FakeVoiceBackend : public VoiceProcessingAudioBackend {
public:
    std::optional<QString> startError;
    bool voiceProcessing = false;
    bool playing = false;
    int starts = 0;
    double latency = 0;
    InputHandler input;
    RenderHandler render;
    // Buffers handed over and not yet played out, oldest first, each as its frame count and the
    // callback owed for it.
    std::deque<std::pair<qint64, PlayedBackHandler>> scheduled;

    std::optional<QString> setVoiceProcessingEnabled(bool enabled) override
    {
        voiceProcessing = enabled;
        return std::nullopt;
    }
    bool inputVoiceProcessingEnabled() const override { return voiceProcessing; }
    bool outputVoiceProcessingEnabled() const override { return voiceProcessing; }
    double inputSampleRate() const override { return 48000; }
    void setInputHandler(InputHandler handler) override { input = std::move(handler); }
    void setRenderHandler(RenderHandler handler) override { render = std::move(handler); }
    std::optional<QString> start() override
    {
        ++starts;
        return startError;
    }
    // Waiting buffers are dropped without calling their callbacks, here and in stopPlayer, so the
    // engine cannot count on a completion for audio it has cut off.
    void stop() override { scheduled.clear(); }
    void play() override { playing = true; }
    void stopPlayer() override
    {
        playing = false;
        scheduled.clear();
    }
    bool isPlaying() const override { return playing; }
    void schedule(QVector<float> samples, PlayedBackHandler playedBack) override
    {
        scheduled.emplace_back(samples.size(), std::move(playedBack));
    }
    double outputPresentationLatency() const override { return latency; }

    // The microphone delivers one tap buffer of a tone.
    void capture(quint32 frames, double rate = 48000)
    {
        // The capacity is at least 1 even for an empty delivery; the real length, which may be 0,
        // is set after the samples are written.
        auto buffer = PcmBuffer::make({rate, 1, PcmSampleFormat::Float32, false}, std::max<quint32>(frames, 1));
        float *samples = buffer->mutableFloatChannelData(0);
        for (quint32 i = 0; i < frames; ++i)
            samples[i] = 0.5f * std::sin(float(i) * 0.13f);
        buffer->setFrameLength(frames);
        // Needs a started engine, which installs the handler. The 42 is the time given with the
        // buffer and is expected back as hostTimeNs.
        input(*buffer, 42);
    }
    void renderFrames(qint64 frames)
    {
        // A stopped player renders nothing, so the engine must have called play for this to have
        // an effect.
        if (playing && render)
            render(frames);
    }
    void playOutFirst()
    {
        // The entry leaves the queue before its callback runs, because the callback may schedule
        // or clear buffers and would otherwise change the queue under its own feet. The queue must
        // not be empty.
        auto [frames, done] = std::move(scheduled.front());
        scheduled.pop_front();
        done();
    }
};

QByteArray pcm(qint64 frames)
{
    // Two bytes a frame, one 16-bit sample each: pcm(2400) is 4,800 bytes, or 100 ms at the 24,000
    // Hz output rate.
    return QByteArray(frames * 2, '\x10');
}

} // namespace

class MacMockInterviewAudioEngineTest : public QObject {
    Q_OBJECT
    AppTranslator translator{nullptr};
    FakeClock *clock = nullptr;
    FakeVoiceBackend *backend = nullptr;
    MacMockInterviewAudioEngine *engine = nullptr;
    QList<QVariantMap> events;

    // "type" plus what tells events of that type apart, in order.
    QStringList summary()
    {
        QStringList lines;
        // The list is taken out and left empty in one step. A line reads like "playbackStopped 1
        // r1 0": type, generation, response and, where the event has it, the milliseconds played.
        for (const QVariantMap &e : std::exchange(events, {})) {
            const QString type = e.value("type").toString();
            QString line = type + " " + e.value("generation").toString();
            if (type == "status")
                line += " " + e.value("state").toString();
            else if (type == "routeChanged")
                line += " " + e.value("reason").toString();
            else if (type.startsWith("playback"))
                line += " " + e.value("responseId").toString() + (e.contains("playedMs") ? " " + e.value("playedMs").toString() : "");
            lines << line;
        }
        return lines;
    }

private slots:
    void init()
    {
        clock = new FakeClock();
        auto fake = std::make_unique<FakeVoiceBackend>();
        // The engine takes over the backend; this pointer only watches it and is valid until the
        // engine is deleted.
        backend = fake.get();
        engine = new MacMockInterviewAudioEngine(std::move(fake), clock);
        engine->onEvent = [this](const QVariantMap &e) { events.append(e); };
        events.clear();
    }
    void cleanup()
    {
        // The engine was given the clock, so it goes first.
        delete engine;
        delete clock;
    }

    void startStopAndRestart()
    {
        const QVariantMap result = engine->start();
        QCOMPARE(result.value("generation").toLongLong(), 1);
        QCOMPARE(result.value("voiceProcessingEnabled").toBool(), true);
        QCOMPARE(result.value("input").toMap().value("sampleRate").toInt(), 16000);
        QCOMPARE(result.value("output").toMap().value("sampleRate").toInt(), 24000);
        QCOMPARE(summary(), QStringList{"status 1 running"});

        engine->enqueue(1, "r1", pcm(2400), false);
        // Starting while running ends the old run first: its events carry generation 1 and come
        // before "running" of generation 2. Nothing of r1 was rendered, hence 0 ms.
        QCOMPARE(engine->start().value("generation").toLongLong(), 2);
        QCOMPARE(summary(), (QStringList{"playbackStopped 1 r1 0", "status 1 stopped", "status 2 running"}));
        engine->stop();
        QCOMPARE(summary(), QStringList{"status 2 stopped"});
        // Stopping what is already stopped announces nothing.
        engine->stop();
        QVERIFY(summary().isEmpty());
    }

    void failedStartConsumesAGeneration()
    {
        engine->start();
        engine->stop();
        summary();
        backend->startError = "device busy";
        try {
            engine->start();
            QFAIL("started");
        } catch (const MockInterviewAudioFailure &failure) {
            QCOMPARE(failure.code(), QString("start_failed"));
            QCOMPARE(failure.message(), QString("音频引擎启动失败：device busy"));
        }
        QVERIFY(summary().isEmpty());
        QVERIFY(!engine->isRunning());
        // The handlers installed for the start must be taken off again, or late audio would reach
        // an engine that is not running.
        QVERIFY(!backend->input && !backend->render);
        backend->startError.reset();
        // The first run took 1 and the failed start took 2, so numbers are not reused and this run
        // is 3.
        QCOMPARE(engine->start().value("generation").toLongLong(), 3);
    }

    void disposeBeforeStartIsSilent()
    {
        engine->dispose();
        engine->dispose();
        QVERIFY(summary().isEmpty());
        try {
            engine->start();
            QFAIL("started");
        } catch (const MockInterviewAudioFailure &failure) {
            QCOMPARE(failure.code(), QString("invalid_state"));
            QCOMPARE(failure.message(), QString("音频引擎已经释放。"));
        }
        // A start refused after dispose takes no number, unlike one that fails in the backend.
        QCOMPARE(engine->generation(), 0);
        QVERIFY_THROWS_EXCEPTION(MockInterviewAudioFailure, engine->enqueue(1, "r", pcm(2), false));
    }

    void disposeWhileRunning()
    {
        engine->start();
        summary();
        engine->dispose();
        QCOMPARE(summary(), (QStringList{"status 1 stopped", "status 1 disposed"}));
        // The signals can still fire after dispose, and the engine must ignore them.
        emit backend->didWake();
        QVERIFY(summary().isEmpty());
    }

    // A burst ends the run once, a quarter second after its last notice, with its reason.
    void routeNoticesAreDebounced()
    {
        emit backend->defaultInputChanged(); // not running: ignored
        clock->advance(1000);
        engine->start();
        summary();
        emit backend->defaultInputChanged();
        clock->advance(100);
        emit backend->captureDeviceConnected();
        clock->advance(100);
        emit backend->defaultOutputChanged();
        // Each notice starts the 250 ms again. Counted from the first, the last one comes at 200
        // ms, so the run ends at 450 and this step stops at 449.
        clock->advance(249);
        QVERIFY(summary().isEmpty());
        clock->advance(1);
        // The reason is that of the last notice, the output change, and not of the first.
        QCOMPARE(summary(), (QStringList{"routeChanged 1 default_output_device_changed", "status 1 needsRestart"}));
        QVERIFY(engine->isAwaitingRouteRestart());
        clock->advance(1000);
        QVERIFY(summary().isEmpty());
    }

    void sleepAndWake()
    {
        emit backend->didWake(); // never started
        QVERIFY(summary().isEmpty());
        engine->start();
        engine->enqueue(1, "r1", pcm(2400), false);
        summary();
        // Sleep is acted on at once: no clock step lies between the signal and its events, unlike
        // the route notices.
        emit backend->willSleep();
        QCOMPARE(summary(), (QStringList{"playbackStopped 1 r1 0", "routeChanged 1 system_will_sleep",
                                         "status 1 needsRestart"}));
        // While the engine waits for a restart, a wake is announced under the old generation and
        // asks for the restart again.
        emit backend->didWake();
        QCOMPARE(summary(), (QStringList{"routeChanged 1 system_did_wake", "status 1 needsRestart"}));
        // A stop ends the wait for a restart: a later wake announces nothing.
        engine->stop();
        emit backend->didWake();
        QVERIFY(summary().isEmpty());
    }

    void reconfigurationRestartsInPlaceOnlyBeforeVoice()
    {
        engine->start();
        summary();
        emit backend->configurationChanged();
        // The first change is absorbed: the backend is started a second time, and the run goes on
        // without an event.
        QCOMPARE(backend->starts, 2);
        clock->advance(1000);
        QVERIFY(summary().isEmpty());
        // A second change in the same run is no longer absorbed; it goes through the
        // quarter-second delay and ends in needsRestart.
        emit backend->configurationChanged();
        clock->advance(250);
        QCOMPARE(summary(), (QStringList{"routeChanged 1 engine_configuration_changed", "status 1 needsRestart"}));
    }

    // 48 kHz in 1024-frame buffers: about 341 frames of 16 kHz each, so the fifth completes
    // the first 100 ms frame.
    void firstFrameAfterTheFifthBuffer()
    {
        engine->start();
        summary();
        backend->capture(0); // an empty buffer is skipped, not a failure
        for (int i = 0; i < 4; ++i)
            backend->capture(1024);
        QTRY_VERIFY(!events.isEmpty()); // the first level
        // Four buffers give about 1,365 of the 1,600 frames needed. The extra wait leaves time for
        // a frame or an error that should not come.
        QTest::qWait(50);
        for (const QVariantMap &e : events)
            QVERIFY(e.value("type") != "inputFrame" && e.value("type") != "error");
        events.clear();
        backend->capture(1024);
        QVariantMap frame;
        // The condition is evaluated again on each poll, and events is left as it is, so a frame
        // that arrives between polls is still found.
        QTRY_VERIFY([&]() {
            for (const QVariantMap &e : events)
                if (e.value("type") == "inputFrame")
                    frame = e;
            return !frame.isEmpty();
        }());
        QCOMPARE(frame.value("generation").toLongLong(), 1);
        QCOMPARE(frame.value("sequence").toLongLong(), 1);
        QCOMPARE(frame.value("capturedFrames").toLongLong(), 1600);
        // 1,600 frames of two bytes each.
        QCOMPARE(frame.value("pcm").toByteArray().size(), 3200);
        QCOMPARE(frame.value("hostTimeNs").toULongLong(), 42u);

        // After a new start the numbering begins again.
        engine->start();
        // Removes the events of the restart itself, so only what the new run captures is searched.
        events.clear();
        for (int i = 0; i < 5; ++i)
            backend->capture(1024);
        QTRY_VERIFY([&]() {
            for (const QVariantMap &e : events)
                if (e.value("type") == "inputFrame")
                    return e.value("sequence").toLongLong() == 1 && e.value("generation").toLongLong() == 2;
            return false;
        }());
    }

    // Audio the converter cannot take ends the run once, as an error the client cannot retry.
    void conversionFailureEndsTheRun()
    {
        engine->start();
        // Leaves a response open, so that the failure also has to report its playback as stopped.
        engine->enqueue(1, "r1", pcm(2400), false);
        summary();
        backend->capture(1024, 0.4); // no resampler exists for such a rate
        // A second bad buffer may already be on its way when the first one fails; it must not add
        // another error.
        backend->capture(1024, 0.4);
        QTRY_VERIFY(!engine->isRunning());
        QTest::qWait(20);
        // Copied first, because summary empties events and the error's fields are still needed.
        const QList<QVariantMap> seen = events;
        QCOMPARE(summary(), (QStringList{"error 1", "playbackStopped 1 r1 0", "status 1 stopped"}));
        QCOMPARE(seen.first().value("code"), QVariant("start_failed"));
        QCOMPARE(seen.first().value("message"), QVariant("麦克风音频转换失败。"));
        QCOMPARE(seen.first().value("recoverable"), QVariant(false));
    }

    void playbackReportsStartCompletionAndInterruption()
    {
        engine->start();
        summary();
        QCOMPARE(engine->enqueue(1, "r1", pcm(2400), true).value("queuedBytes").toLongLong(), 4800);
        QCOMPARE(backend->scheduled.size(), size_t(1));
        // Queueing alone does not count as playing: the started event is expected only after
        // frames have been rendered.
        backend->renderFrames(2400);
        QTRY_VERIFY(!events.isEmpty());
        QCOMPARE(summary(), QStringList{"playbackStarted 1 r1"});
        backend->playOutFirst();
        QTRY_VERIFY(!events.isEmpty());
        // 2,400 frames at 24,000 Hz last 100 ms.
        QCOMPARE(summary(), QStringList{"playbackCompleted 1 r1 100"});

        // 9,600 frames scheduled, 4,800 rendered, 1,200 of those still in the output.
        engine->enqueue(1, "r2", pcm(9600), false);
        backend->latency = 0.05;
        backend->renderFrames(4800);
        QTRY_VERIFY(!events.isEmpty());
        QCOMPARE(summary(), QStringList{"playbackStarted 1 r2"});
        engine->interrupt(1, std::nullopt);
        // A latency of 0.05 s is 1,200 frames. 4,800 rendered less 1,200 not yet heard leaves
        // 3,600 frames, which is 150 ms.
        QCOMPARE(summary(), QStringList{"playbackInterrupted 1 r2 150"});
        QVERIFY(!backend->isPlaying());
        QVERIFY(backend->scheduled.empty());
        // Later audio of the interrupted response is accepted and played nowhere.
        QCOMPARE(engine->enqueue(1, "r2", pcm(100), false).value("accepted").toBool(), true);
        QVERIFY(backend->scheduled.empty());
    }

    void playbackRefusals()
    {
        // Without a run there is nothing to interrupt, so this is refused even when it names no
        // generation.
        QVERIFY_THROWS_EXCEPTION(MockInterviewAudioFailure, engine->interrupt(std::nullopt, std::nullopt));
        engine->start();
        try {
            // Three bytes cannot be whole 16-bit samples.
            engine->enqueue(1, "r", QByteArray(3, '\0'), false);
            QFAIL("accepted");
        } catch (const MockInterviewAudioFailure &failure) {
            QCOMPARE(failure.code(), QString("invalid_pcm"));
            QCOMPARE(failure.message(), QString("PCM 必须是非空、偶数字节的 S16LE 数据。"));
        }
        // Refused audio must not be counted, or it would take up room in the queue for good.
        QCOMPARE(engine->ledger().queuedBytes(), 0);
    }

    // A chunk far past the queue's limit is refused before it is converted (which costs four
    // times its size), and it leaves no response open: the next response plays.
    void hugeChunkIsRefusedBeforeItIsConverted()
    {
        engine->start();
        summary();
        const QByteArray huge(64 * 1024 * 1024, '\x10');
        // Measuring begins after the 64 MiB chunk exists, so the chunk itself is not counted as
        // growth.
        const testsupport::CaseCost cost;
        try {
            engine->enqueue(1, "r1", huge, false);
            QFAIL("accepted");
        } catch (const MockInterviewAudioFailure &failure) {
            QCOMPARE(failure.code(), QString("queue_full"));
        }
        cost.report(QStringLiteral("64 MiB chunk"));
        // Converting the chunk would take about 256 MiB, far above this bound, so passing shows
        // that the size was checked first.
        KESTROVA_VERIFY_GROWTH(cost, 16 * 1024 * 1024);
        QVERIFY2(cost.elapsedMs() < 500, qPrintable(QString::number(cost.elapsedMs())));
        QVERIFY(backend->scheduled.empty());
        QCOMPARE(engine->enqueue(1, "r2", pcm(2400), true).value("queuedBytes").toLongLong(), 4800);
        QCOMPARE(backend->scheduled.size(), size_t(1));
    }

    void playbackSamples()
    {
        // The samples are little-endian: 00 80 is -32768 and ff 7f is 32767. Both are divided by
        // 32768, so the lowest gives exactly -1 and the highest stays just under 1. The length is
        // given because the data begins with a zero byte.
        const QVector<float> samples = MacMockInterviewAudioEngine::makePlaybackBuffer(QByteArray("\x00\x80\xff\x7f", 4));
        QCOMPARE(samples.size(), 2);
        QCOMPARE(samples[0], -1.0f);
        QCOMPARE(samples[1], 32767.0f / 32768.0f);
    }
};

KESTROVA_TEST_MAIN(MacMockInterviewAudioEngineTest)
#include "tst_mac_mock_interview_audio_engine.moc"
