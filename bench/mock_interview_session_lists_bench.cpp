// A two-hour mock interview through the session screen's list models: 200 turns, each the
// interviewer's caption streaming in (20 pieces) and settling when its voice ends, a question
// card whose answer streams in (60 pieces), and the candidate's answer streaming in (250
// pieces); every tenth answer interrupts the interviewer, whose heard text follows (67,000
// events). Each event goes to the conversation as the coordinator applies it, the lists
// follow its row changes and take the turn the view model works out, and the new and changed
// rows are read back as a view's delegates read them. Reported per run: the mean cost of an
// event among the first and among the last thousand (timed in turns, the first thousand
// through a fresh session of their own), their ratio (goal: at most 1.2, no growth with the
// session), the model resets (goal: none) and the resident memory the session adds, per 1,000
// events.
// Baseline: the conversation alone, without the list models.
#include "domain/models/mock_interview/mock_interview_conversation.h"
#include "ui/mock_interview/session/mock_session_lists.h"

#include "thread_clock.h"

#include "session_lists_runs.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QCoreApplication>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <variant>
#include <vector>

namespace {

using session_lists::Run;
using session_lists::readRowsLikeAView;
using session_lists::report;

constexpr int kTurns = 200;
constexpr int kCaptionPieces = 20;
constexpr int kAnswerPieces = 60;
constexpr int kReplyPieces = 250;
constexpr int kThousand = 1000;

struct PlaybackStarted {
    QString responseId;
};
struct PlaybackCompleted {
    QString responseId;
};
struct SpeechStarted {
    QString captionKey;
};
struct Heard {
    QString responseId;
    QString text;
};
using Event = std::variant<MockInterviewCaption, MockInterviewQuestionCard, PlaybackStarted, PlaybackCompleted,
                           SpeechStarted, Heard>;

std::vector<Event> twoHourSession()
{
    std::vector<Event> out;
    out.reserve(70'000);
    const QString sentence =
        QStringLiteral("Tell me about a time you had to make a trade-off under pressure and what you learned ");
    const QString reply = QStringLiteral("Sure, at my last job we had to ship before the holidays, so I ");
    for (int turn = 0; turn < kTurns; ++turn) {
        const QString response = QStringLiteral("r%1").arg(turn);
        const QString aiKey = QStringLiteral("a%1").arg(turn);
        const QString userKey = QStringLiteral("u%1").arg(turn);
        const bool interrupts = turn % 10 == 9;
        out.push_back(PlaybackStarted{response});
        for (int piece = 1; piece <= kCaptionPieces; ++piece)
            out.push_back(MockInterviewCaption{aiKey, MockInterviewSpeaker::ai, sentence.left(piece * 4),
                                               piece == kCaptionPieces, response});
        if (interrupts) {
            out.push_back(SpeechStarted{userKey});
            out.push_back(Heard{response, sentence.left(40)});
        } else {
            out.push_back(PlaybackCompleted{response});
            out.push_back(SpeechStarted{userKey});
        }
        QString answer;
        out.push_back(MockInterviewQuestionCard{response, sentence.trimmed(), QString(), MockInterviewAnswerStatus::writing});
        for (int piece = 1; piece <= kAnswerPieces; ++piece) {
            answer += QStringLiteral("Piece of the **answer** with a point. ");
            out.push_back(MockInterviewQuestionCard{response, sentence.trimmed(), answer,
                                                    piece == kAnswerPieces ? MockInterviewAnswerStatus::done
                                                                           : MockInterviewAnswerStatus::writing});
        }
        QString said;
        for (int piece = 1; piece <= kReplyPieces; ++piece) {
            said += reply.mid((piece * 7) % 56, 7);
            out.push_back(MockInterviewCaption{userKey, MockInterviewSpeaker::user, said, piece == kReplyPieces,
                                               std::nullopt});
        }
    }
    return out;
}

const std::vector<Event> &script()
{
    static const std::vector<Event> events = twoHourSession();
    return events;
}

// The event as the coordinator applies it.
void take(MockInterviewConversation &c, const Event &event)
{
    if (const auto *caption = std::get_if<MockInterviewCaption>(&event))
        c.applyCaption(*caption);
    else if (const auto *card = std::get_if<MockInterviewQuestionCard>(&event))
        c.upsertQuestionCard(*card);
    else if (const auto *started = std::get_if<PlaybackStarted>(&event))
        c.moveTo(reduceMockInterviewPlaybackStarted(c.turnState(), started->responseId));
    else if (const auto *completed = std::get_if<PlaybackCompleted>(&event))
        c.playbackCompleted(completed->responseId);
    else if (const auto *speech = std::get_if<SpeechStarted>(&event)) {
        const std::optional<QString> active = c.turnState().activeResponseId;
        c.candidateSpeechStarted(speech->captionKey, active);
    }
    else if (const auto *heard = std::get_if<Heard>(&event))
        c.moveTo(reduceMockInterviewInterruptedTranscript(c.turnState(), heard->responseId,
                                                          MockInterviewInterruptedTranscriptStatus::ready, heard->text));
}

// The process's resident memory in KiB, freed heap pages given back first.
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

// A whole session through `longSession`, and its first thousand events again through
// `freshSession`; the last thousand of the long one and the first thousand of the fresh one
// are timed in alternating blocks of a hundred.
template <typename PerEvent>
Run runSession(PerEvent &&longSession, PerEvent &&freshSession)
{
    const auto &events = script();
    const size_t lastStart = events.size() - kThousand;
    for (size_t i = 0; i < lastStart; ++i)
        longSession(events[i]);
    Run run;
    double first = 0, last = 0;
    for (size_t block = 0; block < size_t(kThousand / kBlock); ++block) {
        double started = threadNs();
        for (size_t i = block * kBlock; i < (block + 1) * kBlock; ++i)
            freshSession(events[i]);
        first += threadNs() - started;
        started = threadNs();
        for (size_t i = lastStart + block * kBlock; i < lastStart + (block + 1) * kBlock; ++i)
            longSession(events[i]);
        last += threadNs() - started;
    }
    run.firstNs = first / kThousand;
    run.lastNs = last / kThousand;
    return run;
}

// The coordinator's step, the lists following it, and the turn the view model gives them.
struct ListsSession {
    MockInterviewConversation conversation;
    MockSessionLists lists;
    explicit ListsSession(int &resets)
    {
        lists.setConversation(&conversation);
        conversation.setObserver(&lists);
        QObject::connect(lists.questions(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        QObject::connect(lists.transcript(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        readRowsLikeAView(lists.questions());
        readRowsLikeAView(lists.transcript());
    }
    void take(const Event &event)
    {
        ::take(conversation, event);
        lists.setTurn(MockTurnIndicator::turnOf(MockInterviewConnectionPhase::live, conversation.turnState().phase, false,
                                                conversation.questionCount() > 0));
    }
};

void BM_MockSessionLists(benchmark::State &state)
{
    std::vector<Run> runs;
    script();
    for (auto _ : state) {
        const double before = residentKiB();
        int resets = 0;
        ListsSession whole(resets);
        ListsSession fresh(resets);
        using Take = std::function<void(const Event &)>;
        Run run = runSession(Take([&](const Event &e) { whole.take(e); }), Take([&](const Event &e) { fresh.take(e); }));
        run.resets = resets + whole.lists.resetCount() + fresh.lists.resetCount();
        run.kibPer1k = (residentKiB() - before) / (double(script().size()) / kThousand);
        if (whole.lists.questions()->count() != kTurns || whole.lists.transcript()->count() == 0)
            state.SkipWithError("the session did not produce its rows");
        runs.push_back(run);
    }
    report(state, runs);
}
BENCHMARK(BM_MockSessionLists)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: the conversation alone.
void BM_MockConversationOnly(benchmark::State &state)
{
    std::vector<Run> runs;
    script();
    for (auto _ : state) {
        const double before = residentKiB();
        MockInterviewConversation whole, fresh;
        using Take = std::function<void(const Event &)>;
        Run run = runSession(Take([&](const Event &e) { take(whole, e); }), Take([&](const Event &e) { take(fresh, e); }));
        run.kibPer1k = (residentKiB() - before) / (double(script().size()) / kThousand);
        benchmark::DoNotOptimize(whole.lineCount());
        runs.push_back(run);
    }
    report(state, runs);
}
BENCHMARK(BM_MockConversationOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
