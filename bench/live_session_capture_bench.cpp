// Capture to socket: a fake host feeds 20 ms frames of both sources for ten minutes of
// session time through the channel layer, the capture client, the desktop source, the
// session coordinator and the transport to a loopback WebSocket. Baseline: a plain copy of
// the same bytes handed to the same kind of socket.
//
// Reported per benchmark: time per 20 ms tick (two frames), allocations per frame, the
// latency of each frame from the host's send to the socket's sendBinaryMessage (p50, p99,
// max), and the p99 and allocations of the first and the last minute, which show whether
// anything grows with the session.
#include "application/interview/interview_diagnostics_payload.h"
#include "application/interview/interview_session_coordinator.h"
#include "coro_wait.h"
#include "data/repositories/interview/interview_repository.h"
#include "data/services/analytics/app_analytics_service.h"
#include "fake_clock.h"
#include "platform/audio/mac_desktop_audio_source.h"

#include "event_channel.h"
#include "method_channel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroSignal>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

// Allocation counting for the measured stretches only. Qt's containers allocate with malloc,
// not operator new, so malloc itself is counted (glibc's own entry points do the work).
namespace {
// Constant-initialised, so both atomics are valid for the malloc calls made before main and before
// dynamic initialisers run. The flag is process-wide: while it is set, calls from other threads
// count too.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_allocations{0};
} // namespace

// Not under AddressSanitizer: it owns malloc, and calls it before this program is relocated.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);

// A definition in the executable takes the place of the C library's malloc for the shared
// libraries as well, which is how Qt's allocations are seen. operator new is counted too, as the
// standard library's version calls malloc. The body must forward to __libc_malloc, because calling
// malloc here would recurse without end. free needs no counterpart, since the blocks still come
// from glibc's own heap.
void *malloc(std::size_t size)
{
    // Relaxed order is enough: the counter is a plain tally and no other data is published through
    // it.
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
// Each call counts as one allocation, whether the block grows in place or moves, so the figures
// are numbers of calls and not of bytes.
void *realloc(void *p, std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTicks = 10 * 60 * 50; // ten minutes of 20 ms ticks
constexpr int kTicksPerMinute = 60 * 50;
// In ticks: the benchmarks let the service catch up after every 25 ticks, that is 50 frames or
// half a second of audio.
constexpr int kDrainEvery = 25;
constexpr int kTaskLimitMs = 30000;

// The service's end of the socket: reads and counts.
struct LoopbackService {
    // The lambdas below capture this, so the object has to stay where it was built; both
    // benchmarks keep it as a local for their whole run.
    QWebSocketServer server{QStringLiteral("bench"), QWebSocketServer::NonSecureMode};
    long long frames = 0;
    LoopbackService()
    {
        // No port is given, so the system picks a free one. url() therefore gives a usable address
        // only after this call.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            QWebSocket *peer = server.nextPendingConnection();
            // The peer is the context object, so the connection ends with it. Only binary messages
            // raise the count; text messages are ignored.
            QObject::connect(peer, &QWebSocket::binaryMessageReceived, peer, [this](const QByteArray &) { ++frames; });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())); }
    // The server lives in the caller's thread and receives nothing unless events are processed
    // here. The wait gives up after ten seconds without reporting it; a shortfall then shows in
    // the "delivered" counter.
    void drainUntil(long long expected)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (frames < expected && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

WebSocketChannel openSocket(const QUrl &url)
{
    // The handle deletes the socket through deleteLater, so a socket released during one of its
    // own signals is destroyed only once control is back in the event loop.
    WebSocketChannel socket(new QWebSocket(), [](QWebSocket *s) { s->deleteLater(); });
    socket->open(url);
    // Client and server share this thread, so the handshake advances only while events are pumped.
    // The caller gets a socket that can send at once.
    while (socket->state() != QAbstractSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return socket;
}

template <typename T>
Result<T> unused()
{
    return Result<T>::error(FormatException(QStringLiteral("unused")));
}

// Only the session start does real work, giving the coordinator a socket to the loopback service.
// The other requests answer at once with a fixed error or an empty result, so no outside service
// is needed for a run.
class LoopbackRepository : public InterviewRepository {
public:
    explicit LoopbackRepository(QUrl url) : m_url(std::move(url)) {}
    QCoro::Task<Result<WebSocketChannel>> startInterviewCopilotSession(InterviewCopilotSessionSettings) override
    {
        // openSocket pumps events until the connection stands, so this coroutine never suspends
        // and its task is already finished when the caller receives it. Each call opens a new
        // socket.
        co_return Result<WebSocketChannel>::ok(openSocket(m_url));
    }
    QString encodeInterviewCopilotInSessionSettings(const InterviewCopilotInSessionSettings &) const override
    {
        // The settings are dropped for a constant empty JSON object; the loopback service does not
        // read what it is sent.
        return QStringLiteral("{}");
    }
    QCoro::Task<Result<InterviewLanguageCatalogLoad>> getInterviewLanguages(QString, std::optional<QString>) override
    {
        co_return Result<InterviewLanguageCatalogLoad>::error(FormatException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<InterviewModelTierCatalog>> getInterviewModelTiers() override
    {
        co_return Result<InterviewModelTierCatalog>::error(FormatException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<QList<InterviewEdgeNode>>> listInterviewEdgeNodes() override
    {
        co_return Result<QList<InterviewEdgeNode>>::error(FormatException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<QList<InterviewHotword>>> listInterviewHotwords() override
    {
        co_return Result<QList<InterviewHotword>>::error(FormatException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<QList<InterviewHotword>>> replaceInterviewHotwords(QStringList) override
    {
        co_return Result<QList<InterviewHotword>>::error(FormatException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<InterviewHotwordGeneration>> generateInterviewHotwords(bool, std::optional<qint64>, QString) override
    {
        co_return Result<InterviewHotwordGeneration>::error(FormatException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<qint64>> getUserBalance() override
    {
        co_return Result<qint64>::error(FormatException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<WebSocketChannel>> connectToPc(QString, int, std::shared_ptr<PcRelayConnectCancellation>, qint64) override
    {
        co_return Result<WebSocketChannel>::error(FormatException(QStringLiteral("unused")));
    }
    QCoro::Task<Result<ListThreads>> listResumes(int) override { co_return unused<ListThreads>(); }
    QCoro::Task<Result<Thread>> getResume(QString) override { co_return unused<Thread>(); }
    QCoro::Task<Result<QString>> createResume(QString) override { co_return unused<QString>(); }
    QCoro::Task<Result<void>> updateResume(QString, Resume) override { co_return unused<void>(); }
    QCoro::Task<Result<void>> updateResumeTitle(QString, QString) override { co_return unused<void>(); }
    QCoro::Task<Result<void>> deleteResume(QString) override { co_return unused<void>(); }
    QCoro::Task<Result<GetQaPairsResponse>> getQaPairs(int) override { co_return unused<GetQaPairsResponse>(); }
    QCoro::Task<Result<qint64>> getNumberOfQaPairsLimit() override { co_return unused<qint64>(); }
    QCoro::Task<Result<void>> storeQaPairs(QList<QaPair>) override { co_return unused<void>(); }
    QCoro::Task<Result<void>> updateQaPair(QaPair) override { co_return unused<void>(); }
    QCoro::Task<Result<void>> deleteQaPair(QStringList) override { co_return unused<void>(); }
    QCoro::Task<Result<KnowledgeImportUploadTarget>> createKnowledgeImportUpload(KnowledgeImportFile) override { co_return unused<KnowledgeImportUploadTarget>(); }
    QCoro::Task<Result<void>> uploadKnowledgeImportFile(KnowledgeImportUploadTarget, KnowledgeImportFile, KnowledgeImportProgress, std::shared_ptr<KnowledgeImportUploadCancellation>) override { co_return unused<void>(); }
    QCoro::Task<Result<KnowledgeImportBatch>> createKnowledgeImportBatch(QString, QStringList) override { co_return unused<KnowledgeImportBatch>(); }
    QCoro::Task<Result<QList<KnowledgeImportBatch>>> listKnowledgeImportBatches(int, QList<KnowledgeImportBatchStatus>) override { co_return unused<QList<KnowledgeImportBatch>>(); }
    QCoro::Task<Result<KnowledgeImportBatch>> getKnowledgeImportBatch(qint64) override { co_return unused<KnowledgeImportBatch>(); }
    QCoro::Task<Result<KnowledgeImportSaveAttempt>> createKnowledgeImportSaveAttempt(QString, QList<KnowledgeImportCandidate>) override { co_return unused<KnowledgeImportSaveAttempt>(); }
    QCoro::Task<Result<KnowledgeImportSaveAttempt>> getKnowledgeImportSaveAttempt(qint64) override { co_return unused<KnowledgeImportSaveAttempt>(); }
    StreamResponse<StreamMessage> getAnswerToWrittenTestQuestion(WrittenTestRequest) override
    {
        // The callback closes the sink without adding an item, and the paired task completes
        // straight away.
        return {StreamController<StreamMessage>([](const auto &sink) { sink.close(); }, {}).stream(), []() -> QCoro::Task<> { co_return; }};
    }

private:
    QUrl m_url;
};

class NoAnalytics : public AppAnalyticsService {
public:
    QCoro::Task<bool> track(QString, AnalyticsProperties) override { co_return true; }
};

// Each source numbers its own frames from 0, and the timestamp follows the sequence at 20 ms a
// frame: sequence 3 gives 1'700'000'000'060.
QVariantMap hostFrame(const QString &source, qint64 sequence, const QByteArray &pcm)
{
    return {{QStringLiteral("type"), QStringLiteral("audio_frame")},
            {QStringLiteral("source"), source},
            {QStringLiteral("format"), QStringLiteral("pcm_s16le_16k_mono")},
            {QStringLiteral("sequence"), sequence},
            {QStringLiteral("timestamp_ms"), qint64(1'700'000'000'000) + sequence * 20},
            {QStringLiteral("bytes"), pcm}};
}

// Per-frame latencies and allocations of a whole run, in order.
struct Recorder {
    // Two entries per tick, system first: tick t is at 2t and microphone at 2t + 1. Allocations
    // have one entry per tick covering both frames, so the two vectors need different offsets for
    // the same minute.
    std::vector<double> latencyUs;
    std::vector<long long> allocations; // per tick

    // Takes a copy because it sorts, while the recorded order must survive for the per-minute
    // figures. The index is cut down to a whole number and capped: for 6,000 values p = 0.99 reads
    // index 5940, and p = 1.0 would give 6000 but is held to 5999, the maximum.
    static double percentile(std::vector<double> values, double p)
    {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
    }
    void report(benchmark::State &state) const
    {
        const size_t perMinute = size_t(kTicksPerMinute) * 2;
        const auto minute = [&](size_t from) {
            return std::vector<double>(latencyUs.begin() + long(from), latencyUs.begin() + long(from + perMinute));
        };
        // Sums 3,000 ticks and divides by their 6,000 frames, so four allocations in every tick
        // are reported as 2 per frame.
        const auto allocs = [&](size_t fromTick) {
            long long sum = 0;
            for (size_t i = fromTick; i < fromTick + size_t(kTicksPerMinute); ++i)
                sum += allocations[i];
            return double(sum) / double(kTicksPerMinute * 2);
        };
        long long total = 0;
        for (long long a : allocations)
            total += a;
        state.counters["frames"] = double(latencyUs.size());
        state.counters["allocs_per_frame"] = double(total) / double(latencyUs.size());
        state.counters["p50_us"] = percentile(latencyUs, 0.50);
        state.counters["p99_us"] = percentile(latencyUs, 0.99);
        state.counters["max_us"] = percentile(latencyUs, 1.0);
        // With fewer than two minutes (12,000 frames) the first and last windows would overlap or
        // run past the vectors, so those four counters are left out. In a full run the last minute
        // starts at frame 54,000 and tick 27,000.
        if (latencyUs.size() >= 2 * perMinute) {
            state.counters["p99_first_min_us"] = percentile(minute(0), 0.99);
            state.counters["p99_last_min_us"] = percentile(minute(latencyUs.size() - perMinute), 0.99);
            state.counters["allocs_first_min"] = allocs(0);
            state.counters["allocs_last_min"] = allocs(allocations.size() - size_t(kTicksPerMinute));
        }
    }
};

// The objects are declared in order of dependence: each one borrows pointers to those above it,
// and reverse destruction takes the coordinator down before the source, client, clock and
// repository it uses.
void BM_CaptureToSocket(benchmark::State &state)
{
    LoopbackService service;
    BinaryMessenger host, app;
    BinaryMessenger::connectPair(&host, &app);

    // The fake host: grants, starts, stops; its event sink is what feeds the frames.
    MethodChannel hostMethods(MethodChannelDesktopAudioCaptureClient::kMethodChannelName, &host);
    hostMethods.setMethodCallHandler([](const MethodCall &call, const MethodReply &reply) {
        if (call.method == QLatin1String("checkPermissions"))
            reply.success(QVariantMap{{QStringLiteral("screen_capture_granted"), true},
                                      {QStringLiteral("microphone_granted"), true}});
        else
            reply.success();
    });
    EventChannel hostEvents(MethodChannelDesktopAudioCaptureClient::kEventChannelName, &host);
    EventSink sink;
    // The sink is captured when the app side starts listening; until then it stays inactive, which
    // is why the start check below tests it as well as the result.
    hostEvents.setStreamHandler([&sink](const QVariant &, EventSink s) -> std::optional<ChannelError> {
        sink = s;
        return std::nullopt;
    });

    FakeClock clock;
    LoopbackRepository repository(service.url());
    NoAnalytics analytics;
    MethodChannelDesktopAudioCaptureClient client(&app);
    MacDesktopAudioSource desktop(&client);
    InterviewSessionCoordinator coordinator(
        &analytics, &repository, nullptr, &desktop, false,
        [&clock](const InterviewSessionDiagnosticsSnapshot &s) { return interviewDiagnosticsPayload(s, {}, clock.nowMs()); },
        &clock);
    InterviewSessionStartRequest request;
    request.settings = InterviewCopilotSessionSettings().copyWith(
        {.mode = InterviewCopilotSessionMode::doubleStream,
         .modelTier = std::make_shared<const InterviewModelTier>(InterviewModelTier{QStringLiteral("speed")})});
    const auto started = testsupport::awaitTask(
        coordinator.startSessionOperation(std::make_shared<const InterviewSessionStartRequest>(request)), kTaskLimitMs);
    if (started.result.isError() || !sink.isActive()) {
        state.SkipWithError("session did not start");
        return;
    }

    // 640 bytes are 320 samples of 16 bits, which is 20 ms at 16 kHz mono.
    const QByteArray system(640, '\x11');
    const QByteArray microphone(640, '\x22');
    Recorder recorder;
    recorder.latencyUs.reserve(size_t(kTicks) * 2);
    recorder.allocations.reserve(size_t(kTicks));
    qint64 tick = 0;
    for (auto _ : state) {
        // Both maps are built before counting and timing begin, so the cost of making up host
        // frames is not charged to the capture path.
        const QVariantMap a = hostFrame(QStringLiteral("system"), tick, system);
        const QVariantMap b = hostFrame(QStringLiteral("microphone"), tick, microphone);
        g_allocations = 0;
        g_counting = true;
        const auto t0 = Clock::now();
        sink.success(a);
        // Delivers only events already posted, without polling sockets or timers, so network
        // traffic stays outside the frame's latency.
        QCoreApplication::sendPostedEvents(); // the library receives it and sends it on
        const auto t1 = Clock::now();
        sink.success(b);
        QCoreApplication::sendPostedEvents();
        const auto t2 = Clock::now();
        // Counting stops before the recorder and the drain run, keeping their allocations out of
        // the tick's figure.
        g_counting = false;
        recorder.allocations.push_back(g_allocations);
        recorder.latencyUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        recorder.latencyUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        clock.advance(20); // the diagnostics timer runs on session time
        // After the increment tick equals the number of ticks sent, so the first drain, at 25,
        // waits for 50 frames. It lies outside the manual time and keeps unsent data from piling
        // up in the socket.
        if (++tick % kDrainEvery == 0)
            service.drainUntil(2 * tick);
    }
    service.drainUntil(2 * tick);
    recorder.report(state);
    state.counters["delivered"] = double(service.frames);
    // Waits for the shutdown to finish while everything the coordinator points to still exists.
    testsupport::awaitTask(coordinator.dispose(), kTaskLimitMs);
}

// Shares the socket type, frame sizes, drain rhythm and recorder with the capture run, so the
// difference between the two is the cost of the layers in between.
void BM_PlainCopyToSocket(benchmark::State &state)
{
    LoopbackService service;
    const WebSocketChannel socket = openSocket(service.url());
    const QByteArray system(640, '\x11');
    const QByteArray microphone(640, '\x22');
    Recorder recorder;
    recorder.latencyUs.reserve(size_t(kTicks) * 2);
    recorder.allocations.reserve(size_t(kTicks));
    qint64 tick = 0;
    for (auto _ : state) {
        g_allocations = 0;
        g_counting = true;
        const auto t0 = Clock::now();
        // Building the array from pointer and size forces a real copy of the bytes; passing the
        // array itself would only share its buffer.
        socket->sendBinaryMessage(QByteArray(system.constData(), system.size()));
        const auto t1 = Clock::now();
        socket->sendBinaryMessage(QByteArray(microphone.constData(), microphone.size()));
        const auto t2 = Clock::now();
        g_counting = false;
        recorder.allocations.push_back(g_allocations);
        recorder.latencyUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        recorder.latencyUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        if (++tick % kDrainEvery == 0)
            service.drainUntil(2 * tick);
    }
    service.drainUntil(2 * tick);
    recorder.report(state);
    state.counters["delivered"] = double(service.frames);
}

// The iteration count is fixed because the per-minute figures need a session of known length.
// Manual time leaves out frame building and draining, so the reported time is for one tick of two
// frames.
BENCHMARK(BM_CaptureToSocket)->Iterations(kTicks)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCopyToSocket)->Iterations(kTicks)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to exist before the benchmarks run, since their sockets and posted events depend on it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
