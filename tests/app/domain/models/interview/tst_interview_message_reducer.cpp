/*
 * Checks the reducer that merges streamed interview messages by id and keeps lists derived from
 * them: question and answer pairs, speech rows and sound rows. Each upsert goes into the stored
 * message first and then into the lists, and its result tells which rows were inserted or updated.
 * List order follows the first arrival of an id, not the moment a message qualifies for a list.
 * The tests check the merged content, the reported rows, the index rules, reset and the cost of a
 * long session.
 */
#include "domain/models/interview/interview_message_reducer.h"

#include "test_environment.h"

// Lets QTest carry messages, and lists of them, as table columns.
Q_DECLARE_METATYPE(InterviewCopilotMessage)

namespace {

// Builds a message in which the texts not named in the changes stay empty. The reducer reads an
// empty text as not sent, so such a message works as a partial update.
InterviewCopilotMessage msg(const QString &id, const InterviewCopilotMessage::Changes &changes)
{
    InterviewCopilotMessage m;
    m.id = id;
    return m.copyWith(changes);
}

// Keeps repeats: a message with both sound and microphone text has two speech rows and so appears
// twice.
QStringList ids(const QList<InterviewCopilotMessage> &messages)
{
    QStringList out;
    for (const auto &m : messages)
        out.append(m.id);
    return out;
}

} // namespace

class TestInterviewMessageReducer : public QObject {
    Q_OBJECT
private slots:
    void mergesById_data()
    {
        QTest::addColumn<QList<InterviewCopilotMessage>>("upserts");
        QTest::addColumn<QList<bool>>("newPairFlags");
        QTest::addColumn<QList<InterviewCopilotMessage>>("pairs");
        QTest::addColumn<QStringList>("speechIds");

        // A question alone is already listed as a pair, but the new-pair flag waits for the
        // answer. It is true for the second upsert only; the longer answer replaces the text
        // without raising it again.
        QTest::newRow("question, then answer, then a longer answer")
            << QList{msg("A", {.question = "Q"}), msg("A", {.answer = "a"}), msg("A", {.answer = "a longer"})}
            << QList{false, true, false}
            << QList{msg("A", {.question = "Q", .answer = "a longer"})}
            << QStringList{};
        // The second upsert carries no sound, and the "s" from the first has to survive it.
        QTest::newRow("an empty text never erases")
            << QList{msg("A", {.sound = "s"}), msg("A", {.question = "Q"})}
            << QList{false, false}
            << QList{msg("A", {.question = "Q", .sound = "s"})}
            << QStringList{"A"};
        // B arrives first but gets its question after A has one. It still goes ahead of A in the
        // pairs, and its sound and microphone rows both precede A's.
        QTest::newRow("first arrival keeps its place")
            << QList{msg("B", {.sound = "b"}), msg("A", {.question = "q", .sound = "a"}),
                     msg("B", {.question = "p", .microphone = "m"})}
            << QList{false, false, false}
            << QList{msg("B", {.question = "p", .sound = "b", .microphone = "m"}), msg("A", {.question = "q", .sound = "a"})}
            << QStringList{"B", "B", "A"};
        // A sound translation without the sound itself gives neither a pair nor a speech row.
        QTest::newRow("translation only is listed nowhere")
            << QList{msg("C", {.soundTranslation = "t"})} << QList{false}
            << QList<InterviewCopilotMessage>{} << QStringList{};
        // When both texts arrive together, the first upsert is at once the new pair, and the later
        // answer is not.
        QTest::newRow("question and answer in one message")
            << QList{msg("A", {.question = "q", .answer = "a", .sound = "s", .microphone = "m"}), msg("A", {.answer = "more"})}
            << QList{true, false}
            << QList{msg("A", {.question = "q", .answer = "more", .sound = "s", .microphone = "m"})}
            << QStringList{"A", "A"};
    }
    void mergesById()
    {
        QFETCH(QList<InterviewCopilotMessage>, upserts);
        QFETCH(QList<bool>, newPairFlags);
        QFETCH(QList<InterviewCopilotMessage>, pairs);
        QFETCH(QStringList, speechIds);

        InterviewMessageReducer reducer;
        // Flags are collected per upsert, so the test sees when a pair was reported and not merely
        // that it was.
        QList<bool> flags;
        for (const auto &m : upserts)
            flags.append(reducer.upsert(m).isNewQuestionAnswerPair);
        QCOMPARE(flags, newPairFlags);
        QCOMPARE(reducer.questionAnswerPairs(), pairs);
        QCOMPARE(ids(reducer.speechToTextMessages()), speechIds);
    }

    // What a list model needs to insert or update one row at a time.
    void reportsRowChanges()
    {
        using Row = InterviewMessageRowChange;
        InterviewMessageReducer reducer;
        auto r = reducer.upsert(msg("B", {.sound = "b"}));
        QCOMPARE(r.soundRow, (Row{0, true}));
        QCOMPARE(r.soundOnlyRow, (Row{0, true}));
        // Row -1 means that the message is not in that list.
        QCOMPARE(r.questionAnswerRow, (Row{-1, false}));
        // For an id seen for the first time, the previous state is an empty message without even
        // the id.
        QCOMPARE(r.previous, InterviewCopilotMessage{});
        r = reducer.upsert(msg("A", {.question = "q", .sound = "a"}));
        QCOMPARE(r.questionAnswerRow, (Row{0, true}));
        QCOMPARE(r.soundRow, (Row{1, true}));
        QCOMPARE(r.soundOnlyRow, (Row{1, true}));
        // B enters the pair list ahead of A; its microphone row goes between B's sound and A's.
        r = reducer.upsert(msg("B", {.question = "p", .microphone = "m"}));
        // The row is new to the pairs although B itself is not new. The flag speaks of the list,
        // not of the message.
        QCOMPARE(r.questionAnswerRow, (Row{0, true}));
        // B's sound is already listed, so its row is reported as present at 0 and not as inserted.
        QCOMPARE(r.soundRow, (Row{0, false}));
        QCOMPARE(r.microphoneRow, (Row{1, true}));
        QCOMPARE(r.soundOnlyRow, (Row{0, false}));
        // What the message held before, so a list can tell what its row showed.
        QCOMPARE(r.previous, msg("B", {.sound = "b"}));
        // A was at row 0 until B went in ahead of it.
        QCOMPARE(reducer.questionAnswerRowOf("A"), 1);
        QCOMPARE(reducer.questionAnswerRowOf("nobody"), -1);
        QVERIFY(reducer.speechToTextIsMicrophone(1));
        // The sound-only list has no microphone rows, so A is at 1 there but at 2 in the speech
        // list.
        QCOMPARE(reducer.soundAt(1).id, QStringLiteral("A"));
        // The result is the stored message itself, merged: the sound of the first upsert stays.
        QCOMPARE(r.message, &reducer.questionAnswerPairAt(0));
        QCOMPARE(*r.message, msg("B", {.question = "p", .sound = "b", .microphone = "m"}));
        QCOMPARE(reducer.questionAnswerPairAt(1).id, QStringLiteral("A"));
        QCOMPARE(reducer.speechToTextAt(2).id, QStringLiteral("A"));
        // Counts the existing rows pushed down by inserts: A moved once in the pairs, when B went
        // in at 0, and once in the speech list, when B's microphone row went in at 1.
        QCOMPARE(reducer.shiftedRows(), quint64(2));
    }

    void clampsQuestionIndex_data()
    {
        QTest::addColumn<int>("pairCount");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("three pairs, below") << 3 << -1 << 0;
        // An index past the end goes back to the first pair, not to the last one: 3 of 3 gives 0.
        QTest::newRow("three pairs, past end") << 3 << 3 << 0;
        QTest::newRow("three pairs, last") << 3 << 2 << 2;
        // With no pairs there is no valid row, so the answer is -1 whatever the index.
        QTest::newRow("no pairs") << 0 << 0 << -1;
        QTest::newRow("no pairs, any index") << 0 << 5 << -1;
    }
    void clampsQuestionIndex()
    {
        QFETCH(int, pairCount);
        QFETCH(int, index);
        QFETCH(int, expected);
        InterviewMessageReducer reducer;
        for (int i = 0; i < pairCount; ++i)
            (void)reducer.upsert(msg(QString::number(i), {.question = "q"}));
        // This message has no question, so it must not count as a pair; otherwise the rows without
        // pairs would give 0 instead of -1.
        reducer.upsert(msg("sound only", {.sound = "s"}));
        QCOMPARE(reducer.clampQuestionIndex(index), expected);
    }

    void resetForgetsReportedPairs()
    {
        InterviewMessageReducer reducer;
        QVERIFY(reducer.upsert(msg("A", {.question = "q", .answer = "a"})).isNewQuestionAnswerPair);
        reducer.reset();
        QCOMPARE(reducer.questionAnswerPairCount(), 0);
        QCOMPARE(reducer.speechToTextCount(), 0);
        // The same message counts as new again, which shows that reset clears the memory of
        // reported pairs along with the lists.
        QVERIFY(reducer.upsert(msg("A", {.question = "q", .answer = "a"})).isNewQuestionAnswerPair);
    }

    // A two-hour session: streamed transcripts, questions and answers. Every message enters the
    // derived lists at their end and updates touch their own row only, so no upsert shifts rows
    // and the work per message does not depend on how long the session has run.
    void longSessionAppendsAtTheEnd()
    {
        InterviewMessageReducer reducer;
        // 7200 s / 4 s = 1800 utterances. Each makes 6 + 1 + 12 = 19 upserts, 34200 in all.
        const int utterances = 2 * 60 * 60 / 4; // one every four seconds
        for (int u = 0; u < utterances; ++u) {
            const QString sid = QStringLiteral("edge-asr-1-system-%1").arg(u);
            const QString qid = QStringLiteral("q-%1").arg(u);
            for (int part = 1; part <= 6; ++part) {
                // The transcript grows by one character per part under the same id, so parts 2 to
                // 6 update the last row and add none.
                const auto r = reducer.upsert(msg(sid, {.sound = QString(part, QLatin1Char('x'))}));
                QCOMPARE(r.soundRow.row, reducer.speechToTextCount() - 1);
            }
            auto r = reducer.upsert(msg(qid, {.question = "q"}));
            // The question goes in at the end, and the twelve answer chunks below must then update
            // that same row without inserting.
            QCOMPARE(r.questionAnswerRow, (InterviewMessageRowChange{reducer.questionAnswerPairCount() - 1, true}));
            for (int chunk = 1; chunk <= 12; ++chunk) {
                r = reducer.upsert(msg(qid, {.answer = QString(chunk, QLatin1Char('a'))}));
                QCOMPARE(r.questionAnswerRow, (InterviewMessageRowChange{reducer.questionAnswerPairCount() - 1, false}));
                // Only the first chunk completes the pair; the other eleven just lengthen the
                // answer.
                QCOMPARE(r.isNewQuestionAnswerPair, chunk == 1);
            }
        }
        QCOMPARE(reducer.shiftedRows(), quint64(0));
        // Speech and question use separate ids, so each utterance leaves two messages: 3600
        // stored, with 1800 in each of the two lists.
        QCOMPARE(reducer.messageCount(), 2 * utterances);
        QCOMPARE(reducer.questionAnswerPairCount(), utterances);
        QCOMPARE(reducer.speechToTextCount(), utterances);
        QCOMPARE(reducer.questionAnswerPairAt(utterances - 1).answer, QString(12, QLatin1Char('a')));
    }
};

KESTROVA_TEST_MAIN(TestInterviewMessageReducer)
#include "tst_interview_message_reducer.moc"
