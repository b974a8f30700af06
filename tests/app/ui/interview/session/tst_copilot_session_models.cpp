#include "ui/interview/session/copilot_session_models.h"

#include "test_environment.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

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
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                         [this, name](const QModelIndex &, int first, int) {
                             events << QStringLiteral("%1 remove %2").arg(name).arg(first);
                         });
    }
};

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
        CopilotSessionLists lists;
        QAbstractItemModelTester questionTester(lists.questions());
        QAbstractItemModelTester transcriptTester(lists.transcript());
        ModelLog log;
        log.watch(lists.questions(), QStringLiteral("q"));
        log.watch(lists.transcript(), QStringLiteral("t"));
        lists.setPresenter({std::nullopt, true, {}});

        lists.apply(msg(QStringLiteral("1"), QStringLiteral("Tell me")));
        lists.apply(msg(QStringLiteral("1"), QStringLiteral("Tell me about you"), QStringLiteral("About you?")));
        lists.apply(msg(QStringLiteral("1"), QStringLiteral("Tell me about you"), QStringLiteral("About you?"),
                        QStringLiteral("I build"), QStringLiteral("Sure")));
        lists.apply(msg(QStringLiteral("2"), QStringLiteral("Next")));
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
        CopilotSessionLists lists;
        QAbstractItemModelTester tester(lists.questions());
        lists.setPresenter({std::nullopt, true, {}});
        lists.apply(msg(QStringLiteral("early"), QStringLiteral("hmm")));
        lists.apply(msg(QStringLiteral("late"), QString(), QStringLiteral("Q late")));
        lists.apply(msg(QStringLiteral("early"), QStringLiteral("hmm"), QStringLiteral("Q early")));
        const CopilotQuestionListModel *model = lists.questions();
        QCOMPARE(model->at(0).id, QStringLiteral("early"));
        QCOMPARE(model->at(0).number, 1);
        QCOMPARE(model->at(1).id, QStringLiteral("late"));
        QCOMPARE(model->data(model->index(1), CopilotQuestionListModel::NumberTextRole).toString(), QStringLiteral("02"));
    }

    // The transcript's signature moves for a new line or a longer text, not for a translation.
    void signatureFollowsTextLength()
    {
        CopilotSessionLists lists;
        lists.setPresenter({CopilotTranslationMode::onlyOriginal, true, {}});
        QSignalSpy signature(lists.transcript(), &CopilotTranscriptListModel::signatureChanged);
        InterviewCopilotMessage m = msg(QStringLiteral("1"), QStringLiteral("Hello"));
        lists.apply(m);
        QCOMPARE(signature.count(), 1);
        m.soundTranslation = QStringLiteral("Bonjour");
        lists.apply(m);
        QCOMPARE(signature.count(), 1);
        m.sound = QStringLiteral("Hello there");
        lists.apply(m);
        QCOMPARE(signature.count(), 2);
        lists.apply(msg(QStringLiteral("2"), QStringLiteral("Hi")));
        QCOMPARE(signature.count(), 3);
    }

    // A new display mode redraws in place; single stream drops the microphone lines.
    void presenterChangeRedrawsWithoutReset()
    {
        CopilotSessionLists lists;
        QAbstractItemModelTester tester(lists.transcript());
        lists.setPresenter({std::nullopt, true, {}});
        lists.apply(msg(QStringLiteral("1"), QStringLiteral("a"), {}, {}, QStringLiteral("b")));
        lists.apply(msg(QStringLiteral("2"), QStringLiteral("c")));
        lists.setPresenter({std::nullopt, false, {}});
        QCOMPARE(texts(*lists.transcript()), (QStringList{"1/sound", "2/sound"}));
        QCOMPARE(lists.transcript()->data(lists.transcript()->index(0), CopilotTranscriptListModel::SpeakerRole), QVariant(-1));
        QCOMPARE(lists.resetCount(), 0);
        lists.clear();
        QCOMPARE(lists.transcript()->count(), 0);
        QCOMPARE(lists.resetCount(), 1);
    }

    // Catching up from whole lists lands on the same rows as merging message by message.
    void resyncMatchesIncrementalApply()
    {
        const QList<InterviewCopilotMessage> stream{
            msg(QStringLiteral("1"), QStringLiteral("a")),
            msg(QStringLiteral("2"), QString(), QStringLiteral("Q2")),
            msg(QStringLiteral("1"), QStringLiteral("a b"), QStringLiteral("Q1"), {}, QStringLiteral("me")),
            msg(QStringLiteral("3"), QStringLiteral("c")),
        };
        CopilotSessionLists incremental, caughtUp;
        QAbstractItemModelTester tester(caughtUp.questions());
        QHash<QString, InterviewCopilotMessage> merged;
        QList<QString> order;
        for (const InterviewCopilotMessage &m : stream) {
            incremental.apply(m);
            if (!merged.contains(m.id))
                order << m.id;
            merged[m.id] = m;
            QList<InterviewCopilotMessage> speech, pairs;
            for (const QString &id : order) {
                const InterviewCopilotMessage &x = merged[id];
                if (!x.sound.isEmpty())
                    speech << x;
                if (!x.microphone.isEmpty())
                    speech << x;
                if (!x.question.isEmpty() || !x.answer.isEmpty())
                    pairs << x;
            }
            caughtUp.resync(speech, pairs);
        }
        QCOMPARE(texts(*caughtUp.transcript()), texts(*incremental.transcript()));
        QCOMPARE(caughtUp.questions()->count(), 2);
        QCOMPARE(caughtUp.questions()->at(0).id, QStringLiteral("1"));
        QCOMPARE(caughtUp.questions()->at(1).number, 2);
    }
};

KESTROVA_TEST_MAIN(TestCopilotSessionModels)
#include "tst_copilot_session_models.moc"
