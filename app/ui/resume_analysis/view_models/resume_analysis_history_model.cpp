/*
 * Turns the attempts held by a ResumeAnalysisViewModel into display rows and passes the user's
 * choice or retry back to it. Its changed signal runs sync, which sorts and formats the attempts,
 * replaces the rows and emits this object's own changed. Titles and status labels are worked out
 * from the row by role functions, so a language change only has to announce the rows again. The
 * view model is held by a QPointer and tested before use, because it can go away first.
 */
#include "ui/resume_analysis/view_models/resume_analysis_history_model.h"

#include "ui/core/theme/app_theme.h"
#include "utils/command_run.h"
#include "utils/detach.h"
#include "utils/unicode_text.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace resume_history {

QString statusLabel(ResumeAnalysisAttemptStatus status)
{
    // There is no default: failed, abandoned and a value outside the enum all reach the last
    // return.
    switch (status) {
    case ResumeAnalysisAttemptStatus::queued:
    case ResumeAnalysisAttemptStatus::running:
        return QCoreApplication::translate("ResumeAnalysisHistory", "Analyzing");
    case ResumeAnalysisAttemptStatus::succeeded:
        return QCoreApplication::translate("ResumeAnalysisHistory", "Report ready");
    case ResumeAnalysisAttemptStatus::failed:
    case ResumeAnalysisAttemptStatus::abandoned: break;
    }
    return QCoreApplication::translate("ResumeAnalysisHistory", "Analysis incomplete");
}

int statusTone(ResumeAnalysisAttemptStatus status)
{
    switch (status) {
    case ResumeAnalysisAttemptStatus::queued:
    case ResumeAnalysisAttemptStatus::running: return AppTheme::BadgeWarning;
    case ResumeAnalysisAttemptStatus::succeeded: return AppTheme::BadgeSuccess;
    case ResumeAnalysisAttemptStatus::failed:
    case ResumeAnalysisAttemptStatus::abandoned: break;
    }
    return AppTheme::BadgeDanger;
}

QString title(const QString &stored)
{
    // Trimming serves only the blank test; a title with text comes back with its outer spaces.
    return unicode_text::trimmed(stored).isEmpty() ? QCoreApplication::translate("ResumeAnalysisHistory", "Interviewer view")
                                                   : stored;
}

QString timeText(qint64 createdAt, const QTimeZone &zone)
{
    // The number is an instant, so it is read as UTC and then moved to the zone: 0 at UTC+8 gives
    // "1970-01-01 08:00".
    return QDateTime::fromMSecsSinceEpoch(createdAt, Qt::UTC).toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QList<ResumeAnalysisAttemptSummary> newestFirst(QList<ResumeAnalysisAttemptSummary> attempts)
{
    // The comparison must stay strict, as the sort requires: A, B, C at times 5, 9, 5 become B, A,
    // C.
    std::stable_sort(attempts.begin(), attempts.end(),
                     [](const auto &a, const auto &b) { return a.createdAt > b.createdAt; });
    return attempts;
}

} // namespace resume_history

ResumeAnalysisHistoryModel::ResumeAnalysisHistoryModel(ResumeAnalysisViewModel *analysis, QObject *parent)
    : QObject(parent),
      m_analysis(analysis),
      m_rows(new RowList<ResumeAnalysisHistoryRow>(
          {rowRole("attemptId", &ResumeAnalysisHistoryRow::attemptId),
           {"title", [](const ResumeAnalysisHistoryRow &r) { return QVariant(resume_history::title(r.title)); }},
           {"statusLabel", [](const ResumeAnalysisHistoryRow &r) { return QVariant(resume_history::statusLabel(r.status)); }},
           {"statusTone", [](const ResumeAnalysisHistoryRow &r) { return QVariant(resume_history::statusTone(r.status)); }},
           rowRole("timeText", &ResumeAnalysisHistoryRow::timeText), rowRole("selected", &ResumeAnalysisHistoryRow::selected),
           {"accessibleLabel",
            [](const ResumeAnalysisHistoryRow &r) {
                return QVariant(QStringList{resume_history::title(r.title), resume_history::statusLabel(r.status), r.timeText}
                                    .join(QStringLiteral(", ")));
            }}},
          this)),
      m_select(new Command1<void, qint64>([this](qint64 id) { return ranToEnd(select(id)); }, this)),
      m_retry(new Command0<void>([this] { return ranToEnd(retry()); }, this))
{
    if (m_analysis)
        connect(m_analysis, &ResumeAnalysisViewModel::changed, this, &ResumeAnalysisHistoryModel::sync);
    QCoreApplication::instance()->installEventFilter(this);
    // The signal reports later changes only, so the attempts already there are read once here.
    sync();
    // Asked for after the list failed to read: that read is what the user wants now.
    if (m_analysis && m_analysis->attemptsLoadFailed() && !m_analysis->isLoadingAttempts())
        detach(m_analysis->refreshAttempts(), this, "resume analysis history");
}

bool ResumeAnalysisHistoryModel::eventFilter(QObject *watched, QEvent *event)
{
    // The rows' texts are read in the active language.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance() && !empty())
        emit m_rows->dataChanged(m_rows->index(0), m_rows->index(m_rows->rowCount() - 1));
    return QObject::eventFilter(watched, event);
}

bool ResumeAnalysisHistoryModel::loading() const
{
    // A reload over listed rows does not count as loading, so they stay in view.
    return m_analysis && m_analysis->isLoadingAttempts() && empty();
}

bool ResumeAnalysisHistoryModel::failed() const
{
    return m_analysis && m_analysis->attemptsLoadFailed() && !m_analysis->isLoadingAttempts() && empty();
}

void ResumeAnalysisHistoryModel::sync()
{
    QList<ResumeAnalysisHistoryRow> rows;
    if (m_analysis) {
        // It may hold nothing, so it is tested before its id is compared.
        const auto &selected = m_analysis->selectedAttempt();
        for (const auto &attempt : resume_history::newestFirst(m_analysis->attempts()))
            rows.append({attempt.attemptId, attempt.title, attempt.status, resume_history::timeText(attempt.createdAt),
                         selected && selected->attemptId == attempt.attemptId});
    }
    // Without a view model this clears the list. The rows go in before changed, since empty,
    // loading and failed are read from them.
    m_rows->setRows(rows);
    emit changed();
}

QCoro::Task<> ResumeAnalysisHistoryModel::retry()
{
    if (m_analysis)
        co_await m_analysis->refreshAttempts();
}

QCoro::Task<> ResumeAnalysisHistoryModel::select(qint64 attemptId)
{
    // The page can be destroyed during the wait. This copy lives in the coroutine's own frame, so
    // it can still be read afterwards, when using this directly could not be.
    QPointer<ResumeAnalysisHistoryModel> self = this;
    if (m_analysis)
        co_await m_analysis->selectAttempt(attemptId, true);
    if (self)
        emit closeRequested();
}
