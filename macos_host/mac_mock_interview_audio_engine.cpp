/*
 * Runs one voice session at a time over a backend that captures and plays, and reports it as event
 * maps through onEvent. Microphone buffers pass from the backend's callback to an input thread,
 * which converts and cuts them, and from there to the main thread. Speech goes the other way:
 * enqueue books a chunk in the ledger and schedules it, and the backend's callbacks are queued
 * back to the ledger, which yields the playback events. The render clock is reached under a lock,
 * and its epoch changes with each start, stop and interrupt. A lost route stops the run until
 * start is called again.
 */
#include "mac_mock_interview_audio_engine.h"

#include "platform/pulse_audio_voice_backend.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cmath>

Q_LOGGING_CATEGORY(lcMockInterviewAudio, "kestrova.host.mock_audio")

namespace {

const QString kRunning = QStringLiteral("running");
const QString kStopped = QStringLiteral("stopped");
const QString kNeedsRestart = QStringLiteral("needsRestart");
const QString kDisposed = QStringLiteral("disposed");

// Looks the text up in the same context that the QT_TRANSLATE_NOOP marks name; with another
// context the lookup would miss and return the source text.
QString translated(const char *source)
{
    return QCoreApplication::translate("MockInterviewAudio", source);
}

[[noreturn]] void fail(const char *code, const QString &message)
{
    throw MockInterviewAudioFailure(QString::fromLatin1(code), message);
}

// Only marked for translation here and looked up when the failure is thrown, so the text follows
// the language in use at that moment.
const char *const kNotStarted = QT_TRANSLATE_NOOP("MockInterviewAudio", "The audio engine has not started.");

// The switch has no default, so compilers that warn about unhandled enumerators can point here
// when a kind is added.
QString eventType(MockInterviewPlaybackEventKind kind)
{
    switch (kind) {
    case MockInterviewPlaybackEventKind::started: return QStringLiteral("playbackStarted");
    case MockInterviewPlaybackEventKind::completed: return QStringLiteral("playbackCompleted");
    case MockInterviewPlaybackEventKind::interrupted: return QStringLiteral("playbackInterrupted");
    case MockInterviewPlaybackEventKind::stopped: return QStringLiteral("playbackStopped");
    }
    return {};
}

QVariantMap pcmFormat(int rate)
{
    return {{"sampleRate", rate}, {"channels", 1}, {"encoding", QStringLiteral("pcmS16le")}};
}

} // namespace

// The input queue: converts, measures and cuts the microphone into frames. Its fields are
// touched on its own thread only; start and stop reach them through a blocking reset.
class MacMockInterviewAudioEngine::InputWorker : public QObject {
public:
    InputWorker(MacMockInterviewAudioEngine *engine, Clock *clock) : m_engine(engine), m_clock(clock) {}

    // Must run on the input thread, as process uses the same fields there without a lock. The
    // counters return to 0, so the first frame of a run has sequence 1 and capturedFrames 1600.
    void reset()
    {
        m_converter.reset();
        m_sourceFormat.reset();
        m_accumulator.clear();
        m_lastLevelMs.reset();
        m_sequence = 0;
        m_capturedFrames = 0;
    }

    void process(const PcmBuffer &buffer, qint64 generation, quint64 hostTimeNs)
    {
        // An empty buffer carries nothing to convert; it is skipped, not a failure.
        if (buffer.frameLength() == 0)
            return;
        // The converter is kept from buffer to buffer because it can hold samples back between
        // calls. A format change replaces it, but the sequence and the captured count run on, so
        // the numbering stays continuous within a run.
        if (!m_converter || m_sourceFormat != buffer.format()) {
            // A new format: the partial frame belongs to the old one.
            m_converter = std::make_unique<SampleRateConverter>();
            m_sourceFormat = buffer.format();
            m_accumulator.clear();
        }
        const std::optional<PcmBuffer> converted = convertTo16kMonoFloat(buffer, *m_converter);
        if (!converted) {
            // The engine lives on another thread, so the failure is queued to it together with the
            // generation it belongs to.
            QMetaObject::invokeMethod(m_engine, [engine = m_engine, generation]() {
                engine->emitAsyncErrorOnce(QStringLiteral("start_failed"),
                                           translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "Microphone audio conversion failed.")),
                                           generation);
            }, Qt::QueuedConnection);
            return;
        }
        // The resampler may hold back a few samples of a tiny buffer: nothing to cut yet.
        if (converted->frameLength() == 0)
            return;
        // Measured over this whole converted buffer, not over a 100 ms frame, and from the float
        // samples before they become 16-bit.
        const std::optional<AudioLevel> level = audioLevel(*converted);
        const std::optional<QByteArray> pcm = pcm16Data(*converted);
        if (!pcm)
            return;
        m_accumulator.append(*pcm);

        QList<QVariantMap> frames;
        // One buffer may complete no frame, one or several. With 3000 bytes left over and 1000 new
        // ones, one frame of 3200 is cut and 800 bytes wait for the next buffer. The frame's bytes
        // are copied out, so the removal below does not touch them. Frames cut from the same
        // buffer share its host time.
        while (m_accumulator.size() >= kFrameBytes) {
            ++m_sequence;
            m_capturedFrames += kFrameSamples;
            frames.append({{"type", QStringLiteral("inputFrame")},
                           {"generation", generation},
                           {"pcm", QByteArray(m_accumulator.constData(), kFrameBytes)},
                           {"sequence", m_sequence},
                           {"capturedFrames", m_capturedFrames},
                           {"hostTimeNs", hostTimeNs}});
            m_accumulator.remove(0, kFrameBytes);
        }
        const qint64 now = m_clock ? m_clock->elapsedMs() : 0;
        std::optional<AudioLevel> dueLevel;
        // Levels are thinned out by time: after one at 1000 ms, a buffer at 1060 ms sends none and
        // one at 1100 ms does. The skipped levels are dropped, not averaged into the next.
        if (!m_lastLevelMs || now - *m_lastLevelMs >= kLevelIntervalMs) {
            m_lastLevelMs = now;
            dueLevel = level;
        }
        if (frames.isEmpty() && !dueLevel)
            return;
        // Frames and level travel in one queued call, which keeps them in order and lets the
        // engine check the generation once for both.
        QMetaObject::invokeMethod(m_engine, [engine = m_engine, generation, frames, dueLevel]() {
            engine->deliverInput(generation, frames, dueLevel);
        }, Qt::QueuedConnection);
    }

private:
    MacMockInterviewAudioEngine *m_engine;
    QPointer<Clock> m_clock;
    std::unique_ptr<SampleRateConverter> m_converter;
    std::optional<PcmFormat> m_sourceFormat;
    QByteArray m_accumulator;
    std::optional<qint64> m_lastLevelMs; // none: the next level is due
    qint64 m_sequence = 0;
    qint64 m_capturedFrames = 0;
};

MacMockInterviewAudioEngine::MacMockInterviewAudioEngine(QObject *parent)
    : MacMockInterviewAudioEngine(std::make_unique<PulseAudioVoiceBackend>(), Clock::system(), parent)
{
}

// The backend must not be null, since its signals are connected right here. A null clock falls
// back to the system clock.
MacMockInterviewAudioEngine::MacMockInterviewAudioEngine(std::unique_ptr<VoiceProcessingAudioBackend> backend,
                                                         Clock *clock, QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_clock(clock ? clock : Clock::system())
{
    m_inputThread.setObjectName(QStringLiteral("com.brevant.kestrova.mock-interview-audio.input"));
    // Created without a parent because moveToThread refuses an object that has one; the destructor
    // therefore deletes it by hand.
    m_inputWorker = new InputWorker(this, m_clock);
    m_inputWorker->moveToThread(&m_inputThread);
    // The input queue's thread starts with the first run.
    m_routeChangeTimer = m_clock->createTimer(this);
    m_routeChangeTimer->setSingleShot(true);
    // Reads the reason when the timer fires, so the last one scheduled is the one reported.
    connect(m_routeChangeTimer, &ClockTimer::timeout, this, [this]() {
        invalidateRouteImmediately(m_pendingRouteReason);
    });
    installDeviceObservers();
}

// The order matters: the run ends and the handlers that hold the worker and this object are
// cleared first, then the input thread finishes, and only then is the worker deleted, when no
// process call can still be running on it. If a run was ever begun and dispose was not called
// before, onEvent is still called from here.
MacMockInterviewAudioEngine::~MacMockInterviewAudioEngine()
{
    dispose();
    m_backend->setInputHandler({});
    m_backend->setRenderHandler({});
    m_inputThread.quit();
    m_inputThread.wait();
    delete m_inputWorker;
}

QVariantMap MacMockInterviewAudioEngine::checkSupport()
{
    // The platform text is what the application expects of this host, whatever it runs on.
    return {{"supported", true}, {"platform", QStringLiteral("macos")}, {"voiceProcessingAvailable", true}};
}

QVariantMap MacMockInterviewAudioEngine::permissionStatus()
{
    // The sound server asks no permission for the microphone here.
    return {{"status", QStringLiteral("granted")}};
}

void MacMockInterviewAudioEngine::requestPermission(std::function<void(const QVariantMap &)> completion)
{
    if (completion)
        completion(permissionStatus());
}

QVariantMap MacMockInterviewAudioEngine::start()
{
    return start(true);
}

// Begins a new run, ending a running one first with its own stopped status. The generation is
// raised before the backend is set up, so a failed start uses up a number too: if run 1 is
// followed by a failed attempt, the next success is run 3. Failures are thrown and leave the
// engine not running.
QVariantMap MacMockInterviewAudioEngine::start(bool voiceProcessingEnabled)
{
    if (m_isDisposed)
        fail("invalid_state", translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "The audio engine has been released.")));
    if (permissionStatus().value("status") != QLatin1String("granted"))
        fail("permission_denied", translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "Microphone access has not been granted.")));
    if (m_isRunning)
        stopInternal(kStopped, false);
    m_isAwaitingRouteRestart = false;
    m_configurationRestartAttempts = 0;
    const qint64 generation = ++m_generation;
    m_ledger.begin(generation);
    resetInputPipeline();

    // Until the input tap is installed no handler and no player are set, so the failures from here
    // to there throw without undoStart.
    if (const auto error = m_backend->setVoiceProcessingEnabled(voiceProcessingEnabled))
        fail("voice_processing_failed",
             translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "Cannot configure voice processing: %1")).arg(*error));
    // Success of the setter is not enough: both directions must report the requested mode. The
    // same check is repeated once the backend has started, and then a mismatch has to be undone.
    if (m_backend->inputVoiceProcessingEnabled() != voiceProcessingEnabled
        || m_backend->outputVoiceProcessingEnabled() != voiceProcessingEnabled)
        fail("voice_processing_failed",
             translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "The system did not confirm the voice processing configuration.")));
    if (!(m_backend->inputSampleRate() > 0))
        fail("start_failed",
             translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "No microphone input format is available.")));

    installInputTap(generation);
    m_hasPlayer = true;
    // A new run counts its rendered frames from 0 under a new epoch. The bound also starts at 0
    // and is raised by enqueue as chunks are scheduled.
    const qint64 epoch = m_renderClock.withLock([](MockInterviewRenderClock::State &s) {
        s.epoch += 1;
        s.frameCursor = 0;
        s.upperBound = 0;
        return s.epoch;
    });
    m_renderEpoch = epoch;
    installPlayerRenderTap(generation, epoch);

    m_backend->play();
    if (const auto error = m_backend->start()) {
        undoStart();
        fail("start_failed", translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "The audio engine failed to start: %1")).arg(*error));
    }
    if (m_backend->inputVoiceProcessingEnabled() != voiceProcessingEnabled
        || m_backend->outputVoiceProcessingEnabled() != voiceProcessingEnabled) {
        undoStart();
        fail("voice_processing_failed",
             translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "The voice processing configuration changed after start.")));
    }

    // Set only after the last check. Results queued to this thread test the flag when they run, so
    // nothing is delivered for a start that failed.
    m_isRunning = true;
    // Sent before the function returns, so a listener can see the new generation before the caller
    // has the result.
    emitStatus(kRunning, generation);
    return {{"generation", generation},
            {"voiceProcessingEnabled", voiceProcessingEnabled},
            {"input", pcmFormat(16000)},
            {"output", pcmFormat(24000)}};
}

// Takes back what start has set up. stopInternal cannot do this, as it returns early while
// m_isRunning is still false. No event is sent here; the caller learns of the failure from the
// exception that follows.
void MacMockInterviewAudioEngine::undoStart()
{
    m_backend->setInputHandler({});
    m_backend->setRenderHandler({});
    m_backend->stopPlayer();
    m_backend->stop();
    m_hasPlayer = false;
    resetInputPipeline();
}

void MacMockInterviewAudioEngine::stop()
{
    stopInternal(kStopped, false);
}

// Ends the run and reports it; a missing state means the caller sends its own status. The lines
// before the running check also count for a stopped engine: a plain stop after a lost route clears
// the waiting flag, so a later wake sends nothing.
void MacMockInterviewAudioEngine::stopInternal(const std::optional<QString> &statusState, bool awaitingRouteRestart)
{
    m_isAwaitingRouteRestart = awaitingRouteRestart;
    m_routeChangeTimer->stop();
    m_configurationRestartAttempts = 0;
    if (!m_isRunning)
        return;
    // Cleared first, so that results of this run still queued to the main thread are dropped when
    // they arrive.
    m_isRunning = false;
    const qint64 generation = m_generation;
    // Position and latency must be read before the teardown below: without a player the latency
    // reads 0, and after the epoch moves on the position falls back to the ledger's cursor.
    const qint64 rendered = renderedPosition();
    const qint64 latency = outputLatencyFrames();
    const QList<MockInterviewPlaybackEvent> events = m_ledger.stop(generation, rendered, latency);

    m_backend->setInputHandler({});
    m_backend->setRenderHandler({});
    m_backend->stopPlayer();
    m_backend->stop();
    m_hasPlayer = false;
    // From here on the epoch differs from m_renderEpoch, so renderedPosition no longer reads the
    // clock's cursor.
    m_renderClock.withLock([](MockInterviewRenderClock::State &s) { s.epoch += 1; });
    resetInputPipeline();

    // Events go out after the backend is stopped and the input reset, the playback events ahead of
    // the status that closes the run.
    emitPlaybackEvents(events, generation);
    if (statusState)
        emitStatus(*statusState, generation);
}

// Final: a later start throws invalid_state. A running engine reports stopped and then disposed;
// one that never began a run reports nothing, as it has no generation to name.
void MacMockInterviewAudioEngine::dispose()
{
    if (m_isDisposed)
        return;
    stopInternal(kStopped, false);
    m_isDisposed = true;
    removeDeviceObservers();
    if (m_generation > 0)
        emitStatus(kDisposed, m_generation);
}

// The clock's cursor counts only while its epoch is the one this engine last installed; otherwise
// the ledger's own cursor is the answer.
qint64 MacMockInterviewAudioEngine::renderedPosition()
{
    const qint64 ledgerCursor = m_ledger.renderedFrameCursor();
    return m_renderClock.withLock([this, ledgerCursor](MockInterviewRenderClock::State &s) {
        return s.epoch == m_renderEpoch ? s.frameCursor : ledgerCursor;
    });
}

// Turns seconds into 24 kHz frames: 0.05 s gives 1200.
qint64 MacMockInterviewAudioEngine::outputLatencyFrames() const
{
    if (!m_hasPlayer)
        return 0;
    return qint64(std::round(m_backend->outputPresentationLatency() * kPlaybackRate));
}

// Blocks until the worker has been reset, so it must not be called from the input thread, where it
// would wait for itself. The thread is started first because a blocking call to a thread that is
// not running would never return. Buffers queued earlier are processed before the reset, so none
// of them can leave bytes in the new run's accumulator.
void MacMockInterviewAudioEngine::resetInputPipeline()
{
    if (!m_inputThread.isRunning())
        m_inputThread.start();
    InputWorker *worker = m_inputWorker;
    QMetaObject::invokeMethod(worker, [worker]() { worker->reset(); }, Qt::BlockingQueuedConnection);
}

void MacMockInterviewAudioEngine::installInputTap(qint64 generation)
{
    InputWorker *worker = m_inputWorker;
    m_backend->setInputHandler([worker, generation](const PcmBuffer &buffer, quint64 hostTimeNs) {
        // The buffer's samples are shared copy-on-write, so the input queue's copy stays
        // intact whatever the sound system does with its own afterwards.
        QMetaObject::invokeMethod(worker, [worker, copy = buffer, generation, hostTimeNs]() {
            worker->process(copy, generation, hostTimeNs);
        }, Qt::QueuedConnection);
    });
}

// The handler advances the shared clock where the backend calls it, but the ledger is updated in a
// call queued to the main thread. When advance gives no cursor, nothing is queued.
void MacMockInterviewAudioEngine::installPlayerRenderTap(qint64 generation, qint64 epoch)
{
    if (!m_hasPlayer)
        return;
    m_backend->setRenderHandler([this, generation, epoch](qint64 frames) {
        const std::optional<qint64> cursor = m_renderClock.advance(epoch, frames);
        if (!cursor)
            return;
        QMetaObject::invokeMethod(this, [this, generation, through = *cursor]() {
            if (!m_isRunning || m_generation != generation)
                return;
            emitPlaybackEvents(m_ledger.markRendered(through, generation), generation);
        }, Qt::QueuedConnection);
    });
}

// A sample takes two bytes, so a chunk of 3 bytes would end in half a sample and is refused.
void MacMockInterviewAudioEngine::checkPlaybackPcm(const QByteArray &pcm)
{
    if (pcm.isEmpty() || pcm.size() % 2 != 0)
        fail("invalid_pcm", translated(QT_TRANSLATE_NOOP("MockInterviewAudio", "PCM must be non-empty S16LE data of an even number of bytes.")));
}

// Dividing by 32768 maps the 16-bit range to -1.0 up to just below 1.0: -32768 becomes -1.0 and
// 16384 becomes 0.5. The bytes are read as little-endian whatever the host's order is.
QVector<float> MacMockInterviewAudioEngine::makePlaybackBuffer(const QByteArray &pcm)
{
    checkPlaybackPcm(pcm);
    const qsizetype frames = pcm.size() / 2;
    QVector<float> samples(frames);
    for (qsizetype i = 0; i < frames; ++i)
        samples[i] = float(qFromLittleEndian<qint16>(pcm.constData() + 2 * i)) / 32768.0f;
    return samples;
}

// Adds a chunk to a response. An empty chunk is let through to the ledger, so a response can be
// marked final without more sound; it is never scheduled. A chunk the ledger ignores is not
// scheduled either, yet the reply still says accepted.
QVariantMap MacMockInterviewAudioEngine::enqueue(std::optional<qint64> generation, const QString &responseID,
                                                 const QByteArray &pcm, bool isFinal)
{
    if (!m_isRunning || !m_hasPlayer)
        fail("invalid_state", translated(kNotStarted));
    if (!pcm.isEmpty())
        checkPlaybackPcm(pcm);
    // The queue's room is checked before the chunk is converted: a chunk far past the limit
    // is refused at once, not after costing four times its size.
    const MockInterviewPlaybackAppendResult result = m_ledger.append(generation, responseID, pcm.size(), isFinal);
    emitPlaybackEvents(result.events, m_generation);
    if (!pcm.isEmpty() && !result.ignored) {
        std::optional<QVector<float>> buffer = makePlaybackBuffer(pcm);
        // Counted before the buffer is moved into the backend. A chunk of 4800 bytes gives 2400
        // frames, which is 100 ms.
        const qint64 frameCount = buffer->size();
        const qint64 runGeneration = m_generation;
        const QString id = responseID;
        // The completion is queued to the main thread and checked against the run that scheduled
        // it, so a late one cannot credit frames to a newer run.
        m_backend->schedule(std::move(*buffer), [this, id, frameCount, runGeneration]() {
            QMetaObject::invokeMethod(this, [this, id, frameCount, runGeneration]() {
                if (!m_isRunning || m_generation != runGeneration)
                    return;
                emitPlaybackEvents(m_ledger.confirmPlayedBack(id, frameCount, runGeneration), runGeneration);
            }, Qt::QueuedConnection);
        });
        // Taking the largest of the three keeps the bound from moving back or falling below the
        // cursor. With a bound of 2400 and 4800 frames now scheduled it becomes 4800.
        const qint64 scheduled = m_ledger.scheduledFrameCursor();
        m_renderClock.withLock([this, scheduled](MockInterviewRenderClock::State &s) {
            if (m_renderEpoch == s.epoch)
                s.upperBound = std::max({s.upperBound, s.frameCursor, scheduled});
        });
        // An interrupt leaves the player stopped, so the next chunk has to start it again.
        if (!m_backend->isPlaying())
            m_backend->play();
    }
    return {{"accepted", true}, {"queuedBytes", result.queuedBytes}};
}

// Cuts the speech short while the run goes on: the generation and the microphone tap stay as they
// are. As in stopInternal, the position and latency are read before the player stops.
void MacMockInterviewAudioEngine::interrupt(std::optional<qint64> generation, const std::optional<QString> &responseID)
{
    if (!m_isRunning || !m_hasPlayer)
        fail("invalid_state", translated(kNotStarted));
    const qint64 rendered = renderedPosition();
    const qint64 latency = outputLatencyFrames();
    const QList<MockInterviewPlaybackEvent> events = m_ledger.interrupt(generation, responseID, rendered, latency);

    m_backend->setRenderHandler({});
    m_backend->stopPlayer();
    const qint64 ledgerRendered = m_ledger.renderedFrameCursor();
    const qint64 ledgerScheduled = m_ledger.scheduledFrameCursor();
    // The run's timeline continues, so the cursor is taken from the ledger instead of returning to
    // 0. If the ledger reports 2400 rendered and 2000 scheduled, cursor and bound both become
    // 2400.
    const qint64 epoch = m_renderClock.withLock([&](MockInterviewRenderClock::State &s) {
        s.epoch += 1;
        s.frameCursor = std::max<qint64>(ledgerRendered, 0);
        s.upperBound = std::max(ledgerScheduled, s.frameCursor);
        return s.epoch;
    });
    m_renderEpoch = epoch;
    // The old tap holds the previous epoch, so a new one must be installed with the new epoch.
    installPlayerRenderTap(m_generation, epoch);
    emitPlaybackEvents(events, m_generation);
}

// Without a callback the event is dropped, not kept for later.
void MacMockInterviewAudioEngine::emitEvent(const QVariantMap &event)
{
    // Everything that reaches here already runs on the main thread.
    if (onEvent)
        onEvent(event);
}

void MacMockInterviewAudioEngine::emitStatus(const QString &state, qint64 generation)
{
    emitEvent({{"type", QStringLiteral("status")}, {"generation", generation}, {"state", state}});
}

void MacMockInterviewAudioEngine::emitPlaybackEvents(const QList<MockInterviewPlaybackEvent> &events, qint64 generation)
{
    for (const MockInterviewPlaybackEvent &event : events) {
        QVariantMap map{{"generation", generation}, {"responseId", event.responseID}, {"type", eventType(event.kind)}};
        // A response that has just started has no played time, so the key is left out instead of
        // being sent as 0.
        if (event.kind != MockInterviewPlaybackEventKind::started)
            map.insert("playedMs", event.playedMS);
        emitEvent(map);
    }
}

// Several buffers may fail before the first error is handled. The first queued call reports and
// stops the run, and the others then find it stopped, which is what limits the error to one per
// run. The error event comes before the events of the stop.
void MacMockInterviewAudioEngine::emitAsyncErrorOnce(const QString &code, const QString &message, qint64 generation)
{
    QMetaObject::invokeMethod(this, [this, code, message, generation]() {
        if (!m_isRunning || m_generation != generation)
            return;
        qCWarning(lcMockInterviewAudio) << "[mock-audio] run" << generation << "ended by an error:" << code;
        emitEvent({{"type", QStringLiteral("error")},
                   {"generation", generation},
                   {"code", code},
                   {"message", message},
                   {"recoverable", false}});
        stop();
    }, Qt::QueuedConnection);
}

void MacMockInterviewAudioEngine::deliverInput(qint64 generation, const QList<QVariantMap> &frames,
                                               std::optional<AudioLevel> level)
{
    if (!m_isRunning || m_generation != generation)
        return;
    for (const QVariantMap &frame : frames)
        emitEvent(frame);
    if (level)
        emitEvent({{"type", QStringLiteral("inputLevel")},
                   {"generation", generation},
                   {"rms", level->rms},
                   {"peak", level->peak}});
}

// Device changes go through the delay, as one change can raise several signals. Sleep is handled
// at once, without waiting for the timer.
void MacMockInterviewAudioEngine::installDeviceObservers()
{
    VoiceProcessingAudioBackend *b = m_backend.get();
    connect(b, &VoiceProcessingAudioBackend::captureDeviceConnected, this,
            [this]() { scheduleRouteInvalidation(QStringLiteral("audio_device_connected")); });
    connect(b, &VoiceProcessingAudioBackend::captureDeviceDisconnected, this,
            [this]() { scheduleRouteInvalidation(QStringLiteral("audio_device_disconnected")); });
    connect(b, &VoiceProcessingAudioBackend::defaultInputChanged, this,
            [this]() { scheduleRouteInvalidation(QStringLiteral("default_input_device_changed")); });
    connect(b, &VoiceProcessingAudioBackend::defaultOutputChanged, this,
            [this]() { scheduleRouteInvalidation(QStringLiteral("default_output_device_changed")); });
    connect(b, &VoiceProcessingAudioBackend::configurationChanged, this,
            &MacMockInterviewAudioEngine::handleEngineConfigurationChange);
    connect(b, &VoiceProcessingAudioBackend::willSleep, this,
            [this]() { invalidateRouteImmediately(QStringLiteral("system_will_sleep")); });
    connect(b, &VoiceProcessingAudioBackend::didWake, this, &MacMockInterviewAudioEngine::handleWake);
    m_observersInstalled = true;
}

void MacMockInterviewAudioEngine::removeDeviceObservers()
{
    m_routeChangeTimer->stop();
    // Null for signal and slot drops every connection from the backend to this object in one call.
    if (m_observersInstalled)
        disconnect(m_backend.get(), nullptr, this, nullptr);
    m_observersInstalled = false;
}

// The backend's start returns an error or nothing, so the negated call means success. A run
// started without voice processing does not qualify for the restart in place and is invalidated
// after the delay.
void MacMockInterviewAudioEngine::handleEngineConfigurationChange()
{
    if (!m_isRunning)
        return;
    // Restarted in place only once, and only before any AI voice was rendered: later the
    // played-time reports could no longer be trusted.
    const bool allowed = m_configurationRestartAttempts == 0 && m_backend->inputVoiceProcessingEnabled()
                         && m_backend->outputVoiceProcessingEnabled() && m_ledger.renderedFrameCursor() == 0;
    if (allowed) {
        ++m_configurationRestartAttempts;
        if (!m_backend->start()) {
            if (!m_backend->isPlaying())
                m_backend->play();
            return;
        }
    }
    scheduleRouteInvalidation(QStringLiteral("engine_configuration_changed"));
}

// Each call replaces the reason and starts the 250 ms anew. A disconnect at 0 ms followed by a
// default input change at 100 ms is meant to give one invalidation at about 350 ms, with the
// second reason.
void MacMockInterviewAudioEngine::scheduleRouteInvalidation(const QString &reason)
{
    if (!m_isRunning)
        return;
    m_pendingRouteReason = reason;
    m_routeChangeTimer->start(kRouteDebounceMs);
}

// Stops without the stopped status, leaving routeChanged and needsRestart to close the run. The
// engine does not restart by itself, but remembers that it is waiting for a start.
void MacMockInterviewAudioEngine::invalidateRouteImmediately(const QString &reason)
{
    if (!m_isRunning)
        return;
    m_routeChangeTimer->stop();
    const qint64 generation = m_generation;
    qCInfo(lcMockInterviewAudio) << "[mock-audio] route changed:" << reason;
    stopInternal(std::nullopt, true);
    emitEvent({{"type", QStringLiteral("routeChanged")}, {"generation", generation}, {"reason", reason}});
    emitStatus(kNeedsRestart, generation);
}

// Sleep has normally ended the run already, so the waiting branch repeats the restart request
// after waking. After a plain stop neither branch applies and nothing is sent.
void MacMockInterviewAudioEngine::handleWake()
{
    if (m_generation <= 0)
        return;
    if (m_isRunning) {
        invalidateRouteImmediately(QStringLiteral("system_did_wake"));
    } else if (m_isAwaitingRouteRestart) {
        emitEvent({{"type", QStringLiteral("routeChanged")},
                   {"generation", m_generation},
                   {"reason", QStringLiteral("system_did_wake")}});
        emitStatus(kNeedsRestart, m_generation);
    }
}
