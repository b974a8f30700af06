/*
 * Tracks one selected row of a question list and reads its fields from the model on request, so
 * one changed signal refreshes them all.
 */
#include "mock_selected_question.h"

void MockSelectedQuestion::setQuestions(RowListModel *questions)
{
    if (m_questions == questions)
        return;
    if (m_questions)
        disconnect(m_questions, nullptr, this, nullptr);
    m_questions = questions;
    if (m_questions) {
        connect(m_questions, &RowListModel::countChanged, this, &MockSelectedQuestion::followGrowth);
        connect(m_questions, &QAbstractItemModel::dataChanged, this, &MockSelectedQuestion::changed);
        connect(m_questions, &QAbstractItemModel::rowsMoved, this, &MockSelectedQuestion::changed);
    }
    // A view starts on the newest question.
    m_seen = m_questions ? m_questions->count() : 0;
    // An empty or null list gives -1, no selection.
    m_index = m_seen - 1;
    emit questionsChanged();
    emit changed();
}

void MockSelectedQuestion::setIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    emit changed();
}

void MockSelectedQuestion::followGrowth()
{
    const int count = m_questions ? m_questions->count() : 0;
    // Growing from 3 to 4 rows selects row 3. A shrinking list leaves the index alone, and
    // hasQuestion guards against one past the end.
    if (count > m_seen)
        m_index = count - 1;
    m_seen = count;
    emit changed();
}

QVariant MockSelectedQuestion::value(const QByteArray &role) const
{
    return hasQuestion() ? m_questions->value(m_index, role) : QVariant();
}
