/*
 * Keeps loaded, paused and disposed flags for a host to drive; once disposed, calls neither change
 * the other flags nor emit changed().
 */
#include "resume_analysis_stand_in.h"

ResumeAnalysisTabStandIn::ResumeAnalysisTabStandIn(QString resumeId, QObject *parent)
    : QObject(parent), m_resumeId(std::move(resumeId))
{
}

QString ResumeAnalysisTabStandIn::statusLabel() const
{
    return m_loaded ? tr("Not analyzed") : QString();
}

void ResumeAnalysisTabStandIn::load()
{
    if (m_disposed || m_loaded)
        return;
    m_loaded = true;
    emit changed();
}

void ResumeAnalysisTabStandIn::pausePolling()
{
    if (m_disposed)
        return;
    m_paused = true;
    emit changed();
}

void ResumeAnalysisTabStandIn::resumePolling()
{
    // Resuming without a pause emits nothing, whereas pausing twice emits changed() both times.
    if (m_disposed || !m_paused)
        return;
    m_paused = false;
    emit changed();
}

void ResumeAnalysisTabStandIn::dispose()
{
    m_disposed = true;
}
