#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The conversation of one live mock interview as an immutable value, and the pure functions
// that move it on. The coordinator applies them to server and playback events.

enum class MockInterviewSpeaker { user, ai };
enum class MockInterviewInterruptedTranscriptStatus { pending, ready, failed, unavailable };
enum class MockInterviewAnswerStatus { writing, done, failed };
enum class MockInterviewTurnPhase { interviewerPreparing, interviewerSpeaking, candidateReady, candidateSpeaking };

std::optional<MockInterviewInterruptedTranscriptStatus> parseMockInterviewInterruptedStatus(const QString &wire);
std::optional<MockInterviewAnswerStatus> parseMockInterviewAnswerStatus(const QString &wire);

struct MockInterviewQuestionCard {
    QString responseId;
    QString question; // trimmed, never empty
    QString answer;   // as sent
    std::optional<MockInterviewAnswerStatus> answerStatus;
    bool operator==(const MockInterviewQuestionCard &) const = default;
};

struct MockInterviewCaption {
    QString key;
    MockInterviewSpeaker speaker = MockInterviewSpeaker::ai;
    QString text;
    bool completed = false;
    std::optional<QString> responseId;

    MockInterviewCaption withResponseId(std::optional<QString> id) const
    {
        MockInterviewCaption copy = *this;
        copy.responseId = std::move(id);
        return copy;
    }
    bool operator==(const MockInterviewCaption &) const = default;
};

struct MockInterviewInterruptedTranscript {
    MockInterviewInterruptedTranscriptStatus status = MockInterviewInterruptedTranscriptStatus::pending;
    std::optional<QString> text; // only with ready
    bool operator==(const MockInterviewInterruptedTranscript &) const = default;
};

struct MockInterviewTurnState {
    static constexpr int kMaxCaptions = 80;

    QList<MockInterviewCaption> captions;
    MockInterviewTurnPhase phase = MockInterviewTurnPhase::interviewerPreparing;
    std::optional<QString> activeResponseId;
    QSet<QString> completedResponseIds;
    QHash<QString, MockInterviewInterruptedTranscript> interruptedTranscripts;
    QSet<QString> settledAiCaptionKeys;

    bool operator==(const MockInterviewTurnState &) const = default;
};

struct MockInterviewConversationLine {
    QString key;
    MockInterviewSpeaker speaker = MockInterviewSpeaker::ai;
    QString text;
    std::optional<MockInterviewInterruptedTranscriptStatus> interruptedStatus;
    bool operator==(const MockInterviewConversationLine &) const = default;
};

MockInterviewTurnState reduceMockInterviewCaption(const MockInterviewTurnState &state, const MockInterviewCaption &caption);
// The same in place, with the caption's position among the captions already known (-1: a new
// caption). Returns the captions dropped from the front to keep kMaxCaptions.
QList<MockInterviewCaption> applyMockInterviewCaption(MockInterviewTurnState &state, const MockInterviewCaption &caption, int at);
MockInterviewTurnState reduceMockInterviewPlaybackStarted(const MockInterviewTurnState &state, const QString &responseId);
// The same state when the response is not the active one.
MockInterviewTurnState reduceMockInterviewPlaybackCompleted(const MockInterviewTurnState &state, const QString &responseId);
MockInterviewTurnState reduceMockInterviewCandidateSpeechStarted(const MockInterviewTurnState &state,
                                                                const std::optional<QString> &captionKey,
                                                                const std::optional<QString> &responseId);
MockInterviewTurnState reduceMockInterviewInterruptedTranscript(const MockInterviewTurnState &state, const QString &responseId,
                                                               MockInterviewInterruptedTranscriptStatus status,
                                                               const std::optional<QString> &text);
MockInterviewTurnState reduceMockInterviewSessionEnded(const MockInterviewTurnState &state);
MockInterviewTurnState resetMockInterviewConnection(const MockInterviewTurnState &state);
QList<MockInterviewConversationLine> selectMockInterviewConversationLines(const MockInterviewTurnState &state);
// What one caption says as a conversation line, whether or not it is among the selected ones.
MockInterviewConversationLine mockInterviewLineOf(const MockInterviewTurnState &state, const MockInterviewCaption &caption);
