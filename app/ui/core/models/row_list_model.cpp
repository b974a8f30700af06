/*
 * Reads model values by role name and announces changes to all rows, working through the virtual
 * rowCount, data and roleNames so that it serves any subclass.
 */
#include "ui/core/models/row_list_model.h"

int RowListModel::roleOf(const QByteArray &name) const
{
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        if (it.value() == name)
            return it.key();
    return -1;
}

QVariant RowListModel::value(int row, const QByteArray &roleName) const
{
    const int role = roleOf(roleName);
    if (role < 0 || row < 0 || row >= rowCount())
        return {};
    return data(index(row), role);
}

void RowListModel::redrawAll()
{
    // An empty model has no first or last index to report.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}
