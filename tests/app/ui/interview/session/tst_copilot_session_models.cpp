/*
 * Tests the question and transcript lists that a view shows during a live session. Messages go
 * through Session::merge(): the store upserts the message, and what it returns tells the lists
 * which rows to insert or change. The presenter set on the lists decides which lines and texts
 * appear. The tests compare row ids, the order of model signals and the transcript's signature,
 * and they check that the lists grow and change mode without a reset.
 */
#include "ui/interview/session/copilot_session_models.h"

#include "test_environment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Microphone text comes last, after question and answer, so callers pass {} for the two they skip.
InterviewCopilotMessage msg(const QString &id, const QString &sound, const QString &question = {},
                            const QString &answer = {}, const QString &microphone = {})
{
    InterviewCopilotMessage m;
    m.id = id;
    m.sound = sound;
    m.question = question;
    m.answer = answer;
    m.microphone = microphone;
    return m;
}

// Every structural change a view would see, in order.
struct ModelLog {
    QStringList events;
    // The lambdas keep a pointer to this log, so it must stay in place for as long as the model
    // can signal. Changes are logged with row numbers only, without the roles.
    void watch(QAbstractItemModel *model, const QString &name)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                         [this, name](const QModelIndex &, int first, int last) {
                             events << QStringLiteral("%1 insert %2-%3").arg(name).arg(first).arg(last);
                         });
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this, name](const QModelIndex &from, const QModelIndex &to) {
                             events << QStringLiteral("%1 change %2-%3").arg(name).arg(from.row()).arg(to.row());
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, model,
                         [this, name] { events << name + QStringLiteral(" reset"); });
        // Only the first removed row is written down.
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                         [this, name](const QModelIndex &, int first, int) {
                             events << QStringLiteral("%1 remove %2").arg(name).arg(first);
                         });
    }
};

// The session's store and the lists over it; a message merges into the store and the lists
// follow the rows it changed.
struct Session {
    // Declared before the lists, which take its address when they are built.
    InterviewMessageReducer store;
    CopilotSessionLists lists{&store};
    void merge(const InterviewCopilotMessage &m) { lists.apply(store.upsert(m)); }
};

// Returns row ids, not the spoken text: message id, slash and source, such as "1/sound". That
// shows both which lines exist and their order.
QStringList texts(const CopilotTranscriptListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), CopilotTranscriptListModel::IdRole).toString();
    return out;
}

} // namespace

class TestCopilotSessionModels : public QObject {
    Q_OBJECT
private slots:
    // The lists grow row by row as messages merge: inserts for new rows, dataChanged for
    // rows that grew, never a reset.
    void messagesBecomeRowsIncrementally()
    {
        Session session;
        CopilotSessionLists &lists = session.lists;
        // Qt's model tester watches the model's signals and fails the test when row counts or
        // indexes do not agree with them.
        QAbstractItemModelTester questionTester(lists.questions());
        QAbstractItemModelTester transcriptTester(lists.transcript());
        ModelLog log;
        log.watch(lists.questions(), QStringLiteral("q"));
        log.watch(lists.transcript(), QStringLiteral("t"));
        // The second value is double stream. With it on, microphone text gets a line of its own.
        lists.setPresenter({std::nullopt, true, {}});

        session.merge(msg(QStringLiteral("1"), QStringLiteral("Tell me")));
        session.merge(msg(QStringLiteral("1"), QStringLiteral("Tell me about you"), QStringLiteral("About you?")));
        session.merge(msg(QStringLiteral("1"), QStringLiteral("Tell me about you"), QStringLiteral("About you?"),
                          QStringLiteral("I build"), QStringLiteral("Sure")));
        session.merge(msg(QStringLiteral("2"), QStringLiteral("Next")));
        // First merge: one transcript row. Second: the new question is inserted, then the longer
        // sound changes row 0. Third: the answer changes the question row, and the microphone text
        // becomes transcript row 1. Fourth: row 2. The order also fixes that questions are updated
        // before the transcript within one merge.
        QCOMPARE(log.events, (QStringList{"t insert 0-0", "q insert 0-0", "t change 0-0", "q change 0-0",
                                          "t insert 1-1", "t insert 2-2"}));
        QCOMPARE(texts(*lists.transcript()), (QStringList{"1/sound", "1/microphone", "2/sound"}));
        QCOMPARE(lists.transcript()->lastText(), QStringLiteral("Next"));
        QCOMPARE(lists.resetCount(), 0);
    }

    // A message that arrived with transcript only and later gains a question comes before
    // the questions of later messages, which move up one number.
    void lateQuestionRenumbersLaterRows()
    {
        Session session;
        CopilotSessionLists &lists = session.lists;
        QAbstractItemModelTester tester(lists.questions());
        lists.setPresenter({std::nullopt, true, {}});
        session.merge(msg(QStringLiteral("early"), QStringLiteral("hmm")));
        // At this point "late" is the only question and has number 1. The next merge puts "early"
        // in front of it, so its number text becomes "02" although its own message did not change.
        session.merge(msg(QStringLiteral("late"), QString(), QStringLiteral("Q late")));
        session.merge(msg(QStringLiteral("early"), QStringLiteral("hmm"), QStringLiteral("Q early")));
        const CopilotQuestionListModel *model = lists.questions();
        QCOMPARE(model->at(0).id, QStringLiteral("early"));
        QCOMPARE(model->at(0).number, 1);
        QCOMPARE(model->at(1).id, QStringLiteral("late"));
        QCOMPARE(model->data(model->index(1), CopilotQuestionListModel::NumberTextRole).toString(), QStringLiteral("02"));
    }

    // The transcript's signature moves for a new line or a longer text, not for a translation.
    void signatureFollowsTextLength()
    {
        Session session;
        CopilotSessionLists &lists = session.lists;
        // With only the original shown, the translation merged below leaves the visible text as it
        // is.
        lists.setPresenter({CopilotTranslationMode::onlyOriginal, true, {}});
        QSignalSpy signature(lists.transcript(), &CopilotTranscriptListModel::signatureChanged);
        InterviewCopilotMessage m = msg(QStringLiteral("1"), QStringLiteral("Hello"));
        session.merge(m);
        QCOMPARE(signature.count(), 1);
        m.soundTranslation = QStringLiteral("Bonjour");
        session.merge(m);
        QCOMPARE(signature.count(), 1);
        // The text grows from 5 to 11 characters on the same line, which is enough to move the
        // signature.
        m.sound = QStringLiteral("Hello there");
        session.merge(m);
        QCOMPARE(signature.count(), 2);
        session.merge(msg(QStringLiteral("2"), QStringLiteral("Hi")));
        QCOMPARE(signature.count(), 3);
    }

    // A new display mode redraws in place; single stream drops the microphone lines and
    // double stream brings them back where they belong.
    void presenterChangeRedrawsWithoutReset()
    {
        Session session;
        CopilotSessionLists &lists = session.lists;
        QAbstractItemModelTester tester(lists.transcript());
        lists.setPresenter({std::nullopt, true, {}});
        session.merge(msg(QStringLiteral("1"), QStringLiteral("a"), {}, {}, QStringLiteral("b")));
        session.merge(msg(QStringLiteral("2"), QStringLiteral("c"), {}, {}, QStringLiteral("d")));
        session.merge(msg(QStringLiteral("3"), QStringLiteral("e")));
        // Takes out the two microphone lines already shown; the sound lines close up and keep
        // their order.
        lists.setPresenter({std::nullopt, false, {}});
        QCOMPARE(texts(*lists.transcript()), (QStringList{"1/sound", "2/sound", "3/sound"}));
        // Single stream lines carry no speaker, which this role reports as -1.
        QCOMPARE(lists.transcript()->data(lists.transcript()->index(0), CopilotTranscriptListModel::SpeakerRole), QVariant(-1));
        // The microphone text arrives while such lines are hidden. It is still kept in the store,
        // which is why "4/microphone" can appear once double stream is back.
        session.merge(msg(QStringLiteral("4"), QStringLiteral("f"), {}, {}, QStringLiteral("g")));
        QCOMPARE(texts(*lists.transcript()), (QStringList{"1/sound", "2/sound", "3/sound", "4/sound"}));
        lists.setPresenter({std::nullopt, true, {}});
        // Each microphone line returns directly after the sound line of its own message and not at
        // the end. Message 3 has none.
        QCOMPARE(texts(*lists.transcript()), (QStringList{"1/sound", "1/microphone", "2/sound", "2/microphone",
                                                          "3/sound", "4/sound", "4/microphone"}));
        QCOMPARE(lists.transcript()->lastText(), QStringLiteral("g"));
        QCOMPARE(lists.resetCount(), 0);
        // The store and the lists are emptied by separate calls. Clearing at the end of a session
        // is the one place in these tests where a reset is expected.
        session.store.reset();
        lists.clear();
        QCOMPARE(lists.transcript()->count(), 0);
        QCOMPARE(lists.resetCount(), 1);
    }

    // Lists opened over a session already under way show the same rows as lists that
    // followed it message by message.
    void listsOpenedLateMatchIncrementalApply()
    {
        // Message 1 comes back after message 2, now with a question and microphone text. It must
        // keep its first place, so its question is number 1 although Q2 arrived earlier.
        const QList<InterviewCopilotMessage> stream{
            msg(QStringLiteral("1"), QStringLiteral("a")),
            msg(QStringLiteral("2"), QString(), QStringLiteral("Q2")),
            msg(QStringLiteral("1"), QStringLiteral("a b"), QStringLiteral("Q1"), {}, QStringLiteral("me")),
            msg(QStringLiteral("3"), QStringLiteral("c")),
        };
        Session incremental;
        for (const InterviewCopilotMessage &m : stream)
            incremental.merge(m);
        // Built over a store that is already full, with no apply() call. Both sets of lists keep
        // their default presenter, so their rows can be compared directly.
        CopilotSessionLists caughtUp(&incremental.store);
        QAbstractItemModelTester tester(caughtUp.questions());
        QCOMPARE(texts(*caughtUp.transcript()), texts(*incremental.lists.transcript()));
        QCOMPARE(caughtUp.transcript()->signature(), incremental.lists.transcript()->signature());
        QCOMPARE(caughtUp.transcript()->lastText(), QStringLiteral("c"));
        // Message 3 has only sound, so it adds a transcript line but no question.
        QCOMPARE(caughtUp.questions()->count(), 2);
        QCOMPARE(caughtUp.questions()->at(0).id, QStringLiteral("1"));
        QCOMPARE(caughtUp.questions()->at(1).number, 2);
    }
};

KESTROVA_TEST_MAIN(TestCopilotSessionModels)
#include "tst_copilot_session_models.moc"
