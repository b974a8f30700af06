/*
 * Drives a mock interview conversation and checks what its two lists, the question cards and the
 * transcript lines, show for it. The conversation reports changes to MockSessionLists as its
 * observer; the lists update their rows, and the tests compare those rows with what
 * MockSessionPresenter builds from the same state. The first tests call the presenter and the tag
 * function directly, one data row per case. The event test starts from a fixed state, applies one
 * step and checks the exact row signals. The last test puts a MockSelectedQuestion on top of the
 * question list and follows its index.
 */
#include "ui/mock_interview/session/mock_selected_question.h"
#include "ui/mock_interview/session/mock_session_lists.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using Answer = MockInterviewAnswerStatus;
using Interrupted = MockInterviewInterruptedTranscriptStatus;
const auto ai = MockInterviewSpeaker::ai;
const auto user = MockInterviewSpeaker::user;

// The question text is derived from the id, so a test can predict it: card "c" reads "Question c".
// Without further arguments the card has an empty answer and no answer status, which is a
// different case from an answer being written.
MockInterviewQuestionCard card(const QString &id, const QString &answer = QString(),
                               std::optional<Answer> status = std::nullopt)
{
    return {id, QStringLiteral("Question ") + id, answer, status};
}

// The key identifies the caption: a second call with the same key revises the earlier one and
// keeps its place in the order. A response id ties an interviewer caption to the playback of that
// response; candidate captions here leave it out.
void caption(MockInterviewConversation &c, const QString &key, MockInterviewSpeaker speaker, const QString &text,
             bool completed, std::optional<QString> response = std::nullopt)
{
    c.applyCaption({key, speaker, text, completed, std::move(response)});
}

// A conversation with its lists and model testers, and every row signal of both lists as
// "q+2" (question inserted at 2), "q~1" (changed), "t-0" (line removed) and "reset".
struct Session {
    // Member order matters. The lists hold a pointer to the conversation, so it is declared first
    // and destroyed after them, and the testers need finished models in their initialisers. With
    // the QtTest reporting mode, a model that breaks the item model contract fails the running
    // test even if no comparison notices it.
    MockInterviewConversation conversation;
    MockSessionLists lists;
    QAbstractItemModelTester questionsTester{lists.questions(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester linesTester{lists.transcript(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    QStringList log;

    Session()
    {
        // The lists get the conversation to read from before they become its observer, so no
        // notification can reach lists that have nothing to read.
        lists.setConversation(&conversation);
        conversation.setObserver(&lists);
        lists.setTurn(MockTurn::YourTurn);
        // Recording starts after the turn is set, which keeps this preparation out of the log.
        // Cards and captions added later by a test are logged until it clears the log.
        record(lists.questions(), QStringLiteral("q"));
        record(lists.transcript(), QStringLiteral("t"));
    }
    // Connects to the signals by their base class, so one method serves both models; the name
    // prefix keeps their entries apart in the shared log. Using the model as context object ends
    // the connections together with the model.
    void record(QAbstractItemModel *model, const QString &name)
    {
        // Writes one entry per row of a range, so inserting rows 2 to 3 gives "q+2" and "q+3". Row
        // numbers are those valid when the signal is sent, so in a sequence each entry counts from
        // the result of the ones before it.
        const auto rows = [this, name](const QString &what, int first, int last) {
            for (int row = first; row <= last; ++row)
                log.append(name + what + QString::number(row));
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                         [rows](const QModelIndex &, int first, int last) { rows(QStringLiteral("+"), first, last); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                         [rows](const QModelIndex &, int first, int last) { rows(QStringLiteral("-"), first, last); });
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [rows](const QModelIndex &from, const QModelIndex &to) {
                             rows(QStringLiteral("~"), from.row(), to.row());
                         });
        // Moves are logged although no expected log contains one, so a list that reorders rows
        // instead of inserting at the right place fails the comparison.
        QObject::connect(model, &QAbstractItemModel::rowsMoved, model, [this, name] { log.append(name + "move"); });
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [this] { log.append(QStringLiteral("reset")); });
    }
};

using Step = std::function<void(Session &)>;

} // namespace

// Lets QTest store a Step in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Step)

class TestMockSessionPresenter : public QObject {
    Q_OBJECT
private slots:
    // The shown status depends on the stored status and on whether the answer has visible text.
    // Without a stored status the text does not count: "Some text" still gives none.
    void answerStatusOfACard_data()
    {
        QTest::addColumn<std::optional<Answer>>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<CopilotAnswerStatus>("shown");
        QTest::newRow("no status") << std::optional<Answer>() << "Some text" << CopilotAnswerStatus::none;
        // Text wins over progress: as soon as something can be read, an answer still being written
        // is shown as written.
        QTest::newRow("writing with text") << std::optional(Answer::writing) << "Partly" << CopilotAnswerStatus::written;
        // Whitespace does not count as text, so a space and a line break leave the answer in the
        // writing state.
        QTest::newRow("writing, blank") << std::optional(Answer::writing) << " \n" << CopilotAnswerStatus::writing;
        QTest::newRow("done with text") << std::optional(Answer::done) << "All" << CopilotAnswerStatus::written;
        // An answer that finished without text is presented as a failure, since there would be
        // nothing to read.
        QTest::newRow("done, empty") << std::optional(Answer::done) << "" << CopilotAnswerStatus::failed;
        // Failure outranks text here, unlike the writing case. The answer itself is still passed
        // on, which the comparison of view.answer checks.
        QTest::newRow("failed with text") << std::optional(Answer::failed) << "Kept" << CopilotAnswerStatus::failed;
    }
    void answerStatusOfACard()
    {
        QFETCH(std::optional<Answer>, status);
        QFETCH(QString, answer);
        QFETCH(CopilotAnswerStatus, shown);
        const CopilotQuestionView view = MockSessionPresenter::question(card(QStringLiteral("r1"), answer, status), 3);
        QCOMPARE(view.answerStatus(), shown);
        QCOMPARE(view.id, QStringLiteral("r1"));
        QCOMPARE(view.number, 3);
        QCOMPARE(view.answer, answer);
        // A mock question never fills these two optional fields of the shared view type in the
        // cases above; they must be unset, not just empty.
        QVERIFY(!view.secondaryText && !view.firstSeenAt);
    }

    // The interruption status decides first. Without one, or once the heard text is ready, the
    // line's own text is trimmed and shown; the other states replace it with a fixed phrase.
    void transcriptText_data()
    {
        QTest::addColumn<std::optional<Interrupted>>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain, trimmed") << std::optional<Interrupted>() << "  Hello \n" << "Hello";
        QTest::newRow("empty") << std::optional<Interrupted>() << " " << "";
        // The text "x" must not appear: while the heard part is unknown, the full text could claim
        // more than the candidate heard.
        QTest::newRow("pending") << std::optional(Interrupted::pending) << "x"
                                 << "Checking what was heard before the interruption...";
        QTest::newRow("ready") << std::optional(Interrupted::ready) << " Heard " << "Heard";
        // An empty result is meaningful, because lines with empty text get no transcript row.
        QTest::newRow("ready, nothing heard") << std::optional(Interrupted::ready) << "" << "";
        QTest::newRow("failed") << std::optional(Interrupted::failed) << "x" << "(Interrupted)";
        QTest::newRow("unavailable") << std::optional(Interrupted::unavailable) << "" << "(Interrupted)";
    }
    void transcriptText()
    {
        QFETCH(std::optional<Interrupted>, status);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const MockInterviewConversationLine line{QStringLiteral("k"), MockInterviewSpeaker::ai, text, status};
        QCOMPARE(MockSessionPresenter::transcriptText(line), shown);
    }

    // The newest question is the previous one while the interviewer follows up; otherwise a
    // question with an answer status has the live-assist tag and one without none.
    void questionTags_data()
    {
        QTest::addColumn<MockTurn>("turn");
        QTest::addColumn<bool>("newest");
        QTest::addColumn<std::optional<Answer>>("status");
        QTest::addColumn<MockQuestionTag>("tag");
        // Has an answer status as well, so it shows that following up takes precedence over the
        // live-assist tag. The next row differs in being an older question, and there the status
        // decides again.
        QTest::newRow("newest, following up") << MockTurn::FollowingUp << true << std::optional(Answer::writing)
                                              << MockQuestionTag::previousQuestion;
        QTest::newRow("older, following up") << MockTurn::FollowingUp << false << std::optional(Answer::done)
                                             << MockQuestionTag::liveAssist;
        QTest::newRow("newest, your turn") << MockTurn::YourTurn << true << std::optional(Answer::writing)
                                           << MockQuestionTag::liveAssist;
        QTest::newRow("no status, your turn") << MockTurn::YourTurn << true << std::optional<Answer>()
                                              << MockQuestionTag::none;
    }
    void questionTags()
    {
        QFETCH(MockTurn, turn);
        QFETCH(bool, newest);
        QFETCH(std::optional<Answer>, status);
        QFETCH(MockQuestionTag, tag);
        const CopilotQuestionView view = MockSessionPresenter::question(card(QStringLiteral("a"), QString(), status), 1);
        QCOMPARE(mockQuestionTag(view, newest, turn), tag);
    }

    // Every event touches only the rows it changes: an insert where a card or line comes, a
    // dataChanged of the row that changes, a remove where a line goes; never a reset. After
    // each, the lists read the same as the whole conversation presented afresh.
    void eventsChangeOnlyTheirRows_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QStringList>("log");
        // Wraps a step that needs just the conversation. Steps that also change the turn or clear
        // the log take the whole Session and are written as Step directly.
        const auto conv = [](auto f) { return Step([f](Session &s) { f(s.conversation); }); };
        using C = MockInterviewConversation;

        QTest::newRow("an answer grows") << conv([](C &c) {
            c.upsertQuestionCard(card(QStringLiteral("r2"), QStringLiteral("Partly"), Answer::writing));
        }) << QStringList{"q~1"};
        // Equal to the card stored for r1 in every field, so no row signal may follow: an update
        // without a difference must stay silent.
        QTest::newRow("the same card again") << conv([](C &c) {
            c.upsertQuestionCard(card(QStringLiteral("r1"), QStringLiteral("All of it"), Answer::done));
        }) << QStringList{};
        QTest::newRow("a new card") << conv([](C &c) { c.upsertQuestionCard(card(QStringLiteral("r3"))); })
                                    << QStringList{"q+2"};
        QTest::newRow("following up tags the newest")
            << Step([](Session &s) { s.lists.setTurn(MockTurn::FollowingUp); }) << QStringList{"q~1"};
        // Setting the turn tags row 1, and that entry is cleared from the log. The new card then
        // goes in at row 2 and takes over as newest, so row 1 must be redrawn without its
        // previous-question tag. The insert comes first in the log.
        QTest::newRow("a new card while following up") << Step([](Session &s) {
            s.lists.setTurn(MockTurn::FollowingUp);
            s.log.clear();
            s.conversation.upsertQuestionCard(card(QStringLiteral("r3")));
        }) << QStringList{"q+2", "q~1"};
        QTest::newRow("a partial caption") << conv([](C &c) { caption(c, "u2", user, "Well, I", false); })
                                           << QStringList{};
        QTest::newRow("a caption completes") << conv([](C &c) { caption(c, "u2", user, "Well, I led it.", true); })
                                             << QStringList{"t+2"};
        // The caption a2 came before u2 but stays hidden until the playback of r2 ends. So u2 is
        // first inserted at row 2, then a2 is also inserted at row 2 and pushes u2 down to row 3.
        QTest::newRow("playback settles a line before a newer one") << conv([](C &c) {
            caption(c, "u2", user, "Well, I led it.", true);
            c.playbackCompleted("r2");
        }) << QStringList{"t+2", "t+2"};
        // The partial u2 takes its place in the order without being shown. When u3 completes it
        // gets row 2; when u2 completes it goes in front, again at row 2. Appending it would give
        // "t+3".
        QTest::newRow("a caption completes before a newer shown one") << conv([](C &c) {
            caption(c, "u2", user, "Well", false);
            caption(c, "u3", user, "Next.", true);
            caption(c, "u2", user, "Well, I led it.", true);
        }) << QStringList{"t+2", "t+2"};
        // The one insert is a2, settled by its playback ending. Speech that starts without
        // interrupting a response adds no row, since u3 has no text yet.
        QTest::newRow("the candidate starts after the interviewer ended") << conv([](C &c) {
            c.playbackCompleted("r2");
            c.candidateSpeechStarted(QStringLiteral("u3"), std::nullopt);
        }) << QStringList{"t+2"};
        QTest::newRow("a shown line is edited") << conv([](C &c) { caption(c, "u1", user, "I build apps.", true); })
                                                << QStringList{"t~1"};
        // Lines that present as empty have no row, so a revision to blanks removes row 1 instead
        // of leaving an empty line.
        QTest::newRow("a line's text goes blank") << conv([](C &c) { caption(c, "u1", user, "  ", true); })
                                                   << QStringList{"t-1"};
        // Interrupting r2 brings its hidden line a2 into the list at row 2, before the heard text
        // is known. The new candidate line u3 has no text and so no row.
        QTest::newRow("barge-in: the line waits for what was heard") << conv([](C &c) {
            c.candidateSpeechStarted(QStringLiteral("u3"), QStringLiteral("r2"));
        }) << QStringList{"t+2"};
        // The second caption has a new key but the same response id. It must join the line already
        // shown for r2, so the log has just the insert caused by the interruption.
        QTest::newRow("an interrupted response keeps its one line") << conv([](C &c) {
            c.candidateSpeechStarted(std::nullopt, QStringLiteral("r2"));
            caption(c, "a2b", ai, "And one more thing.", true, QStringLiteral("r2"));
        }) << QStringList{"t+2"};
        // Replaces the text of the settled line a1, found by its response r1, with the shorter
        // heard part. The row keeps its place and only changes.
        QTest::newRow("what was heard of a shown line") << conv([](C &c) {
            c.moveTo(reduceMockInterviewInterruptedTranscript(c.turnState(), "r1", Interrupted::ready, "Tell me"));
        }) << QStringList{"t~0"};
        // Ending the session while the heard text is outstanding must not remove the line: it
        // stays at row 2 and changes its text.
        QTest::newRow("the end gives up on what was heard") << conv([](C &c) {
            c.candidateSpeechStarted(std::nullopt, QStringLiteral("r2"));
            c.moveTo(reduceMockInterviewSessionEnded(c.turnState()));
        }) << QStringList{"t+2", "t~2"};
        // The unsettled a2 is not in the list at this point, so dropping it causes no signal, and
        // the shown rows a1 and u1 stay.
        QTest::newRow("a reconnection drops only what did not show")
            << conv([](C &c) { c.moveTo(resetMockInterviewConnection(c.turnState())); }) << QStringList{};
        // Three captions exist already (a1, u1, a2), so the loop fills up to kMaxCaptions exactly
        // with partial ones that do not show. The caption "last" is one too many and pushes out
        // a1: row 0 goes, u1 becomes row 0, and "last" is inserted at row 1.
        QTest::newRow("the oldest caption goes past the cap") << conv([](C &c) {
            for (int i = 0; i < MockInterviewTurnState::kMaxCaptions - 3; ++i)
                caption(c, QStringLiteral("p%1").arg(i), user, "partial", false);
            caption(c, "last", user, "Done.", true);
        }) << QStringList{"t-0", "t+1"};
    }
    void eventsChangeOnlyTheirRows()
    {
        QFETCH(Step, step);
        QFETCH(QStringList, log);
        Session s;
        // Two cards; shown: the settled question a1 and the answer u1. a2 still plays (r2),
        // u2 is partial.
        MockInterviewConversation &c = s.conversation;
        c.upsertQuestionCard(card(QStringLiteral("r1"), QStringLiteral("All of it"), Answer::done));
        c.upsertQuestionCard(card(QStringLiteral("r2"), QString(), Answer::writing));
        // Playback brackets the caption: r1 is started, captioned and completed, and a1 is settled
        // by that. For r2 below the completing call is left out on purpose, so a2 stays hidden
        // though its caption is complete.
        c.moveTo(reduceMockInterviewPlaybackStarted(c.turnState(), "r1"));
        caption(c, "a1", ai, "Tell me about you.", true, QStringLiteral("r1"));
        c.playbackCompleted("r1");
        caption(c, "u1", user, "I build things.", true);
        c.moveTo(reduceMockInterviewPlaybackStarted(c.turnState(), "r2"));
        caption(c, "a2", ai, "What did you lead?", true, QStringLiteral("r2"));
        // Guards the row numbers in the data table: with two lines shown, the next line at the end
        // is row 2. If the setup changes, the test stops here and not at a puzzling log.
        QCOMPARE(s.lists.transcript()->count(), 2);
        s.log.clear();
        // Created after the setup, so it counts only what the step causes.
        QSignalSpy signature(s.lists.transcript(), &CopilotTranscriptRows::signatureChanged);

        step(s);

        QCOMPARE(s.log, log);
        QCOMPARE(s.lists.resetCount(), 0);
        // Builds the expected transcript from the current state alone, without the incremental
        // updates, and leaves out lines with empty text as the list does. A signal sent for the
        // wrong row or a forgotten update shows up as a difference here.
        QList<CopilotTranscriptLine> fresh;
        for (const auto &line : selectMockInterviewConversationLines(c.turnState()))
            if (!MockSessionPresenter::transcriptText(line).isEmpty())
                fresh.append(MockSessionPresenter::transcriptLine(line));
        QCOMPARE(s.lists.transcript()->count(), fresh.size());
        for (int row = 0; row < fresh.size(); ++row)
            QCOMPARE(s.lists.transcript()->at(row), fresh.at(row));
        // Every step here changes a line's length when it touches the transcript at all.
        const bool linesMoved = std::any_of(log.cbegin(), log.cend(), [](const QString &e) { return e.startsWith('t'); });
        // Ties the signature to the transcript entries of the expected log: it must change when
        // there are some and stay still when there are none, as for steps that touch just the
        // questions.
        QCOMPARE(!signature.isEmpty(), linesMoved);
        QCOMPARE(s.lists.questions()->count(), c.questionCount());
        for (int row = 0; row < c.questionCount(); ++row) {
            const CopilotQuestionView view = MockSessionPresenter::question(c.questionAt(row), row + 1);
            QCOMPARE(s.lists.questions()->value(row, "questionId").toString(), view.id);
            QCOMPARE(s.lists.questions()->value(row, "answer").toString(), view.answer);
            // Numbers count from one and are padded to two digits: row 0 reads "01", and a tenth
            // question would read "10".
            QCOMPARE(s.lists.questions()->value(row, "numberText").toString(),
                     QString::number(row + 1).rightJustified(2, QLatin1Char('0')));
            QCOMPARE(s.lists.questions()->value(row, "answerStatus").toInt(), int(view.answerStatus()));
        }
    }

    // An answer view starts on the newest question and moves to each new one, also away
    // from one the user picked; a changed answer shows without a move.
    void selectionFollowsNewQuestions()
    {
        MockInterviewConversation conversation;
        MockSessionLists lists;
        lists.setConversation(&conversation);
        conversation.setObserver(&lists);
        conversation.upsertQuestionCard(card(QStringLiteral("a")));
        conversation.upsertQuestionCard(card(QStringLiteral("b")));
        MockSelectedQuestion shown;
        // Both cards exist before the view is attached, so the start index comes from the list's
        // content and not from an insert signal.
        shown.setQuestions(lists.questions());
        QCOMPARE(shown.index(), 1);
        QVERIFY(shown.newest());
        shown.setIndex(0);
        QCOMPARE(shown.questionId(), QStringLiteral("a"));
        QVERIFY(!shown.newest());

        // The spy is created after setIndex(0), so the count below covers the update of card "a"
        // alone: one notification, with the index left at 0.
        QSignalSpy changed(&shown, &MockSelectedQuestion::changed);
        conversation.upsertQuestionCard(card(QStringLiteral("a"), QStringLiteral("Now"), Answer::writing));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(shown.index(), 0);
        QCOMPARE(shown.answer(), QStringLiteral("Now"));

        // Index 0 is still the picked one here, so this shows that a new question overrides the
        // user's choice. Index 2 is the third card, hence number 3.
        conversation.upsertQuestionCard(card(QStringLiteral("c")));
        QCOMPARE(shown.index(), 2);
        QCOMPARE(shown.question(), QStringLiteral("Question c"));
        QCOMPARE(shown.number(), 3);

        // Switching to an empty list must clear the selection; -1 stands for no question, and the
        // earlier index 2 must not survive.
        MockInterviewConversation empty;
        MockSessionLists none;
        none.setConversation(&empty);
        shown.setQuestions(none.questions());
        QCOMPARE(shown.index(), -1);
        QVERIFY(!shown.hasQuestion());
    }
};

// The tests use models and plain objects without a window, so a core application is enough. The
// moc file is included because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestMockSessionPresenter)
#include "tst_mock_session_presenter.moc"
