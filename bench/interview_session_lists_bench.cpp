// A two-hour live interview through the screen's list models: 5,000 transcript lines and
// 200 streamed answers at 10 messages a second (72,000 messages), each merged as the view
// model merges it and applied to the question and transcript models, whose new and changed
// rows are read back as a view's delegates read them. Reported per run:
// the mean cost of a message among the first and among the last thousand (timed in turns,
// the first thousand through a fresh session of their own), their ratio
// (goal: at most 1.2, no growth with the session), the model resets (goal: none) and the
// resident memory the session adds, per 1,000 messages merged.
// Baseline: the view model's own merge of the same messages without the list models.
#include "domain/models/interview/interview_message_reducer.h"
#include "ui/interview/session/copilot_session_models.h"

#include "session_lists_runs.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QCoreApplication>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

using session_lists::Run;
using session_lists::readRowsLikeAView;
using session_lists::report;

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

// The thread's own CPU time: other work on a shared machine does not count against a message.
struct Clock {
    using time_point = std::chrono::nanoseconds;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
};

// The process's resident memory in KiB. Freed heap pages go back to the system first, so
// what an earlier run left behind is not counted as reused room for this one.
double residentKiB()
{
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

constexpr int kBlock = 100;

// A whole session through `longSession`, and its first thousand messages again through
// `freshSession`, a session of their own. The last thousand of the long one and the first
// thousand of the fresh one are timed in alternating blocks of a hundred, so whatever else
// the machine does in the meantime weighs on both alike.
template <typename PerMessage>
Run runSession(PerMessage &&longSession, PerMessage &&freshSession)
{
    const auto &messages = script();
    const size_t lastStart = messages.size() - kThousand;
    for (size_t i = 0; i < lastStart; ++i)
        longSession(messages[i]);
    Run run;
    std::chrono::nanoseconds first{0}, last{0};
    for (size_t block = 0; block < size_t(kThousand / kBlock); ++block) {
        Clock::time_point started = Clock::now();
        for (size_t i = block * kBlock; i < (block + 1) * kBlock; ++i)
            freshSession(messages[i]);
        first += Clock::now() - started;
        started = Clock::now();
        for (size_t i = lastStart + block * kBlock; i < lastStart + (block + 1) * kBlock; ++i)
            longSession(messages[i]);
        last += Clock::now() - started;
    }
    run.firstNs = std::chrono::duration<double, std::nano>(first).count() / kThousand;
    run.lastNs = std::chrono::duration<double, std::nano>(last).count() / kThousand;
    return run;
}

// The view model's merge followed by the list models' update of the merged message.
struct ListsSession {
    InterviewMessageReducer reducer;
    CopilotSessionLists lists{&reducer};
    explicit ListsSession(int &resets)
    {
        lists.setPresenter({std::nullopt, true, {}});
        QObject::connect(lists.questions(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QObject::connect(lists.transcript(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        readRowsLikeAView(lists.questions());
        readRowsLikeAView(lists.transcript());
    }
    void take(const InterviewCopilotMessage &m) { lists.apply(reducer.upsert(m)); }
};

void BM_SessionLists(benchmark::State &state)
{
    std::vector<Run> runs;
    script();
    for (auto _ : state) {
        const double before = residentKiB();
        int resets = 0;
        ListsSession whole(resets);
        ListsSession fresh(resets);
        using Take = std::function<void(const InterviewCopilotMessage &)>;
        Run run = runSession(Take([&](const InterviewCopilotMessage &m) { whole.take(m); }),
                             Take([&](const InterviewCopilotMessage &m) { fresh.take(m); }));
        run.resets = resets;
        run.kibPer1k = (residentKiB() - before) / (double(script().size()) / kThousand);
        benchmark::DoNotOptimize(whole.lists.transcript()->count());
        if (whole.lists.transcript()->count() != 2 * kLines || whole.lists.questions()->count() != kQuestions)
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
    script();
    for (auto _ : state) {
        const double before = residentKiB();
        InterviewMessageReducer whole, fresh;
        using Take = std::function<void(const InterviewCopilotMessage &)>;
        Run run = runSession(Take([&](const InterviewCopilotMessage &m) { benchmark::DoNotOptimize(whole.upsert(m).message); }),
                             Take([&](const InterviewCopilotMessage &m) { benchmark::DoNotOptimize(fresh.upsert(m).message); }));
        run.kibPer1k = (residentKiB() - before) / (double(script().size()) / kThousand);
        runs.push_back(run);
    }
    report(state, runs);
}
BENCHMARK(BM_SessionMergeOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
