/*
 * Merges each handed value into the pending pair, so a later resume leaves a waiting job
 * description in place.
 */
#include "ui/home/view_models/interview_home_handoff.h"

void InterviewHomeHandoff::hand(std::optional<InterviewJdAttachment> jdAttachment, std::optional<QString> resumeId)
{
    if (!jdAttachment && !resumeId)
        return;
    if (jdAttachment)
        m_pending.jdAttachment = std::move(jdAttachment);
    if (resumeId)
        m_pending.resumeId = std::move(resumeId);
    emit changed();
}
