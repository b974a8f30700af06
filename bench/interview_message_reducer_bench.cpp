// The reducer over a long session: the time of one upsert, with the rows it changed read
// back as a list model does, when the session already holds 1k and 50k messages. It must
// not grow with the session. The baseline is appending the same messages to a std::vector,
// at the same sizes. Messages are built before the clock runs, and the input is alike at
// both sizes: batches come from a pool of the same few fresh messages, built again (with
// the next ids) once used, so the copy of the input costs the same however large the store.
// The flatness is read from the two sizes run in turns on the thread's processor time.
#include "domain/models/interview/interview_message_reducer.h"
#include "thread_clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// One utterance of the interviewer (six growing partial transcripts), then a question and
// its answer streamed in twelve pieces: 19 upserts over two messages.
constexpr int kUpsertsPerUtterance = 19;

// The upserts of `count` utterances, numbered from `first`.
std::vector<InterviewCopilotMessage> session(int first, int count)
{
    std::vector<InterviewCopilotMessage> out;
    out.reserve(size_t(count) * kUpsertsPerUtterance);
    const QString sentence = QStringLiteral("Tell me about a time you had to make a trade-off under pressure ");
    for (int u = first; u < first + count; ++u) {
        const QString sid = QStringLiteral("edge-asr-42-system-%1").arg(u);
        const QString qid = QStringLiteral("q-%1").arg(u);
        for (int part = 1; part <= 6; ++part) {
            InterviewCopilotMessage m;
            m.id = sid;
            m.sound = sentence.left(part * 10);
            out.push_back(m);
        }
        InterviewCopilotMessage question;
        question.id = qid;
        question.question = sentence;
        out.push_back(question);
        for (int chunk = 1; chunk <= 12; ++chunk) {
            InterviewCopilotMessage m;
            m.id = qid;
            m.answer = QString(chunk * 40, QLatin1Char('a'));
            out.push_back(m);
        }
    }
    return out;
}

// The same messages as session() leaves them, in three upserts an utterance: the last partial
// transcript, the question and the whole answer. Refills the store faster.
std::vector<InterviewCopilotMessage> settledSession(int count)
{
    std::vector<InterviewCopilotMessage> out;
    const auto all = session(0, count);
    out.reserve(size_t(count) * 3);
    for (size_t u = 0; u < size_t(count); ++u) {
        const size_t first = u * kUpsertsPerUtterance;
        out.push_back(all[first + 5]);
        out.push_back(all[first + 6]);
        out.push_back(all[first + kUpsertsPerUtterance - 1]);
    }
    return out;
}

// Upserts timed per batch. The store is filled to its size again, untimed, once a batch
// would have grown it by more than a tenth; the pool of fresh messages is built again,
// untimed, once used.
constexpr int kBatchUtterances = 10;
constexpr int kPoolUtterances = 5 * kBatchUtterances;
constexpr int kBatchUpserts = kBatchUtterances * kUpsertsPerUtterance;

// The fill, the pool and the growth of one size; `Store` is the reducer or the baseline.
template <typename Store>
struct SizedStore {
    Store store;
    int messages;
    int fill;   // utterances: two messages each
    int growth;
    const std::vector<InterviewCopilotMessage> &filled;
    std::vector<InterviewCopilotMessage> pool;
    size_t next = 0;
    int utterance = 0;
    int grown;

    explicit SizedStore(int size)
        : messages(size), fill(size / 2), growth(std::max(kBatchUtterances, fill / 10)), filled(filledSession(fill)),
          grown(growth)
    {
    }
    // Built once per size: the benchmarks make several stores of each.
    static const std::vector<InterviewCopilotMessage> &filledSession(int fill)
    {
        static std::map<int, std::vector<InterviewCopilotMessage>> fills;
        auto &filled = fills[fill];
        if (filled.empty())
            filled = settledSession(fill);
        return filled;
    }
    bool needsPreparing() const { return grown + kBatchUtterances > growth || next == pool.size(); }
    void prepare()
    {
        if (grown + kBatchUtterances > growth) {
            store.refill(filled, messages, growth);
            utterance = fill;
            grown = 0;
        }
        pool = session(utterance, kPoolUtterances);
        next = 0;
    }
    void takeBatch()
    {
        for (int i = 0; i < kBatchUpserts; ++i)
            store.take(pool[next++]);
        grown += kBatchUtterances;
        utterance += kBatchUtterances;
    }
};

template <typename Store>
void runBatches(benchmark::State &state)
{
    SizedStore<Store> sized(int(state.range(0)));
    for (auto _ : state) {
        if (sized.needsPreparing()) {
            state.PauseTiming();
            sized.prepare();
            state.ResumeTiming();
        }
        sized.takeBatch();
    }
    state.SetItemsProcessed(state.iterations() * kBatchUpserts);
}

struct ReducerStore {
    InterviewMessageReducer reducer;
    void refill(const std::vector<InterviewCopilotMessage> &filled, int, int)
    {
        reducer.reset();
        for (const auto &m : filled)
            (void)reducer.upsert(m);
    }
    void take(const InterviewCopilotMessage &m)
    {
        const auto result = reducer.upsert(m);
        if (result.questionAnswerRow.row >= 0)
            benchmark::DoNotOptimize(reducer.questionAnswerPairAt(result.questionAnswerRow.row).answer.size());
        if (result.soundRow.row >= 0)
            benchmark::DoNotOptimize(reducer.speechToTextAt(result.soundRow.row).sound.size());
    }
};

// Baseline: every incoming message appended to a vector that holds as many entries as the
// reducer has messages, with room for the growth.
struct VectorStore {
    std::vector<InterviewCopilotMessage> stored;
    void refill(const std::vector<InterviewCopilotMessage> &filled, int messages, int growth)
    {
        stored.clear();
        stored.reserve(size_t(messages) + size_t(growth) * kUpsertsPerUtterance);
        stored.insert(stored.end(), filled.begin(), filled.begin() + messages);
    }
    void take(const InterviewCopilotMessage &m)
    {
        stored.push_back(m);
        benchmark::DoNotOptimize(stored.back().answer.size());
    }
};

void BM_ReducerUpsert(benchmark::State &state)
{
    runBatches<ReducerStore>(state);
}

void BM_VectorAppend(benchmark::State &state)
{
    runBatches<VectorStore>(state);
}

// The reducer at 1k and at 50k messages in turns, a batch each, each timed by the thread's
// processor time outside its refills: the two sizes over the same stretch of the machine's
// load, so their ratio (the flatness) is not the load's.
void BM_ReducerFlatness(benchmark::State &state)
{
    SizedStore<ReducerStore> small(1000);
    SizedStore<ReducerStore> large(50000);
    double smallNs = 0, largeNs = 0;
    for (auto _ : state) {
        for (auto [sized, spent] : {std::pair{&small, &smallNs}, std::pair{&large, &largeNs}}) {
            if (sized->needsPreparing())
                sized->prepare();
            const double started = threadNs();
            sized->takeBatch();
            *spent += threadNs() - started;
        }
    }
    const double upserts = double(state.iterations()) * kBatchUpserts;
    state.counters["small_ns_per_upsert"] = smallNs / upserts;
    state.counters["large_ns_per_upsert"] = largeNs / upserts;
}

} // namespace

BENCHMARK(BM_ReducerUpsert)->Arg(1000)->Arg(50000);
BENCHMARK(BM_VectorAppend)->Arg(1000)->Arg(50000);
BENCHMARK(BM_ReducerFlatness)->MinTime(1.0);
BENCHMARK_MAIN();
