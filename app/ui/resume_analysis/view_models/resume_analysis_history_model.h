#pragma once

#include "ui/core/models/row_list_model.h"
#include "ui/resume_analysis/view_models/resume_analysis_view_model.h"
#include "utils/command.h"

#include <QCoroTask>
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

// One attempt of the history list.
struct ResumeAnalysisHistoryRow {
    qint64 attemptId = 0;
    QString title;
    ResumeAnalysisAttemptStatus status = ResumeAnalysisAttemptStatus::queued;
    QString timeText;
    bool selected = false;
    bool operator==(const ResumeAnalysisHistoryRow &) const = default;
};

namespace resume_history {
// "Analyzing" (amber), "Report ready" (green), "Analysis incomplete" (red).
QString statusLabel(ResumeAnalysisAttemptStatus status);
// AppTheme's badge tone of the status.
int statusTone(ResumeAnalysisAttemptStatus status);
// The title as stored, or "Interviewer view" when it is blank.
QString title(const QString &stored);
// createdAt (epoch milliseconds) in the given zone as "yyyy-MM-dd HH:mm".
QString timeText(qint64 createdAt, const QTimeZone &zone = QTimeZone::systemTimeZone());
// Newest first by createdAt alone; equal times keep their order.
QList<ResumeAnalysisAttemptSummary> newestFirst(QList<ResumeAnalysisAttemptSummary> attempts);
} // namespace resume_history

// The analysis history page of one resume: every attempt of the detail's analysis, newest
// first, the one the analysis tab shows marked. Choosing a row shows that attempt in the tab
// and leaves the page. It reads the attempts only when their last read failed: once when
// opened, and on its retry.
class ResumeAnalysisHistoryModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    // Roles: attemptId, title, statusLabel, statusTone, timeText, selected, accessibleLabel.
    Q_PROPERTY(RowListModel *attempts READ attemptRows CONSTANT FINAL)
    // The first load of the list is running and nothing is listed yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)
    // Nothing is listed because the newest read failed: the page says so, never "none".
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    // Reads the attempts again.
    Q_PROPERTY(CommandBase *retry READ retryCommand CONSTANT FINAL)
    // Argument: the attempt id. Leaves the page once the attempt is chosen.
    Q_PROPERTY(CommandBase *select READ selectCommand CONSTANT FINAL)
public:
    explicit ResumeAnalysisHistoryModel(ResumeAnalysisViewModel *analysis, QObject *parent = nullptr);

    bool loading() const;
    bool empty() const { return m_rows->rows().isEmpty(); }
    bool failed() const;
    RowList<ResumeAnalysisHistoryRow> *attemptRows() const { return m_rows; }
    Command1<void, qint64> *selectCommand() const { return m_select; }
    Command0<void> *retryCommand() const { return m_retry; }
    QCoro::Task<> select(qint64 attemptId);
    QCoro::Task<> retry();

signals:
    void changed();
    // The chosen attempt shows in the tab: the page goes.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();

    QPointer<ResumeAnalysisViewModel> m_analysis;
    RowList<ResumeAnalysisHistoryRow> *m_rows;
    Command1<void, qint64> *m_select;
    Command0<void> *m_retry;
};
