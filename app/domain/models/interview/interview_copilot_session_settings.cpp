#include "interview_copilot_session_settings.h"

#include <QHashFunctions>

namespace {

template <typename T, typename Fn>
QString optionalText(const std::optional<T> &value, Fn text)
{
    return value ? text(*value) : QStringLiteral("null");
}

} // namespace

InterviewCopilotSessionSettings InterviewCopilotSessionSettings::copyWith(const Changes &c) const
{
    InterviewCopilotSessionSettings s = *this;
    if (c.resume) s.resume = *c.resume;
    if (c.jdAttachment) s.jdAttachment = *c.jdAttachment;
    if (c.mode) s.mode = *c.mode;
    if (c.speechLanguageCode) s.speechLanguageCode = *c.speechLanguageCode;
    if (c.modelTier) s.modelTier = *c.modelTier;
    if (c.knowledgeBaseEnabled) s.knowledgeBaseEnabled = *c.knowledgeBaseEnabled;
    if (c.silenceTimeout) s.silenceTimeout = *c.silenceTimeout;
    if (c.translateToCode) s.translateToCode = *c.translateToCode;
    if (c.currentInterviewAnswerInstruction) s.currentInterviewAnswerInstruction = *c.currentInterviewAnswerInstruction;
    if (c.selectedEdgeNodeId) s.selectedEdgeNodeId = *c.selectedEdgeNodeId;
    if (c.selectedEdgeRegion) s.selectedEdgeRegion = *c.selectedEdgeRegion;
    return s;
}

QString InterviewCopilotSessionSettings::toString() const
{
    const auto same = [](const QString &v) { return v; };
    return QStringLiteral("InterviewCopilotSessionSettings(resume: ")
        + optionalText(resume, [](const Thread &t) { return t.toString(); })
        + QStringLiteral(", jdAttachment: ")
        + optionalText(jdAttachment, [](const InterviewJdAttachment &a) { return a.toString(); })
        + QStringLiteral(", mode: ") + ::toString(mode) + QStringLiteral(", speechLanguageCode: ")
        + speechLanguageCode + QStringLiteral(", modelTier: ")
        + (modelTier ? QStringLiteral("Instance of 'InterviewModelTier'") : QStringLiteral("null"))
        + QStringLiteral(", knowledgeBaseEnabled: ")
        + (knowledgeBaseEnabled ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", silenceTimeout: ") + QString::number(silenceTimeout)
        + QStringLiteral(", translateToCode: ") + optionalText(translateToCode, same)
        + QStringLiteral(", currentInterviewAnswerInstruction: ")
        + optionalText(currentInterviewAnswerInstruction, [](const InterviewAnswerInstruction &i) { return i.toString(); })
        + QStringLiteral(", selectedEdgeNodeId: ") + optionalText(selectedEdgeNodeId, same)
        + QStringLiteral(", selectedEdgeRegion: ") + optionalText(selectedEdgeRegion, same) + QLatin1Char(')');
}

size_t qHash(const InterviewCopilotSessionSettings &s, size_t seed) noexcept
{
    return qHashMulti(seed, s.resume ? s.resume->id : QString(), s.jdAttachment ? qHash(*s.jdAttachment) : 0,
                      int(s.mode), s.speechLanguageCode, quintptr(s.modelTier.get()), s.knowledgeBaseEnabled,
                      s.silenceTimeout, s.translateToCode.value_or(QString()),
                      s.currentInterviewAnswerInstruction ? s.currentInterviewAnswerInstruction->id() : QString(),
                      s.selectedEdgeNodeId.value_or(QString()), s.selectedEdgeRegion.value_or(QString()));
}
