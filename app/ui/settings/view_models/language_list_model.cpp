/*
 * Serves a flat, read-only list of language codes and names to QML, replaced as a whole inside a
 * model reset.
 */
#include "ui/settings/view_models/language_list_model.h"

void LanguageListModel::setEntries(QList<Entry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int LanguageListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows only under the invalid root index.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LanguageListModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or out-of-range indexes before at(), which requires a valid row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case CodeRole:
        return entry.code;
    case NameRole:
    case Qt::DisplayRole:
        return entry.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageListModel::roleNames() const
{
    return {{CodeRole, "code"}, {NameRole, "name"}};
}
