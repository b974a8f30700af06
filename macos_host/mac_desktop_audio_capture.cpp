/*
 * Captures the computer's sound and the microphone through a backend and hands them on as events:
 * PCM frames, levels, status and errors. A buffer goes from the backend's thread to the sample
 * thread, where its stream's converter handles it, and then to this object's thread, which drops
 * it unless the stream is still a current one. A start first stops what is running, then opens the
 * system stream if wanted, then the microphone. Each stop raises m_startGeneration, and open
 * callbacks holding an older number close what they opened and report a cancelled start.
 */
#include "mac_desktop_audio_capture.h"

#include "platform/pulse_audio_capture_backend.h"

#include <map>
#include <utility>

Q_LOGGING_CATEGORY(lcDesktopAudio, "kestrova.host.audio")

namespace {

const QString kSystem = QStringLiteral("system");
const QString kMicrophone = QStringLiteral("microphone");

QString sourceName(MacDesktopAudioCapture::Source source)
{
    return source == MacDesktopAudioCapture::Source::System ? kSystem : kMicrophone;
}

// Owns one converter per stream so resampling history carries across buffers. Lives on
// the sample thread and is only touched there.
class SampleWorker : public QObject {
public:
    using StreamId = DesktopAudioBackend::StreamId;

    // Gives null for a retired stream, so a buffer that arrives late does not create a new
    // converter that nobody would remove.
    SampleRateConverter *converterFor(StreamId stream)
    {
        if (m_retired.contains(stream))
            return nullptr;
        auto &slot = m_converters[stream];
        if (!slot)
            slot = std::make_unique<SampleRateConverter>();
        return slot.get();
    }

    void retire(StreamId stream)
    {
        m_converters.erase(stream);
        // Retired ids are kept as long as the worker lives. A stream that came back under an old
        // id would get no converter, so the backend has to use a new id for each stream.
        m_retired.insert(stream);
    }

private:
    std::map<StreamId, std::unique_ptr<SampleRateConverter>> m_converters;
    QSet<StreamId> m_retired;
};

DesktopAudioError startCancelled()
{
    return MacDesktopAudioCapture::captureError(QStringLiteral("desktop_audio_start_cancelled"),
                                                MacDesktopAudioCapture::tr("Starting audio capture was cancelled."));
}

} // namespace

MacDesktopAudioCapture::MacDesktopAudioCapture(QObject *parent)
    : MacDesktopAudioCapture(std::make_unique<PulseAudioCaptureBackend>(), Clock::system(), parent)
{
}

MacDesktopAudioCapture::MacDesktopAudioCapture(std::unique_ptr<DesktopAudioBackend> backend, Clock *clock,
                                               QObject *parent)
    : QObject(parent), m_backend(std::move(backend)), m_clock(clock ? clock : Clock::system())
{
    m_sampleThread.setObjectName(QStringLiteral("desktop-audio-samples"));
    // Has no parent, because moveToThread refuses an object with one; the destructor deletes it
    // instead.
    m_sampleWorker = new SampleWorker;
    m_sampleWorker->moveToThread(&m_sampleThread);
    // The thread starts with the first capture.

    m_microphoneRestartTimer = m_clock->createTimer(this);
    m_microphoneRestartTimer->setSingleShot(true);
    m_microphoneRestartTimer->setInterval(kMicrophoneRestartDelayMs);
    connect(m_microphoneRestartTimer, &ClockTimer::timeout, this, &MacDesktopAudioCapture::restartMicrophoneCapture);

    connect(m_backend.get(), &DesktopAudioBackend::deviceChanged, this,
            &MacDesktopAudioCapture::scheduleMicrophoneRestart);
    connect(m_backend.get(), &DesktopAudioBackend::streamFailed, this,
            &MacDesktopAudioCapture::handleStreamFailed);
    m_backend->setBufferHandler([this](StreamId stream, const CapturedAudioBuffer &buffer) {
        handleBuffer(stream, buffer);
    });
}

MacDesktopAudioCapture::~MacDesktopAudioCapture()
{
    // The order matters: the source of buffers goes first, then the sample thread is ended and
    // waited for, and only then is the worker deleted. Lambdas queued on that thread use both the
    // worker and this object.
    m_backend->setBufferHandler({});
    m_backend.reset();
    m_sampleThread.quit();
    m_sampleThread.wait();
    delete m_sampleWorker;
}

DesktopAudioError MacDesktopAudioCapture::captureError(const QString &code, const QString &message)
{
    return DesktopAudioError{kErrorDomain, 1, code, message};
}

QVariantMap MacDesktopAudioCapture::permissionStatus()
{
    return {
        {QStringLiteral("screen_capture_granted"), m_backend->screenCaptureGranted()},
        {QStringLiteral("microphone_granted"),
         m_backend->microphoneAuthorization() == MicrophoneAuthorization::Authorized},
    };
}

void MacDesktopAudioCapture::requestPermissions(const QSet<QString> &sources,
                                                std::function<void(const QVariantMap &)> completion)
{
    // Nothing waits for the user's choice here, so the status reported below may still say false
    // for screen capture.
    if (sources.contains(kSystem) && !m_backend->screenCaptureGranted()) {
        m_backend->requestScreenCaptureAccess();
        m_backend->openScreenCaptureSettings();
    }
    // Only an undecided permission brings up a request; one already decided is just reported.
    if (sources.contains(kMicrophone)
        && m_backend->microphoneAuthorization() == MicrophoneAuthorization::NotDetermined) {
        QPointer<MacDesktopAudioCapture> weak = this;
        m_backend->requestMicrophoneAccess([weak, completion]() {
            if (!completion)
                return;
            // The object may be gone by the time the user answers. The caller still gets its
            // completion, with both permissions false.
            completion(weak ? weak->permissionStatus()
                            : QVariantMap{{QStringLiteral("screen_capture_granted"), false},
                                          {QStringLiteral("microphone_granted"), false}});
        });
        return;
    }
    if (completion)
        completion(permissionStatus());
}

void MacDesktopAudioCapture::start(const QSet<QString> &sources, StartCompletion completion)
{
    const bool wantSystem = sources.contains(kSystem);
    const bool wantMicrophone = sources.contains(kMicrophone);
    if (!m_sampleThread.isRunning())
        m_sampleThread.start();
    stopInternal(nullptr);
    // Read after the stop, which raises it. Taken before, the number would already be outdated and
    // this start would cancel itself.
    const quint64 generation = m_startGeneration;
    // The opening stop may still be waiting for the old stream; the start goes on once
    // it is gone, unless something newer came first.
    if (m_pendingStopDone) {
        // The wait may belong to an earlier stop: with no system stream left to close, the stop
        // above leaves that queue in place and this start joins it.
        m_pendingStopDone->push_back([this, generation, wantSystem, wantMicrophone, completion]() {
            continueStart(generation, wantSystem, wantMicrophone, completion);
        });
        return;
    }
    continueStart(generation, wantSystem, wantMicrophone, completion);
}

void MacDesktopAudioCapture::continueStart(quint64 generation, bool wantSystem, bool wantMicrophone,
                                           StartCompletion completion)
{
    auto report = [completion](std::optional<DesktopAudioError> error) {
        if (completion)
            completion(error);
    };
    // If start A waits with number 5 and start B raises it to 6, both continue once the old stream
    // is closed: A sees 5 against 6 and reports a cancelled start, B goes on.
    if (generation != m_startGeneration) {
        report(startCancelled());
        return;
    }
    if (!wantSystem && !wantMicrophone) {
        report(captureError(QStringLiteral("desktop_audio_no_sources"),
                            tr("No audio source was selected for capture.")));
        return;
    }
    if (wantMicrophone
        && m_backend->microphoneAuthorization() != MicrophoneAuthorization::Authorized) {
        report(captureError(QStringLiteral("microphone_permission_denied"),
                            tr("Microphone access was not granted. Allow it in the system settings and try again.")));
        return;
    }

    if (!wantSystem) {
        beginRun(std::nullopt);
        startMicrophoneCapture(generation, [this, generation, report](std::optional<DesktopAudioError> error) {
            if (generation != m_startGeneration) {
                report(startCancelled());
                return;
            }
            if (error) {
                // beginRun set the flag before the microphone was open, so a failure has to take
                // it back. There is no system stream to close in this branch.
                m_isRunning = false;
                report(error);
                return;
            }
            emitStatus(std::nullopt, QStringLiteral("recording"));
            report(std::nullopt);
        });
        return;
    }

    // The computer's sound always brings the microphone along.
    m_backend->openSystemStream([this, generation, report](const DesktopAudioBackend::OpenResult &result) {
        // An empty result has already been reported or cleaned up by takeOpened, so there is
        // nothing left to do here.
        const auto stream = takeOpened(generation, result, report);
        if (!stream)
            return;
        // System frames pass from here on, while the microphone is still opening, so listeners can
        // get them before the run's "recording" status.
        beginRun(*stream);
        startMicrophoneCapture(generation, [this, generation, report](std::optional<DesktopAudioError> error) {
            if (generation != m_startGeneration) {
                report(startCancelled());
                return;
            }
            if (error) {
                // The system stream is still stored: anything that cleared it took a new
                // generation. Stop it, then report.
                const StreamId system = *std::exchange(m_stream, std::nullopt);
                m_isRunning = false;
                closeStream(system, [report, error]() { report(error); });
                return;
            }
            emitStatus(std::nullopt, QStringLiteral("recording"));
            report(std::nullopt);
        });
    });
}

void MacDesktopAudioCapture::beginRun(std::optional<StreamId> systemStream)
{
    // Numbering starts again only here, for a run that really begins.
    m_stream = systemStream;
    m_isRunning = true;
    // A microphone reconnect does not come through here, so if the old stream's last frame was 41,
    // the new one carries on with 42.
    m_nextSystemSequence = 0;
    m_nextMicrophoneSequence = 0;
}

// Returns the opened stream's id, or calls fail once and returns nothing. The generation is
// checked first: a stream that opened too late is closed here, since nobody else holds its id, and
// a late error is reported as a cancelled start instead of its own.
std::optional<MacDesktopAudioCapture::StreamId> MacDesktopAudioCapture::takeOpened(
    quint64 generation, const DesktopAudioBackend::OpenResult &result,
    const std::function<void(std::optional<DesktopAudioError>)> &fail)
{
    const StreamId *stream = std::get_if<StreamId>(&result);
    if (generation != m_startGeneration) {
        if (stream)
            closeStream(*stream);
        fail(startCancelled());
        return std::nullopt;
    }
    if (!stream) {
        fail(std::get<DesktopAudioError>(result));
        return std::nullopt;
    }
    return *stream;
}

void MacDesktopAudioCapture::startMicrophoneCapture(quint64 generation,
                                                    std::function<void(std::optional<DesktopAudioError>)> done)
{
    // Serves both the first start and a reconnect. The id is cleared before closing, so frames
    // still on their way from the old stream match no source, and a late failure of it sets off no
    // further reconnect.
    if (const auto old = std::exchange(m_microphoneStream, std::nullopt))
        closeStream(*old);
    m_backend->openMicrophoneStream([this, generation, done](const DesktopAudioBackend::OpenResult &result) {
        const auto stream = takeOpened(generation, result, done);
        if (!stream)
            return;
        m_microphoneStream = *stream;
        emitStatus(Source::Microphone, QStringLiteral("recording"));
        done(std::nullopt);
    });
}

void MacDesktopAudioCapture::stop(std::function<void()> completion)
{
    stopInternal(std::move(completion));
}

void MacDesktopAudioCapture::stopInternal(std::function<void()> completion)
{
    // Makes the callbacks of opens still under way outdated, even when nothing is running yet.
    const quint64 generation = ++m_startGeneration;
    m_microphoneRestartTimer->stop();
    // The ids are taken out before closing, so frames already queued are dropped at once and a
    // second stop finds nothing to close twice.
    const std::optional<StreamId> system = std::exchange(m_stream, std::nullopt);
    const std::optional<StreamId> microphone = std::exchange(m_microphoneStream, std::nullopt);
    m_isRunning = false;
    m_isRestartingMicrophone = false;
    if (microphone)
        closeStream(*microphone);
    // Only the system stream's closing is waited for. Without one, "stopped" and the completion
    // come at once, even if nothing was running, so a start from idle also sends "stopped" first.
    if (!system) {
        emitStatus(std::nullopt, QStringLiteral("stopped"));
        if (completion)
            completion();
        return;
    }
    // Work queued behind this stop (a start's continuation) runs once the stream is gone.
    auto queued = std::make_shared<std::vector<std::function<void()>>>();
    if (completion)
        queued->push_back(std::move(completion));
    m_pendingStopDone = queued;
    QPointer<MacDesktopAudioCapture> weak = this;
    closeStream(*system, [weak, generation, queued]() {
        if (!weak)
            return;
        // Let go before the loop below: a start made inside one of these callbacks must not append
        // to the list being walked.
        if (weak->m_pendingStopDone == queued)
            weak->m_pendingStopDone.reset();
        // A newer start or stop has reported "stopped" itself, and may be running already.
        if (generation == weak->m_startGeneration)
            weak->emitStatus(std::nullopt, QStringLiteral("stopped"));
        for (const auto &next : *queued)
            next();
    });
}

void MacDesktopAudioCapture::closeStream(StreamId stream, std::function<void()> done)
{
    // Queued behind the buffers already posted, so those are still converted and then dropped in
    // handleConverted, while later ones find the stream retired.
    QMetaObject::invokeMethod(m_sampleWorker, [worker = static_cast<SampleWorker *>(m_sampleWorker), stream]() {
        worker->retire(stream);
    }, Qt::QueuedConnection);
    m_backend->closeStream(stream, std::move(done));
}

void MacDesktopAudioCapture::handleBuffer(StreamId stream, const CapturedAudioBuffer &buffer)
{
    // Sound-system thread: hand on and return.
    auto *worker = static_cast<SampleWorker *>(m_sampleWorker);
    // A raw `this` is enough: the destructor waits for the sample thread, and Qt discards the
    // second hop once this object, its receiver, is gone.
    QMetaObject::invokeMethod(worker, [this, worker, stream, buffer]() {
        SampleRateConverter *converter = worker->converterFor(stream);
        if (!converter)
            return;
        // If unpacking, converting or packing yields nothing, the buffer is dropped without an
        // event. It takes no sequence number either, so listeners see no gap. A missing level only
        // leaves out the level event.
        const auto pcmBuffer = asPCMBuffer(buffer);
        if (!pcmBuffer)
            return;
        const auto converted = convertTo16kMonoFloat(*pcmBuffer, *converter);
        if (!converted)
            return;
        const auto pcm = pcm16Data(*converted);
        if (!pcm)
            return;
        const auto level = audioLevel(*converted);
        QMetaObject::invokeMethod(this, [this, stream, pcm = *pcm, level]() {
            handleConverted(stream, pcm, level);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void MacDesktopAudioCapture::handleConverted(StreamId stream, const QByteArray &pcm, std::optional<AudioLevel> level)
{
    if (!m_isRunning)
        return;
    // An empty optional equals no id, so a source that is closed or reconnecting matches nothing
    // here.
    Source source;
    if (m_stream == stream)
        source = Source::System;
    else if (m_microphoneStream == stream)
        source = Source::Microphone;
    else
        return; // a stream that has been replaced or closed
    if (level)
        emitLevel(source, *level);
    // The timestamp is the time the frame reaches this thread, not the time it was recorded.
    emitAudioFrame(source, pcm, m_clock->nowMs());
}

// Losing the system stream ends the whole run, with the error sent ahead of the "stopped" status.
// Losing the microphone only schedules a reconnect while the system sound goes on. A failure of a
// stream no longer current is ignored.
void MacDesktopAudioCapture::handleStreamFailed(StreamId stream, const DesktopAudioError &error)
{
    if (m_stream == stream) {
        emitError(QStringLiteral("desktop_audio_stream_stopped"), error.localizedDescription, std::nullopt);
        stop();
    } else if (m_microphoneStream == stream) {
        qCWarning(lcDesktopAudio) << "[desktop-audio] microphone stream ended:" << error.localizedDescription;
        scheduleMicrophoneRestart();
    }
}

void MacDesktopAudioCapture::emitLevel(Source source, const AudioLevel &level)
{
    const qint64 now = m_clock->nowMs();
    // Each source has its own last time, so one cannot hold back the other's levels. Were the
    // interval 100 and the last level sent at 1000, one at 1099 would be dropped and one at 1100
    // sent; dropped levels are not merged into the next.
    qint64 &last = source == Source::System ? m_lastSystemLevelEmitMS : m_lastMicrophoneLevelEmitMS;
    if (now - last < kLevelIntervalMs)
        return;
    last = now;
    emitEvent({
        {QStringLiteral("type"), QStringLiteral("level")},
        {QStringLiteral("source"), sourceName(source)},
        {QStringLiteral("rms"), level.rms},
        {QStringLiteral("peak"), level.peak},
        {QStringLiteral("timestamp_ms"), now},
    });
}

void MacDesktopAudioCapture::emitAudioFrame(Source source, const QByteArray &data, qint64 timestampMS)
{
    // The sources count separately, each from 0 in a run, so a frame is told apart by source and
    // sequence together.
    qint64 &next = source == Source::System ? m_nextSystemSequence : m_nextMicrophoneSequence;
    const qint64 sequence = next++;
    emitEvent({
        {QStringLiteral("type"), QStringLiteral("audio_frame")},
        {QStringLiteral("source"), sourceName(source)},
        {QStringLiteral("format"), kFrameFormat},
        {QStringLiteral("sequence"), sequence},
        {QStringLiteral("timestamp_ms"), timestampMS},
        {QStringLiteral("bytes"), data},
    });
}

// Without a source the status speaks for the whole run, with one for that source alone. A
// successful start sends "recording" for the microphone first and then for the run.
void MacDesktopAudioCapture::emitStatus(std::optional<Source> source, const QString &state, const QString &message)
{
    QVariantMap event{
        {QStringLiteral("type"), QStringLiteral("status")},
        {QStringLiteral("state"), state},
        {QStringLiteral("message"), message},
    };
    if (source)
        event.insert(QStringLiteral("source"), sourceName(*source));
    emitEvent(event);
}

void MacDesktopAudioCapture::emitError(const QString &code, const QString &message, std::optional<Source> source)
{
    QVariantMap event{
        {QStringLiteral("type"), QStringLiteral("error")},
        {QStringLiteral("code"), code},
        {QStringLiteral("message"), message},
    };
    if (source)
        event.insert(QStringLiteral("source"), sourceName(*source));
    emitEvent(event);
}

void MacDesktopAudioCapture::emitEvent(const QVariantMap &event)
{
    // Always on the main thread here; delivering at once keeps events ahead of the
    // replies that follow them.
    if (onEvent)
        onEvent(event);
}

void MacDesktopAudioCapture::scheduleMicrophoneRestart()
{
    if (!m_isRunning)
        return;
    // Device changes and microphone failures share this one timer, so a burst of them within the
    // delay does not set off a reconnect each.
    m_microphoneRestartTimer->start(kMicrophoneRestartDelayMs);
}

void MacDesktopAudioCapture::restartMicrophoneCapture()
{
    // The timeout is ignored while a reconnect is still opening its stream, so two never replace
    // each other's microphone.
    if (!m_isRunning || m_isRestartingMicrophone)
        return;
    m_isRestartingMicrophone = true;
    emitStatus(Source::Microphone, QStringLiteral("restarting"), tr("The microphone device changed. Reconnecting."));
    const quint64 generation = m_startGeneration;
    startMicrophoneCapture(generation, [this, generation](std::optional<DesktopAudioError> error) {
        // The stop that raised the number has already cleared the restarting flag, and a newer run
        // may have set it again, so an outdated result must not touch it.
        if (generation != m_startGeneration)
            return;
        m_isRestartingMicrophone = false;
        // The run stays on without a microphone. The next device change schedules another attempt.
        if (error) {
            emitError(QStringLiteral("microphone_reconnect_failed"),
                      tr("Reconnecting the microphone after a device change failed: %1")
                          .arg(error->localizedDescription),
                      Source::Microphone);
            return;
        }
        // startMicrophoneCapture has just sent a plain "recording" for the microphone; this second
        // one adds the message.
        emitStatus(Source::Microphone, QStringLiteral("recording"), tr("The microphone is reconnected."));
    });
}
