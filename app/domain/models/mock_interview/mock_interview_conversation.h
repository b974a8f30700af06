#pragma once

#include "mock_interview_turn.h"

#include <QHash>
#include <QList>
#include <QString>

// Told of every change to what a conversation shows, one row at a time, so list models can
// follow it without rows of their own. Between an "…ing" call and its "…ed" the conversation
// still shows the rows as they were; after it, as they are.
class MockInterviewConversationObserver {
public:
    virtual ~MockInterviewConversationObserver() = default;
    virtual void questionInserting(int row) = 0;
    virtual void questionInserted(int row) = 0;
    virtual void questionChanged(int row) = 0;
    virtual void lineInserting(int row) = 0;
    virtual void lineInserted(int row) = 0;
    // `was` is the line as it showed: its caption may be gone already.
    virtual void lineRemoving(int row, const MockInterviewConversationLine &was) = 0;
    virtual void lineRemoved(int row) = 0;
    virtual void lineChanged(int row, const MockInterviewConversationLine &was) = 0;
    // After the line changes of one step, when there were any.
    virtual void linesSettled() = 0;
};

// The conversation of one live mock interview, held once: the turn state the reducers move on,
// the question cards, and which of the conversation lines show (a line whose text says
// nothing does not). Each step reports the rows it inserted, changed or removed. The steps of
// every turn (a caption, a question card, the interviewer's voice ending, the candidate
// starting to speak) work in place and find their rows through indexes, so they cost the same
// late in a long session as early on; the rarer ones (a barge-in, what was heard, the end, a
// reconnection) compare what shows before and after, over at most kMaxCaptions captions.
class MockInterviewConversation {
public:
    // Null: nobody is told.
    void setObserver(MockInterviewConversationObserver *observer) { m_observer = observer; }

    const MockInterviewTurnState &turnState() const { return m_turn; }
    // Moves on to `next`, one of the reduce functions applied to turnState().
    void moveTo(MockInterviewTurnState next);
    // The reducers of the steps that come every turn, in place.
    void applyCaption(const MockInterviewCaption &caption);
    // Whether the response was the one playing (else nothing changes).
    bool playbackCompleted(const QString &responseId);
    void candidateSpeechStarted(const std::optional<QString> &captionKey, const std::optional<QString> &responseId);

    const QList<MockInterviewQuestionCard> &questionCards() const { return m_cards; }
    int questionCount() const { return int(m_cards.size()); }
    const MockInterviewQuestionCard &questionAt(int row) const { return m_cards.at(row); }
    // Replaces the card of the same response in place, else adds it last.
    void upsertQuestionCard(const MockInterviewQuestionCard &card);

    // The lines that show, in conversation order.
    int lineCount() const { return int(m_lineKeys.size()); }
    MockInterviewConversationLine lineAt(int row) const;

    // Whether a line shows anything: an interruption that was not heard says so, other text
    // shows unless it is blank.
    static bool shows(const MockInterviewConversationLine &line);

private:
    // Where each caption stands: a number per key that only grows, less the number of the
    // first caption, so dropping the oldest moves no entry.
    struct CaptionIndex {
        QHash<QString, qint64> numbers;
        qint64 first = 0;
        int positionOf(const QString &key) const;
    };
    static CaptionIndex indexOf(const MockInterviewTurnState &state);
    static MockInterviewConversationLine lineIn(const MockInterviewTurnState &state, const CaptionIndex &index,
                                                const QString &key);
    // Whether a caption's line shows, for one that no interruption covers.
    static bool plainLineShows(const MockInterviewTurnState &state, const MockInterviewCaption &caption);
    bool interrupted(const std::optional<QString> &responseId) const;
    // The row of a shown caption, else where it would go (negative: -row - 1); a binary
    // search by place among the captions.
    int lineRowOf(const QString &key) const;
    void removeLine(int row, const MockInterviewConversationLine &was);
    void insertLine(int row, const QString &key);

    MockInterviewTurnState m_turn;
    CaptionIndex m_captions;
    QList<QString> m_lineKeys; // the caption keys of the lines that show, in caption order
    QList<MockInterviewQuestionCard> m_cards;
    QHash<QString, int> m_cardRows; // response id -> position in m_cards
    MockInterviewConversationObserver *m_observer = nullptr;
};
