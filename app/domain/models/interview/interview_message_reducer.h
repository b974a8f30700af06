#pragma once

#include "interview_copilot_message.h"

#include <QHash>
#include <QList>

#include <vector>

// Where an upsert landed in one of the derived lists: the row, and whether the row is new
// (insert) or an existing row whose message changed (dataChanged). Row -1: not in the list.
struct InterviewMessageRowChange {
    int row = -1;
    bool inserted = false;
    bool operator==(const InterviewMessageRowChange &) const = default;
};

struct InterviewMessageReducerResult {
    // The merged message as stored, not a copy: valid until the next upsert or reset.
    const InterviewCopilotMessage *message = nullptr;
    // Its texts before this upsert (all empty for a new message), so a list model can tell
    // whether what a row shows changed without keeping rows of its own.
    InterviewCopilotMessage previous;
    bool isNewQuestionAnswerPair = false;
    // For list models that update incrementally.
    InterviewMessageRowChange questionAnswerRow;
    InterviewMessageRowChange soundRow;      // in speechToText
    InterviewMessageRowChange microphoneRow; // in speechToText
    InterviewMessageRowChange soundOnlyRow;  // among the sound entries alone
};

// Merges the service's message stream by id and keeps the two derived views (questions and
// answers; transcript) up to date row by row. An id keeps the position of its first arrival.
//
// Cost: an upsert is one hash lookup plus, for a message that newly enters a derived list, a
// binary search and an insert that shifts only the rows after it (none when it is the
// newest, the usual case), so a long session does not slow down per message.
class InterviewMessageReducer {
public:
    InterviewMessageReducerResult upsert(const InterviewCopilotMessage &incoming);

    // Messages that have a question or an answer, in arrival order.
    QList<InterviewCopilotMessage> questionAnswerPairs() const;
    int questionAnswerPairCount() const { return int(m_pairRows.size()); }
    const InterviewCopilotMessage &questionAnswerPairAt(int row) const;
    // The row of a message in questionAnswerPairs(), -1 when it is not there.
    int questionAnswerRowOf(const QString &id) const;

    // Transcript entries in arrival order: a message once for its sound and once more for its
    // microphone text.
    QList<InterviewCopilotMessage> speechToTextMessages() const;
    int speechToTextCount() const { return int(m_speechRows.size()); }
    const InterviewCopilotMessage &speechToTextAt(int row) const;
    // Whether that entry is its message's microphone text (else its sound text).
    bool speechToTextIsMicrophone(int row) const { return m_speechRows.at(size_t(row)) % 2 == 1; }

    // The sound entries of speechToTextMessages() alone, for transcripts without microphone.
    int soundCount() const { return int(m_soundRows.size()); }
    const InterviewCopilotMessage &soundAt(int row) const;

    // A valid index into questionAnswerPairs(), or -1 when there are none.
    int clampQuestionIndex(int index) const;

    void reset();

    int messageCount() const { return int(m_messages.size()); }
    // Rows moved by inserts into the middle of a derived list since the last reset; stays 0
    // while messages enter the lists in arrival order.
    quint64 shiftedRows() const { return m_shiftedRows; }

private:
    // A speech row: message position * 2, plus 1 for its microphone entry; sorts in list order.
    InterviewMessageRowChange enterRow(std::vector<qsizetype> &rows, qsizetype key);
    static int rowOfKey(const std::vector<qsizetype> &rows, qsizetype key);

    std::vector<InterviewCopilotMessage> m_messages;
    std::vector<bool> m_reportedPairs; // by message position: reported as a new pair
    QHash<QString, qsizetype> m_positions;
    std::vector<qsizetype> m_pairRows;   // message positions, ascending
    std::vector<qsizetype> m_speechRows; // speech keys, ascending
    std::vector<qsizetype> m_soundRows;  // message positions with a sound text, ascending
    quint64 m_shiftedRows = 0;
};
