#include "mock_interview_conversation.h"

#include "utils/unicode_text.h"

#include <algorithm>
#include <climits>

#include <utility>

namespace {

// Whether a text has a character other than `space`, read without copying it: a caption that
// streams in is checked on every piece.
template <typename Space>
bool hasText(const QString &text, Space space)
{
    return std::any_of(text.cbegin(), text.cend(), [space](QChar c) { return !space(c); });
}

// Equal lines, told apart without reading a text that both still share with their caption: a
// step that compares every line would otherwise read the whole conversation.
bool sameLine(const MockInterviewConversationLine &a, const MockInterviewConversationLine &b)
{
    if (a.key != b.key || a.speaker != b.speaker || a.interruptedStatus != b.interruptedStatus)
        return false;
    return (a.text.size() == b.text.size() && a.text.constData() == b.text.constData()) || a.text == b.text;
}

} // namespace

bool MockInterviewConversation::shows(const MockInterviewConversationLine &line)
{
    using S = MockInterviewInterruptedTranscriptStatus;
    if (line.interruptedStatus && *line.interruptedStatus != S::ready)
        return true;
    return hasText(line.text, unicode_text::isTrimmedSpace);
}

int MockInterviewConversation::CaptionIndex::positionOf(const QString &key) const
{
    const auto at = numbers.constFind(key);
    return at == numbers.constEnd() ? -1 : int(*at - first);
}

MockInterviewConversation::CaptionIndex MockInterviewConversation::indexOf(const MockInterviewTurnState &state)
{
    CaptionIndex index;
    index.numbers.reserve(state.captions.size());
    for (int i = 0; i < state.captions.size(); ++i)
        index.numbers.insert(state.captions.at(i).key, i);
    return index;
}

MockInterviewConversationLine MockInterviewConversation::lineIn(const MockInterviewTurnState &state,
                                                                const CaptionIndex &index, const QString &key)
{
    const int at = index.positionOf(key);
    if (at < 0)
        return {key, MockInterviewSpeaker::ai, QString(), std::nullopt};
    return mockInterviewLineOf(state, state.captions.at(at));
}

MockInterviewConversationLine MockInterviewConversation::lineAt(int row) const
{
    return lineIn(m_turn, m_captions, m_lineKeys.at(row));
}

bool MockInterviewConversation::plainLineShows(const MockInterviewTurnState &state, const MockInterviewCaption &caption)
{
    // As selectMockInterviewConversationLines picks them.
    if (caption.speaker == MockInterviewSpeaker::user)
        return caption.completed && hasText(caption.text, [](QChar c) { return c.isSpace(); });
    return state.settledAiCaptionKeys.contains(caption.key);
}

bool MockInterviewConversation::interrupted(const std::optional<QString> &responseId) const
{
    return responseId && m_turn.interruptedTranscripts.contains(*responseId);
}

int MockInterviewConversation::lineRowOf(const QString &key) const
{
    const int target = m_captions.positionOf(key);
    qsizetype low = 0;
    qsizetype high = m_lineKeys.size();
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (m_captions.positionOf(m_lineKeys.at(middle)) < target)
            low = middle + 1;
        else
            high = middle;
    }
    return low < m_lineKeys.size() && m_lineKeys.at(low) == key ? int(low) : -int(low) - 1;
}

void MockInterviewConversation::removeLine(int row, const MockInterviewConversationLine &was)
{
    if (m_observer)
        m_observer->lineRemoving(row, was);
    m_lineKeys.removeAt(row);
    if (m_observer)
        m_observer->lineRemoved(row);
}

void MockInterviewConversation::insertLine(int row, const QString &key)
{
    if (m_observer)
        m_observer->lineInserting(row);
    m_lineKeys.insert(row, key);
    if (m_observer)
        m_observer->lineInserted(row);
}

void MockInterviewConversation::applyCaption(const MockInterviewCaption &caption)
{
    const int at = m_captions.positionOf(caption.key);
    const bool dropsOldest = at < 0 && m_turn.captions.size() >= MockInterviewTurnState::kMaxCaptions;
    // A caption tied to an interruption can change which caption shows it: that compares
    // the whole conversation.
    if (interrupted(caption.responseId) || (at >= 0 && interrupted(m_turn.captions.at(at).responseId))
        || (dropsOldest && interrupted(m_turn.captions.first().responseId))) {
        moveTo(reduceMockInterviewCaption(m_turn, caption));
        return;
    }
    // No interruption covers it, so the rule alone tells whether its line shows: the row is
    // looked up only for a line that shows before or after.
    const auto showing = [this](const MockInterviewCaption &c) {
        return plainLineShows(m_turn, c) && shows(mockInterviewLineOf(m_turn, c));
    };
    const bool showed = at >= 0 && showing(m_turn.captions.at(at));
    const MockInterviewConversationLine was =
        showed ? mockInterviewLineOf(m_turn, m_turn.captions.at(at)) : MockInterviewConversationLine{};
    const bool oldestShown = dropsOldest && !m_lineKeys.isEmpty() && m_lineKeys.first() == m_turn.captions.first().key;
    const MockInterviewConversationLine oldestWas = oldestShown ? lineAt(0) : MockInterviewConversationLine{};

    const QList<MockInterviewCaption> dropped = applyMockInterviewCaption(m_turn, caption, at);
    for (const MockInterviewCaption &c : dropped)
        m_captions.numbers.remove(c.key);
    m_captions.first += dropped.size();
    if (at < 0)
        m_captions.numbers.insert(caption.key, m_captions.first + m_turn.captions.size() - 1);

    bool any = false;
    if (oldestShown) {
        removeLine(0, oldestWas);
        any = true;
    }
    const MockInterviewCaption &now = m_turn.captions.at(at >= 0 ? at : int(m_turn.captions.size()) - 1);
    const bool showsNow = showing(now);
    if (showed && showsNow) {
        const MockInterviewConversationLine line = mockInterviewLineOf(m_turn, now);
        if (!sameLine(was, line) && m_observer) {
            m_observer->lineChanged(lineRowOf(now.key), was);
            any = true;
        }
    } else if (showed) {
        removeLine(lineRowOf(now.key), was);
        any = true;
    } else if (showsNow) {
        // A new caption comes last; one that starts to show goes where its place says.
        insertLine(at < 0 ? int(m_lineKeys.size()) : -lineRowOf(now.key) - 1, now.key);
        any = true;
    }
    if (any && m_observer)
        m_observer->linesSettled();
}

bool MockInterviewConversation::playbackCompleted(const QString &responseId)
{
    if (m_turn.activeResponseId != responseId)
        return false;
    m_turn.completedResponseIds.insert(responseId);
    m_turn.phase = MockInterviewTurnPhase::candidateReady;
    m_turn.activeResponseId.reset();
    if (m_turn.interruptedTranscripts.contains(responseId))
        return true;
    // Only this response's captions can settle now: every other one that could already has.
    bool any = false;
    for (const MockInterviewCaption &c : std::as_const(m_turn.captions)) {
        if (c.speaker != MockInterviewSpeaker::ai || !c.completed || c.responseId != responseId
            || m_turn.settledAiCaptionKeys.contains(c.key))
            continue;
        m_turn.settledAiCaptionKeys.insert(c.key);
        if (shows(mockInterviewLineOf(m_turn, c))) {
            insertLine(-lineRowOf(c.key) - 1, c.key);
            any = true;
        }
    }
    if (any && m_observer)
        m_observer->linesSettled();
    return true;
}

void MockInterviewConversation::candidateSpeechStarted(const std::optional<QString> &captionKey,
                                                       const std::optional<QString> &responseId)
{
    if (responseId || m_turn.activeResponseId) {
        // A barge-in: the interrupted response's line changes.
        moveTo(reduceMockInterviewCandidateSpeechStarted(m_turn, captionKey, responseId));
        return;
    }
    m_turn.phase = MockInterviewTurnPhase::candidateSpeaking;
    if (captionKey && !captionKey->isEmpty() && m_captions.positionOf(*captionKey) < 0)
        applyCaption({*captionKey, MockInterviewSpeaker::user, QString(), false, std::nullopt});
}

void MockInterviewConversation::upsertQuestionCard(const MockInterviewQuestionCard &card)
{
    const auto at = m_cardRows.constFind(card.responseId);
    if (at != m_cardRows.constEnd()) {
        const int row = *at;
        if (m_cards.at(row) == card)
            return;
        m_cards[row] = card;
        if (m_observer)
            m_observer->questionChanged(row);
        return;
    }
    const int row = int(m_cards.size());
    if (m_observer)
        m_observer->questionInserting(row);
    m_cards.append(card);
    m_cardRows.insert(card.responseId, row);
    if (m_observer)
        m_observer->questionInserted(row);
}

void MockInterviewConversation::moveTo(MockInterviewTurnState next)
{
    const MockInterviewTurnState before = std::exchange(m_turn, std::move(next));
    const bool captionsChanged = !m_turn.captions.isSharedWith(before.captions);
    // A step of the turn alone (playback started) leaves every line as it was.
    if (!captionsChanged && m_turn.interruptedTranscripts.isSharedWith(before.interruptedTranscripts)
        && m_turn.settledAiCaptionKeys == before.settledAiCaptionKeys)
        return;
    const CaptionIndex indexBefore = captionsChanged ? std::exchange(m_captions, indexOf(m_turn)) : m_captions;
    // What shows now, against the keys that showed, merged by their place among the captions
    // now (-1: the caption is gone): both follow the captions' order, which the reducers keep
    // (captions are replaced in place, added last, dropped from the front).
    QList<MockInterviewConversationLine> shown;
    for (MockInterviewConversationLine &line : selectMockInterviewConversationLines(m_turn))
        if (shows(line))
            shown.append(std::move(line));
    bool any = false;
    int row = 0;
    int j = 0;
    while (row < m_lineKeys.size() || j < shown.size()) {
        const int place = row < m_lineKeys.size() ? m_captions.positionOf(m_lineKeys.at(row)) : INT_MAX;
        const int newPlace = j < shown.size() ? m_captions.positionOf(shown.at(j).key) : INT_MAX;
        if (place == newPlace) {
            const MockInterviewConversationLine was = lineIn(before, indexBefore, shown.at(j).key);
            if (!sameLine(was, shown.at(j)) && m_observer) {
                m_observer->lineChanged(row, was);
                any = true;
            }
            ++row;
            ++j;
        } else if (place < newPlace) {
            // Gone (place -1) or no longer shown.
            removeLine(row, lineIn(before, indexBefore, m_lineKeys.at(row)));
            any = true;
        } else {
            insertLine(row, shown.at(j).key);
            any = true;
            ++row;
            ++j;
        }
    }
    if (any && m_observer)
        m_observer->linesSettled();
}
