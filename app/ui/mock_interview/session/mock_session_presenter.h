#pragma once

#include "ui/interview/session/copilot_session_models.h"
#include "ui/interview/session/copilot_session_presenter.h"
#include "ui/mock_interview/session/mock_turn.h"

#include <QList>

class MockInterviewSessionCoordinator;

// The tag beside a question of the mock interview's answer views.
enum class MockQuestionTag { none, previousQuestion, liveAssist };

// What the session views show of one coordinator, made fresh on every change: the question
// cards as live-interview questions, the conversation as transcript lines, and the turn.
struct MockSessionPresenter {
    QList<CopilotQuestionView> questions;
    QList<CopilotTranscriptLine> transcript;
    MockTurn turn = MockTurn::Connecting;

    static MockSessionPresenter of(const MockInterviewSessionCoordinator &session);
    static CopilotQuestionView question(const MockInterviewQuestionCard &card, int number);
    // Empty when the line shows nothing.
    static QString transcriptText(const MockInterviewConversationLine &line);
};

// "Previous question" on the newest question while the interviewer follows up on it; no tag
// without an answer; else "live assist".
MockQuestionTag mockQuestionTag(const MockSessionPresenter &presenter, const CopilotQuestionView &question);

// One question as the answer views' rows read it (the roles of CopilotQuestionListModel).
struct MockQuestionRow {
    CopilotQuestionView view;
    MockQuestionTag tag = MockQuestionTag::none;
    bool operator==(const MockQuestionRow &) const = default;
};

// The questions of a mock session for the live-interview views.
class MockQuestionList : public RowList<MockQuestionRow> {
public:
    explicit MockQuestionList(QObject *parent = nullptr);
};

// The transcript of a mock session for the live-interview views.
class MockTranscriptList : public RowList<CopilotTranscriptLine, CopilotTranscriptRows> {
public:
    explicit MockTranscriptList(QObject *parent = nullptr);
    void setLines(const QList<CopilotTranscriptLine> &lines);
    quint64 signature() const override { return m_signature; }

private:
    quint64 m_signature = 0;
};
