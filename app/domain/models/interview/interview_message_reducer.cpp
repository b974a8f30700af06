/*
 * Folds a stream of partial messages into one stored message per id and keeps three sorted row
 * lists over them. upsert() first merges the texts, then enters the message's position or speech
 * key into each list its texts qualify it for. The lists hold positions rather than copies, so the
 * read methods always show the merged state, and positions stay good because messages are only
 * appended until reset() empties everything together.
 */
#include "interview_message_reducer.h"

#include <algorithm>

namespace {

bool hasPairText(const InterviewCopilotMessage &m)
{
    return !m.question.isEmpty() || !m.answer.isEmpty();
}

// An empty incoming text never erases what is stored, and is not even assigned.
void merge(QString &stored, const QString &incoming)
{
    if (!incoming.isEmpty())
        stored = incoming;
}

} // namespace

// Returns the row of the key, adding it if absent. With rows 0, 2, 5, key 7 is appended as row 3,
// key 2 is found at row 1, and key 3 goes in at row 2 and shifts one row.
InterviewMessageRowChange InterviewMessageReducer::enterRow(std::vector<qsizetype> &rows, qsizetype key)
{
    // A key above the last one can be appended without a search, and the list stays ascending,
    // which both binary searches rely on.
    if (rows.empty() || rows.back() < key) {
        rows.push_back(key);
        return {int(rows.size()) - 1, true};
    }
    const auto it = std::lower_bound(rows.begin(), rows.end(), key);
    if (it != rows.end() && *it == key)
        return {int(it - rows.begin()), false};
    // Counted before the insert, which invalidates the iterator.
    m_shiftedRows += quint64(rows.end() - it);
    const auto inserted = rows.insert(it, key);
    return {int(inserted - rows.begin()), true};
}

int InterviewMessageReducer::rowOfKey(const std::vector<qsizetype> &rows, qsizetype key)
{
    const auto it = std::lower_bound(rows.begin(), rows.end(), key);
    return it != rows.end() && *it == key ? int(it - rows.begin()) : -1;
}

InterviewMessageReducerResult InterviewMessageReducer::upsert(const InterviewCopilotMessage &incoming)
{
    InterviewMessageReducerResult result;
    qsizetype position;
    const auto found = m_positions.constFind(incoming.id);
    if (found == m_positions.cend()) {
        position = qsizetype(m_messages.size());
        m_messages.push_back(incoming);
        m_reportedPairs.push_back(false);
        m_positions.insert(incoming.id, position);
    } else {
        position = *found;
        InterviewCopilotMessage &stored = m_messages[size_t(position)];
        result.previous = stored; // shares the texts; the merge below replaces, never edits
        merge(stored.question, incoming.question);
        merge(stored.answer, incoming.answer);
        merge(stored.sound, incoming.sound);
        merge(stored.microphone, incoming.microphone);
        merge(stored.soundTranslation, incoming.soundTranslation);
        merge(stored.questionTranslation, incoming.questionTranslation);
    }
    // Bound only now because the push_back above may reallocate the vector and leave an earlier
    // reference dangling.
    const InterviewCopilotMessage &stored = m_messages[size_t(position)];

    result.message = &stored;
    // The flag makes a pair new just once, in the upsert that completes it; later changes to its
    // texts do not report it again.
    if (!stored.question.isEmpty() && !stored.answer.isEmpty() && !m_reportedPairs[size_t(position)]) {
        m_reportedPairs[size_t(position)] = true;
        result.isNewQuestionAnswerPair = true;
    }
    // Stored texts only ever grow from empty to non-empty, so rows are only ever added.
    if (hasPairText(stored))
        result.questionAnswerRow = enterRow(m_pairRows, position);
    // Sound enters before microphone because its insert can move the microphone row. If message 3
    // had only microphone text (key 7), its sound (key 6) lands just above it, and the lookup
    // below then returns the shifted row.
    if (!stored.sound.isEmpty()) {
        result.soundRow = enterRow(m_speechRows, position * 2);
        result.soundOnlyRow = enterRow(m_soundRows, position);
    }
    if (!stored.microphone.isEmpty())
        result.microphoneRow = enterRow(m_speechRows, position * 2 + 1);
    return result;
}

QList<InterviewCopilotMessage> InterviewMessageReducer::questionAnswerPairs() const
{
    QList<InterviewCopilotMessage> out;
    out.reserve(qsizetype(m_pairRows.size()));
    for (qsizetype position : m_pairRows)
        out.append(m_messages[size_t(position)]);
    return out;
}

const InterviewCopilotMessage &InterviewMessageReducer::questionAnswerPairAt(int row) const
{
    // at() throws std::out_of_range for a bad row, and for -1 too, since the cast turns it into a
    // huge index.
    return m_messages[size_t(m_pairRows.at(size_t(row)))];
}

QList<InterviewCopilotMessage> InterviewMessageReducer::speechToTextMessages() const
{
    QList<InterviewCopilotMessage> out;
    out.reserve(qsizetype(m_speechRows.size()));
    for (qsizetype key : m_speechRows)
        out.append(m_messages[size_t(key / 2)]);
    return out;
}

const InterviewCopilotMessage &InterviewMessageReducer::speechToTextAt(int row) const
{
    return m_messages[size_t(m_speechRows.at(size_t(row)) / 2)];
}

const InterviewCopilotMessage &InterviewMessageReducer::soundAt(int row) const
{
    return m_messages[size_t(m_soundRows.at(size_t(row)))];
}

int InterviewMessageReducer::questionAnswerRowOf(const QString &id) const
{
    const auto found = m_positions.constFind(id);
    return found == m_positions.cend() ? -1 : rowOfKey(m_pairRows, *found);
}

// An index out of range falls back to the first pair, not the nearest one: with 3 pairs, 2 stays
// 2, while 3 and -1 become 0.
int InterviewMessageReducer::clampQuestionIndex(int index) const
{
    const int count = questionAnswerPairCount();
    if (count == 0)
        return -1;
    if (index < 0 || index >= count)
        return 0;
    return index;
}

void InterviewMessageReducer::reset()
{
    m_messages.clear();
    m_reportedPairs.clear();
    m_positions.clear();
    m_pairRows.clear();
    m_speechRows.clear();
    m_soundRows.clear();
    m_shiftedRows = 0;
}
