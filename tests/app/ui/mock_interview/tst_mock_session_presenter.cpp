#include "ui/mock_interview/session/mock_selected_question.h"
#include "ui/mock_interview/session/mock_session_presenter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Answer = MockInterviewAnswerStatus;
using Interrupted = MockInterviewInterruptedTranscriptStatus;

MockInterviewQuestionCard card(const QString &id, const QString &answer = QString(),
                               std::optional<Answer> status = std::nullopt)
{
    return {id, QStringLiteral("Question ") + id, answer, status};
}

MockQuestionRow row(const MockInterviewQuestionCard &c, int number, MockQuestionTag tag = MockQuestionTag::none)
{
    return {MockSessionPresenter::question(c, number), tag};
}

} // namespace

class TestMockSessionPresenter : public QObject {
    Q_OBJECT
private slots:
    void answerStatusOfACard_data()
    {
        QTest::addColumn<std::optional<Answer>>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<CopilotAnswerStatus>("shown");
        QTest::newRow("no status") << std::optional<Answer>() << "Some text" << CopilotAnswerStatus::none;
        QTest::newRow("writing with text") << std::optional(Answer::writing) << "Partly" << CopilotAnswerStatus::written;
        QTest::newRow("writing, blank") << std::optional(Answer::writing) << " \n" << CopilotAnswerStatus::writing;
        QTest::newRow("done with text") << std::optional(Answer::done) << "All" << CopilotAnswerStatus::written;
        QTest::newRow("done, empty") << std::optional(Answer::done) << "" << CopilotAnswerStatus::failed;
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
        QVERIFY(!view.secondaryText && !view.firstSeenAt);
    }

    void transcriptText_data()
    {
        QTest::addColumn<std::optional<Interrupted>>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain, trimmed") << std::optional<Interrupted>() << "  Hello \n" << "Hello";
        QTest::newRow("empty") << std::optional<Interrupted>() << " " << "";
        QTest::newRow("pending") << std::optional(Interrupted::pending) << "x"
                                 << "Checking what was heard before the interruption...";
        QTest::newRow("ready") << std::optional(Interrupted::ready) << " Heard " << "Heard";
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
        QTest::addColumn<int>("question");
        QTest::addColumn<MockQuestionTag>("tag");
        QTest::newRow("newest, following up") << MockTurn::FollowingUp << 1 << MockQuestionTag::previousQuestion;
        QTest::newRow("older, following up") << MockTurn::FollowingUp << 0 << MockQuestionTag::liveAssist;
        QTest::newRow("newest, your turn") << MockTurn::YourTurn << 1 << MockQuestionTag::liveAssist;
        QTest::newRow("no status, your turn") << MockTurn::YourTurn << 2 << MockQuestionTag::none;
    }
    void questionTags()
    {
        QFETCH(MockTurn, turn);
        QFETCH(int, question);
        QFETCH(MockQuestionTag, tag);
        MockSessionPresenter p;
        p.turn = turn;
        p.questions = {MockSessionPresenter::question(card(QStringLiteral("a"), QStringLiteral("x"), Answer::done), 1),
                       MockSessionPresenter::question(card(QStringLiteral("b"), QString(), Answer::writing), 2)};
        const CopilotQuestionView noStatus = MockSessionPresenter::question(card(QStringLiteral("c")), 3);
        QCOMPARE(mockQuestionTag(p, question == 2 ? noStatus : p.questions.at(question)), tag);
    }

    // Cards arrive and change one at a time: inserts and row changes, never a reset; the
    // transcript's signature moves when a line comes or grows.
    void listsChangeRowByRow()
    {
        MockQuestionList questions;
        QAbstractItemModelTester questionsTester(&questions, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&questions, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&questions, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&questions, &QAbstractItemModel::dataChanged);
        const auto a = card(QStringLiteral("a"), QString(), Answer::writing);
        questions.setRows({row(a, 1)});
        questions.setRows({row(card(QStringLiteral("a"), QStringLiteral("Ans"), Answer::writing), 1, MockQuestionTag::liveAssist),
                           row(card(QStringLiteral("b")), 2)});
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(questions.value(0, "numberText").toString(), QStringLiteral("01"));
        QCOMPARE(questions.value(0, "answerStatus").toInt(), int(CopilotAnswerStatus::written));
        QCOMPARE(questions.value(0, "questionTag").toInt(), int(MockQuestionTag::liveAssist));
        QCOMPARE(questions.value(1, "writing").toBool(), false);

        MockTranscriptList lines;
        QAbstractItemModelTester linesTester(&lines, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy signature(&lines, &CopilotTranscriptRows::signatureChanged);
        CopilotTranscriptLine first{QStringLiteral("c1"), QStringLiteral("Hi"), std::nullopt, CopilotSpeaker::you, std::nullopt};
        lines.setLines({first});
        QCOMPARE(signature.count(), 1);
        lines.setLines({first});
        QCOMPARE(signature.count(), 1);
        first.text = QStringLiteral("Hi there");
        lines.setLines({first});
        QCOMPARE(signature.count(), 2);
        QCOMPARE(lines.value(0, "speaker").toInt(), int(CopilotSpeaker::you));
        QCOMPARE(lines.value(0, "lineId").toString(), QStringLiteral("c1"));
    }

    // An answer view starts on the newest question and moves to each new one, also away
    // from one the user picked; a changed answer shows without a move.
    void selectionFollowsNewQuestions()
    {
        MockQuestionList questions;
        questions.setRows({row(card(QStringLiteral("a")), 1), row(card(QStringLiteral("b")), 2)});
        MockSelectedQuestion shown;
        shown.setQuestions(&questions);
        QCOMPARE(shown.index(), 1);
        QVERIFY(shown.newest());
        shown.setIndex(0);
        QCOMPARE(shown.questionId(), QStringLiteral("a"));
        QVERIFY(!shown.newest());

        questions.setRows({row(card(QStringLiteral("a"), QStringLiteral("Now"), Answer::writing), 1),
                           row(card(QStringLiteral("b")), 2)});
        QCOMPARE(shown.index(), 0);
        QCOMPARE(shown.answer(), QStringLiteral("Now"));

        questions.setRows({row(card(QStringLiteral("a")), 1), row(card(QStringLiteral("b")), 2),
                           row(card(QStringLiteral("c")), 3)});
        QCOMPARE(shown.index(), 2);
        QCOMPARE(shown.question(), QStringLiteral("Question c"));
        QCOMPARE(shown.number(), 3);

        MockQuestionList empty;
        shown.setQuestions(&empty);
        QCOMPARE(shown.index(), -1);
        QVERIFY(!shown.hasQuestion());
    }
};

QTEST_GUILESS_MAIN(TestMockSessionPresenter)
#include "tst_mock_session_presenter.moc"
