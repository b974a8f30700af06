/*
 * Shows a list of import sessions as rows, reducing each session's phase to four display states.
 * Nothing derived is stored: data() works out state, label and permissions from the session on
 * each read. New state comes in only through replace(), which either updates the rows in place or
 * resets the model.
 */
#include "ui/resume/view_models/resume_import_strip_model.h"

ResumeImportStripModel::DisplayStatus ResumeImportStripModel::displayStatusOf(ResumeImportClientPhase phase)
{
    switch (phase) {
    case ResumeImportClientPhase::queued: return DisplayStatus::queued;
    case ResumeImportClientPhase::completed: return DisplayStatus::succeeded;
    case ResumeImportClientPhase::failed: return DisplayStatus::failed;
    // Each phase not named above counts as running, including one added to the enum later.
    default: return DisplayStatus::running;
    }
}

QString ResumeImportStripModel::displayStatusName(DisplayStatus status)
{
    switch (status) {
    case DisplayStatus::queued: return QStringLiteral("queued");
    case DisplayStatus::running: return QStringLiteral("running");
    case DisplayStatus::succeeded: return QStringLiteral("succeeded");
    case DisplayStatus::failed: return QStringLiteral("failed");
    }
    return QString();
}

QString ResumeImportStripModel::labelOf(DisplayStatus status)
{
    switch (status) {
    case DisplayStatus::queued: return tr("Queued");
    case DisplayStatus::running: return tr("Processing");
    case DisplayStatus::succeeded: return tr("Completed");
    case DisplayStatus::failed: return tr("Failed");
    }
    return QString();
}

int ResumeImportStripModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sessions.size());
}

QVariant ResumeImportStripModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ResumeImportSession &s = m_sessions.at(index.row());
    const DisplayStatus status = displayStatusOf(s.phase);
    // The thread is tested before its resume because a session may have none.
    const bool hasResume = s.thread && s.thread->resume;
    switch (role) {
    case RequestIdRole: return s.requestId;
    case DisplayStatusRole: return displayStatusName(status);
    case Qt::DisplayRole:
    case LabelRole: return labelOf(status);
    // A finished import can be closed only once it has also been acknowledged.
    case ClosableRole: return s.isTerminal() && s.acknowledged;
    // A row with a resume can be tapped in any phase; without one, only while the import is
    // neither completed nor failed.
    case TappableRole:
        return hasResume
            || (s.phase != ResumeImportClientPhase::completed && s.phase != ResumeImportClientPhase::failed);
    default: return {};
    }
}

QHash<int, QByteArray> ResumeImportStripModel::roleNames() const
{
    return {{RequestIdRole, "requestId"},
            {DisplayStatusRole, "displayStatus"},
            {LabelRole, "label"},
            {ClosableRole, "closable"},
            {TappableRole, "tappable"}};
}

void ResumeImportStripModel::replace(QList<ResumeImportSession> sessions)
{
    // Rows match when the request ids agree in number and order. Going from A, B to B, A is a
    // different list and resets the model, though the imports are the same.
    bool sameRows = sessions.size() == m_sessions.size();
    for (qsizetype i = 0; sameRows && i < sessions.size(); ++i)
        sameRows = sessions.at(i).requestId == m_sessions.at(i).requestId;
    if (!sameRows) {
        beginResetModel();
        m_sessions = std::move(sessions);
        endResetModel();
        return;
    }
    m_sessions = std::move(sessions);
    // Naming no roles marks all of them as changed. The check keeps an empty list from asking for
    // row -1.
    if (!m_sessions.isEmpty())
        emit dataChanged(index(0), index(int(m_sessions.size()) - 1));
}
