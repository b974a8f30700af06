/*
 * Copies, prints and hashes the settings of a copilot session. copyWith starts from the current
 * settings and replaces just the members set in the changes. The hash is built from reduced forms
 * of some members, such as ids, and is therefore coarser than the full contents.
 */
#include "interview_copilot_session_settings.h"

#include "utils/text_form.h"

#include <QHashFunctions>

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
    // The global toString must be qualified, because the member function of that name hides it
    // here. The model tier prints a fixed text that shows only whether one is set, so two
    // different tiers look the same in a log.
    return TextForm("InterviewCopilotSessionSettings")
        .field("resume", resume).field("jdAttachment", jdAttachment).field("mode", ::toString(mode))
        .field("speechLanguageCode", speechLanguageCode)
        .field("modelTier", modelTier ? QStringLiteral("Instance of 'InterviewModelTier'") : QStringLiteral("null"))
        .field("knowledgeBaseEnabled", knowledgeBaseEnabled).field("silenceTimeout", silenceTimeout)
        .field("translateToCode", translateToCode)
        .field("currentInterviewAnswerInstruction", currentInterviewAnswerInstruction)
        .field("selectedEdgeNodeId", selectedEdgeNodeId).field("selectedEdgeRegion", selectedEdgeRegion).text();
}

size_t qHash(const InterviewCopilotSessionSettings &s, size_t seed) noexcept
{
    // The resume and the answer instruction count by id alone, so editing their other contents
    // leaves the hash unchanged. The model tier counts by its address, so two separate objects
    // with equal contents give different hashes. An absent optional text hashes like an empty one,
    // which merely allows a collision.
    return qHashMulti(seed, s.resume ? s.resume->id : QString(), s.jdAttachment ? qHash(*s.jdAttachment) : 0,
                      int(s.mode), s.speechLanguageCode, quintptr(s.modelTier.get()), s.knowledgeBaseEnabled,
                      s.silenceTimeout, s.translateToCode.value_or(QString()),
                      s.currentInterviewAnswerInstruction ? s.currentInterviewAnswerInstruction->id() : QString(),
                      s.selectedEdgeNodeId.value_or(QString()), s.selectedEdgeRegion.value_or(QString()));
}
