/*
 * Drives the mock interview turn state through scripted sequences of events and checks the
 * transcript lines and phase that result. A script is a list of variant steps. One helper folds it
 * through the pure reducer functions, and the other plays it into a conversation object, so the
 * table test can demand that both routes agree. The remaining tests call the reducers or the
 * conversation directly to pin down the caption limit, in-place updates, ignored events and the
 * bound on settled keys. The order of steps in a script matters, since several rows differ only in
 * when playback completes.
 */
#include "domain/models/mock_interview/mock_interview_conversation.h"

#include <QtTest>

#include <variant>

namespace {

using S = MockInterviewInterruptedTranscriptStatus;
using P = MockInterviewTurnPhase;
// Short names for the two speakers keep the expected lines of the table on one row each.
const auto user = MockInterviewSpeaker::user;
const auto ai = MockInterviewSpeaker::ai;

struct Started { QString id; };
struct Completed { QString id; };
// The key names the candidate's caption and the response names what is being interrupted. Both may
// be unset, and the rows in this table leave the response unset, so the reducer has to work out
// the interrupted response from the state.
struct Speech { std::optional<QString> key; std::optional<QString> response; };
// The text is optional because only some statuses come with one. A failed transcript may still
// carry a text, which must then not be shown.
struct Transcript { QString id; S status; std::optional<QString> text; };
struct Ended {};
struct Reset {};
using Step = std::variant<MockInterviewCaption, Started, Completed, Speech, Transcript, Ended, Reset>;
using Steps = QList<Step>;
using Lines = QList<MockInterviewConversationLine>;

// A left fold: each reducer takes the previous state and returns the next, starting from a default
// state. The last branch takes whatever no earlier one matched, which today is just Reset, so a
// new alternative in Step needs its own branch here and in converse() or it would silently act as
// a reset.
MockInterviewTurnState run(const Steps &steps)
{
    MockInterviewTurnState state;
    for (const Step &step : steps) {
        if (const auto *c = std::get_if<MockInterviewCaption>(&step))
            state = reduceMockInterviewCaption(state, *c);
        else if (const auto *s = std::get_if<Started>(&step))
            state = reduceMockInterviewPlaybackStarted(state, s->id);
        else if (const auto *d = std::get_if<Completed>(&step))
            state = reduceMockInterviewPlaybackCompleted(state, d->id);
        else if (const auto *b = std::get_if<Speech>(&step))
            state = reduceMockInterviewCandidateSpeechStarted(state, b->key, b->response);
        else if (const auto *t = std::get_if<Transcript>(&step))
            state = reduceMockInterviewInterruptedTranscript(state, t->id, t->status, t->text);
        else if (std::holds_alternative<Ended>(step))
            state = reduceMockInterviewSessionEnded(state);
        else
            state = resetMockInterviewConnection(state);
    }
    return state;
}

// The same steps through the conversation, by its in-place steps where it has them.
MockInterviewConversation converse(const Steps &steps)
{
    // Captions, playback completion and candidate speech have in-place methods. The other steps
    // compute the next state with the reducer from turnState() and hand it over with moveTo(), so
    // this route mixes both ways of changing one conversation.
    MockInterviewConversation c;
    for (const Step &step : steps) {
        if (const auto *caption = std::get_if<MockInterviewCaption>(&step))
            c.applyCaption(*caption);
        else if (const auto *s = std::get_if<Started>(&step))
            c.moveTo(reduceMockInterviewPlaybackStarted(c.turnState(), s->id));
        else if (const auto *d = std::get_if<Completed>(&step))
            c.playbackCompleted(d->id);
        else if (const auto *b = std::get_if<Speech>(&step))
            c.candidateSpeechStarted(b->key, b->response);
        else if (const auto *t = std::get_if<Transcript>(&step))
            c.moveTo(reduceMockInterviewInterruptedTranscript(c.turnState(), t->id, t->status, t->text));
        else if (std::holds_alternative<Ended>(step))
            c.moveTo(reduceMockInterviewSessionEnded(c.turnState()));
        else
            c.moveTo(resetMockInterviewConnection(c.turnState()));
    }
    return c;
}

// An interviewer caption names the response it belongs to, which is what ties it to the playback
// events with the same id.
MockInterviewCaption aiCaption(const QString &key, const QString &text, bool completed, const QString &response)
{
    return {key, ai, text, completed, response};
}

// A candidate caption belongs to no response, so its responseId is left unset.
MockInterviewCaption userCaption(const QString &key, const QString &text, bool completed)
{
    return {key, user, text, completed, std::nullopt};
}

} // namespace

// QTest keeps table cells as meta-type values, so the column types used with addColumn and QFETCH
// are declared to Qt's meta-type system here.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(MockInterviewTurnPhase)

class TestMockInterviewTurn : public QObject {
    Q_OBJECT
private slots:
    void conversation_data();
    void conversation();
    void eightyFirstCaptionDropsTheOldest();
    void captionUpdateKeepsItsResponseAndPlace();
    void completionOfAnotherResponseChangesNothing();
    void questionCardReplacesInPlace();
    void settledKeysStayWithinTheCaptions();
};

// Each row gives a script, the lines expected after its last step and the final phase. Lines are
// written as key, speaker, text and transcript status, where an unset status means the line was
// not interrupted.
void TestMockInterviewTurn::conversation_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<MockInterviewTurnPhase>("phase");

    // A finished caption of response r1, shared by the rows that need an ordinary question.
    const auto q = aiCaption(QStringLiteral("a1"), QStringLiteral("Tell me about you."), true, QStringLiteral("r1"));
    // The caption is complete, but r1 is still playing, so no line may show text the candidate has
    // not heard yet.
    QTest::newRow("ai caption waits for its playback")
        << Steps{Started{"r1"}, q} << Lines{} << P::interviewerSpeaking;
    QTest::newRow("ai caption shows when playback completes")
        << Steps{Started{"r1"}, q, Completed{"r1"}} << Lines{{"a1", ai, "Tell me about you.", std::nullopt}} << P::candidateReady;
    // The caption arrives after its playback has ended. It has no later completion to wait for, so
    // it must show on arrival, and it must not move the phase back from candidateReady.
    QTest::newRow("ai caption after playback shows at once")
        << Steps{Started{"r1"}, Completed{"r1"}, q} << Lines{{"a1", ai, "Tell me about you.", std::nullopt}} << P::candidateReady;
    // The end of playback still moves the phase on, even though the unfinished caption gives no
    // line.
    QTest::newRow("incomplete ai caption never shows")
        << Steps{Started{"r1"}, aiCaption("a1", "Tell", false, "r1"), Completed{"r1"}} << Lines{} << P::candidateReady;

    // Two captions of r1 are cut off by the candidate. They collapse into one line under the first
    // key, a1, with empty text, because it is not yet known how much of either was heard.
    QTest::newRow("barge-in gives one pending line")
        << Steps{Started{"r1"}, q, aiCaption("a2", "More", true, "r1"), Speech{QStringLiteral("u1"), std::nullopt}}
        << Lines{{"a1", ai, "", S::pending}} << P::candidateSpeaking;
    // The transcript replaces the full caption: the line reads "Tell me", not "Tell me about
    // you.", and the spaces around the delivered text are trimmed. The key stays a1, so the line
    // keeps its identity when it is filled in.
    QTest::newRow("ready transcript shows what was heard")
        << Steps{Started{"r1"}, q, Speech{QStringLiteral("u1"), std::nullopt}, Transcript{"r1", S::ready, QStringLiteral(" Tell me ")}}
        << Lines{{"a1", ai, "Tell me", S::ready}} << P::candidateSpeaking;
    // No caption of r1 has arrived, so the line gets a key made from the response id, ai-r1. Once
    // ready, neither a late pending nor a late failed may take the heard text away.
    QTest::newRow("later pending does not undo ready")
        << Steps{Started{"r1"}, Speech{std::nullopt, std::nullopt}, Transcript{"r1", S::ready, QStringLiteral("Tell")},
                 Transcript{"r1", S::pending, std::nullopt}, Transcript{"r1", S::failed, std::nullopt}}
        << Lines{{"ai-r1", ai, "Tell", S::ready}} << P::candidateSpeaking;
    // The text "x" that came with the failure is dropped, so the line stays empty.
    QTest::newRow("later pending does not undo failed")
        << Steps{Started{"r1"}, Speech{std::nullopt, std::nullopt}, Transcript{"r1", S::failed, QStringLiteral("x")},
                 Transcript{"r1", S::pending, std::nullopt}}
        << Lines{{"ai-r1", ai, "", S::failed}} << P::candidateSpeaking;
    // A transcript alone creates a line, with no playback or speech before it, and leaves the
    // phase where it started. Unavailable is not final: a ready transcript that comes later still
    // wins.
    QTest::newRow("ready replaces unavailable")
        << Steps{Transcript{"r1", S::unavailable, std::nullopt}, Transcript{"r1", S::ready, QStringLiteral("heard")}}
        << Lines{{"ai-r1", ai, "heard", S::ready}} << P::interviewerPreparing;
    // After the end no transcript is awaited, so the pending line is closed as unavailable. The
    // phase is left as it was.
    QTest::newRow("end turns pending into unavailable")
        << Steps{Started{"r1"}, Speech{std::nullopt, std::nullopt}, Ended{}} << Lines{{"ai-r1", ai, "", S::unavailable}}
        << P::candidateSpeaking;

    // A finished candidate caption shows at once and does not take the phase from the interviewer
    // who is still playing.
    QTest::newRow("completed user caption while interviewer speaks")
        << Steps{Started{"r1"}, userCaption("u1", "Hi", true)} << Lines{{"u1", user, "Hi", std::nullopt}} << P::interviewerSpeaking;
    // Here the candidate was the one speaking, so the finished caption ends the answer and the
    // phase goes from candidateSpeaking to interviewerPreparing.
    QTest::newRow("completed user caption after answer")
        << Steps{Started{"r1"}, Completed{"r1"}, Speech{QStringLiteral("u1"), std::nullopt}, userCaption("u1", "My answer", true)}
        << Lines{{"u1", user, "My answer", std::nullopt}} << P::interviewerPreparing;
    // Text of spaces counts as empty, and such a caption does not change the phase either.
    QTest::newRow("blank user caption yields no line")
        << Steps{userCaption("u1", "   ", true)} << Lines{} << P::interviewerPreparing;
    QTest::newRow("unfinished user caption yields no line") << Steps{userCaption("u1", "My", false)} << Lines{}
                                                             << P::interviewerPreparing;

    // Walks through all outcomes of a reset: a1 was played and u1 finished, so both stay; u2 is
    // partial and goes; a2 was interrupted and stays as a pending line; a3 was complete but never
    // played to its end, so it goes too. The phase returns to interviewerPreparing.
    QTest::newRow("reconnection keeps finished and settled, drops partial")
        << Steps{Started{"r1"}, q, Completed{"r1"}, userCaption("u1", "Done", true), userCaption("u2", "Partial", false),
                 Started{"r2"}, aiCaption("a2", "Next", true, "r2"), Speech{std::nullopt, std::nullopt},
                 Started{"r3"}, aiCaption("a3", "Unplayed", true, "r3"), Reset{}}
        << Lines{{"a1", ai, "Tell me about you.", std::nullopt}, {"u1", user, "Done", std::nullopt}, {"a2", ai, "", S::pending}}
        << P::interviewerPreparing;
}

void TestMockInterviewTurn::conversation()
{
    QFETCH(Steps, steps);
    QFETCH(Lines, lines);
    QFETCH(MockInterviewTurnPhase, phase);
    const MockInterviewTurnState state = run(steps);
    const Lines actual = selectMockInterviewConversationLines(state);
    // The sizes must match before the loop, since it indexes the actual lines by the expected
    // count.
    QCOMPARE(actual.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Key and text are compared on their own first so that a failure prints both values. The
        // whole-line comparison after them also covers speaker and status.
        QCOMPARE(actual.at(i).key, lines.at(i).key);
        QCOMPARE(actual.at(i).text, lines.at(i).text);
        QVERIFY2(actual.at(i) == lines.at(i), qPrintable(QStringLiteral("line %1").arg(i)));
    }
    QCOMPARE(state.phase, phase);

    // The conversation's in-place steps reach the same lines, and it shows those that say
    // something.
    const MockInterviewConversation conversation = converse(steps);
    // The full line lists are compared here, before filtering, so a difference in lines the
    // conversation hides is caught as well.
    QVERIFY(selectMockInterviewConversationLines(conversation.turnState()) == actual);
    QCOMPARE(conversation.turnState().phase, phase);
    // The conversation's rows are the lines that pass shows(), in the same order and numbered
    // without gaps. A hidden line must therefore not use up a row number.
    Lines shown;
    for (const auto &line : actual)
        if (MockInterviewConversation::shows(line))
            shown.append(line);
    QCOMPARE(conversation.lineCount(), shown.size());
    for (int row = 0; row < shown.size(); ++row)
        QVERIFY2(conversation.lineAt(row) == shown.at(row), qPrintable(QStringLiteral("row %1").arg(row)));
}

void TestMockInterviewTurn::eightyFirstCaptionDropsTheOldest()
{
    // Fills the list exactly to its limit with u0 to u79.
    MockInterviewTurnState state;
    for (int i = 0; i < 80; ++i)
        state = reduceMockInterviewCaption(state, userCaption(QStringLiteral("u%1").arg(i), QStringLiteral("t"), true));
    // A caption with a known key is an update, so at the limit it must neither drop the oldest nor
    // move to the end: u5 stays at index 5 with its new text.
    state = reduceMockInterviewCaption(state, userCaption(QStringLiteral("u5"), QStringLiteral("edited"), true));
    QCOMPARE(state.captions.size(), 80);
    QCOMPARE(state.captions.at(5).text, QStringLiteral("edited"));
    // A new key is the 81st caption: u0 falls out, so u1 becomes the first and u80 the last.
    state = reduceMockInterviewCaption(state, userCaption(QStringLiteral("u80"), QStringLiteral("t"), true));
    QCOMPARE(state.captions.size(), 80);
    QCOMPARE(state.captions.first().key, QStringLiteral("u1"));
    QCOMPARE(state.captions.last().key, QStringLiteral("u80"));
}

void TestMockInterviewTurn::captionUpdateKeepsItsResponseAndPlace()
{
    MockInterviewTurnState state;
    state = reduceMockInterviewCaption(state, aiCaption(QStringLiteral("a1"), QStringLiteral("Tell"), false, QStringLiteral("r1")));
    state = reduceMockInterviewCaption(state, userCaption(QStringLiteral("u1"), QStringLiteral("x"), false));
    // The update brings no response id. The stored r1 has to survive, or the caption could no
    // longer be matched with its playback events. The entry also stays ahead of u1, which arrived
    // after it.
    state = reduceMockInterviewCaption(state, {QStringLiteral("a1"), ai, QStringLiteral("Tell me"), true, std::nullopt});
    QCOMPARE(state.captions.at(0).key, QStringLiteral("a1"));
    QCOMPARE(state.captions.at(0).responseId, std::optional<QString>(QStringLiteral("r1")));
    QCOMPARE(state.captions.at(0).text, QStringLiteral("Tell me"));
}

void TestMockInterviewTurn::completionOfAnotherResponseChangesNothing()
{
    // A completion for r1 comes while r2 plays and must leave the state equal. The next check,
    // with the matching id, proves that the comparison would notice a change.
    const MockInterviewTurnState playing = reduceMockInterviewPlaybackStarted({}, QStringLiteral("r2"));
    QVERIFY(reduceMockInterviewPlaybackCompleted(playing, QStringLiteral("r1")) == playing);
    QVERIFY(!(reduceMockInterviewPlaybackCompleted(playing, QStringLiteral("r2")) == playing));
    // With no interrupted line pending, the end of the session has nothing to alter.
    const MockInterviewTurnState quiet;
    QVERIFY(reduceMockInterviewSessionEnded(quiet) == quiet);
}

void TestMockInterviewTurn::questionCardReplacesInPlace()
{
    MockInterviewConversation conversation;
    // Cards are matched by response id: the second card for r1 takes over index 0 with its answer
    // and new status, r2 stays at index 1, and the count stays at two.
    conversation.upsertQuestionCard({QStringLiteral("r1"), QStringLiteral("Q1"), QString(), MockInterviewAnswerStatus::writing});
    conversation.upsertQuestionCard({QStringLiteral("r2"), QStringLiteral("Q2"), QString(), std::nullopt});
    conversation.upsertQuestionCard({QStringLiteral("r1"), QStringLiteral("Q1"), QStringLiteral("A"), MockInterviewAnswerStatus::done});
    const QList<MockInterviewQuestionCard> &cards = conversation.questionCards();
    QCOMPARE(cards.size(), 2);
    QCOMPARE(cards.at(0).answer, QStringLiteral("A"));
    QCOMPARE(cards.at(1).responseId, QStringLiteral("r2"));
}

// A long session settles far more interviewer captions than it keeps: the settled keys follow
// the kept captions instead of growing with every turn (each caption event copies them).
void TestMockInterviewTurn::settledKeysStayWithinTheCaptions()
{
    MockInterviewTurnState state;
    // Three times the limit, so two thirds of the captions, each settled by a completed playback,
    // have been pushed out by the end.
    for (int turn = 0; turn < 3 * MockInterviewTurnState::kMaxCaptions; ++turn) {
        const QString response = QStringLiteral("r%1").arg(turn);
        state = reduceMockInterviewPlaybackStarted(state, response);
        state = reduceMockInterviewCaption(state, aiCaption(QStringLiteral("a%1").arg(turn), QStringLiteral("Q"), true, response));
        state = reduceMockInterviewPlaybackCompleted(state, response);
    }
    QCOMPARE(state.captions.size(), MockInterviewTurnState::kMaxCaptions);
    // Without trimming, the set would hold one key for each turn, three times as many as there are
    // captions.
    QVERIFY2(state.settledAiCaptionKeys.size() <= state.captions.size(),
             qPrintable(QString::number(state.settledAiCaptionKeys.size())));
    // The other side of the bound: trimming must not remove the key of a caption that is still
    // kept, or that caption would lose its line.
    QCOMPARE(selectMockInterviewConversationLines(state).size(), MockInterviewTurnState::kMaxCaptions);
}

// Runs the tests under a core application without a GUI. The generated moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMockInterviewTurn)
#include "tst_mock_interview_turn.moc"
