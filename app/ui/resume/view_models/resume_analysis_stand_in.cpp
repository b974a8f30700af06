#include "resume_analysis_stand_in.h"

ResumeAnalysisViewModel::ResumeAnalysisViewModel(QString resumeId, QObject *parent)
    : QObject(parent), m_resumeId(std::move(resumeId))
{
}

QString ResumeAnalysisViewModel::statusLabel() const
{
    return m_loaded ? tr("Not analyzed") : QString();
}

void ResumeAnalysisViewModel::load()
{
    if (m_disposed || m_loaded)
        return;
    m_loaded = true;
    emit changed();
}

void ResumeAnalysisViewModel::pausePolling()
{
    if (m_disposed)
        return;
    m_paused = true;
    emit changed();
}

void ResumeAnalysisViewModel::resumePolling()
{
    if (m_disposed || !m_paused)
        return;
    m_paused = false;
    emit changed();
}

void ResumeAnalysisViewModel::dispose()
{
    m_disposed = true;
}
