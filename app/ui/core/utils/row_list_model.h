#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <QVariant>

#include <algorithm>
#include <concepts>
#include <functional>
#include <utility>

// What QML sees of every RowListModel: rows with named roles and their number.
class RowListModelBase : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(RowListModel)
    QML_UNCREATABLE("Belongs to a view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

signals:
    void countChanged();
};

// A list a screen shows, as values of T whose roles are read by functions. Replacing the
// list keeps the rows in place: a row whose value differs gets dataChanged for itself
// only, and rows added or dropped (at the front, the back or in one run between) are
// inserted or removed there; the model is never reset.
template <typename T>
class RowListModel : public RowListModelBase {
public:
    struct Role {
        QByteArray name;
        std::function<QVariant(const T &value)> read;
    };

    explicit RowListModel(QList<Role> roles, QObject *parent = nullptr)
        : RowListModelBase(parent), m_roles(std::move(roles))
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_values.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const int at = role - Qt::UserRole - 1;
        if (at < 0 || at >= m_roles.size())
            return {};
        return m_roles.at(at).read(m_values.at(index.row()));
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (int i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + i, m_roles.at(i).name);
        return names;
    }

    // The role number of a name, for tests and C++ readers; -1 when there is none.
    int role(const QByteArray &name) const
    {
        for (int i = 0; i < m_roles.size(); ++i) {
            if (m_roles.at(i).name == name)
                return Qt::UserRole + 1 + i;
        }
        return -1;
    }

    const QList<T> &values() const { return m_values; }

    void setValues(QList<T> values)
    {
        // The rows that stay at the front and at the back are left alone; in between, old
        // rows take the new values in place and the rest are inserted or removed there.
        const qsizetype oldCount = m_values.size();
        const qsizetype newCount = values.size();
        qsizetype front = 0;
        while (front < oldCount && front < newCount && same(m_values.at(front), values.at(front)))
            ++front;
        qsizetype back = 0;
        while (back < oldCount - front && back < newCount - front
               && same(m_values.at(oldCount - 1 - back), values.at(newCount - 1 - back)))
            ++back;
        const qsizetype oldMiddle = oldCount - front - back;
        const qsizetype newMiddle = newCount - front - back;
        const qsizetype paired = std::min(oldMiddle, newMiddle);
        for (qsizetype i = 0; i < paired; ++i) {
            const int row = int(front + i);
            if (same(m_values.at(row), values.at(row)))
                continue;
            m_values[row] = values.at(row);
            emit dataChanged(index(row), index(row));
        }
        const int at = int(front + paired);
        if (newMiddle > oldMiddle) {
            beginInsertRows({}, at, at + int(newMiddle - oldMiddle) - 1);
            for (qsizetype i = paired; i < newMiddle; ++i)
                m_values.insert(front + i, values.at(front + i));
            endInsertRows();
            emit countChanged();
        } else if (oldMiddle > newMiddle) {
            beginRemoveRows({}, at, at + int(oldMiddle - newMiddle) - 1);
            m_values.remove(at, oldMiddle - newMiddle);
            endRemoveRows();
            emit countChanged();
        }
    }

    void removeAt(int row)
    {
        if (row < 0 || row >= m_values.size())
            return;
        beginRemoveRows({}, row, row);
        m_values.removeAt(row);
        endRemoveRows();
        emit countChanged();
    }

private:
    static bool same(const T &a, const T &b)
    {
        if constexpr (std::equality_comparable<T>)
            return a == b;
        else
            return false;
    }

    QList<Role> m_roles;
    QList<T> m_values;
};
