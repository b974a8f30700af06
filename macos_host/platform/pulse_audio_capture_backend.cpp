/*
 * Records the computer's sound or the microphone through libpulse's threaded main loop. An open
 * call creates a Request, waits for the server connection if need be, then goes from server info
 * to sink or source info to a record stream; once that is ready, its id is handed to the caller.
 * The callbacks run on libpulse's thread, and the public methods take the main loop lock before
 * they touch the shared maps, context and handler. Results and notices are queued to the backend's
 * own thread, while audio buffers go to the handler directly on libpulse's thread.
 */
#include "pulse_audio_capture_backend.h"

#include "mac_desktop_audio_capture.h"
#include "pulse_audio_support.h"

#include <pulse/pulseaudio.h>

Q_LOGGING_CATEGORY(lcPulseAudioCapture, "kestrova.host.audio.pulse")

namespace {

const QString kPulseDomain = QStringLiteral("org.pulseaudio");

// Short enough for a live transcript, long enough to keep wake-ups low.
constexpr pa_usec_t kFragmentUsec = 20 * 1000;

using pulse_audio::MainloopLock;

// Translates the format a stream really got. A missing spec or a sample format outside these three
// gives nullopt, and the stream's buffers then carry no description.
std::optional<AudioStreamBasicDescription> describe(const pa_sample_spec *spec)
{
    if (!spec)
        return std::nullopt;
    PcmSampleFormat format;
    switch (spec->format) {
    case PA_SAMPLE_FLOAT32LE: format = PcmSampleFormat::Float32; break;
    case PA_SAMPLE_S16LE: format = PcmSampleFormat::Int16; break;
    case PA_SAMPLE_S32LE: format = PcmSampleFormat::Int32; break;
    default: return std::nullopt;
    }
    return AudioStreamBasicDescription{double(spec->rate), spec->channels, format, true};
}

} // namespace

enum class RequestKind { System, Microphone };

// One open call in progress. It travels through the callbacks as a raw pointer and lives as long
// as it is in m_requests; finish() or releaseStream() removes and deletes it, and the destructor
// deletes what is left.
struct PulseAudioCaptureBackend::Request {
    PulseAudioCaptureBackend *backend;
    RequestKind kind;
    OpenCallback done;
    // The source to record from: the default sink's monitor for System, the default source for
    // Microphone.
    QByteArray device;
    bool sawInfo = false;
    bool hasChannels = false;
};

// A record stream, owned by its entry in m_streams and deleted in releaseStream().
struct PulseAudioCaptureBackend::Stream {
    PulseAudioCaptureBackend *backend;
    StreamId id;
    pa_stream *stream = nullptr;
    Request *pending = nullptr; // until ready
    // Empty until the stream is ready, as the format is only settled then.
    std::optional<AudioStreamBasicDescription> description;
};

// The C functions that libpulse calls, on its own thread and with the main loop lock held. The
// userdata pointer is the backend, a Request or a Stream, depending on which call registered the
// function.
struct PulseAudioCallbacks {
    static void contextState(pa_context *, void *userdata)
    {
        static_cast<PulseAudioCaptureBackend *>(userdata)->contextStateChanged();
    }

    static void defaultSourceChecked(pa_context *, const pa_server_info *info, void *userdata)
    {
        auto *backend = static_cast<PulseAudioCaptureBackend *>(userdata);
        const QByteArray source = info && info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
        if (source == backend->m_defaultSource)
            return;
        // The first answer after a connection only sets the starting point: m_defaultSource is
        // still null, so no change is reported. A different name later is a real change.
        const bool known = !backend->m_defaultSource.isNull();
        backend->m_defaultSource = source;
        if (known)
            backend->postToMain([backend]() { emit backend->deviceChanged(); });
    }

    static void subscription(pa_context *context, pa_subscription_event_type_t type, uint32_t, void *userdata)
    {
        auto *backend = static_cast<PulseAudioCaptureBackend *>(userdata);
        // The type packs two values, the kind of object and what happened to it, so each needs its
        // own mask. Mere changes to a source, such as its volume, are ignored.
        const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE
            && (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)) {
            backend->postToMain([backend]() { emit backend->deviceChanged(); });
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            // Also fires for sink changes; only a new default input counts.
            if (pa_operation *op = backend->m_pa->contextGetServerInfo(context, &defaultSourceChecked, backend))
                backend->m_pa->operationUnref(op);
        }
    }

    // Second step of an open. Every failure finishes the request here; on success the info
    // callback takes it over, so nothing may use the request after that.
    static void serverInfo(pa_context *context, const pa_server_info *info, void *userdata)
    {
        auto *request = static_cast<PulseAudioCaptureBackend::Request *>(userdata);
        PulseAudioCaptureBackend *backend = request->backend;
        if (request->kind == RequestKind::System) {
            const QByteArray sink = info && info->default_sink_name ? QByteArray(info->default_sink_name) : QByteArray();
            if (sink.isEmpty()) {
                backend->finish(request, noMonitor());
                return;
            }
            pa_operation *op = backend->m_pa->contextGetSinkInfoByName(context, sink.constData(), &sinkInfo, request);
            if (!op) {
                backend->finish(request, backend->contextError());
                return;
            }
            backend->m_pa->operationUnref(op);
        } else {
            const QByteArray source = info && info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
            if (source.isEmpty()) {
                backend->finish(request, noMicrophoneFormat());
                return;
            }
            // Kept now because sourceInfo only checks the channels and does not store the name.
            request->device = source;
            pa_operation *op = backend->m_pa->contextGetSourceInfoByName(context, source.constData(), &sourceInfo, request);
            if (!op) {
                backend->finish(request, microphoneFailed(backend->contextError()));
                return;
            }
            backend->m_pa->operationUnref(op);
        }
    }

    static void sinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata)
    {
        auto *request = static_cast<PulseAudioCaptureBackend::Request *>(userdata);
        // libpulse calls this once for the entry with eol 0 and once more with a nonzero eol at
        // the end or on an error. The first call stores the monitor's name and the last one acts
        // on it; an unknown sink brings only the last call, so sawInfo stays false.
        if (!eol && info) {
            request->sawInfo = true;
            request->device = info->monitor_source_name ? QByteArray(info->monitor_source_name) : QByteArray();
            return;
        }
        if (!request->sawInfo || request->device.isEmpty()) {
            request->backend->finish(request, noMonitor());
            return;
        }
        request->backend->openRecordStream(request, request->device);
    }

    static void sourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
    {
        auto *request = static_cast<PulseAudioCaptureBackend::Request *>(userdata);
        if (!eol && info) {
            request->sawInfo = true;
            request->hasChannels = info->sample_spec.channels > 0;
            return;
        }
        // Same two-call pattern as in sinkInfo; a source that was not found or has no channels
        // counts as having no readable format.
        if (!request->sawInfo || !request->hasChannels) {
            request->backend->finish(request, noMicrophoneFormat());
            return;
        }
        request->backend->openRecordStream(request, request->device);
    }

    static void streamState(pa_stream *s, void *userdata)
    {
        auto *stream = static_cast<PulseAudioCaptureBackend::Stream *>(userdata);
        PulseAudioCaptureBackend *backend = stream->backend;
        switch (backend->m_pa->streamGetState(s)) {
        case PA_STREAM_READY:
            // Taking the request out of pending keeps releaseStream from deleting it again, and
            // makes a later failure count as that of a running stream.
            if (auto *request = std::exchange(stream->pending, nullptr)) {
                stream->description = describe(backend->m_pa->streamGetSampleSpec(s));
                backend->finish(request, stream->id);
            }
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: {
            // Read before the stream is released, since further libpulse calls may change the
            // context's last error.
            DesktopAudioError error = backend->contextError();
            if (auto *request = std::exchange(stream->pending, nullptr)) {
                if (request->kind == RequestKind::Microphone)
                    error = microphoneFailed(error);
                backend->finish(request, error);
            } else {
                // The stream is deleted below, before the queued call runs, so the call may only
                // hold copies.
                const auto id = stream->id;
                backend->postToMain([backend, id, error]() { emit backend->streamFailed(id, error); });
            }
            backend->releaseStream(stream);
            break;
        }
        default:
            break;
        }
    }

    static void streamRead(pa_stream *s, size_t, void *userdata)
    {
        auto *stream = static_cast<PulseAudioCaptureBackend::Stream *>(userdata);
        const PulseFunctions *pa = stream->backend->m_pa;
        // One callback can stand for several fragments, so it reads until nothing is left.
        while (pa->streamReadableSize(s) > 0) {
            const void *data = nullptr;
            size_t bytes = 0;
            // Zero bytes means the buffer is empty, and then there is nothing to drop. A hole has
            // a size but no data, and it must still be dropped or the loop would meet it again.
            if (pa->streamPeek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            CapturedAudioBuffer buffer;
            if (data) { // a hole (data == nullptr) is skipped, not played as silence
                buffer.description = stream->description;
                // Copied, because libpulse's memory is valid only until streamDrop.
                buffer.bytes = QByteArray(static_cast<const char *>(data), qsizetype(bytes));
            }
            pa->streamDrop(s);
            // Called with the lock held on libpulse's thread, so a slow handler delays all
            // streams. The first buffers can arrive before the opener's queued callback has told
            // it the stream's id.
            if (data && stream->backend->m_bufferHandler)
                stream->backend->m_bufferHandler(stream->id, buffer);
        }
    }

    static DesktopAudioError noMonitor()
    {
        return MacDesktopAudioCapture::captureError(
            QStringLiteral("system_audio_no_display"),
            PulseAudioCaptureBackend::tr("No screen is available, so the computer's sound cannot be captured."));
    }
    static DesktopAudioError noMicrophoneFormat()
    {
        return MacDesktopAudioCapture::captureError(
            QStringLiteral("microphone_format_unavailable"),
            PulseAudioCaptureBackend::tr("The microphone's input format cannot be read."));
    }
    // Puts any cause under one error code for the microphone; of the cause only its description
    // survives, inside the message.
    static DesktopAudioError microphoneFailed(const DesktopAudioError &cause)
    {
        return MacDesktopAudioCapture::captureError(
            QStringLiteral("microphone_start_failed"),
            PulseAudioCaptureBackend::tr("Microphone capture failed to start: %1").arg(cause.localizedDescription));
    }
};

PulseAudioCaptureBackend::PulseAudioCaptureBackend(QObject *parent) : DesktopAudioBackend(parent)
{
    // Connected on the first open: device notices matter only while a capture runs, and the
    // program's window comes up without loading libpulse or waiting for the sound server.
}

PulseAudioCaptureBackend::~PulseAudioCaptureBackend()
{
    {
        // Streams go first, along with the requests they still hold, then the context, and last
        // the requests that never got a stream. None of their callbacks is called.
        MainloopLock lock(m_mainloop);
        m_bufferHandler = {};
        while (!m_streams.empty())
            releaseStream(m_streams.begin()->second);
        pulse_audio::releaseContext(m_context);
        for (Request *request : m_requests)
            delete request;
        m_requests.clear();
    }
    if (!m_mainloop)
        return;
    // Stopping waits for libpulse's thread to end, and that thread needs the lock, so the block
    // above must have released it or both would wait forever.
    m_pa->threadedMainloopStop(m_mainloop);
    m_pa->threadedMainloopFree(m_mainloop);
}

// Runs fn later on the thread this object lives on. Calls still queued when the object is
// destroyed are dropped, so fn may capture the backend.
void PulseAudioCaptureBackend::postToMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

DesktopAudioError PulseAudioCaptureBackend::contextError() const
{
    if (!m_pa) // told as a refused connection is, so the user sees the same
        return DesktopAudioError{kPulseDomain, PA_ERR_CONNECTIONREFUSED, QString(), QStringLiteral("PulseAudio cannot be loaded")};
    // Without a context there is no error code to ask for, so it is reported as a refused
    // connection.
    const int code = m_context ? m_pa->contextErrno(m_context) : PA_ERR_CONNECTIONREFUSED;
    return DesktopAudioError{kPulseDomain, code, QString(), QString::fromUtf8(m_pa->strerror(code))};
}

void PulseAudioCaptureBackend::setBufferHandler(BufferHandler handler)
{
    MainloopLock lock(m_mainloop);
    m_bufferHandler = std::move(handler);
}

// Must run before the lock is taken, because the lock belongs to the main loop made here. If
// libpulse cannot be had, m_mainloop stays null, withContext reports the failure, and the next
// open tries again.
void PulseAudioCaptureBackend::ensureMainloop()
{
    if (m_mainloop)
        return;
    m_pa = pulseFunctions();
    if (!m_pa) {
        qCWarning(lcPulseAudioCapture) << "[desktop-audio] cannot reach PulseAudio:" << contextError().localizedDescription;
        return;
    }
    m_mainloop = m_pa->threadedMainloopNew();
    m_pa->threadedMainloopSetName(m_mainloop, "desktop-audio-pulse");
}

// Needs a main loop and its lock. A live or still connecting context is kept; one that has ended
// is replaced, so an open after a server restart connects anew.
void PulseAudioCaptureBackend::ensureContext()
{
    if (m_context) {
        const pa_context_state_t state = m_pa->contextGetState(m_context);
        if (state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED)
            return;
        // The old context must not report to this object any more once m_context points to its
        // successor.
        m_pa->contextSetStateCallback(m_context, nullptr, nullptr);
        m_pa->contextSetSubscribeCallback(m_context, nullptr, nullptr);
        m_pa->contextUnref(m_context);
        m_context = nullptr;
    }
    // Back to null, so the new connection's first answer is not taken for a change of device.
    m_defaultSource = QByteArray();
    m_context = m_pa->contextNew(m_pa->threadedMainloopGetApi(m_mainloop), "Kestrova");
    m_pa->contextSetStateCallback(m_context, &PulseAudioCallbacks::contextState, this);
    if (m_pa->contextConnect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        qCWarning(lcPulseAudioCapture) << "[desktop-audio] cannot reach PulseAudio:" << contextError().localizedDescription;
    // The thread is started once and serves every later context too.
    if (!m_mainloopRunning) {
        m_mainloopRunning = m_pa->threadedMainloopStart(m_mainloop) >= 0;
        if (!m_mainloopRunning)
            qCWarning(lcPulseAudioCapture) << "[desktop-audio] PulseAudio thread did not start";
    }
}

void PulseAudioCaptureBackend::contextStateChanged()
{
    switch (m_pa->contextGetState(m_context)) {
    case PA_CONTEXT_READY: {
        m_pa->contextSetSubscribeCallback(m_context, &PulseAudioCallbacks::subscription, this);
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation *op = m_pa->contextSubscribe(m_context, mask, nullptr, nullptr))
            m_pa->operationUnref(op);
        if (pa_operation *op = m_pa->contextGetServerInfo(m_context, &PulseAudioCallbacks::defaultSourceChecked, this))
            m_pa->operationUnref(op);
        // The list is emptied before its operations run, so nothing they do can disturb the loop
        // or run them twice.
        auto waiting = std::exchange(m_waiting, {});
        for (auto &w : waiting)
            w.op(m_context);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        const DesktopAudioError error = contextError();
        qCWarning(lcPulseAudioCapture) << "[desktop-audio] PulseAudio connection ended:" << error.localizedDescription;
        // Operations in flight are cancelled without their callbacks, so every open still
        // under way fails here; streams that were still connecting fail after this.
        for (auto &[id, stream] : m_streams)
            stream->pending = nullptr;
        // A copy, because finish() erases from m_requests during the loop.
        const auto requests = m_requests;
        for (Request *request : requests)
            finish(request, request->kind == RequestKind::Microphone ? PulseAudioCallbacks::microphoneFailed(error) : error);
        // The waiting entries' fail functions are not needed: their requests are in m_requests too
        // and have just been finished.
        m_waiting.clear();
        break;
    }
    default:
        break;
    }
}

// Runs op at once on a ready connection, keeps it in m_waiting while connecting, or calls fail.
// The caller must hold the lock if there is a main loop.
void PulseAudioCaptureBackend::withContext(std::function<void(pa_context *)> op,
                                           std::function<void(const DesktopAudioError &)> fail)
{
    if (!m_mainloop) {
        fail(contextError());
        return;
    }
    ensureContext();
    switch (m_pa->contextGetState(m_context)) {
    case PA_CONTEXT_READY:
        op(m_context);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        fail(contextError());
        break;
    default:
        m_waiting.push_back({std::move(op), std::move(fail)});
        break;
    }
}

void PulseAudioCaptureBackend::openSystemStream(OpenCallback done)
{
    ensureMainloop();
    MainloopLock lock(m_mainloop);
    auto *request = new Request{this, RequestKind::System, std::move(done)};
    // Registered before withContext, because a connection refused at once ends in
    // contextStateChanged, which finishes whatever is in m_requests.
    m_requests.insert(request);
    withContext(
        [this, request](pa_context *context) {
            pa_operation *op = m_pa->contextGetServerInfo(context, &PulseAudioCallbacks::serverInfo, request);
            if (!op) {
                finish(request, contextError());
                return;
            }
            m_pa->operationUnref(op);
        },
        [this, request](const DesktopAudioError &error) { finish(request, error); });
}

void PulseAudioCaptureBackend::openMicrophoneStream(OpenCallback done)
{
    ensureMainloop();
    MainloopLock lock(m_mainloop);
    auto *request = new Request{this, RequestKind::Microphone, std::move(done)};
    m_requests.insert(request);
    withContext(
        [this, request](pa_context *context) {
            pa_operation *op = m_pa->contextGetServerInfo(context, &PulseAudioCallbacks::serverInfo, request);
            if (!op) {
                finish(request, PulseAudioCallbacks::microphoneFailed(contextError()));
                return;
            }
            m_pa->operationUnref(op);
        },
        [this, request](const DesktopAudioError &error) {
            finish(request, PulseAudioCallbacks::microphoneFailed(error));
        });
}

void PulseAudioCaptureBackend::openRecordStream(Request *request, const QByteArray &device)
{
    // The server converts to this format whatever the device delivers, so both kinds of stream
    // arrive as 16 kHz mono floats.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 16000, 1};
    const char *name = request->kind == RequestKind::System ? "Kestrova system sound" : "Kestrova microphone";
    pa_stream *s = m_pa->streamNew(m_context, name, &spec, nullptr);
    if (!s) {
        const DesktopAudioError error = contextError();
        finish(request, request->kind == RequestKind::Microphone ? PulseAudioCallbacks::microphoneFailed(error) : error);
        return;
    }
    auto *stream = new Stream{this, m_nextStreamId++, s, request};
    m_streams.emplace(stream->id, stream);
    m_pa->streamSetStateCallback(s, &PulseAudioCallbacks::streamState, stream);
    m_pa->streamSetReadCallback(s, &PulseAudioCallbacks::streamRead, stream);
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    // 20 ms at 16000 samples of 4 bytes is 1280 bytes, or 320 samples. The fields set to -1 leave
    // the choice to the server.
    attr.fragsize = uint32_t(m_pa->usecToBytes(kFragmentUsec, &spec));
    if (m_pa->streamConnectRecord(s, device.constData(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        const DesktopAudioError error = contextError();
        // Cleared first, because releaseStream would delete the request that finish() still needs.
        stream->pending = nullptr;
        releaseStream(stream);
        finish(request, request->kind == RequestKind::Microphone ? PulseAudioCallbacks::microphoneFailed(error) : error);
    }
}

void PulseAudioCaptureBackend::finish(Request *request, const OpenResult &result)
{
    // Makes finishing happen once. When a connection fails at once, both contextStateChanged and
    // withContext's fail end up here with the same pointer; the second call finds it gone and
    // returns without reading it.
    if (!m_requests.erase(request))
        return;
    postToMain([done = std::move(request->done), result]() {
        if (done)
            done(result);
    });
    delete request;
}

// Needs the lock. A request still waiting on the stream is deleted without calling its callback,
// and the stream pointer is dead afterwards.
void PulseAudioCaptureBackend::releaseStream(Stream *stream)
{
    m_streams.erase(stream->id);
    if (stream->pending) {
        m_requests.erase(stream->pending);
        delete stream->pending;
    }
    pulse_audio::releaseStream(stream->stream);
    delete stream;
}

void PulseAudioCaptureBackend::closeStream(StreamId id, std::function<void()> done)
{
    {
        MainloopLock lock(m_mainloop);
        const auto it = m_streams.find(id);
        // An unknown id is no error: the stream may have failed and been released already, and
        // done is still called.
        if (it != m_streams.end())
            releaseStream(it->second);
    }
    if (done)
        postToMain(std::move(done));
}

void PulseAudioCaptureBackend::openScreenCaptureSettings()
{
    qCInfo(lcPulseAudioCapture) << "[desktop-audio] capture needs no permission here; no settings pane to open";
}

void PulseAudioCaptureBackend::requestMicrophoneAccess(std::function<void()> answered)
{
    // Queued rather than called directly, so the answer arrives after this method has returned.
    if (answered)
        postToMain(std::move(answered));
}
