#pragma once

#include "domain/models/mock_interview/mock_interview_conversation.h"
#include "ui/interview/session/copilot_session_models.h"
#include "ui/mock_interview/session/mock_session_presenter.h"

// The question cards of a mock session with the roles of the live interview's question list
// (CopilotQuestionListModel), plus "questionTag" (MockQuestionTag). Rows are read from the
// conversation when asked for; the model keeps none of its own.
class MockQuestionListModel : public RowListModel {
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NumberRole,
        NumberTextRole,
        QuestionRole,
        SecondaryTextRole,
        AnswerRole,
        ClockTimeRole,
        WritingRole,
        AnswerStatusRole,
        QuestionTagRole,
    };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class MockSessionLists;
    const MockInterviewConversation *m_store = nullptr;
    MockTurn m_turn = MockTurn::Connecting;
};

// The lines of a mock session for the live interview's transcript views, read from the
// conversation when asked for.
class MockTranscriptListModel : public CopilotTranscriptRows {
public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, SecondaryTextRole, SpeakerRole, ClockTimeRole };
    using CopilotTranscriptRows::CopilotTranscriptRows;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    quint64 signature() const override { return m_signature; }
    CopilotTranscriptLine at(int row) const;

private:
    friend class MockSessionLists;
    const MockInterviewConversation *m_store = nullptr;
    quint64 m_signature = 0;
    quint64 m_toldSignature = 0; // as signatureChanged last said
};

// Presents one session's conversation as the two list models, following its row changes:
// a new card or line is an insert, a changed one a dataChanged of its row, a line that goes
// a remove. Only showing another conversation resets them.
class MockSessionLists : public MockInterviewConversationObserver {
public:
    MockSessionLists() = default;
    MockSessionLists(const MockSessionLists &) = delete;
    MockSessionLists &operator=(const MockSessionLists &) = delete;

    MockQuestionListModel *questions() { return &m_questions; }
    MockTranscriptListModel *transcript() { return &m_transcript; }

    // The conversation shown (null: none). The caller makes this the conversation's observer.
    void setConversation(const MockInterviewConversation *store);
    // The session's turn, which tags the newest question while the interviewer follows up.
    void setTurn(MockTurn turn);

    // Model resets since creation: only setConversation() makes one.
    int resetCount() const { return m_resets; }

    void questionInserting(int row) override;
    void questionInserted(int row) override;
    void questionChanged(int row) override;
    void lineInserting(int row) override;
    void lineInserted(int row) override;
    void lineRemoving(int row, const MockInterviewConversationLine &was) override;
    void lineRemoved(int row) override;
    void lineChanged(int row, const MockInterviewConversationLine &was) override;
    void linesSettled() override;

private:
    static quint64 lineSignature(const CopilotTranscriptLine &line);
    void changedQuestion(int row);

    MockQuestionListModel m_questions;
    MockTranscriptListModel m_transcript;
    int m_resets = 0;
};
