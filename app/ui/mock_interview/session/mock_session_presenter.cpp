/*
 * Converts mock interview cards and lines into the view types of the live interview, and picks
 * each question's tag. Everything is computed from the arguments alone, with no state kept between
 * calls.
 */
#include "mock_session_presenter.h"

#include "utils/unicode_text.h"

#include <QCoreApplication>

CopilotQuestionView MockSessionPresenter::question(const MockInterviewQuestionCard &card, int number)
{
    CopilotQuestionView view;
    view.id = card.responseId;
    view.number = number;
    view.question = card.question;
    view.answer = card.answer;
    // White space alone does not count as an answer in the status choice below.
    const bool hasAnswer = !unicode_text::trimmed(card.answer).isEmpty();
    if (!card.answerStatus) {
        view.statusOverride = CopilotAnswerStatus::none;
    } else {
        switch (*card.answerStatus) {
        case MockInterviewAnswerStatus::writing:
            // Text that has begun to arrive already shows as written; the writing state covers
            // only the wait before it.
            view.statusOverride = hasAnswer ? CopilotAnswerStatus::written : CopilotAnswerStatus::writing;
            break;
        case MockInterviewAnswerStatus::done:
            // Finished without any text is shown as a failure.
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
    // The interruption status outranks the text: whatever the line holds stays hidden behind the
    // notice while it is pending, failed or unavailable.
    if (line.interruptedStatus == S::pending)
        return QCoreApplication::translate("MockSessionPresenter", "Checking what was heard before the interruption...");
    if (line.interruptedStatus == S::failed || line.interruptedStatus == S::unavailable)
        return QCoreApplication::translate("MockSessionPresenter", "(Interrupted)");
    return unicode_text::trimmed(line.text);
}

CopilotTranscriptLine MockSessionPresenter::transcriptLine(const MockInterviewConversationLine &line)
{
    CopilotTranscriptLine shown;
    shown.id = line.key;
    shown.text = transcriptText(line);
    // Any speaker other than the AI is shown as the user.
    shown.speaker = line.speaker == MockInterviewSpeaker::ai ? CopilotSpeaker::interviewer : CopilotSpeaker::you;
    return shown;
}

MockQuestionTag mockQuestionTag(const CopilotQuestionView &question, bool newest, MockTurn turn)
{
    // Tested first, so during a follow-up the newest question gets this tag even if it has no
    // answer status.
    if (newest && turn == MockTurn::FollowingUp)
        return MockQuestionTag::previousQuestion;
    if (question.answerStatus() == CopilotAnswerStatus::none)
        return MockQuestionTag::none;
    return MockQuestionTag::liveAssist;
}
