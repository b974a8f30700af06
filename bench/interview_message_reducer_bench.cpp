// The reducer over a long session against a straightforward reducer that rebuilds the
// question list from the whole history after every message.
#include "domain/models/interview/interview_message_reducer.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QList>

namespace {

InterviewCopilotMessage message(int utterance, int step)
{
    InterviewCopilotMessage m;
    m.id = QStringLiteral("q-%1").arg(utterance);
    if (step < 4)
        m.sound = QString(step + 1, QLatin1Char('s'));
    else if (step == 4)
        m.question = QStringLiteral("q");
    else
        m.answer = QString(step, QLatin1Char('a'));
    return m;
}

constexpr int kStepsPerUtterance = 16;

void BM_Reducer(benchmark::State &state)
{
    const int utterances = int(state.range(0));
    for (auto _ : state) {
        InterviewMessageReducer reducer;
        for (int u = 0; u < utterances; ++u)
            for (int step = 0; step < kStepsPerUtterance; ++step)
                benchmark::DoNotOptimize(reducer.upsert(message(u, step)));
        benchmark::DoNotOptimize(reducer.questionAnswerPairCount());
    }
    state.SetItemsProcessed(state.iterations() * utterances * kStepsPerUtterance);
}

// Baseline: merge into an ordered list found by a hash, then rebuild the pair list each time.
void BM_RebuildEveryMessage(benchmark::State &state)
{
    const int utterances = int(state.range(0));
    for (auto _ : state) {
        QList<InterviewCopilotMessage> messages;
        QHash<QString, qsizetype> index;
        QList<InterviewCopilotMessage> pairs;
        for (int u = 0; u < utterances; ++u) {
            for (int step = 0; step < kStepsPerUtterance; ++step) {
                const InterviewCopilotMessage in = message(u, step);
                auto it = index.find(in.id);
                if (it == index.end()) {
                    index.insert(in.id, messages.size());
                    messages.append(in);
                } else {
                    auto &stored = messages[*it];
                    if (!in.sound.isEmpty()) stored.sound = in.sound;
                    if (!in.question.isEmpty()) stored.question = in.question;
                    if (!in.answer.isEmpty()) stored.answer = in.answer;
                }
                pairs.clear();
                for (const auto &m : std::as_const(messages))
                    if (!m.question.isEmpty() || !m.answer.isEmpty())
                        pairs.append(m);
            }
        }
        benchmark::DoNotOptimize(pairs.size());
    }
    state.SetItemsProcessed(state.iterations() * utterances * kStepsPerUtterance);
}

} // namespace

BENCHMARK(BM_Reducer)->Arg(250)->Arg(1000)->Arg(2000);
BENCHMARK(BM_RebuildEveryMessage)->Arg(250)->Arg(1000)->Arg(2000);
BENCHMARK_MAIN();
