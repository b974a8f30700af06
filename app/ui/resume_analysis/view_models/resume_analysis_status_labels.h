#pragma once

#include "domain/models/resume_analysis/resume_analysis_summary.h"

#include <QObject>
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
