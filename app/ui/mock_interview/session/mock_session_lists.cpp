/*
 * Translates a conversation's row notices into Qt model signals for two list models that read
 * their rows from the same store on demand. Notices come in pairs around a change: the first opens
 * the insert or remove while the old rows still stand, the second closes it and announces the new
 * count. Alongside, the transcript keeps a running signature that each line notice adjusts, and
 * linesSettled announces it only if it differs from the one last told, so several line changes can
 * share one signal.
 */
#include "mock_session_lists.h"

int MockQuestionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_store ? 0 : m_store->questionCount();
}

QVariant MockQuestionListModel::data(const QModelIndex &index, int role) const
{
    // Covers the null store too: rowCount is 0 then, so no index passes and the store is not
    // dereferenced below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    // Both number roles depend on the row alone and are answered before a view of the card is
    // built.
    if (role == NumberRole)
        return row + 1;
    // Pads to two digits without cutting longer numbers: row 0 gives "01", row 99 gives "100".
    if (role == NumberTextRole)
        return QString::number(row + 1).rightJustified(2, QLatin1Char('0'));
    const CopilotQuestionView view = MockSessionPresenter::question(m_store->questionAt(row), row + 1);
    switch (role) {
    case IdRole:
        return view.id;
    case QuestionRole:
        return view.question;
    case SecondaryTextRole:
    case ClockTimeRole:
        return QString();
    case AnswerRole:
        return view.answer;
    case WritingRole:
        return view.isWriting();
    case AnswerStatusRole:
        return int(view.answerStatus());
    case QuestionTagRole:
        // The tag depends on being the last row and on the turn, not just on the card, so setTurn
        // and questionInserted must signal rows whose card did not change.
        return int(mockQuestionTag(view, row == rowCount() - 1, m_turn));
    default:
        return {};
    }
}

QHash<int, QByteArray> MockQuestionListModel::roleNames() const
{
    return {{IdRole, "questionId"},           {NumberRole, "number"},       {NumberTextRole, "numberText"},
            {QuestionRole, "question"},       {SecondaryTextRole, "secondaryText"}, {AnswerRole, "answer"},
            {ClockTimeRole, "clockTime"},     {WritingRole, "writing"},     {AnswerStatusRole, "answerStatus"},
            {QuestionTagRole, "questionTag"}};
}

int MockTranscriptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_store ? 0 : m_store->lineCount();
}

CopilotTranscriptLine MockTranscriptListModel::at(int row) const
{
    // A row out of range or a missing store gives a default line instead of reaching into the
    // conversation.
    if (!m_store || row < 0 || row >= m_store->lineCount())
        return {};
    return MockSessionPresenter::transcriptLine(m_store->lineAt(row));
}

QVariant MockTranscriptListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CopilotTranscriptLine line = at(index.row());
    switch (role) {
    case IdRole:
        return line.id;
    case TextRole:
        return line.text;
    case SecondaryTextRole:
    case ClockTimeRole:
        return QString();
    case SpeakerRole:
        // -1: no speaker; else CopilotSpeaker's value.
        return line.speaker ? int(*line.speaker) : -1;
    default:
        return {};
    }
}

QHash<int, QByteArray> MockTranscriptListModel::roleNames() const
{
    return {{IdRole, "lineId"},
            {TextRole, "text"},
            {SecondaryTextRole, "secondaryText"},
            {SpeakerRole, "speaker"},
            {ClockTimeRole, "clockTime"}};
}

void MockSessionLists::setConversation(const MockInterviewConversation *store)
{
    if (store == m_questions.m_store)
        return;
    const auto empty = [](const MockInterviewConversation *s) {
        return !s || (s->questionCount() == 0 && s->lineCount() == 0);
    };
    // A fresh session's conversation has no rows yet: nothing for a view to drop.
    const bool reset = !(empty(store) && empty(m_questions.m_store));
    // The resets must begin before the stores are swapped, while the models still describe the old
    // rows.
    if (reset) {
        m_questions.beginResetModel();
        m_transcript.beginResetModel();
    }
    m_questions.m_store = store;
    m_transcript.m_store = store;
    // Recomputed from nothing, because the running sum belonged to the previous conversation's
    // lines. The last told value stays, so linesSettled below can compare against it.
    m_transcript.m_signature = 0;
    for (int row = 0; row < m_transcript.rowCount(); ++row)
        m_transcript.m_signature += lineSignature(m_transcript.at(row));
    if (!reset)
        return;
    m_questions.endResetModel();
    m_transcript.endResetModel();
    ++m_resets;
    emit m_questions.countChanged();
    emit m_transcript.countChanged();
    linesSettled();
}

void MockSessionLists::setTurn(MockTurn turn)
{
    // Taken before the turn is overwritten. Only entering or leaving FollowingUp alters a tag, and
    // only on the last row, so one row's signal is enough.
    const bool taggedBefore = m_questions.m_turn == MockTurn::FollowingUp;
    m_questions.m_turn = turn;
    const int count = m_questions.rowCount();
    if (count > 0 && taggedBefore != (turn == MockTurn::FollowingUp))
        changedQuestion(count - 1);
}

void MockSessionLists::changedQuestion(int row)
{
    const QModelIndex index = m_questions.index(row);
    emit m_questions.dataChanged(index, index);
}

void MockSessionLists::questionInserting(int row)
{
    m_questions.beginInsertRows({}, row, row);
}

void MockSessionLists::questionInserted(int row)
{
    m_questions.endInsertRows();
    emit m_questions.countChanged();
    // The question that was newest loses the tag that only the newest has.
    if (row > 0 && row == m_questions.rowCount() - 1 && m_questions.m_turn == MockTurn::FollowingUp)
        changedQuestion(row - 1);
}

void MockSessionLists::questionChanged(int row)
{
    changedQuestion(row);
}

void MockSessionLists::lineInserting(int row)
{
    m_transcript.beginInsertRows({}, row, row);
}

void MockSessionLists::lineInserted(int row)
{
    // Added before endInsertRows, so a view that reacts to the insert already reads a signature
    // that includes the line.
    m_transcript.m_signature += lineSignature(m_transcript.at(row));
    m_transcript.endInsertRows();
    emit m_transcript.countChanged();
}

void MockSessionLists::lineRemoving(int row, const MockInterviewConversationLine &was)
{
    // Subtracts the line in its presented form, the same form in which lines are added; raw text
    // would leave a remainder in the sum.
    m_transcript.m_signature -= lineSignature(MockSessionPresenter::transcriptLine(was));
    m_transcript.beginRemoveRows({}, row, row);
}

void MockSessionLists::lineRemoved(int)
{
    m_transcript.endRemoveRows();
    emit m_transcript.countChanged();
}

void MockSessionLists::lineChanged(int row, const MockInterviewConversationLine &was)
{
    const CopilotTranscriptLine before = MockSessionPresenter::transcriptLine(was);
    const CopilotTranscriptLine now = m_transcript.at(row);
    // A change in the conversation need not show: while an interrupted line displays a fixed
    // notice, new text beneath it changes nothing for the views.
    if (before == now)
        return;
    // The unsigned difference may wrap, but the sum still comes out right. Text growing from 5 to
    // 8 characters adds three times the length factor.
    m_transcript.m_signature += lineSignature(now) - lineSignature(before);
    const QModelIndex index = m_transcript.index(row);
    emit m_transcript.dataChanged(index, index);
}

void MockSessionLists::linesSettled()
{
    if (m_transcript.m_signature == m_transcript.m_toldSignature)
        return;
    m_transcript.m_toldSignature = m_transcript.m_signature;
    emit m_transcript.signatureChanged();
}

// Text replaced by other text of equal length keeps the signature; lineChanged still emits
// dataChanged for it. As a plain sum it also ignores line order.
quint64 MockSessionLists::lineSignature(const CopilotTranscriptLine &line)
{
    // Summed over the lines, so one line's change moves it without a walk of the others;
    // it changes when a line comes or goes or a line's text changes length.
    return qHash(line.id, 0x9e3779b97f4a7c15ULL) * 31 + quint64(line.text.size()) * 0x100000001b3ULL;
}
