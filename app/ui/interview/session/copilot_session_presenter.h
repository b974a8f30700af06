#pragma once

#include "application/interview/interview_session_types.h"
#include "domain/models/interview/interview_copilot_message.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// How a session with a translation target shows its texts. The view model's own display
// mode maps onto it; without a target the presenter gets none and shows originals.
enum class CopilotTranslationMode { onlyOriginal, onlyTranslation, both };

enum class CopilotSpeaker { interviewer, you };

enum class CopilotAnswerStatus { none, writing, written, failed };

struct CopilotTranscriptLine {
    QString id; // message id + "/sound" or "/microphone"
    QString text;
    std::optional<QString> secondaryText;
    std::optional<CopilotSpeaker> speaker;
    std::optional<QDateTime> firstSeenAt;
    bool operator==(const CopilotTranscriptLine &) const = default;
};

struct CopilotQuestionView {
    QString id;
    int number = 0; // from 1
    QString question;
    std::optional<QString> secondaryText;
    QString answer; // Markdown
    std::optional<QDateTime> firstSeenAt;
    std::optional<CopilotAnswerStatus> statusOverride; // set by producers other than the live interview

    CopilotAnswerStatus answerStatus() const;
    bool isWriting() const { return answerStatus() == CopilotAnswerStatus::writing; }
    bool operator==(const CopilotQuestionView &) const = default;
};

// Turns merged session messages into the rows the session views show. Pure: the list
// models call the per-message functions for the one message that changed.
struct CopilotSessionPresenter {
    std::optional<CopilotTranslationMode> translationMode;
    bool doubleStream = true;
    std::function<std::optional<QDateTime>(const QString &id)> firstSeenLookup;

    // (main text, secondary text); the translation shows only once it has arrived.
    std::pair<QString, std::optional<QString>> displayText(const QString &original, const QString &translation) const;

    // The lines of one message: its sound line, then (double stream) its microphone line.
    QList<CopilotTranscriptLine> linesOf(const InterviewCopilotMessage &message) const;
    // One of those lines; none when the message has no such text or the session shows none.
    std::optional<CopilotTranscriptLine> lineOf(const InterviewCopilotMessage &message, bool microphone) const;
    // The same line without its id, which only names the message and the stream: what the
    // list models compare and read on every change, without building the id each time.
    std::optional<CopilotTranscriptLine> lineContentOf(const InterviewCopilotMessage &message, bool microphone) const;
    static QString lineId(const InterviewCopilotMessage &message, bool microphone);
    CopilotQuestionView questionOf(const InterviewCopilotMessage &message, int index) const;

    // Whole lists: speech entries name a message once per text, the first one wins.
    QList<CopilotTranscriptLine> transcript(const QList<InterviewCopilotMessage> &speechToTextMessages) const;
    QList<CopilotQuestionView> questions(const QList<InterviewCopilotMessage> &questionAnswerPairs) const;
};

// One line on the transcription's state; empty for none.
QString interviewTranscriptionStatusText(InterviewTranscriptionStatus status);

// Session clocks.
namespace ElapsedTimeText {
// MM:SS below an hour, else H:MM:SS; negative counts as zero.
QString format(std::chrono::milliseconds elapsed);
}
namespace TimeLeftText {
// "M:SS left" below an hour, else "H h M min left" (translated); past the end it stays at 0:00.
QString format(std::chrono::milliseconds left);
}
// Local HH:mm.
QString formatClockTime(const QDateTime &time);
