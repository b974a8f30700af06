#pragma once

#include "domain/models/interview/interview_copilot_message.h"
#include "utils/ordered_json.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>
#include <variant>

enum class InterviewServerLifecycleState { active, clientPaused, clientSilent, recovering, ended };

QString wireName(InterviewServerLifecycleState state);
QString toString(InterviewServerLifecycleState state);
std::optional<InterviewServerLifecycleState> interviewServerLifecycleStateFromWireName(const QString &name);

struct InterviewSessionReadyEvent {
    std::optional<qint64> sessionId;
    bool supportsSessionLifecycle = false;
    bool operator==(const InterviewSessionReadyEvent &) const = default;
};

struct InterviewSessionLifecycleEvent {
    qint64 sessionId = 0;
    qint64 ackSeq = 0;
    qint64 stateVersion = 0;
    qint64 recoveryGeneration = 0;
    InterviewServerLifecycleState state = InterviewServerLifecycleState::active;
    QString reason;
    bool operator==(const InterviewSessionLifecycleEvent &) const = default;

    // rawJson is the frame's own text: integer members are told apart from 3.0 by it.
    // Throws FormatException with the text of the first check that fails.
    static InterviewSessionLifecycleEvent fromJson(const QJsonObject &json, const QByteArray &rawJson);
};

struct InterviewSessionMessageEvent {
    InterviewCopilotMessage message;
    bool operator==(const InterviewSessionMessageEvent &) const = default;
};

struct InterviewSessionTransportErrorEvent {
    QString message;
    std::optional<QString> reason;
    bool isFatal = false;
    bool operator==(const InterviewSessionTransportErrorEvent &) const = default;
};

struct InterviewSessionIgnoredEvent {
    bool operator==(const InterviewSessionIgnoredEvent &) const = default;
};

// The result of parsing one server frame: exactly one of these per frame.
using InterviewSessionTransportEvent =
    std::variant<InterviewSessionReadyEvent, InterviewSessionLifecycleEvent, InterviewSessionMessageEvent,
                 InterviewSessionTransportErrorEvent, InterviewSessionIgnoredEvent>;

// Turns server frames into typed events. Total: any text, JSON shape or binary frame gives an
// event (a non-fatal error event for what cannot be processed); nothing is thrown. Keeps the
// open edge-transcript utterance per channel for the life of one session socket.
class InterviewSessionFrameParser {
public:
    InterviewSessionTransportEvent parseText(const QString &text);
    InterviewSessionTransportEvent parseBinary(const QByteArray &bytes);

    static constexpr auto kFailurePrefix = "Failed to process data: ";
    // Open edge-transcript utterances kept at most. A session has one per audio channel,
    // two in practice (system and microphone), so 64 leaves room for many more channels;
    // the cap only stops a server that keeps opening utterances on new channel names and
    // never closes them from growing the table without end.
    static constexpr qsizetype kMaxOpenEdgeTranscripts = 64;
    qsizetype openEdgeTranscriptCount() const { return m_edgeTranscriptIds.size(); }

private:
    InterviewSessionTransportEvent parse(const QByteArray &utf8);
    InterviewSessionTransportEvent normalizeEdgeTranscript(const QJsonObject &frame);
    QString edgeTranscriptId(const QJsonObject &frame, const QString &channel);

    struct OpenEdgeTranscript {
        QString id;
        qint64 lastFragment = 0; // fragment number, to find the one that waited longest
    };
    QHash<QString, OpenEdgeTranscript> m_edgeTranscriptIds;
    qint64 m_edgeTranscriptCounter = 0;
    qint64 m_edgeTranscriptFragments = 0;
};

// Client text frames, members in wire order.
// {"client_capabilities": {"session_lifecycle": 1} (only when declaring), "client_lifecycle": message}
QByteArray interviewLifecycleFrame(const OrderedJsonObject &message, bool declareCapabilities);
// {"diagnostics": payload}
QByteArray interviewDiagnosticsFrame(const OrderedJsonObject &payload);

Q_DECLARE_METATYPE(InterviewSessionTransportEvent)
