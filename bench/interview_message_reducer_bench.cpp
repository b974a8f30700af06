// The reducer over a long session: the time of one upsert, with the rows it changed read
// back as a list model does, when the session already holds 1k and 50k messages. It must
// not grow with the session. The baseline is appending the same messages to a std::vector,
// at the same sizes. Messages are built before the clock runs.
#include "domain/models/interview/interview_message_reducer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One utterance of the interviewer (six growing partial transcripts), then a question and
// its answer streamed in twelve pieces: 19 upserts over two messages.
constexpr int kUpsertsPerUtterance = 19;

std::vector<InterviewCopilotMessage> session(int utterances)
{
    std::vector<InterviewCopilotMessage> out;
    out.reserve(size_t(utterances) * kUpsertsPerUtterance);
    const QString sentence = QStringLiteral("Tell me about a time you had to make a trade-off under pressure ");
    for (int u = 0; u < utterances; ++u) {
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

// Upserts timed per batch; the store is filled to its size again, untimed, once a batch
// would have grown it by more than a tenth.
constexpr int kBatchUtterances = 10;

void BM_ReducerUpsert(benchmark::State &state)
{
    const int messages = int(state.range(0));
    const int fill = messages / 2;
    const int extra = std::max(kBatchUtterances, messages / 20);
    const auto script = session(fill + extra);
    InterviewMessageReducer reducer;
    size_t next = script.size();
    const size_t filled = size_t(fill) * kUpsertsPerUtterance;
    for (auto _ : state) {
        if (next + kBatchUtterances * kUpsertsPerUtterance > script.size()) {
            state.PauseTiming();
            reducer.reset();
            for (size_t i = 0; i < filled; ++i)
                (void)reducer.upsert(script[i]);
            next = filled;
            state.ResumeTiming();
        }
        for (int i = 0; i < kBatchUtterances * kUpsertsPerUtterance; ++i) {
            const auto result = reducer.upsert(script[next++]);
            if (result.questionAnswerRow.row >= 0)
                benchmark::DoNotOptimize(reducer.questionAnswerPairAt(result.questionAnswerRow.row).answer.size());
            if (result.soundRow.row >= 0)
                benchmark::DoNotOptimize(reducer.speechToTextAt(result.soundRow.row).sound.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatchUtterances * kUpsertsPerUtterance);
}

// Baseline: every incoming message appended to a vector, at the same sizes.
void BM_VectorAppend(benchmark::State &state)
{
    const int messages = int(state.range(0));
    const int fill = messages / 2;
    const int extra = std::max(kBatchUtterances, messages / 20);
    const auto script = session(fill + extra);
    std::vector<InterviewCopilotMessage> stored;
    size_t next = script.size();
    // The vector holds every upsert; filled to as many entries as the reducer has messages.
    const size_t filled = size_t(messages);
    for (auto _ : state) {
        if (next + kBatchUtterances * kUpsertsPerUtterance > script.size()) {
            state.PauseTiming();
            stored = std::vector<InterviewCopilotMessage>(script.begin(), script.begin() + filled);
            next = filled;
            state.ResumeTiming();
        }
        for (int i = 0; i < kBatchUtterances * kUpsertsPerUtterance; ++i) {
            stored.push_back(script[next++]);
            benchmark::DoNotOptimize(stored.back().answer.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatchUtterances * kUpsertsPerUtterance);
}

} // namespace

BENCHMARK(BM_ReducerUpsert)->Arg(1000)->Arg(50000);
BENCHMARK(BM_VectorAppend)->Arg(1000)->Arg(50000);
BENCHMARK_MAIN();
