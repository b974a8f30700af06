#include "mock_session_presenter.h"

#include "application/mock_interview/mock_interview_session_coordinator.h"
#include "utils/unicode_text.h"

#include <QCoreApplication>

CopilotQuestionView MockSessionPresenter::question(const MockInterviewQuestionCard &card, int number)
{
    CopilotQuestionView view;
    view.id = card.responseId;
    view.number = number;
    view.question = card.question;
    view.answer = card.answer;
    const bool hasAnswer = !unicode_text::trimmed(card.answer).isEmpty();
    if (!card.answerStatus) {
        view.statusOverride = CopilotAnswerStatus::none;
    } else {
        switch (*card.answerStatus) {
        case MockInterviewAnswerStatus::writing:
            view.statusOverride = hasAnswer ? CopilotAnswerStatus::written : CopilotAnswerStatus::writing;
            break;
        case MockInterviewAnswerStatus::done:
            view.statusOverride = hasAnswer ? CopilotAnswerStatus::written : CopilotAnswerStatus::failed;
            break;
        case MockInterviewAnswerStatus::failed:
            view.statusOverride = CopilotAnswerStatus::failed;
            break;
        }
    }
    return view;
}

QString MockSessionPresenter::transcriptText(const MockInterviewConversationLine &line)
{
    using S = MockInterviewInterruptedTranscriptStatus;
    if (line.interruptedStatus == S::pending)
        return QCoreApplication::translate("MockSessionPresenter", "Checking what was heard before the interruption...");
    if (line.interruptedStatus == S::failed || line.interruptedStatus == S::unavailable)
        return QCoreApplication::translate("MockSessionPresenter", "(Interrupted)");
    return unicode_text::trimmed(line.text);
}

MockSessionPresenter MockSessionPresenter::of(const MockInterviewSessionCoordinator &session)
{
    MockSessionPresenter p;
    const auto &cards = session.questionCards();
    for (int i = 0; i < cards.size(); ++i)
        p.questions.append(question(cards.at(i), i + 1));
    for (const auto &line : selectMockInterviewConversationLines(session.turnState())) {
        const QString text = transcriptText(line);
        if (text.isEmpty())
            continue;
        CopilotTranscriptLine shown;
        shown.id = line.key;
        shown.text = text;
        shown.speaker = line.speaker == MockInterviewSpeaker::ai ? CopilotSpeaker::interviewer : CopilotSpeaker::you;
        p.transcript.append(shown);
    }
    p.turn = MockTurnIndicator::turnOf(session.phase(), session.turnState().phase,
                                       session.awaitingQuestionCardFor().has_value(), !cards.isEmpty());
    return p;
}

MockQuestionTag mockQuestionTag(const MockSessionPresenter &presenter, const CopilotQuestionView &question)
{
    if (!presenter.questions.isEmpty() && question.id == presenter.questions.last().id
        && presenter.turn == MockTurn::FollowingUp)
        return MockQuestionTag::previousQuestion;
    if (question.answerStatus() == CopilotAnswerStatus::none)
        return MockQuestionTag::none;
    return MockQuestionTag::liveAssist;
}

MockQuestionList::MockQuestionList(QObject *parent)
    : RowList<MockQuestionRow>(
          {
              {"questionId", [](const MockQuestionRow &r) { return QVariant(r.view.id); }},
              {"number", [](const MockQuestionRow &r) { return QVariant(r.view.number); }},
              {"numberText",
               [](const MockQuestionRow &r) {
                   return QVariant(QString::number(r.view.number).rightJustified(2, QLatin1Char('0')));
               }},
              {"question", [](const MockQuestionRow &r) { return QVariant(r.view.question); }},
              {"secondaryText", [](const MockQuestionRow &) { return QVariant(QString()); }},
              {"answer", [](const MockQuestionRow &r) { return QVariant(r.view.answer); }},
              {"clockTime", [](const MockQuestionRow &) { return QVariant(QString()); }},
              {"writing", [](const MockQuestionRow &r) { return QVariant(r.view.isWriting()); }},
              {"answerStatus", [](const MockQuestionRow &r) { return QVariant(int(r.view.answerStatus())); }},
              {"questionTag", [](const MockQuestionRow &r) { return QVariant(int(r.tag)); }},
          },
          parent)
{
}

MockTranscriptList::MockTranscriptList(QObject *parent)
    : RowList<CopilotTranscriptLine, CopilotTranscriptRows>(
          {
              rowRole("lineId", &CopilotTranscriptLine::id),
              rowRole("text", &CopilotTranscriptLine::text),
              {"secondaryText", [](const CopilotTranscriptLine &l) { return QVariant(l.secondaryText.value_or(QString())); }},
              // -1: no speaker; else CopilotSpeaker's value.
              {"speaker", [](const CopilotTranscriptLine &l) { return QVariant(l.speaker ? int(*l.speaker) : -1); }},
              {"clockTime", [](const CopilotTranscriptLine &) { return QVariant(QString()); }},
          },
          parent)
{
}

void MockTranscriptList::setLines(const QList<CopilotTranscriptLine> &lines)
{
    setRows(lines);
    // Changes when a line comes or goes or a line's text changes length.
    quint64 signature = quint64(lines.size());
    for (const auto &line : lines)
        signature = signature * 31 + qHash(line.id, 0x9e3779b97f4a7c15ULL) + quint64(line.text.size()) * 0x100000001b3ULL;
    if (signature == m_signature)
        return;
    m_signature = signature;
    emit signatureChanged();
}
