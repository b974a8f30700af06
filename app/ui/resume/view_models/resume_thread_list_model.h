#pragma once

#include "domain/models/resume/thread.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The loaded resume records for a list screen, in load order. A first page replaces the
// list; each further page is inserted after it.
class ResumeThreadListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to its ResumeViewModel")
public:
    enum Role { ResumeIdRole = Qt::UserRole + 1, TitleRole, UpdatedAtRole, HasDocumentRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Thread> &threads() const { return m_threads; }
    void replace(QList<Thread> threads);
    void append(const QList<Thread> &threads);

private:
    QList<Thread> m_threads;
};
