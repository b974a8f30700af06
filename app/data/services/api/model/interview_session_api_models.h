#pragma once

#include "domain/models/interview/interview_copilot_session_mode.h"
#include "utils/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

struct InterviewCopilotSessionModeApiConverter {
    static QString toJson(InterviewCopilotSessionMode mode);
};

// The settings of a session as they travel in the session's query.
struct InterviewCopilotSessionInitialSettingsApiModel {
    std::optional<QString> resumeId;
    QString speechLanguageCode;
    InterviewCopilotSessionMode mode = InterviewCopilotSessionMode::singleStream;
    QString modelTier;
    QString silenceTimeout; // milliseconds, decimal
    QString knowledgeBase;  // "true" or "false"
    std::optional<QString> translateToCode;
    std::optional<qint64> jdAttemptId;
    std::optional<QString> selectedEdgeNodeId;
    std::optional<QString> selectedEdgeRegion;

    // Members in wire order; absent optionals are left out. Keys mix cases as the service expects.
    QList<QPair<QString, QString>> toJson() const;
    QString toString() const;
    bool operator==(const InterviewCopilotSessionInitialSettingsApiModel &) const = default;
};
size_t qHash(const InterviewCopilotSessionInitialSettingsApiModel &m, size_t seed = 0) noexcept;

// One settings frame sent while a session runs. All five members always present, in order.
struct InterviewCopilotInSessionSettingsApiModel {
    QString question;
    QString cut; // always ""
    QString modelTier;
    std::optional<bool> knowledgeBase; // none travels as null
    QString answerInstruction;

    OrderedJsonObject toJson() const;
    QString toString() const;
    bool operator==(const InterviewCopilotInSessionSettingsApiModel &) const = default;
};
size_t qHash(const InterviewCopilotInSessionSettingsApiModel &m, size_t seed = 0) noexcept;

struct InterviewEdgePrepareResponseApiModel {
    qint64 sessionId = 0;
    qint64 contextId = 0;
    QString edgeSessionToken;
    qint64 edgeTokenExpiresAtMs = 0;
    QString edgeWsUrl;
    std::optional<QString> edgeNodeId;
    std::optional<QString> edgeRegion;

    static InterviewEdgePrepareResponseApiModel fromJson(const QJsonObject &json);
    bool operator==(const InterviewEdgePrepareResponseApiModel &) const = default;
};
