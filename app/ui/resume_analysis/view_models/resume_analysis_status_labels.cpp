/*
 * Turns a resume's analysis status into what its status control shows: two translated texts, a
 * tone and a busy flag. resumeAnalysisStatusCopy builds that value from the label, action and
 * visual functions, and ResumeAnalysisStatusSource::copy feeds it the summary of one resume. The
 * source stores no copy: another coordinator, another resume id, a coordinator change or a
 * language change just emits changed, and the next read of copy computes the value afresh.
 */
#include "ui/resume_analysis/view_models/resume_analysis_status_labels.h"
#include "utils/language_change.h"

#include <QCoreApplication>


QString resumeAnalysisStatusLabel(ResumeAnalysisResumeStatus status)
{
    switch (status) {
    case ResumeAnalysisResumeStatus::running: return QCoreApplication::translate("ResumeAnalysisStatusAction", "Analyzing");
    case ResumeAnalysisResumeStatus::updating:
        return QCoreApplication::translate("ResumeAnalysisStatusAction", "Updating report");
    case ResumeAnalysisResumeStatus::ready: return QCoreApplication::translate("ResumeAnalysisStatusAction", "Report ready");
    case ResumeAnalysisResumeStatus::readyUpdateFailed:
        return QCoreApplication::translate("ResumeAnalysisStatusAction", "Report ready · latest update incomplete");
    case ResumeAnalysisResumeStatus::failed:
        return QCoreApplication::translate("ResumeAnalysisStatusAction", "Analysis incomplete");
    case ResumeAnalysisResumeStatus::unavailable:
        return QCoreApplication::translate("ResumeAnalysisStatusAction", "Status unavailable");
    // none shares the return after the switch, so a value outside the enumerators would also read
    // "Not analyzed". Without a default label, compilers can warn when a new status gets no case
    // here.
    case ResumeAnalysisResumeStatus::none: break;
    }
    return QCoreApplication::translate("ResumeAnalysisStatusAction", "Not analyzed");
}

QString resumeAnalysisActionLabel(ResumeAnalysisResumeStatus status)
{
    switch (status) {
    case ResumeAnalysisResumeStatus::running:
    case ResumeAnalysisResumeStatus::updating:
        return QCoreApplication::translate("ResumeAnalysisStatusAction", "View progress");
    case ResumeAnalysisResumeStatus::ready:
    case ResumeAnalysisResumeStatus::readyUpdateFailed:
        return QCoreApplication::translate("ResumeAnalysisStatusAction", "View report");
    case ResumeAnalysisResumeStatus::failed:
        return QCoreApplication::translate("ResumeAnalysisStatusAction", "View and retry");
    case ResumeAnalysisResumeStatus::unavailable: return QCoreApplication::translate("ResumeAnalysisStatusAction", "Open");
    case ResumeAnalysisResumeStatus::none: break;
    }
    return QCoreApplication::translate("ResumeAnalysisStatusAction", "Start analysis");
}

ResumeAnalysisStatusVisual resumeAnalysisStatusVisual(ResumeAnalysisResumeStatus status, bool busy)
{
    // Busy outranks the status: failed with busy true is neutral, not warning, so no verdict is
    // coloured before the first load ends.
    if (busy)
        return ResumeAnalysisStatusVisual::neutral;
    switch (status) {
    case ResumeAnalysisResumeStatus::running:
    case ResumeAnalysisResumeStatus::updating: return ResumeAnalysisStatusVisual::live;
    case ResumeAnalysisResumeStatus::ready: return ResumeAnalysisStatusVisual::success;
    case ResumeAnalysisResumeStatus::readyUpdateFailed:
    case ResumeAnalysisResumeStatus::failed: return ResumeAnalysisStatusVisual::warning;
    case ResumeAnalysisResumeStatus::none:
    case ResumeAnalysisResumeStatus::unavailable: break;
    }
    return ResumeAnalysisStatusVisual::neutral;
}

// Example: ready and not busy gives "Report ready", "View report" and "success"; ready and busy
// gives "Preparing analysis options…", "Open" and "neutral".
ResumeAnalysisStatusCopy resumeAnalysisStatusCopy(ResumeAnalysisResumeStatus status, bool busy)
{
    ResumeAnalysisStatusCopy copy;
    copy.busy = busy;
    if (busy) {
        copy.statusText = QCoreApplication::translate("ResumeAnalysisStatusAction", "Preparing analysis options…");
        copy.actionText = QCoreApplication::translate("ResumeAnalysisStatusAction", "Open");
    } else {
        copy.statusText = resumeAnalysisStatusLabel(status);
        copy.actionText = resumeAnalysisActionLabel(status);
    }
    switch (resumeAnalysisStatusVisual(status, busy)) {
    case ResumeAnalysisStatusVisual::live: copy.visual = QStringLiteral("live"); break;
    case ResumeAnalysisStatusVisual::success: copy.visual = QStringLiteral("success"); break;
    case ResumeAnalysisStatusVisual::warning: copy.visual = QStringLiteral("warning"); break;
    case ResumeAnalysisStatusVisual::neutral: copy.visual = QStringLiteral("neutral"); break;
    }
    return copy;
}

ResumeAnalysisStatusSource::ResumeAnalysisStatusSource(QObject *parent) : QObject(parent)
{
    // The copy's texts come from tr().
    followLanguageChanges(this, [this] { emit changed(); });
}

void ResumeAnalysisStatusSource::setSummaries(ResumeAnalysisSummaryCoordinator *summaries)
{
    if (m_summaries == summaries)
        return;
    // Cuts the previous coordinator's signal, which would otherwise keep triggering re-reads here.
    // On the first call the connection is still empty and disconnect merely returns false.
    disconnect(m_connection);
    m_summaries = summaries;
    if (m_summaries)
        m_connection = connect(m_summaries, &ResumeAnalysisSummaryCoordinator::changed, this, &ResumeAnalysisStatusSource::changed);
    emit changed();
}

void ResumeAnalysisStatusSource::setResumeId(const QString &resumeId)
{
    if (m_resumeId == resumeId)
        return;
    m_resumeId = resumeId;
    emit changed();
}

ResumeAnalysisStatusCopy ResumeAnalysisStatusSource::copy() const
{
    // Also reached once the coordinator is destroyed, as the QPointer is null then. Busy decides
    // both texts and the tone, so the unavailable status passed here is not what the user sees.
    if (!m_summaries)
        return resumeAnalysisStatusCopy(ResumeAnalysisResumeStatus::unavailable, true);
    // Only a load before the first success counts as busy; later polls leave the shown status in
    // place. When the first load has failed, isLoading is false again and summaryFor supplies
    // unavailable.
    const bool busy = m_summaries->isLoading() && !m_summaries->hasLoaded();
    return resumeAnalysisStatusCopy(m_summaries->summaryFor(m_resumeId).status, busy);
}
