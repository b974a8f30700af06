#pragma once

#include "data/repositories/resume/resume_import_coordinator.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The imports shown in the materials hub's status strip (at most three), as the hub chose
// them: one row per import with what its row shows and allows.
class ResumeImportStripModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to the materials hub")
public:
    // How a row reads an import's client phase.
    enum class DisplayStatus { queued, running, succeeded, failed };
    enum Role { RequestIdRole = Qt::UserRole + 1, DisplayStatusRole, LabelRole, ClosableRole, TappableRole };

    using QAbstractListModel::QAbstractListModel;

    static DisplayStatus displayStatusOf(ResumeImportClientPhase phase);
    static QString labelOf(DisplayStatus status);
    // The displayStatus role: "queued", "running", "succeeded" or "failed".
    static QString displayStatusName(DisplayStatus status);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ResumeImportSession> &sessions() const { return m_sessions; }
    // The same imports in the same order change in place; anything else is a new list.
    void replace(QList<ResumeImportSession> sessions);

private:
    QList<ResumeImportSession> m_sessions;
};
