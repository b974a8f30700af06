#pragma once

#include "domain/models/mock_interview/mock_interview_turn.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>
#include <variant>

// The mock-interview socket's wire: the service's text messages read tolerantly into typed
// events, and the application's messages written with their keys in wire order.

struct MockInterviewRejectedEvent {
    qint64 code = 0;
    bool operator==(const MockInterviewRejectedEvent &) const = default;
};
struct MockInterviewStatusEvent {
    QString stage;
    bool resumed = false;
    std::optional<qint64> deadlineAtMs;
    std::optional<qint64> serverNowMs;
    std::optional<bool> suggestedAnswers;
    bool operator==(const MockInterviewStatusEvent &) const = default;
};
struct MockInterviewSpeechStartedEvent {
    std::optional<QString> captionKey;
    bool operator==(const MockInterviewSpeechStartedEvent &) const = default;
};
struct MockInterviewAudioSegmentStartEvent {
    QString responseId;
    bool operator==(const MockInterviewAudioSegmentStartEvent &) const = default;
};
struct MockInterviewAudioSegmentEndEvent {
    QString responseId;
    bool operator==(const MockInterviewAudioSegmentEndEvent &) const = default;
};
struct MockInterviewCaptionEvent {
    QString key;
    MockInterviewSpeaker speaker = MockInterviewSpeaker::ai;
    QString text;
    bool completed = false;
    std::optional<QString> responseId;
    bool operator==(const MockInterviewCaptionEvent &) const = default;
};
struct MockInterviewInterruptedTranscriptEvent {
    QString responseId;
    MockInterviewInterruptedTranscriptStatus status = MockInterviewInterruptedTranscriptStatus::pending;
    std::optional<QString> text;
    bool operator==(const MockInterviewInterruptedTranscriptEvent &) const = default;
};
struct MockInterviewQuestionCardEvent {
    MockInterviewQuestionCard card;
    bool operator==(const MockInterviewQuestionCardEvent &) const = default;
};
struct MockInterviewEndedEvent {
    QString reason;
    bool operator==(const MockInterviewEndedEvent &) const = default;
};
struct MockInterviewRuntimeErrorEvent {
    bool operator==(const MockInterviewRuntimeErrorEvent &) const = default;
};
struct MockInterviewIgnoredEvent {
    bool operator==(const MockInterviewIgnoredEvent &) const = default;
};

using MockInterviewServerEvent =
    std::variant<MockInterviewIgnoredEvent, MockInterviewRejectedEvent, MockInterviewStatusEvent, MockInterviewSpeechStartedEvent,
                 MockInterviewAudioSegmentStartEvent, MockInterviewAudioSegmentEndEvent, MockInterviewCaptionEvent,
                 MockInterviewInterruptedTranscriptEvent, MockInterviewQuestionCardEvent, MockInterviewEndedEvent,
                 MockInterviewRuntimeErrorEvent>;

// Never throws; every text gives an event, the ignored one for anything it cannot read.
MockInterviewServerEvent parseMockInterviewServerMessage(const QString &text);

// Sets "suggested_answers=1" when asked (replacing any value it had); every other query
// parameter keeps all its values. Unchanged, character for character, when not asked.
QString mockInterviewSocketPath(const QString &address, bool asksForAnswers);

namespace mock_interview_messages {
QByteArray clockSync(double audioCtxTime);
QByteArray stop();
QByteArray playbackStarted(const QString &responseId, double audioCtxTime);
// type: "playback_completed", "playback_interrupted" or "playback_stopped".
QByteArray playbackTerminal(const QString &type, const QString &responseId, qint64 playedMs);
} // namespace mock_interview_messages

// Business codes of a refusal that mean the account lacks the points for the session.
bool isMockInterviewInsufficientPointsCode(qint64 code);
inline constexpr qint64 kMockInterviewReconnectPassCode = 412003;

// Close codes the application sends.
inline constexpr int kMockInterviewCloseNormal = 1000;
inline constexpr int kMockInterviewCloseReconnecting = 4001;
inline constexpr int kMockInterviewCloseClientError = 4011;

// A close frame's reason holds at most 123 bytes; a longer one is cut at the last whole
// UTF-8 character that fits.
QString mockInterviewCloseReason(const QString &reason);

Q_DECLARE_METATYPE(MockInterviewServerEvent)
