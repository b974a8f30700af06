// A two-hour live interview through the screen's list models: 5,000 transcript lines and
// 200 streamed answers at 10 messages a second (72,000 messages), each merged as the view
// model merges it and applied to the question and transcript models. Reported per run:
// the mean cost of a message among the first and among the last thousand, their ratio
// (goal: at most 1.2, no growth with the session) and the model resets (goal: none).
// Baseline: the view model's own merge of the same messages without the list models.
// A third measure is the catch-up path used while the view model reports no merged
// message: it reads the whole lists on every message, so it grows with the session.
#include "domain/models/interview/interview_message_reducer.h"
#include "ui/interview/session/copilot_session_models.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QCoreApplication>

#include <chrono>
#include <vector>

namespace {

constexpr int kLines = 5000;
constexpr int kQuestions = 200;
constexpr int kLinesPerQuestion = kLines / kQuestions;
constexpr int kUpdatesPerLine = 10;
constexpr int kThousand = 1000;

// Per line ten growing partial transcripts (with the interviewer's and the user's text);
// every 25 lines a question whose answer streams in over those lines, 4.4 pieces a line.
std::vector<InterviewCopilotMessage> twoHourSession()
{
    std::vector<InterviewCopilotMessage> out;
    out.reserve(72'000);
    const QString sentence =
        QStringLiteral("Tell me about a time you had to make a trade-off under pressure and what you learned ");
    QString answer;
    for (int line = 0; line < kLines; ++line) {
        const int question = line / kLinesPerQuestion;
        const QString qid = QStringLiteral("q-%1").arg(question);
        if (line % kLinesPerQuestion == 0) {
            answer.clear();
            InterviewCopilotMessage q;
            q.id = qid;
            q.question = sentence;
            out.push_back(q);
        }
        const QString sid = QStringLiteral("line-%1").arg(line);
        const int answerPieces = 4 + (line % 5 < 2 ? 1 : 0) - (line % kLinesPerQuestion == 0 ? 1 : 0);
        for (int part = 1; part <= kUpdatesPerLine; ++part) {
            InterviewCopilotMessage m;
            m.id = sid;
            m.sound = sentence.left(part * 8);
            if (part == kUpdatesPerLine)
                m.microphone = QStringLiteral("Sure, let me think.");
            out.push_back(m);
            if (part <= answerPieces) {
                answer += QStringLiteral("Piece of the **answer** with $x^2$ maths. ");
                InterviewCopilotMessage a;
                a.id = qid;
                a.question = sentence;
                a.answer = answer;
                out.push_back(a);
            }
        }
    }
    return out;
}

const std::vector<InterviewCopilotMessage> &script()
{
    static const std::vector<InterviewCopilotMessage> messages = twoHourSession();
    return messages;
}

using Clock = std::chrono::steady_clock;

struct Run {
    double firstNs = 0;
    double lastNs = 0;
    int resets = 0;
};

// The first `limit` messages of the session (all by default).
template <typename PerMessage>
Run runSession(PerMessage &&perMessage, size_t limit = 0)
{
    const auto &all = script();
    const size_t count = limit ? std::min(limit, all.size()) : all.size();
    const std::vector<InterviewCopilotMessage> &messages = all;
    const size_t lastStart = count - kThousand;
    Run run;
    Clock::time_point started;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || i == lastStart)
            started = Clock::now();
        perMessage(messages[i]);
        if (i + 1 == kThousand)
            run.firstNs = std::chrono::duration<double, std::nano>(Clock::now() - started).count() / kThousand;
        if (i + 1 == count)
            run.lastNs = std::chrono::duration<double, std::nano>(Clock::now() - started).count() / kThousand;
    }
    return run;
}

void report(benchmark::State &state, const std::vector<Run> &runs)
{
    double first = 0, last = 0;
    int resets = 0;
    for (const Run &r : runs) {
        first += r.firstNs;
        last += r.lastNs;
        resets += r.resets;
    }
    state.counters["first_1k_ns"] = first / double(runs.size());
    state.counters["last_1k_ns"] = last / double(runs.size());
    state.counters["last_over_first"] = last / first;
    state.counters["resets"] = resets;

}

// The view model's merge followed by the list models' update of the merged message.
void BM_SessionLists(benchmark::State &state)
{
    std::vector<Run> runs;
    for (auto _ : state) {
        InterviewMessageReducer reducer;
        CopilotSessionLists lists;
        lists.setPresenter({std::nullopt, true, {}});
        int resets = 0;
        QObject::connect(lists.questions(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(lists.transcript(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        Run run = runSession([&](const InterviewCopilotMessage &m) {
            const InterviewMessageReducerResult merged = reducer.upsert(m);
            lists.apply(*merged.message);
        });
        run.resets = resets;
        benchmark::DoNotOptimize(lists.transcript()->count());
        if (lists.transcript()->count() != 2 * kLines || lists.questions()->count() != kQuestions)
            state.SkipWithError("the session did not produce its rows");
        runs.push_back(run);
    }
    report(state, runs);
}
BENCHMARK(BM_SessionLists)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: the view model's merge alone.
void BM_SessionMergeOnly(benchmark::State &state)
{
    std::vector<Run> runs;
    for (auto _ : state) {
        InterviewMessageReducer reducer;
        runs.push_back(runSession([&](const InterviewCopilotMessage &m) {
            benchmark::DoNotOptimize(reducer.upsert(m).message);
        }));
    }
    report(state, runs);
}
BENCHMARK(BM_SessionMergeOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The catch-up path: whole lists read back after every message, over the first ten
// minutes (6,000 messages); its cost already grows there.
void BM_SessionListsCatchUp(benchmark::State &state)
{
    std::vector<Run> runs;
    for (auto _ : state) {
        InterviewMessageReducer reducer;
        CopilotSessionLists lists;
        lists.setPresenter({std::nullopt, true, {}});
        runs.push_back(runSession([&](const InterviewCopilotMessage &m) {
            reducer.upsert(m);
            lists.resync(reducer.speechToTextMessages(), reducer.questionAnswerPairs());
        }, 6'000));
    }
    report(state, runs);
}
BENCHMARK(BM_SessionListsCatchUp)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
