/*
 * Presents the loaded resume threads to Qt views as a flat list, one role per shown value, and
 * announces each replacement or extension so that attached views stay in step.
 */
#include "resume_thread_list_model.h"

int ResumeThreadListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_threads.size());
}

QVariant ResumeThreadListModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before at(), which requires a row in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Thread &thread = m_threads.at(index.row());
    switch (role) {
    case ResumeIdRole:
        return thread.id;
    case Qt::DisplayRole:
    case TitleRole:
        return thread.title;
    case UpdatedAtRole:
        return thread.updatedAt;
    case HasDocumentRole:
        return thread.resume.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> ResumeThreadListModel::roleNames() const
{
    return {{ResumeIdRole, "resumeId"}, {TitleRole, "title"}, {UpdatedAtRole, "updatedAt"},
            {HasDocumentRole, "hasDocument"}};
}

void ResumeThreadListModel::replace(QList<Thread> threads)
{
    beginResetModel();
    m_threads = std::move(threads);
    endResetModel();
}

void ResumeThreadListModel::append(const QList<Thread> &threads)
{
    if (threads.isEmpty())
        return;
    const int first = int(m_threads.size());
    // The last row is inclusive: 10 threads added to 20 announce rows 20 to 29. An empty batch
    // would give a last row before the first, hence the early return.
    beginInsertRows(QModelIndex(), first, first + int(threads.size()) - 1);
    m_threads.append(threads);
    endInsertRows();
}
