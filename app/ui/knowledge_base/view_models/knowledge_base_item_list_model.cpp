/*
 * Mirrors the pairs held by the view model into Qt list rows. The view model's changed signal
 * leads to sync, which compares its list with the copy in m_rows and announces only the
 * differences. Reads through data and qaPairAt use that copy, so they match what views have been
 * told.
 */
#include "ui/knowledge_base/view_models/knowledge_base_item_list_model.h"

#include "ui/knowledge_base/view_models/knowledge_base_view_model.h"
#include "utils/unicode_text.h"

#include <QRegularExpression>

QString knowledgeBaseAnswerPreview(const QString &answer)
{
    // Static, so the pattern is compiled once although data asks for a preview on each read of
    // that role. "a \n\n b" is one match and becomes "a b".
    static const QRegularExpression breaks(QStringLiteral("\\s*\\n\\s*"));
    QString preview = answer;
    preview.replace(breaks, QStringLiteral(" "));
    return unicode_text::trimmed(preview);
}

KnowledgeBaseItemListModel::KnowledgeBaseItemListModel(KnowledgeBaseViewModel *viewModel, QObject *parent)
    : QAbstractListModel(parent), m_viewModel(viewModel)
{
    if (!viewModel)
        return;
    // The connection ends with this model, and the QPointer test covers a view model that is
    // already gone.
    connect(viewModel, &KnowledgeBaseViewModel::changed, this, [this] {
        if (m_viewModel)
            sync(m_viewModel->qaPairs());
    });
    sync(viewModel->qaPairs());
}

int KnowledgeBaseItemListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KnowledgeBaseItemListModel::data(const QModelIndex &index, int role) const
{
    // Refuses an invalid index, one of another model and a row past the end, so m_rows.at below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QaPair &pair = m_rows.at(index.row());
    switch (role) {
    case QaPairIdRole:
        return pair.id;
    case Qt::DisplayRole:
    case QuestionRole:
        return pair.question;
    case AnswerRole:
        return pair.answer;
    case AnswerPreviewRole:
        return knowledgeBaseAnswerPreview(pair.answer);
    default:
        return {};
    }
}

QHash<int, QByteArray> KnowledgeBaseItemListModel::roleNames() const
{
    return {{QaPairIdRole, "qaPairId"}, {QuestionRole, "question"}, {AnswerRole, "answer"},
            {AnswerPreviewRole, "answerPreview"}};
}

QaPair KnowledgeBaseItemListModel::qaPairAt(int row) const
{
    // A row outside the list, -1 included, gives a default QaPair instead of failing.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QaPair();
}

// Rows are compared by position, not by id. When A, B, C becomes B, C, row 0 changes to B, row 1
// to C and row 2 is removed.
void KnowledgeBaseItemListModel::sync(const QList<QaPair> &pairs)
{
    // The view model notifies for every flag it changes; the same list costs nothing.
    if (pairs.constData() == m_rows.constData() && pairs.size() == m_rows.size())
        return;
    // With 3 rows and 5 pairs, rows 0 to 2 are compared and 3 to 4 inserted; with 5 rows and 2
    // pairs, rows 2 to 4 are removed.
    const int common = int(std::min(pairs.size(), m_rows.size()));
    for (int row = 0; row < common; ++row) {
        if (m_rows.at(row) == pairs.at(row))
            continue;
        // Writing detaches m_rows from a list it shares with the view model, whose own copy stays
        // untouched.
        m_rows[row] = pairs.at(row);
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    }
    if (pairs.size() > m_rows.size()) {
        beginInsertRows(QModelIndex(), common, int(pairs.size()) - 1);
        m_rows.append(pairs.mid(common));
        endInsertRows();
    } else if (pairs.size() < m_rows.size()) {
        beginRemoveRows(QModelIndex(), common, int(m_rows.size()) - 1);
        m_rows.resize(common);
        endRemoveRows();
    }
    // Share the view model's list, so the next notification without a change stops above.
    if (m_rows == pairs)
        m_rows = pairs;
}
