#include "copilot_session_models.h"

#include <QSet>

#include <algorithm>

namespace {
QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QString());
}

QString clockText(const std::optional<QDateTime> &time)
{
    return time ? formatClockTime(*time) : QString();
}
} // namespace

int CopilotQuestionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CopilotQuestionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CopilotQuestionView &row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case NumberRole:
        return row.number;
    case NumberTextRole:
        return QString::number(row.number).rightJustified(2, QLatin1Char('0'));
    case QuestionRole:
        return row.question.trimmed();
    case SecondaryTextRole:
        return optionalText(row.secondaryText);
    case AnswerRole:
        return row.answer;
    case ClockTimeRole:
        return clockText(row.firstSeenAt);
    case WritingRole:
        return row.isWriting();
    case AnswerStatusRole:
        return int(row.answerStatus());
    default:
        return {};
    }
}

QHash<int, QByteArray> CopilotQuestionListModel::roleNames() const
{
    return {{IdRole, "questionId"},       {NumberRole, "number"},
            {NumberTextRole, "numberText"}, {QuestionRole, "question"},
            {SecondaryTextRole, "secondaryText"}, {AnswerRole, "answer"},
            {ClockTimeRole, "clockTime"},  {WritingRole, "writing"},
            {AnswerStatusRole, "answerStatus"}};
}

int CopilotQuestionListModel::rowOf(const QString &id) const
{
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (m_rows.at(i).id == id)
            return int(i);
    }
    return -1;
}

int CopilotTranscriptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CopilotTranscriptListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CopilotTranscriptLine &row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case TextRole:
        return row.text;
    case SecondaryTextRole:
        return optionalText(row.secondaryText);
    case SpeakerRole:
        // -1: no speaker; else CopilotSpeaker's value.
        return row.speaker ? int(*row.speaker) : -1;
    case ClockTimeRole:
        return clockText(row.firstSeenAt);
    default:
        return {};
    }
}

QHash<int, QByteArray> CopilotTranscriptListModel::roleNames() const
{
    return {{IdRole, "lineId"},
            {TextRole, "text"},
            {SecondaryTextRole, "secondaryText"},
            {SpeakerRole, "speaker"},
            {ClockTimeRole, "clockTime"}};
}

CopilotSessionLists::CopilotSessionLists(QObject *parent) : QObject(parent) {}

qsizetype CopilotSessionLists::positionOf(const QString &id)
{
    const auto it = m_positions.constFind(id);
    if (it != m_positions.constEnd())
        return *it;
    const qsizetype position = m_positions.size();
    m_positions.insert(id, position);
    return position;
}

void CopilotSessionLists::apply(const InterviewCopilotMessage &merged)
{
    const qsizetype position = positionOf(merged.id);
    m_messages.insert(merged.id, merged);
    applyQuestion(merged, position);
    applyLines(merged, position);
}

void CopilotSessionLists::resync(const QList<InterviewCopilotMessage> &speech,
                                 const QList<InterviewCopilotMessage> &pairs)
{
    // Arrival order is the order of the merged lists; a message listed in neither has no row.
    QList<const InterviewCopilotMessage *> inOrder;
    qsizetype s = 0, p = 0;
    QSet<QString> seen;
    const auto take = [&](const InterviewCopilotMessage &message) {
        if (!seen.contains(message.id)) {
            seen.insert(message.id);
            inOrder.append(&message);
        }
    };
    // Messages already listed keep their positions; run once per merged message, at most
    // one message is new and takes the next position.
    while (s < speech.size() || p < pairs.size()) {
        if (s < speech.size())
            take(speech.at(s++));
        if (p < pairs.size())
            take(pairs.at(p++));
    }
    for (const InterviewCopilotMessage *message : inOrder) {
        const auto known = m_messages.constFind(message->id);
        if (known == m_messages.constEnd() || !(*known == *message))
            apply(*message);
    }
}

void CopilotSessionLists::applyQuestion(const InterviewCopilotMessage &merged, qsizetype position)
{
    auto &keys = m_questions.m_keys;
    const auto it = std::lower_bound(keys.begin(), keys.end(), position);
    const int row = int(it - keys.begin());
    const bool listed = it != keys.end() && *it == position;
    const bool belongs = !merged.question.isEmpty() || !merged.answer.isEmpty();
    if (listed) {
        CopilotQuestionView view = m_presenter.questionOf(merged, row);
        if (!(view == m_questions.m_rows.at(row))) {
            m_questions.m_rows[row] = std::move(view);
            const QModelIndex index = m_questions.index(row);
            emit m_questions.dataChanged(index, index);
        }
        return;
    }
    if (!belongs)
        return;
    m_questions.beginInsertRows({}, row, row);
    keys.insert(it, position);
    m_questions.m_rows.insert(row, m_presenter.questionOf(merged, row));
    m_questions.endInsertRows();
    // A message that arrived earlier and gains its question late moves later numbers on.
    const int last = int(m_questions.m_rows.size()) - 1;
    if (row < last) {
        for (int i = row + 1; i <= last; ++i)
            m_questions.m_rows[i].number = i + 1;
        emit m_questions.dataChanged(m_questions.index(row + 1), m_questions.index(last),
                                     {CopilotQuestionListModel::NumberRole, CopilotQuestionListModel::NumberTextRole});
    }
    emit m_questions.countChanged();
}

void CopilotSessionLists::applyLines(const InterviewCopilotMessage &merged, qsizetype position)
{
    std::optional<CopilotTranscriptLine> sound, microphone;
    for (CopilotTranscriptLine &line : m_presenter.linesOf(merged)) {
        if (line.speaker == CopilotSpeaker::you)
            microphone = std::move(line);
        else
            sound = std::move(line);
    }
    const QString before = m_transcript.lastText();
    const quint64 signature = m_transcript.m_signature;
    setLine(position * 2, sound);
    setLine(position * 2 + 1, microphone);
    if (m_transcript.lastText() != before)
        emit m_transcript.lastTextChanged();
    if (m_transcript.m_signature != signature)
        emit m_transcript.signatureChanged();
}

quint64 CopilotSessionLists::lineSignature(const CopilotTranscriptLine &line)
{
    // Summed over lines, so one line's change updates it without a walk of the others.
    return qHash(line.id, 0x9e3779b97f4a7c15ULL) * 31 + quint64(line.text.size()) * 0x100000001b3ULL;
}

void CopilotSessionLists::setLine(qsizetype key, const std::optional<CopilotTranscriptLine> &line)
{
    auto &keys = m_transcript.m_keys;
    auto &rows = m_transcript.m_rows;
    const auto it = std::lower_bound(keys.begin(), keys.end(), key);
    const int row = int(it - keys.begin());
    const bool listed = it != keys.end() && *it == key;
    if (listed && line) {
        if (!(rows.at(row) == *line)) {
            m_transcript.m_signature += lineSignature(*line) - lineSignature(rows.at(row));
            rows[row] = *line;
            const QModelIndex index = m_transcript.index(row);
            emit m_transcript.dataChanged(index, index);
        }
    } else if (listed) {
        m_transcript.beginRemoveRows({}, row, row);
        m_transcript.m_signature -= lineSignature(rows.at(row));
        keys.erase(it);
        rows.removeAt(row);
        m_transcript.endRemoveRows();
        emit m_transcript.countChanged();
    } else if (line) {
        m_transcript.beginInsertRows({}, row, row);
        keys.insert(it, key);
        rows.insert(row, *line);
        m_transcript.m_signature += lineSignature(*line);
        m_transcript.endInsertRows();
        emit m_transcript.countChanged();
    }
}

void CopilotSessionLists::setPresenter(CopilotSessionPresenter presenter)
{
    m_presenter = std::move(presenter);
    // Rows may appear or go (microphone lines follow the session mode), so each message is
    // applied again in arrival order.
    QList<const InterviewCopilotMessage *> ordered(m_positions.size(), nullptr);
    for (auto it = m_messages.constBegin(); it != m_messages.constEnd(); ++it)
        ordered[m_positions.value(it.key())] = &it.value();
    for (const InterviewCopilotMessage *message : ordered) {
        if (message)
            apply(InterviewCopilotMessage(*message));
    }
}

void CopilotSessionLists::clear()
{
    m_questions.beginResetModel();
    m_transcript.beginResetModel();
    m_questions.m_keys.clear();
    m_questions.m_rows.clear();
    m_transcript.m_keys.clear();
    m_transcript.m_rows.clear();
    m_transcript.m_signature = 0;
    m_positions.clear();
    m_messages.clear();
    m_questions.endResetModel();
    m_transcript.endResetModel();
    ++m_resets;
    emit m_questions.countChanged();
    emit m_transcript.countChanged();
    emit m_transcript.lastTextChanged();
    emit m_transcript.signatureChanged();
}
