#pragma once

#include "domain/models/resume_analysis/resume_analysis_summary.h"
#include "ui/resume_analysis/view_models/resume_analysis_summary_coordinator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The one table of a resume's analysis status texts: the resume list's status control and
// the label of a resume's analysis tab read it.
QString resumeAnalysisStatusLabel(ResumeAnalysisResumeStatus status);
// What a tap on the status control does.
QString resumeAnalysisActionLabel(ResumeAnalysisResumeStatus status);

// The tone of the status control; busy while the summaries have not loaded once.
enum class ResumeAnalysisStatusVisual { neutral, live, success, warning };
ResumeAnalysisStatusVisual resumeAnalysisStatusVisual(ResumeAnalysisResumeStatus status, bool busy);

// What the status control of one resume shows, as a typed value for QML.
struct ResumeAnalysisStatusCopy {
    Q_GADGET
    QML_VALUE_TYPE(resumeAnalysisStatusCopy)
    Q_PROPERTY(QString statusText MEMBER statusText FINAL)
    Q_PROPERTY(QString actionText MEMBER actionText FINAL)
    // "neutral", "live", "success" or "warning".
    Q_PROPERTY(QString visual MEMBER visual FINAL)
    Q_PROPERTY(bool busy MEMBER busy FINAL)
public:
    QString statusText;
    QString actionText;
    QString visual;
    bool busy = false;
    bool operator==(const ResumeAnalysisStatusCopy &) const = default;
};
ResumeAnalysisStatusCopy resumeAnalysisStatusCopy(ResumeAnalysisResumeStatus status, bool busy);


// What one resume's status control shows, read from the resume list's summaries: made in QML
// beside the control with the summaries and the resume's id; follows every change of them.
class ResumeAnalysisStatusSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ResumeAnalysisSummaryCoordinator *summaries READ summaries WRITE setSummaries NOTIFY changed FINAL)
    Q_PROPERTY(QString resumeId READ resumeId WRITE setResumeId NOTIFY changed FINAL)
    Q_PROPERTY(ResumeAnalysisStatusCopy copy READ copy NOTIFY changed FINAL)
public:
    explicit ResumeAnalysisStatusSource(QObject *parent = nullptr);
    ResumeAnalysisSummaryCoordinator *summaries() const { return m_summaries; }
    void setSummaries(ResumeAnalysisSummaryCoordinator *summaries);
    QString resumeId() const { return m_resumeId; }
    void setResumeId(const QString &resumeId);
    // Busy while the summaries have not loaded once.
    ResumeAnalysisStatusCopy copy() const;

signals:
    void changed();

private:
    QPointer<ResumeAnalysisSummaryCoordinator> m_summaries;
    QMetaObject::Connection m_connection;
    QString m_resumeId;
};
