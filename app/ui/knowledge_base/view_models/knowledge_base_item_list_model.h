#pragma once

#include "domain/models/interview/qa_pair.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class KnowledgeBaseViewModel;

// The answer as a list row previews it: every run of white space that holds a line break
// made one space, then both ends trimmed.
QString knowledgeBaseAnswerPreview(const QString &answer);

// The items a knowledge-base view model has loaded, as rows. It follows the view model: a
// further page is inserted after the rows already shown, a row whose item changed is updated
// in place, and a reload from page 1 replaces the rows one by one (never a reset).
class KnowledgeBaseItemListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Belongs to its knowledge-base page")
public:
    enum Role { QaPairIdRole = Qt::UserRole + 1, QuestionRole, AnswerRole, AnswerPreviewRole };

    explicit KnowledgeBaseItemListModel(KnowledgeBaseViewModel *viewModel, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The item of a row, for the screens that open it.
    QaPair qaPairAt(int row) const;
    const QList<QaPair> &rows() const { return m_rows; }

private:
    void sync(const QList<QaPair> &pairs);

    QPointer<KnowledgeBaseViewModel> m_viewModel;
    QList<QaPair> m_rows;
};
