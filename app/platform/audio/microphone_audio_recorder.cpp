/*
 * Records the default PulseAudio source and hands its chunks to a MicrophoneChunkSink on the UI
 * thread. open builds a Backend with its own mainloop thread and waits for the server connection,
 * start attaches a record stream to it, and stop and close take these down in reverse. Steps that
 * the server answers later wait on a Pending, which a state callback settles. Callbacks run on the
 * PulseAudio thread with the mainloop lock held, so UI-side code takes the same lock before it
 * touches the stream, the sink or a pending step.
 */
#include "microphone_audio_recorder.h"

#include "pulse_functions.h"
#include "utils/completion.h"

#include <QObject>

Q_LOGGING_CATEGORY(lcMicrophoneRecorder, "kestrova.audio.microphone")

void MicrophoneChunkSink::add(const QByteArray &chunk)
{
    if (!m_closed && m_listening && m_listener.onChunk)
        m_listener.onChunk(chunk);
}

// An error does not close the sink: chunks written afterwards still reach the listener.
void MicrophoneChunkSink::addError(const AppExceptionPtr &error)
{
    if (!m_closed && m_listening && m_listener.onError)
        m_listener.onError(error);
}

void MicrophoneChunkSink::close()
{
    if (m_closed)
        return;
    // Set before onDone runs, so a close() or add() made from inside the handler does nothing.
    m_closed = true;
    if (m_listening && m_listener.onDone) {
        // Called through a copy, because a handler that calls cancel() empties m_listener and
        // would otherwise destroy the function while it runs.
        const auto onDone = m_listener.onDone;
        onDone();
    }
}

// Replaces any earlier listener. Nothing is replayed: earlier chunks are lost, and a listener that
// arrives after close() hears nothing, not even onDone.
void MicrophoneChunkSink::listen(Listener listener)
{
    m_listener = std::move(listener);
    m_listening = true;
}

void MicrophoneChunkSink::cancel()
{
    m_listening = false;
    m_listener = {};
}

namespace {

// Short enough for a live transcript, long enough to keep wake-ups low.
constexpr pa_usec_t kFragmentUsec = 20 * 1000;

using MainloopLock = PulseMainloopLock;

// One step that the PulseAudio thread answers: settled on the UI thread.
struct Pending {
    std::shared_ptr<Completion> settled = Completion::create();
    QString error; // empty: it worked
};

} // namespace

struct PlatformMicrophoneAudioRecorder::Backend {
    const PulseFunctions *pa = nullptr; // null: libpulse cannot be loaded, and nothing below is made
    pa_threaded_mainloop *mainloop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    // Lives on the UI thread; calls posted to it die with it.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    std::shared_ptr<MicrophoneChunkSink> sink;
    // Set only while open waits for the server's answer.
    std::shared_ptr<Pending> connecting;
    // Set only while start waits. streamState reads it to tell a start that failed from a
    // recording that broke later.
    std::shared_ptr<Pending> streaming;

    ~Backend() { release(); }

    // Callable from either thread. Queued calls run in the order they were posted, so a chunk
    // posted before the end of the stream is also delivered before it.
    void post(std::function<void()> fn) { QMetaObject::invokeMethod(receiver.get(), std::move(fn), Qt::QueuedConnection); }

    QString contextError() const
    {
        // Without a context there is no error number to read, so a refused connection is reported.
        return QString::fromUtf8(pa->strerror(context ? pa->contextErrno(context) : PA_ERR_CONNECTIONREFUSED));
    }

    // Settles a step once; later answers for it are dropped.
    void settle(std::shared_ptr<Pending> &slot, const QString &error)
    {
        if (!slot)
            return;
        // The slot is emptied here, on the calling thread, so a second answer finds null even
        // before the posted call has run. The error is written before complete(), so the waiting
        // coroutine resumes with it in place.
        post([pending = std::exchange(slot, {}), error] {
            pending->error = error;
            pending->settled->complete();
        });
    }

    // With the lock held: the stream stops calling back and goes.
    void releaseStream()
    {
        if (!stream)
            return;
        // Cleared before the disconnect, or streamState would take our own stop for an end that
        // came from the server.
        pa->streamSetStateCallback(stream, nullptr, nullptr);
        pa->streamSetReadCallback(stream, nullptr, nullptr);
        const pa_stream_state_t state = pa->streamGetState(stream);
        if (state == PA_STREAM_READY || state == PA_STREAM_CREATING)
            pa->streamDisconnect(stream);
        pa->streamUnref(stream);
        stream = nullptr;
        // Drops only this reference. Chunks already posted hold their own and are still delivered
        // while the receiver lives.
        sink.reset();
    }

    // Can be called repeatedly, as close and the destructor may both do: a null mainloop marks the
    // work as done.
    void release()
    {
        if (!mainloop)
            return;
        {
            MainloopLock lock(mainloop);
            releaseStream();
            if (context) {
                pa->contextSetStateCallback(context, nullptr, nullptr);
                pa->contextDisconnect(context);
                pa->contextUnref(context);
                context = nullptr;
            }
        }
        // Outside the lock's scope, because stopping waits for the PulseAudio thread to finish,
        // and that thread may need the lock to do so.
        pa->threadedMainloopStop(mainloop);
        pa->threadedMainloopFree(mainloop);
        mainloop = nullptr;
    }

    // A lost connection fails whichever steps still wait, and the sink too if one is set. It
    // leaves m_backend in place, so close has to come before open can connect again.
    static void contextState(pa_context *c, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        switch (self->pa->contextGetState(c)) {
        case PA_CONTEXT_READY:
            self->settle(self->connecting, QString());
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            const QString error = self->contextError();
            self->settle(self->connecting, error);
            self->settle(self->streaming, error);
            self->failRecording(error);
            break;
        }
        default:
            break;
        }
    }

    // The same state change has two audiences: while streaming is set it answers start, afterwards
    // it concerns the sink of the running recording.
    static void streamState(pa_stream *s, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        switch (self->pa->streamGetState(s)) {
        case PA_STREAM_READY:
            self->settle(self->streaming, QString());
            break;
        case PA_STREAM_FAILED: {
            const QString error = self->contextError();
            if (self->streaming)
                self->settle(self->streaming, error);
            else
                self->failRecording(error);
            break;
        }
        case PA_STREAM_TERMINATED:
            // Our own stop clears the callbacks first: this end came from the server.
            if (self->streaming) {
                self->settle(self->streaming, QStringLiteral("stream terminated"));
            } else if (self->sink) {
                self->post([sink = self->sink] { sink->close(); });
            }
            break;
        default:
            break;
        }
    }

    static void streamRead(pa_stream *s, size_t, void *userdata)
    {
        auto *self = static_cast<Backend *>(userdata);
        // One callback may cover several fragments, so it reads until nothing is left.
        while (self->pa->streamReadableSize(s) > 0) {
            const void *data = nullptr;
            size_t bytes = 0;
            // Zero bytes means the buffer is empty, and then there is nothing to drop. A hole has
            // a size but no data and must still be dropped, or the loop would meet it again.
            if (self->pa->streamPeek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole (no data) is skipped, not sent as silence.
            QByteArray chunk = data ? QByteArray(static_cast<const char *>(data), qsizetype(bytes)) : QByteArray();
            // The peeked memory is valid only until this call, which is why the chunk was copied
            // first.
            self->pa->streamDrop(s);
            if (!chunk.isEmpty() && self->sink)
                self->post([sink = self->sink, chunk] { sink->add(chunk); });
        }
    }

    void failRecording(const QString &error)
    {
        if (!sink)
            return;
        // The call owns a reference to the sink, so the error still arrives if the stream is
        // released before it runs.
        post([sink = sink, error] {
            sink->addError(MicrophoneRecorderException(QStringLiteral("Microphone recording failed: ") + error).share());
        });
    }
};

PlatformMicrophoneAudioRecorder::PlatformMicrophoneAudioRecorder() = default;

PlatformMicrophoneAudioRecorder::~PlatformMicrophoneAudioRecorder() = default;

QCoro::Task<> PlatformMicrophoneAudioRecorder::open()
{
    if (m_backend)
        co_return;
    auto backend = std::make_shared<Backend>();
    auto pending = std::make_shared<Pending>();
    backend->pa = pulseFunctions();
    if (!backend->pa) {
        pending->error = QStringLiteral("PulseAudio cannot be loaded");
        pending->settled->complete();
    } else {
        backend->mainloop = backend->pa->threadedMainloopNew();
        backend->pa->threadedMainloopSetName(backend->mainloop, "microphone-pulse");
        MainloopLock lock(backend->mainloop);
        backend->connecting = pending;
        backend->context = backend->pa->contextNew(backend->pa->threadedMainloopGetApi(backend->mainloop), "Kestrova");
        backend->pa->contextSetStateCallback(backend->context, &Backend::contextState, backend.get());
        if (backend->pa->contextConnect(backend->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            backend->connecting.reset();
            pending->error = backend->contextError();
            pending->settled->complete();
        }
    }
    // The completed check comes first: without libpulse, pa is null and must not be used. The
    // thread starts only after the callback and the connection request are in place.
    if (!pending->settled->isCompleted() && backend->pa->threadedMainloopStart(backend->mainloop) < 0) {
        MainloopLock lock(backend->mainloop);
        backend->connecting.reset();
        pending->error = QStringLiteral("PulseAudio thread did not start");
        pending->settled->complete();
    }
    co_await *pending->settled;
    if (!pending->error.isEmpty()) {
        qCWarning(lcMicrophoneRecorder) << "[microphone] cannot reach PulseAudio:" << pending->error;
        throw MicrophoneRecorderException(QStringLiteral("Microphone recorder could not connect: ") + pending->error);
    }
    // Stored only after success. After a failed open the recorder stays closed, the local Backend
    // cleans up after itself, and open can be tried again.
    m_backend = backend;
}

QCoro::Task<> PlatformMicrophoneAudioRecorder::start(MicrophoneRecordingFormat format,
                                                     std::shared_ptr<MicrophoneChunkSink> sink)
{
    // The local reference keeps the Backend alive across the wait below, even if close empties
    // m_backend meanwhile.
    const std::shared_ptr<Backend> backend = m_backend;
    if (!backend)
        throw MicrophoneRecorderException(QStringLiteral("Microphone recorder is not open"));
    auto pending = std::make_shared<Pending>();
    {
        MainloopLock lock(backend->mainloop);
        // A second start replaces the running stream. The earlier sink is let go without an error
        // or an end.
        backend->releaseStream();
        const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(format.sampleRate), uint8_t(format.channels)};
        pa_stream *s = backend->pa->streamNew(backend->context, "Kestrova microphone", &spec, nullptr);
        if (!s)
            throw MicrophoneRecorderException(QStringLiteral("Microphone stream refused: ") + backend->contextError());
        backend->stream = s;
        backend->sink = std::move(sink);
        backend->streaming = pending;
        backend->pa->streamSetStateCallback(s, &Backend::streamState, backend.get());
        backend->pa->streamSetReadCallback(s, &Backend::streamRead, backend.get());
        // The maximum value leaves a field to the server. Only fragsize is chosen: 20 ms of 16000
        // Hz mono 16-bit audio is 16000 * 2 * 0.02 = 640 bytes.
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(-1);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(backend->pa->usecToBytes(kFragmentUsec, &spec));
        // No device name: the server's default source.
        if (backend->pa->streamConnectRecord(s, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            const QString error = backend->contextError();
            backend->streaming.reset();
            backend->releaseStream();
            throw MicrophoneRecorderException(QStringLiteral("Microphone stream refused: ") + error);
        }
    }
    co_await *pending->settled;
    // Also reached when stop interrupts the wait: the error is then "stopped", and releaseStream
    // finds no stream left to release.
    if (!pending->error.isEmpty()) {
        MainloopLock lock(backend->mainloop);
        backend->releaseStream();
        throw MicrophoneRecorderException(QStringLiteral("Microphone stream failed: ") + pending->error);
    }
}

// Leaves the sink open: the callbacks are cleared first, so the listener gets no onDone from a
// stop.
QCoro::Task<> PlatformMicrophoneAudioRecorder::stop()
{
    if (const std::shared_ptr<Backend> backend = m_backend) {
        MainloopLock lock(backend->mainloop);
        if (backend->streaming) { // a start still waiting hears that it was stopped
            backend->settle(backend->streaming, QStringLiteral("stopped"));
        }
        backend->releaseStream();
    }
    co_return;
}

QCoro::Task<> PlatformMicrophoneAudioRecorder::close()
{
    // Taking the pointer out first makes a second close do nothing. The release is explicit
    // because a waiting start may still hold a reference.
    if (const std::shared_ptr<Backend> backend = std::exchange(m_backend, {}))
        backend->release();
    co_return;
}
