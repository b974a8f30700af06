#pragma once

#include "domain/models/interview/interview_answer_instruction.h"
#include "domain/models/interview/interview_copilot_session_mode.h"
#include "domain/models/interview/interview_jd_attachment.h"
#include "domain/models/interview/interview_model_tier.h"
#include "domain/models/resume/thread.h"

#include <QString>

#include <optional>

// Everything that configures one live interview session.
struct InterviewCopilotSessionSettings {
    std::optional<Thread> resume;
    std::optional<InterviewJdAttachment> jdAttachment;
    InterviewCopilotSessionMode mode = InterviewCopilotSessionMode::singleStream;
    QString speechLanguageCode = QStringLiteral("zh-CN");
    InterviewModelTierRef modelTier; // null until the tiers are loaded
    bool knowledgeBaseEnabled = true;
    int silenceTimeout = 800; // milliseconds
    std::optional<QString> translateToCode;
    std::optional<InterviewAnswerInstruction> currentInterviewAnswerInstruction;
    std::optional<QString> selectedEdgeNodeId;
    std::optional<QString> selectedEdgeRegion;

    // For the fields that may be none, an engaged outer optional holding none clears the
    // field; a disengaged one keeps it.
    template <typename T>
    using Clearable = std::optional<std::optional<T>>;
    struct Changes {
        Clearable<Thread> resume;
        Clearable<InterviewJdAttachment> jdAttachment;
        std::optional<InterviewCopilotSessionMode> mode;
        std::optional<QString> speechLanguageCode;
        std::optional<InterviewModelTierRef> modelTier; // holding null clears
        std::optional<bool> knowledgeBaseEnabled;
        std::optional<int> silenceTimeout;
        Clearable<QString> translateToCode;
        Clearable<InterviewAnswerInstruction> currentInterviewAnswerInstruction;
        Clearable<QString> selectedEdgeNodeId;
        Clearable<QString> selectedEdgeRegion;
    };
    InterviewCopilotSessionSettings copyWith(const Changes &changes) const;

    QString toString() const;
    // The model tier compares by identity.
    bool operator==(const InterviewCopilotSessionSettings &) const = default;
};

size_t qHash(const InterviewCopilotSessionSettings &settings, size_t seed = 0) noexcept;

// One change of settings sent while a session runs.
struct InterviewCopilotInSessionSettings {
    QString question;
    QString cut;
    QString modelTier;
    std::optional<bool> knowledgeBase;
    QString answerInstruction;
    bool operator==(const InterviewCopilotInSessionSettings &) const = default;
};
