#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The interface languages the settings offer, in their order: a code ("zh", "en") and the
// language's own name.
class LanguageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings view model")
public:
    enum Role { CodeRole = Qt::UserRole + 1, NameRole };

    struct Entry {
        QString code;
        QString name;
    };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(QList<Entry> entries);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Entry> m_entries;
};
