#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <utility>

// What QML sees of every RowList: the rows through their roles and how many there are.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    // The role's number by its name, -1 for none.
    int roleOf(const QByteArray &name) const;
    // One value by role name (C++ callers and tests read rows the way QML does).
    QVariant value(int row, const QByteArray &roleName) const;
    // Every row changed (roles that read tr() when read, after a language change).
    void redrawAll();

signals:
    void countChanged();
};

// One role of a row type: the name QML reads and how to get the value.
template <typename Row>
struct RowRole {
    const char *name;
    std::function<QVariant(const Row &)> value;
};

// A role that shows one member as it is: rowRole("title", &Row::title).
template <typename Row, typename T>
RowRole<Row> rowRole(const char *name, T Row::*member)
{
    return {name, [member](const Row &row) { return QVariant::fromValue(row.*member); }};
}

// A list of typed rows for QML. The first role identifies a row (a list without an identity
// gives its rows their position as the first role). setRows() brings the shown
// rows in step with a new list one change at a time: a row with new values is a dataChanged
// of that row, a new key an insert, a gone key a remove, a changed order a move. Nothing
// resets the model, so a delegate keeps its state while its row changes. Base is
// RowListModel or a subclass of it that a view names as its model's type.
template <typename Row, typename Base = RowListModel>
class RowList : public Base {
public:
    explicit RowList(QList<RowRole<Row>> roles, QObject *parent = nullptr)
        : Base(parent), m_roles(std::move(roles))
    {
        Q_ASSERT(!m_roles.isEmpty());
    }

    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int at = role - Qt::UserRole - 1;
        using Check = QAbstractItemModel::CheckIndexOption;
        if (!this->checkIndex(index, Check::IndexIsValid | Check::ParentIsInvalid) || at < 0
            || at >= m_roles.size())
            return {};
        return m_roles.at(at).value(m_rows.at(index.row()));
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (int i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + i, QByteArray(m_roles.at(i).name));
        return names;
    }

    void setRows(const QList<Row> &rows)
    {
        const int before = int(m_rows.size());
        // Rows whose key is gone, from the end so the positions stay valid.
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            if (indexOfKey(rows, keyOf(m_rows.at(i)), 0) < 0) {
                this->beginRemoveRows({}, i, i);
                m_rows.removeAt(i);
                this->endRemoveRows();
            }
        }
        for (int i = 0; i < rows.size(); ++i) {
            const Row &next = rows.at(i);
            const QVariant key = keyOf(next);
            if (i < m_rows.size() && keyOf(m_rows.at(i)) == key) {
                if (!(m_rows.at(i) == next)) {
                    m_rows[i] = next;
                    emit this->dataChanged(this->index(i), this->index(i));
                }
                continue;
            }
            const int from = indexOfKey(m_rows, key, i + 1);
            if (from >= 0) {
                this->beginMoveRows({}, from, from, {}, i);
                m_rows.move(from, i);
                this->endMoveRows();
                if (!(m_rows.at(i) == next)) {
                    m_rows[i] = next;
                    emit this->dataChanged(this->index(i), this->index(i));
                }
            } else {
                this->beginInsertRows({}, i, i);
                m_rows.insert(i, next);
                this->endInsertRows();
            }
        }
        // Rows left over past the end (a key that stood twice before and once now).
        if (m_rows.size() > rows.size()) {
            this->beginRemoveRows({}, int(rows.size()), int(m_rows.size()) - 1);
            m_rows.resize(rows.size());
            this->endRemoveRows();
        }
        if (m_rows.size() != before)
            emit this->countChanged();
    }

    // Drops one row; the rows after it move up unchanged.
    void removeAt(int row)
    {
        if (row < 0 || row >= m_rows.size())
            return;
        this->beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        this->endRemoveRows();
        emit this->countChanged();
    }

private:
    QVariant keyOf(const Row &row) const { return m_roles.first().value(row); }
    int indexOfKey(const QList<Row> &rows, const QVariant &key, int from) const
    {
        for (int i = from; i < rows.size(); ++i)
            if (keyOf(rows.at(i)) == key)
                return i;
        return -1;
    }

    QList<RowRole<Row>> m_roles;
    QList<Row> m_rows;
};
