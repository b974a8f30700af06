/*
 * Feeds two Qt list models from one store of merged messages and turns each merge into row
 * signals. The store merges first; apply() then compares the message before and after, moves the
 * announced row counts and emits the signals. data() reads the store through the presenter at call
 * time, so both models share those two pointers and keep just counts, the last text and a
 * signature. setPresenter() compares the old and new output row by row, while clear() and
 * setStore() reset both models together.
 */
#include "copilot_session_models.h"

#include <utility>

namespace {
// An absent text becomes an empty string, not an invalid QVariant, which QML would see as
// undefined.
QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QString());
}

QString clockText(const std::optional<QDateTime> &time)
{
    return time ? formatClockTime(*time) : QString();
}
} // namespace

// A flat list: a valid parent is a row, and rows have no children.
int CopilotQuestionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

CopilotQuestionView CopilotQuestionListModel::at(int row) const
{
    // The store is emptied just before the lists are told; rows it no longer has show nothing.
    if (!m_store || row < 0 || row >= m_count || row >= m_store->questionAnswerPairCount())
        return {};
    // The view is built afresh on each call, so it follows the store and presenter without any
    // cache to invalidate.
    return m_presenter->questionOf(m_store->questionAnswerPairAt(row), row);
}

QVariant CopilotQuestionListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The two number roles depend on the row alone, so they are answered before a whole question
    // view is built.
    if (role == NumberRole)
        return index.row() + 1;
    // Row 0 gives "01" and row 11 gives "12"; row 99 gives "100", since padding does not cut
    // longer numbers.
    if (role == NumberTextRole)
        return QString::number(index.row() + 1).rightJustified(2, QLatin1Char('0'));
    const CopilotQuestionView row = at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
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
        // Passed as a plain int, the enum's value.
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
    const int row = m_store ? m_store->questionAnswerRowOf(id) : -1;
    // A row the store has but views have not been told of counts as not listed.
    return row < m_count ? row : -1;
}

int CopilotTranscriptListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

// Reads one layout of the store: the double-stream list holds sound and microphone lines, the
// other sound lines alone. The caller must have checked m_store. The pointer refers to the store's
// own message, so use it before the store changes.
std::pair<const InterviewCopilotMessage *, bool> CopilotTranscriptListModel::entryIn(bool doubleStream, int row) const
{
    if (doubleStream) {
        if (row < 0 || row >= m_store->speechToTextCount())
            return {nullptr, false};
        return {&m_store->speechToTextAt(row), m_store->speechToTextIsMicrophone(row)};
    }
    if (row < 0 || row >= m_store->soundCount())
        return {nullptr, false};
    return {&m_store->soundAt(row), false};
}

std::pair<const InterviewCopilotMessage *, bool> CopilotTranscriptListModel::entryAt(int row) const
{
    if (!m_store || row < 0 || row >= m_count)
        return {nullptr, false};
    // Rows not yet converted are looked up in the old layout. Going from single to double stream,
    // after one sound line and its inserted microphone line done is 2 and consumed is 1, so row 2
    // reads old row 1 + 2 - 2 = 1, the second sound line.
    if (m_switch && row >= m_switch->done)
        return entryIn(m_switch->oldDoubleStream, m_switch->consumed + row - m_switch->done);
    return entryIn(m_presenter->doubleStream, row);
}

CopilotTranscriptLine CopilotTranscriptListModel::at(int row) const
{
    const auto [message, microphone] = entryAt(row);
    if (!message)
        return {};
    return m_presenter->lineOf(*message, microphone).value_or(CopilotTranscriptLine{});
}

CopilotTranscriptLine CopilotTranscriptListModel::contentAt(int row) const
{
    const auto [message, microphone] = entryAt(row);
    if (!message)
        return {};
    return m_presenter->lineContentOf(*message, microphone).value_or(CopilotTranscriptLine{});
}

QVariant CopilotTranscriptListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Building the id joins strings, so this role alone pays for it.
    if (role == IdRole)
        return at(index.row()).id;
    // The other roles need no id: a view reads them on every change of the row.
    const CopilotTranscriptLine row = contentAt(index.row());
    switch (role) {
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

CopilotSessionLists::CopilotSessionLists(const InterviewMessageReducer *store, QObject *parent)
    : QObject(parent), m_store(store)
{
    // The models point at the member itself; setPresenter() assigns into it, so these pointers
    // stay valid and see the new settings at once.
    m_questions.m_presenter = &m_presenter;
    m_transcript.m_presenter = &m_presenter;
    m_questions.m_store = store;
    m_transcript.m_store = store;
    recount();
}

// Rebuilds counts, signature and last text from the store without any signal. It therefore runs
// either in the constructor, before views exist, or inside a model reset.
void CopilotSessionLists::recount()
{
    m_questions.m_count = m_store ? m_store->questionAnswerPairCount() : 0;
    // Set before the loop below, because at() returns an empty line for rows beyond the count.
    m_transcript.m_count =
        !m_store ? 0 : m_presenter.doubleStream ? m_store->speechToTextCount() : m_store->soundCount();
    m_transcript.m_signature = 0;
    for (int row = 0; row < m_transcript.m_count; ++row)
        m_transcript.m_signature += lineSignature(m_transcript.at(row));
    m_transcript.m_lastText = m_transcript.m_count ? m_transcript.at(m_transcript.m_count - 1).text : QString();
}

void CopilotSessionLists::apply(const InterviewMessageReducerResult &merged)
{
    if (!m_store || !merged.message)
        return;
    applyQuestion(merged);
    // Kept so that a merge touching both lines of a message reports the signature at most once, at
    // the end.
    const quint64 signature = m_transcript.m_signature;
    // Sound goes first because its line stands above the microphone line. If one merge adds both
    // at rows 4 and 5 of a four-row list, announcing row 5 first would be out of range.
    if (m_presenter.doubleStream) {
        applyLine(merged, merged.soundRow, false);
        applyLine(merged, merged.microphoneRow, true);
    } else {
        // Row numbers differ between the layouts: this one does not count microphone lines.
        applyLine(merged, merged.soundOnlyRow, false);
    }
    afterLinesChanged(signature);
}

void CopilotSessionLists::applyQuestion(const InterviewMessageReducerResult &merged)
{
    // A negative row means the message has no place among the questions.
    const int row = merged.questionAnswerRow.row;
    if (row < 0)
        return;
    if (!merged.questionAnswerRow.inserted) {
        // Compares what is shown, not the raw messages, so a merge that alters nothing visible in
        // this row causes no redraw.
        if (!(m_presenter.questionOf(merged.previous, row) == m_presenter.questionOf(*merged.message, row))) {
            const QModelIndex index = m_questions.index(row);
            emit m_questions.dataChanged(index, index);
        }
        return;
    }
    m_questions.beginInsertRows({}, row, row);
    // The count moves between begin and end, as Qt requires: views see the old row count before
    // the insert and the new one after it.
    ++m_questions.m_count;
    m_questions.endInsertRows();
    // A message that arrived earlier and gains its question late moves later numbers on.
    const int last = m_questions.m_count - 1;
    // An insert at row 2 of five rows makes six, so rows 3 to 5 get new numbers. Just the number
    // roles are named, which spares views from reading their texts again.
    if (row < last)
        emit m_questions.dataChanged(m_questions.index(row + 1), m_questions.index(last),
                                     {CopilotQuestionListModel::NumberRole, CopilotQuestionListModel::NumberTextRole});
    emit m_questions.countChanged();
}

void CopilotSessionLists::applyLine(const InterviewMessageReducerResult &merged, const InterviewMessageRowChange &change,
                                    bool microphone)
{
    const int row = change.row;
    if (row < 0)
        return;
    if (change.inserted) {
        m_transcript.beginInsertRows({}, row, row);
        ++m_transcript.m_count;
        // The signature is updated before endInsertRows(), so a view reacting to the insert
        // already reads the new value.
        m_transcript.m_signature += lineSignature(m_presenter.lineOf(*merged.message, microphone));
        m_transcript.endInsertRows();
        emit m_transcript.countChanged();
        return;
    }
    // The same message and stream before and after: the ids are equal, so the rest tells.
    const std::optional<CopilotTranscriptLine> line = m_presenter.lineContentOf(*merged.message, microphone);
    const std::optional<CopilotTranscriptLine> before = m_presenter.lineContentOf(merged.previous, microphone);
    if (before == line)
        return;
    // With a line on both sides the difference of lengths is enough and no id is built. If one
    // side has no line, its signature is 0 and the other side counts in full. A shrinking text
    // wraps the unsigned difference, which still adds up correctly.
    if (line && before)
        m_transcript.m_signature += textSignature(line->text) - textSignature(before->text); // the id's part cancels
    else
        m_transcript.m_signature += lineSignature(m_presenter.lineOf(*merged.message, microphone))
            - lineSignature(m_presenter.lineOf(merged.previous, microphone));
    const QModelIndex index = m_transcript.index(row);
    emit m_transcript.dataChanged(index, index);
}

// Runs once the rows are final. The last text is compared by content and the signature by value,
// so a correction of equal length to the last line emits lastTextChanged but not signatureChanged.
void CopilotSessionLists::afterLinesChanged(quint64 signatureBefore)
{
    const int count = m_transcript.m_count;
    const QString last = count ? m_transcript.contentAt(count - 1).text : QString();
    if (last != m_transcript.m_lastText) {
        m_transcript.m_lastText = last;
        emit m_transcript.lastTextChanged();
    }
    if (m_transcript.m_signature != signatureBefore)
        emit m_transcript.signatureChanged();
}

quint64 CopilotSessionLists::lineSignature(const std::optional<CopilotTranscriptLine> &line)
{
    // Summed over lines, so one line's change updates it without a walk of the others.
    if (!line)
        return 0;
    // The same id must hash to the same value each time, since a line's share is later subtracted
    // from the sum; hence the fixed seed.
    return qHash(line->id, 0x9e3779b97f4a7c15ULL) * 31 + textSignature(line->text);
}

// Looks at the length alone, so the cost does not grow with the text. Growing from 5 to 8
// characters adds three times the factor.
quint64 CopilotSessionLists::textSignature(const QString &text)
{
    return quint64(text.size()) * 0x100000001b3ULL;
}

void CopilotSessionLists::setPresenter(CopilotSessionPresenter presenter)
{
    // The old presenter is kept to work out what each row showed before. The new one is stored
    // even without a store, so a later setStore() counts rows by the right stream mode.
    const CopilotSessionPresenter before = std::exchange(m_presenter, std::move(presenter));
    if (!m_store)
        return;
    redrawQuestions(before);
    redrawTranscript(before);
}

void CopilotSessionLists::redrawQuestions(const CopilotSessionPresenter &before)
{
    for (int row = 0; row < m_questions.m_count; ++row) {
        const InterviewCopilotMessage &message = m_store->questionAnswerPairAt(row);
        // A new translation mode leaves untranslated questions as they were, and those rows emit
        // nothing.
        if (!(before.questionOf(message, row) == m_presenter.questionOf(message, row))) {
            const QModelIndex index = m_questions.index(row);
            emit m_questions.dataChanged(index, index);
        }
    }
}

void CopilotSessionLists::redrawTranscript(const CopilotSessionPresenter &before)
{
    const quint64 signature = m_transcript.m_signature;
    // Compares one message under both presenters. The row must be its current position in the
    // model, which during a switch is neither the old nor the new layout's final number.
    const auto redraw = [&](const InterviewCopilotMessage &message, bool microphone, int row) {
        const auto was = before.lineOf(message, microphone);
        const auto now = m_presenter.lineOf(message, microphone);
        if (was == now)
            return;
        m_transcript.m_signature += lineSignature(now) - lineSignature(was);
        const QModelIndex index = m_transcript.index(row);
        emit m_transcript.dataChanged(index, index);
    };
    // With the same layout each row keeps its message, so no row is added or removed.
    if (before.doubleStream == m_presenter.doubleStream) {
        for (int row = 0; row < m_transcript.m_count; ++row) {
            const auto [message, microphone] = m_transcript.entryAt(row);
            redraw(*message, microphone, row);
        }
        afterLinesChanged(signature);
        return;
    }
    // Microphone lines come or go one row at a time, in place, walking the store's entries.
    m_transcript.m_switch = CopilotTranscriptListModel::Switch{before.doubleStream, 0, 0};
    // With both counters at 0 each row still reads its old entry. For sound A, microphone A, sound
    // B going to single stream: A's sound gives done 1, consumed 1; the removal gives consumed 2;
    // B's sound gives done 2, consumed 3 and is redrawn at row 1.
    auto &at = *m_transcript.m_switch;
    // The double-stream list holds both kinds of line, so one walk serves both directions. It
    // relies on sound lines having the same order in both layouts.
    for (int entry = 0; entry < m_store->speechToTextCount(); ++entry) {
        const InterviewCopilotMessage &message = m_store->speechToTextAt(entry);
        if (!m_store->speechToTextIsMicrophone(entry)) {
            ++at.done;
            ++at.consumed;
            // Both counters have already moved, so a view that reads the row on dataChanged gets
            // it in the new layout. Sound lines usually do change here, as the speaker appears or
            // goes away.
            redraw(message, false, at.done - 1);
        } else if (before.doubleStream) {
            m_transcript.beginRemoveRows({}, at.done, at.done);
            // Skipping the old entry between begin and end makes the row at done read the next old
            // line once the removal is announced.
            ++at.consumed;
            --m_transcript.m_count;
            // The old presenter is needed: the new single-stream one yields no microphone line, so
            // nothing would be subtracted.
            m_transcript.m_signature -= lineSignature(before.lineOf(message, true));
            m_transcript.endRemoveRows();
            emit m_transcript.countChanged();
        } else {
            m_transcript.beginInsertRows({}, at.done, at.done);
            // Only done moves, because the single-stream layout had no entry for this line to
            // consume.
            ++at.done;
            ++m_transcript.m_count;
            m_transcript.m_signature += lineSignature(m_presenter.lineOf(message, true));
            m_transcript.endInsertRows();
            emit m_transcript.countChanged();
        }
    }
    // Must not outlive the walk: rows added later would lie beyond done and be read from the old
    // layout.
    m_transcript.m_switch.reset();
    afterLinesChanged(signature);
}

// Both models enter the reset before the change, since it alters data they share. The property
// signals follow the end of both resets, when every value is consistent, and are sent whether or
// not a value differs.
template <typename Change>
void CopilotSessionLists::resetBoth(Change change)
{
    m_questions.beginResetModel();
    m_transcript.beginResetModel();
    change();
    m_questions.endResetModel();
    m_transcript.endResetModel();
    ++m_resets;
    emit m_questions.countChanged();
    emit m_transcript.countChanged();
    emit m_transcript.lastTextChanged();
    emit m_transcript.signatureChanged();
}

void CopilotSessionLists::clear()
{
    // Zeroes the state without reading the store. The store pointer stays, so the next apply()
    // fills the lists again.
    resetBoth([this] {
        m_questions.m_count = 0;
        m_transcript.m_count = 0;
        m_transcript.m_signature = 0;
        m_transcript.m_lastText.clear();
    });
}

void CopilotSessionLists::setStore(const InterviewMessageReducer *store)
{
    resetBoth([this, store] {
        // All three pointers change together, and before recount(), which reads rows through them.
        // The store is not owned here.
        m_store = store;
        m_questions.m_store = store;
        m_transcript.m_store = store;
        recount();
    });
}
