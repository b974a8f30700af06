#pragma once

#include "domain/models/mock_interview/mock_interview_turn.h"
#include "ui/interview/session/copilot_session_presenter.h"
#include "ui/mock_interview/session/mock_turn.h"

// The tag beside a question of the mock interview's answer views.
enum class MockQuestionTag { none, previousQuestion, liveAssist };

// How one question card or conversation line of a mock session shows in the live interview's
// question and transcript views. Pure: the list models call it for the row they are asked for.
struct MockSessionPresenter {
    static CopilotQuestionView question(const MockInterviewQuestionCard &card, int number);
    // Empty when the line shows nothing.
    static QString transcriptText(const MockInterviewConversationLine &line);
    static CopilotTranscriptLine transcriptLine(const MockInterviewConversationLine &line);
};

// "Previous question" on the newest question while the interviewer follows up on it; no tag
// without an answer; else "live assist".
MockQuestionTag mockQuestionTag(const CopilotQuestionView &question, bool newest, MockTurn turn);
