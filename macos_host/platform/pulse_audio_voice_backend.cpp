/*
 * Runs a microphone stream and a playback stream side by side on one PulseAudio context. start()
 * connects the context, opens both streams and starts a timer; from then on the server drives the
 * work through PulseVoiceCallbacks. Write requests pull scheduled player audio, resample it and
 * show it to the echo canceller, while reads pass the microphone through that canceller and out in
 * fixed-size buffers. Timing answers turn the server's read position into rendered frames and
 * played-back handlers. The queues and counters are shared between threads under the mainloop
 * lock, and device notices are posted to the main thread.
 */
#include "pulse_audio_voice_backend.h"

#include "echo_canceller.h"
#include "pulse_audio_support.h"
#include "sleep_wake_monitor.h"

#include <QCoreApplication>

#include <pulse/pulseaudio.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>
#include <ctime>

Q_LOGGING_CATEGORY(lcPulseAudioVoice, "kestrova.host.mock_audio.pulse")

namespace {

// 48000 / 100 gives 480 frames. Both the canceller and the playback bookkeeping work in whole
// blocks of this size.
constexpr int kBlockFrames = PulseAudioVoiceBackend::kStreamRate / 100; // 10 ms
// 240 player frames at 24 kHz last the same 10 ms as 480 stream frames at 48 kHz, so one player
// block fills one output block.
constexpr int kPlayerBlockFrames = kBlockFrames / 2;                     // 24 kHz into 48 kHz
constexpr size_t kBytesPerFrame = sizeof(float);
constexpr pa_usec_t kTimingIntervalUsec = 10 * 1000;
// What the server keeps queued of our playback: little, so a barge-in is heard at once.
constexpr pa_usec_t kPlaybackTargetUsec = 60 * 1000;
// Speex takes 0 to 10 here: higher sounds better, costs more processor time and adds delay.
constexpr int kResamplerQuality = 5;

using pulse_audio::MainloopLock;

// The monotonic clock does not jump when the wall clock is set, so buffer times stay in order.
quint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint64(ts.tv_sec) * 1'000'000'000ull + quint64(ts.tv_nsec);
}

// Latency of a stream in microseconds, or 0 while there is no stream or no timing data yet.
// libpulse returns the size and the sign separately; they are joined here so that the two streams'
// values can simply be added.
qint64 streamLatencyUsec(const PulseFunctions &pa, pa_stream *s)
{
    pa_usec_t usec = 0;
    int negative = 0;
    if (!s || pa.streamGetLatency(s, &usec, &negative) < 0)
        return 0;
    return negative ? -qint64(usec) : qint64(usec);
}

// Both streams share this format, so one frame is four bytes in either direction and no channel
// conversion is needed.
const pa_sample_spec kSpec{PA_SAMPLE_FLOAT32LE, PulseAudioVoiceBackend::kStreamRate, 1};

} // namespace

// Entry points for libpulse, which takes plain functions and a userdata pointer; that pointer is
// the backend throughout. They run on the PulseAudio thread with the mainloop lock already held,
// so they touch the backend's fields without locking and must not wait for the main thread.
struct PulseVoiceCallbacks {
    static void contextState(pa_context *context, void *userdata)
    {
        auto *backend = static_cast<PulseAudioVoiceBackend *>(userdata);
        if (backend->m_pa->contextGetState(context) == PA_CONTEXT_READY) {
            // The callback is set before subscribing so that no event arrives without a receiver.
            // The two queries after it record the current defaults and microphones, against which
            // later events are compared.
            backend->m_pa->contextSetSubscribeCallback(context, &subscription, backend);
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
            // Dropping the operation only gives up our reference to it; the request still
            // completes and its callback still runs.
            if (pa_operation *op = backend->m_pa->contextSubscribe(context, mask, nullptr, nullptr))
                backend->m_pa->operationUnref(op);
            if (pa_operation *op = backend->m_pa->contextGetServerInfo(context, &serverInfo, backend))
                backend->m_pa->operationUnref(op);
            if (pa_operation *op = backend->m_pa->contextGetSourceInfoList(context, &knownSource, backend))
                backend->m_pa->operationUnref(op);
        }
        // Signalled for every state, failure included, because start() sleeps in waitUntil() until
        // the context is ready or lost.
        backend->m_pa->threadedMainloopSignal(backend->m_mainloop, 0);
    }

    // A source that monitors a sink carries that sink's index; one that monitors nothing has the
    // invalid index.
    static bool isMicrophone(const pa_source_info *info) { return info->monitor_of_sink == PA_INVALID_INDEX; }

    // Fills the set from the initial list without a notice, since these devices were there before
    // we looked. The list ends with a call that has eol set and no info.
    static void knownSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
    {
        if (!eol && info && isMicrophone(info))
            static_cast<PulseAudioVoiceBackend *>(userdata)->m_microphones.insert(info->index);
    }

    static void newSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
    {
        auto *backend = static_cast<PulseAudioVoiceBackend *>(userdata);
        // A sink's monitor is no microphone: it comes and goes with the sink.
        if (eol || !info || !isMicrophone(info))
            return;
        // The set decides whether a microphone is new: one already recorded from the initial list
        // is not announced again.
        if (backend->m_microphones.insert(info->index).second)
            backend->postToMain([backend]() { emit backend->captureDeviceConnected(); });
    }

    static void serverInfo(pa_context *, const pa_server_info *info, void *userdata)
    {
        auto *backend = static_cast<PulseAudioVoiceBackend *>(userdata);
        const QByteArray sink = info && info->default_sink_name ? QByteArray(info->default_sink_name) : QByteArray();
        const QByteArray source = info && info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
        // The first answer on a context only sets the baseline. Without this flag, going from
        // empty names to the real defaults would count as a route change on the first start.
        const bool known = std::exchange(backend->m_knowsDefaults, true);
        const bool sinkChanged = known && sink != backend->m_defaultSink;
        const bool sourceChanged = known && source != backend->m_defaultSource;
        backend->m_defaultSink = sink;
        backend->m_defaultSource = source;
        if (sourceChanged)
            backend->postToMain([backend]() { emit backend->defaultInputChanged(); });
        if (sinkChanged)
            backend->postToMain([backend]() { emit backend->defaultOutputChanged(); });
    }

    // The event type packs two things into one number: what kind of object changed and what
    // happened to it. They are masked apart before being compared.
    static void subscription(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *userdata)
    {
        auto *backend = static_cast<PulseAudioVoiceBackend *>(userdata);
        const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_NEW) {
            if (pa_operation *op = backend->m_pa->contextGetSourceInfoByIndex(context, index, &newSource, backend))
                backend->m_pa->operationUnref(op);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            // A removed source can no longer be queried, so the set tells whether the index was a
            // microphone. A monitor was never put in, erase() returns 0 and no notice goes out.
            if (backend->m_microphones.erase(index))
                backend->postToMain([backend]() { emit backend->captureDeviceDisconnected(); });
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            // A server event does not say what changed; serverInfo() fetches the defaults again
            // and compares them.
            if (pa_operation *op = backend->m_pa->contextGetServerInfo(context, &serverInfo, backend))
                backend->m_pa->operationUnref(op);
        }
    }

    static void streamState(pa_stream *, void *userdata)
    {
        auto *backend = static_cast<PulseAudioVoiceBackend *>(userdata);
        backend->m_pa->threadedMainloopSignal(backend->m_mainloop, 0);
    }

    // Our stream went to another device, or its device was suspended: the path changed
    // underneath us.
    static void streamMoved(pa_stream *, void *userdata)
    {
        auto *backend = static_cast<PulseAudioVoiceBackend *>(userdata);
        backend->postToMain([backend]() { emit backend->configurationChanged(); });
    }
    // The server calls this on resume as well as on suspend; only a stream that is now suspended
    // counts as a changed path.
    static void streamSuspended(pa_stream *s, void *userdata)
    {
        if (static_cast<PulseAudioVoiceBackend *>(userdata)->m_pa->streamIsSuspended(s) == 1)
            streamMoved(s, userdata);
    }

    static void write(pa_stream *, size_t bytes, void *userdata)
    {
        static_cast<PulseAudioVoiceBackend *>(userdata)->writePlayback(bytes);
    }
    static void read(pa_stream *, size_t, void *userdata)
    {
        static_cast<PulseAudioVoiceBackend *>(userdata)->readCapture();
    }

    // Asks for fresh timing and sets itself up again, about every 10 ms. A time event fires once,
    // so without the restart the rendered position and the played-back handlers would stop
    // advancing.
    static void timingTick(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *userdata)
    {
        auto *backend = static_cast<PulseAudioVoiceBackend *>(userdata);
        if (backend->m_playback && backend->m_pa->streamGetState(backend->m_playback) == PA_STREAM_READY) {
            if (pa_operation *op = backend->m_pa->streamUpdateTimingInfo(backend->m_playback, &timingInfo, backend))
                backend->m_pa->operationUnref(op);
        }
        struct timeval next;
        backend->m_pa->timevalAdd(backend->m_pa->gettimeofday(&next), kTimingIntervalUsec);
        api->time_restart(event, &next);
    }
    static void timingInfo(pa_stream *, int success, void *userdata)
    {
        if (success)
            static_cast<PulseAudioVoiceBackend *>(userdata)->timingUpdated();
    }
};

PulseAudioVoiceBackend::PulseAudioVoiceBackend(Devices devices, QObject *parent)
    : VoiceProcessingAudioBackend(parent), m_devices(std::move(devices))
{
    // The sound server and logind are reached on the first start: every notice matters only
    // once a run has been started, and the program's window comes up without loading libpulse
    // or waiting for them.
}

// Called on each start, but the monitor is made and connected once; a second set of connections
// would deliver every notice twice.
void PulseAudioVoiceBackend::watchSleepAndWake()
{
    if (m_sleepWake)
        return;
    m_sleepWake = new SleepWakeMonitor(this);
    connect(m_sleepWake, &SleepWakeMonitor::willSleep, this, &VoiceProcessingAudioBackend::willSleep);
    connect(m_sleepWake, &SleepWakeMonitor::didWake, this, &VoiceProcessingAudioBackend::didWake);
}

void PulseAudioVoiceBackend::connectContext()
{
    if (!m_mainloop)
        return;
    // A context that is ready or still connecting is kept. A failed or terminated one cannot be
    // connected again, so it is replaced.
    if (m_context) {
        const pa_context_state_t state = m_pa->contextGetState(m_context);
        if (state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED)
            return;
        m_pa->contextUnref(m_context);
        m_context = nullptr;
        // The old defaults and source indexes belong to the lost connection. Forgetting them makes
        // the new context's first answers a baseline again instead of a burst of notices.
        m_knowsDefaults = false;
        m_microphones.clear();
    }
    // Stays connected from here on, so route notices flow between runs too.
    m_context = m_pa->contextNew(m_pa->threadedMainloopGetApi(m_mainloop), "Kestrova mock interview");
    m_pa->contextSetStateCallback(m_context, &PulseVoiceCallbacks::contextState, this);
    // A failure here is only logged: start() checks the context's state next and returns the error
    // to its caller. The flag keeps libpulse from launching a sound server of its own accord.
    if (m_pa->contextConnect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        qCWarning(lcPulseAudioVoice) << "[mock-audio] cannot reach PulseAudio:" << lastError();
    if (!m_mainloopRunning) {
        m_mainloopRunning = m_pa->threadedMainloopStart(m_mainloop) >= 0;
        if (!m_mainloopRunning)
            qCWarning(lcPulseAudioVoice) << "[mock-audio] PulseAudio thread did not start";
    }
}

PulseAudioVoiceBackend::~PulseAudioVoiceBackend()
{
    {
        // The lock covers the teardown only and is released at the end of this block. Stopping the
        // mainloop joins its thread, which would hang if we still held the lock that thread needs.
        MainloopLock lock(m_mainloop);
        m_inputHandler = {};
        m_renderHandler = {};
        closeStreams();
        pulse_audio::releaseContext(m_context);
    }
    if (!m_mainloop)
        return;
    m_pa->threadedMainloopStop(m_mainloop);
    m_pa->threadedMainloopFree(m_mainloop);
}

// Queued with this object as the receiver, so the function runs in its thread's event loop, and
// calls still pending when the object is destroyed are dropped by Qt.
void PulseAudioVoiceBackend::postToMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

QString PulseAudioVoiceBackend::lastError() const
{
    if (!m_pa)
        return QStringLiteral("PulseAudio cannot be loaded");
    // With no context there is no error code to ask for, so a refused connection is reported in
    // its place.
    const int code = m_context ? m_pa->contextErrno(m_context) : PA_ERR_CONNECTIONREFUSED;
    return QString::fromUtf8(m_pa->strerror(code));
}

std::optional<QString> PulseAudioVoiceBackend::setVoiceProcessingEnabled(bool enabled)
{
    MainloopLock lock(m_mainloop);
    // A throwaway canceller tests whether the rate is supported, so the caller learns it before
    // any stream is opened. The running canceller is not touched: start() makes it, so enabling
    // takes effect at the next start.
    if (enabled && !EchoCanceller(kStreamRate).isValid())
        return QCoreApplication::translate("MockInterviewAudio", "The echo canceller cannot run at this sample rate.");
    m_voiceProcessing = enabled;
    return std::nullopt;
}

bool PulseAudioVoiceBackend::inputVoiceProcessingEnabled() const
{
    MainloopLock lock(m_mainloop);
    // Once running, only an active canceller counts as voice processing.
    if (m_record && m_voiceProcessing)
        return m_canceller && m_canceller->isValid();
    return m_voiceProcessing;
}

bool PulseAudioVoiceBackend::outputVoiceProcessingEnabled() const
{
    // Our playback is the canceller's reference whenever the canceller runs.
    return inputVoiceProcessingEnabled();
}

void PulseAudioVoiceBackend::setInputHandler(InputHandler handler)
{
    MainloopLock lock(m_mainloop);
    m_inputHandler = std::move(handler);
}

void PulseAudioVoiceBackend::setRenderHandler(RenderHandler handler)
{
    MainloopLock lock(m_mainloop);
    m_renderHandler = std::move(handler);
}

// Needs the mainloop lock held and must not run on the PulseAudio thread. The wait releases the
// lock while it sleeps, which lets the callbacks run, and takes it again before ready() is
// checked. The loop matters because a signal may announce a state other than the awaited one.
bool PulseAudioVoiceBackend::waitUntil(const std::function<bool()> &ready)
{
    // Callbacks signal the mainloop on every state change, so this wakes on each of them.
    while (!ready())
        m_pa->threadedMainloopWait(m_mainloop);
    return true;
}

// Opens the path from nothing or restarts it in place; returns no value on success and the error
// text otherwise. It blocks the calling thread until the server has answered. m_playing is left as
// it is, so a player that was running goes on after a restart.
std::optional<QString> PulseAudioVoiceBackend::start()
{
    watchSleepAndWake();
    if (!m_mainloop) {
        // No PulseAudio thread runs before this, so the lock is not needed to make it.
        m_pa = pulseFunctions();
        if (m_pa) {
            m_mainloop = m_pa->threadedMainloopNew();
            m_pa->threadedMainloopSetName(m_mainloop, "mock-audio-pulse");
        } else {
            qCWarning(lcPulseAudioVoice) << "[mock-audio] cannot reach PulseAudio:" << lastError();
        }
    }
    MainloopLock lock(m_mainloop);
    // A restart in place keeps what the player still has to play.
    std::deque<Scheduled> queue = std::exchange(m_queue, {});
    closeStreams();
    m_queue = std::move(queue);
    connectContext();
    if (!m_mainloopRunning || !PA_CONTEXT_IS_GOOD(m_pa->contextGetState(m_context)))
        return lastError();
    waitUntil([this]() {
        const pa_context_state_t state = m_pa->contextGetState(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (m_pa->contextGetState(m_context) != PA_CONTEXT_READY)
        return lastError();

    // The canceller and resampler are made before the streams connect, because the server can ask
    // for audio while this method is still waiting below.
    m_canceller.reset();
    if (m_voiceProcessing)
        m_canceller = std::make_unique<EchoCanceller>(kStreamRate);
    int error = 0;
    m_resampler = speex_resampler_init(1, 24000, kStreamRate, kResamplerQuality, &error);

    m_record = m_pa->streamNew(m_context, "Kestrova interview microphone", &kSpec, nullptr);
    m_playback = m_pa->streamNew(m_context, "Kestrova interviewer voice", &kSpec, nullptr);
    if (!m_record || !m_playback) {
        // The text is taken before closeStreams(), whose own libpulse calls could replace the
        // context's last error.
        const QString why = lastError();
        closeStreams();
        return why;
    }
    for (pa_stream *s : {m_record, m_playback}) {
        m_pa->streamSetStateCallback(s, &PulseVoiceCallbacks::streamState, this);
        m_pa->streamSetMovedCallback(s, &PulseVoiceCallbacks::streamMoved, this);
        m_pa->streamSetSuspendedCallback(s, &PulseVoiceCallbacks::streamSuspended, this);
    }
    m_pa->streamSetReadCallback(m_record, &PulseVoiceCallbacks::read, this);
    m_pa->streamSetWriteCallback(m_playback, &PulseVoiceCallbacks::write, this);

    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE
                                         | PA_STREAM_INTERPOLATE_TIMING);
    pa_buffer_attr recordAttr{};
    recordAttr.maxlength = uint32_t(-1);
    // 480 frames of 4 bytes ask for microphone data in 1920-byte pieces, one canceller block each.
    recordAttr.fragsize = uint32_t(kBlockFrames * kBytesPerFrame);
    pa_buffer_attr playbackAttr{};
    playbackAttr.maxlength = uint32_t(-1);
    // 60 ms at 48 kHz is 2880 frames, or 11520 bytes: six blocks. A longer queue would delay the
    // moment an interruption is heard.
    playbackAttr.tlength = uint32_t(m_pa->usecToBytes(kPlaybackTargetUsec, &kSpec));
    playbackAttr.prebuf = 0; // silence is written too; never wait for a fill
    playbackAttr.minreq = uint32_t(kBlockFrames * kBytesPerFrame);
    const char *sink = m_devices.sink.isEmpty() ? nullptr : m_devices.sink.constData();
    const char *source = m_devices.source.isEmpty() ? nullptr : m_devices.source.constData();
    if (m_pa->streamConnectRecord(m_record, source, &recordAttr, flags) < 0
        || m_pa->streamConnectPlayback(m_playback, sink, &playbackAttr, flags, nullptr, nullptr) < 0) {
        const QString why = lastError();
        closeStreams();
        return why;
    }
    // Both streams must be ready, but one failure is enough to stop waiting; the states are
    // checked again below to tell the two apart.
    waitUntil([this]() {
        const pa_stream_state_t r = m_pa->streamGetState(m_record);
        const pa_stream_state_t p = m_pa->streamGetState(m_playback);
        return (r == PA_STREAM_READY && p == PA_STREAM_READY) || !PA_STREAM_IS_GOOD(r) || !PA_STREAM_IS_GOOD(p);
    });
    if (m_pa->streamGetState(m_record) != PA_STREAM_READY || m_pa->streamGetState(m_playback) != PA_STREAM_READY) {
        const QString why = lastError();
        closeStreams();
        return why;
    }
    struct timeval first;
    m_pa->timevalAdd(m_pa->gettimeofday(&first), kTimingIntervalUsec);
    m_timingTimer = m_pa->threadedMainloopGetApi(m_mainloop)->time_new(
        m_pa->threadedMainloopGetApi(m_mainloop), &first, &PulseVoiceCallbacks::timingTick, this);
    qCInfo(lcPulseAudioVoice) << "[mock-audio] voice path open; echo cancellation" << (m_canceller ? "on" : "off");
    if (const pa_buffer_attr *granted = m_pa->streamGetBufferAttr(m_playback))
        qCDebug(lcPulseAudioVoice) << "[mock-audio] playback tlength" << granted->tlength << "minreq" << granted->minreq;
    return std::nullopt;
}

// Returns everything that belongs to one run to its initial state; it also serves half-opened
// starts, so each piece may be absent. The counters go back to zero because a new playback stream
// counts its read position from zero. Handlers still waiting in the queues are dropped without
// being called.
void PulseAudioVoiceBackend::closeStreams()
{
    if (m_timingTimer) {
        m_pa->threadedMainloopGetApi(m_mainloop)->time_free(m_timingTimer);
        m_timingTimer = nullptr;
    }
    pulse_audio::releaseStream(m_record);
    pulse_audio::releaseStream(m_playback);
    if (m_resampler) {
        speex_resampler_destroy(m_resampler);
        m_resampler = nullptr;
    }
    m_canceller.reset();
    m_queue.clear();
    m_blocks.clear();
    m_completions.clear();
    m_capture.clear();
    m_tap.clear();
    m_outputWritten = 0;
    m_playerFramesWritten = 0;
    m_playerFramesRendered = 0;
    m_sinkLatencyUsec = 0;
}

// Ends the run but leaves the context connected and the input and render handlers set, so a later
// start() can reuse them.
void PulseAudioVoiceBackend::stop()
{
    MainloopLock lock(m_mainloop);
    m_playing = false;
    closeStreams();
}

// Needs no lock, as the flag is atomic: writePlayback() reads it and starts pulling from the queue
// with the next block it fills.
void PulseAudioVoiceBackend::play()
{
    m_playing = true;
}

void PulseAudioVoiceBackend::stopPlayer()
{
    MainloopLock lock(m_mainloop);
    m_playing = false;
    m_queue.clear();
    m_completions.clear();
    // What the server still holds of the player plays out but no longer counts.
    for (Block &block : m_blocks)
        block.playerFrames = m_playerFramesWritten;
    // Written and rendered are now equal, here and in the blocks still in flight, so
    // timingUpdated() finds no progress until new player audio is written. With 4800 frames
    // written and 2400 rendered, the remaining 2400 are never reported.
    m_playerFramesRendered = m_playerFramesWritten;
}

void PulseAudioVoiceBackend::schedule(QVector<float> samples, PlayedBackHandler playedBack)
{
    MainloopLock lock(m_mainloop);
    // An empty buffer is ignored and its handler is not called.
    if (samples.isEmpty())
        return;
    m_queue.push_back(Scheduled{std::move(samples), 0, std::move(playedBack)});
}

// In seconds, from the last timing update; 20000 microseconds gives 0.02. The value is atomic, so
// reading it does not take the lock.
double PulseAudioVoiceBackend::outputPresentationLatency() const
{
    return double(m_sinkLatencyUsec.load()) / 1e6;
}

// Answers a server request with whole blocks: 5000 bytes gives two of 1920, and a request below
// one block still gets one. Where the player has nothing, the block stays silent, which keeps the
// stream running and the canceller's reference continuous.
void PulseAudioVoiceBackend::writePlayback(size_t bytes)
{
    const size_t blocks = std::max<size_t>(1, bytes / (kBlockFrames * kBytesPerFrame));
    std::vector<float> out(blocks * kBlockFrames, 0.0f);
    float player[kPlayerBlockFrames];
    for (size_t b = 0; b < blocks; ++b) {
        std::fill(std::begin(player), std::end(player), 0.0f);
        int pulled = 0;
        const qint64 blockEnd = m_outputWritten + kBlockFrames;
        // One block may take from several buffers, and one buffer may span several blocks. A
        // buffer of 600 samples fills two blocks of 240 and half of a third; the next buffer
        // supplies the other 120.
        while (m_playing && pulled < kPlayerBlockFrames && !m_queue.empty()) {
            Scheduled &front = m_queue.front();
            const qsizetype take = std::min<qsizetype>(kPlayerBlockFrames - pulled, front.samples.size() - front.offset);
            std::memcpy(player + pulled, front.samples.constData() + front.offset, size_t(take) * sizeof(float));
            pulled += int(take);
            front.offset += take;
            if (front.offset >= front.samples.size()) {
                // The buffer counts as played at the end of the block holding its last sample, not
                // at the sample itself, so its handler can be up to 10 ms late.
                m_completions.push_back(Completion{blockEnd, std::move(front.playedBack)});
                m_queue.pop_front();
            }
        }
        float *block = out.data() + b * kBlockFrames;
        spx_uint32_t in = kPlayerBlockFrames;
        spx_uint32_t produced = kBlockFrames;
        if (m_resampler)
            speex_resampler_process_float(m_resampler, 0, player, &in, block, &produced);
        // The canceller gets the block exactly as it goes to the server, silence included, and
        // before the microphone can pick it up.
        if (m_canceller)
            m_canceller->analyzeRender(block);
        m_outputWritten = blockEnd;
        m_playerFramesWritten += pulled;
        // Links the two counts: once the stream has been read up to blockEnd, this many player
        // frames have been rendered. A block with no player audio repeats the previous count.
        m_blocks.push_back(Block{blockEnd, m_playerFramesWritten});
    }
    // With no free callback libpulse copies the data, so the local buffer may go away on return.
    m_pa->streamWrite(m_playback, out.data(), out.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
}

void PulseAudioVoiceBackend::timingUpdated()
{
    const pa_timing_info *timing = m_playback ? m_pa->streamGetTimingInfo(m_playback) : nullptr;
    if (!timing || timing->read_index_corrupt)
        return;
    m_sinkLatencyUsec = qint64(timing->sink_usec);
    // The read index counts bytes the server has taken from our stream. An index of 19200 is 4800
    // frames rendered; with a sink latency of 20000 microseconds, 960 of them are still on their
    // way, so 3840 have been heard.
    const qint64 rendered = qint64(timing->read_index) / qint64(kBytesPerFrame);
    const qint64 played = rendered - qint64(timing->sink_usec) * kStreamRate / 1'000'000;
    qint64 renderedPlayer = m_playerFramesRendered;
    while (!m_blocks.empty() && m_blocks.front().outputEnd <= rendered) {
        // The maximum keeps the position from going backwards, so the render handler is never
        // given a negative step.
        renderedPlayer = std::max(renderedPlayer, m_blocks.front().playerFrames);
        m_blocks.pop_front();
    }
    const qint64 delta = renderedPlayer - m_playerFramesRendered;
    m_playerFramesRendered = renderedPlayer;
    if (delta > 0 && m_playing && m_renderHandler)
        m_renderHandler(delta);
    // Handlers wait for the heard position, which is behind the rendered one by the sink's
    // latency. Each entry is taken out before its handler is called, on the PulseAudio thread.
    while (!m_completions.empty() && m_completions.front().outputEnd <= played) {
        PlayedBackHandler done = std::move(m_completions.front().playedBack);
        m_completions.pop_front();
        if (done)
            done();
    }
}

void PulseAudioVoiceBackend::readCapture()
{
    while (m_record && m_pa->streamReadableSize(m_record) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        // Zero bytes means the buffer is empty, and then there is nothing to drop. A hole has a
        // size but no data, and must be dropped like a normal fragment or the next peek would
        // return it again.
        if (m_pa->streamPeek(m_record, &data, &bytes) < 0 || bytes == 0)
            return;
        if (data) { // a hole is skipped, not taken as silence
            const auto *samples = static_cast<const float *>(data);
            m_capture.insert(m_capture.end(), samples, samples + bytes / kBytesPerFrame);
        }
        m_pa->streamDrop(m_record);
    }
    size_t consumed = 0;
    if (m_capture.size() >= size_t(kBlockFrames)) {
        // Our playback reaches the microphone after the playback stream's queue and the
        // record stream's own delay.
        const qint64 delayUsec = streamLatencyUsec(*m_pa, m_playback) + streamLatencyUsec(*m_pa, m_record);
        const int delayMs = int(delayUsec / 1000);
        // Only whole blocks go through the canceller, all with the delay measured for this read.
        // From 1000 samples two blocks are processed and 40 wait for the next read.
        for (; consumed + kBlockFrames <= m_capture.size(); consumed += kBlockFrames) {
            float *block = m_capture.data() + consumed;
            if (m_canceller)
                m_canceller->processCapture(block, delayMs);
            m_tap.insert(m_tap.end(), block, block + kBlockFrames);
        }
        m_capture.erase(m_capture.begin(), m_capture.begin() + qsizetype(consumed));
    }
    const PcmFormat format{double(kStreamRate), 1, PcmSampleFormat::Float32, false};
    size_t delivered = 0;
    // Tap buffers do not line up with canceller blocks: three blocks make 1440 samples, which
    // gives one buffer of 1024 and leaves 416 for later.
    for (; delivered + kTapFrames <= m_tap.size(); delivered += kTapFrames) {
        std::optional<PcmBuffer> buffer = PcmBuffer::make(format, kTapFrames);
        if (!buffer)
            break;
        std::memcpy(buffer->mutableFloatChannelData(0), m_tap.data() + delivered, kTapFrames * sizeof(float));
        buffer->setFrameLength(kTapFrames);
        // Called on the PulseAudio thread with the lock held, so a slow handler holds up playback
        // as well. The time passed is that of delivery, not of capture.
        if (m_inputHandler)
            m_inputHandler(*buffer, monotonicNs());
    }
    m_tap.erase(m_tap.begin(), m_tap.begin() + qsizetype(delivered));
}
