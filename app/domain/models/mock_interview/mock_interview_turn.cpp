/*
 * Moves an interview conversation from one state value to the next as captions arrive, playback
 * starts and ends and the candidate speaks, and selects the lines to show. The reducers work on a
 * copy of the state; applyMockInterviewCaption edits in place, and the placeholder helpers go
 * through it so that the caption cap holds for them too. An ai caption is selected once it is
 * settled, which takes a completed caption and a completed playback, in either order. A response
 * with an interrupted transcript shows that transcript instead of its caption text.
 */
#include "mock_interview_turn.h"

#include <algorithm>
#include <utility>

// The match is exact, case included; an unknown or empty word gives nullopt and leaves the choice
// of a fallback to the caller.
std::optional<MockInterviewInterruptedTranscriptStatus> parseMockInterviewInterruptedStatus(const QString &wire)
{
    using S = MockInterviewInterruptedTranscriptStatus;
    if (wire == QLatin1String("pending"))
        return S::pending;
    if (wire == QLatin1String("ready"))
        return S::ready;
    if (wire == QLatin1String("failed"))
        return S::failed;
    if (wire == QLatin1String("unavailable"))
        return S::unavailable;
    return std::nullopt;
}

std::optional<MockInterviewAnswerStatus> parseMockInterviewAnswerStatus(const QString &wire)
{
    if (wire == QLatin1String("writing"))
        return MockInterviewAnswerStatus::writing;
    if (wire == QLatin1String("done"))
        return MockInterviewAnswerStatus::done;
    if (wire == QLatin1String("failed"))
        return MockInterviewAnswerStatus::failed;
    return std::nullopt;
}

namespace {

using Status = MockInterviewInterruptedTranscriptStatus;

// The search is linear, which kMaxCaptions keeps short. The -1 for a missing key is what
// applyMockInterviewCaption takes as "append".
int indexOfKey(const QList<MockInterviewCaption> &captions, const QString &key)
{
    for (int i = 0; i < captions.size(); ++i)
        if (captions.at(i).key == key)
            return i;
    return -1;
}

// Reserves a place for speech whose text has not come yet: a later caption with the same key
// replaces the empty one where it stands. A caption already held is left alone, since applying an
// empty one would wipe its text.
void ensureUserCaption(MockInterviewTurnState &state, const QString &key)
{
    if (indexOfKey(state.captions, key) < 0)
        applyMockInterviewCaption(state, {key, MockInterviewSpeaker::user, QString(), false, std::nullopt}, -1);
}

// Searches by response id, as the caption may have come under another key. If none is held, an
// empty one is added, keyed "ai-r7" for response r7, so that the interrupted transcript has a
// caption to show through.
void ensureAiCaption(MockInterviewTurnState &state, const QString &responseId)
{
    for (const MockInterviewCaption &c : std::as_const(state.captions))
        if (c.speaker == MockInterviewSpeaker::ai && c.responseId == responseId)
            return;
    applyMockInterviewCaption(state, {QStringLiteral("ai-") + responseId, MockInterviewSpeaker::ai, QString(), false, responseId},
                              -1);
}

// Only captions still held can show, so keys of dropped captions go: the set stays as small as
// the caption list instead of growing with the session.
QSet<QString> settleAiCaptions(const MockInterviewTurnState &state, const QList<MockInterviewCaption> &captions,
                               const QSet<QString> &completed)
{
    QSet<QString> settled;
    settled.reserve(captions.size());
    for (const MockInterviewCaption &c : captions) {
        // A key once settled stays so. A new one needs a completed ai caption whose response was
        // played to the end and has no interrupted transcript.
        if (state.settledAiCaptionKeys.contains(c.key)
            || (c.speaker == MockInterviewSpeaker::ai && c.completed && c.responseId && completed.contains(*c.responseId)
                && !state.interruptedTranscripts.contains(*c.responseId)))
            settled.insert(c.key);
    }
    return settled;
}

// Lets a status only move forward: pending never replaces a later status, and ready gives way only
// to another ready. A failed one can still become ready when the text comes late.
QHash<QString, MockInterviewInterruptedTranscript> updateInterrupted(QHash<QString, MockInterviewInterruptedTranscript> transcripts,
                                                                     const QString &responseId,
                                                                     MockInterviewInterruptedTranscript next)
{
    const auto existing = transcripts.constFind(responseId);
    if (existing != transcripts.constEnd()) {
        if (next.status == Status::pending && existing->status != Status::pending)
            return transcripts;
        if (existing->status == Status::ready && next.status != Status::ready)
            return transcripts;
    }
    // Text is kept only with ready. A text of nothing but spaces becomes no text, while the status
    // stays ready.
    if (next.status == Status::ready && next.text) {
        const QString trimmed = next.text->trimmed();
        next.text = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    } else {
        next.text.reset();
    }
    transcripts.insert(responseId, next);
    return transcripts;
}

} // namespace

// Here at must be the position of this caption's key in state.captions; another index would
// overwrite a different caption. The phase and the settled keys are updated in the same step.
QList<MockInterviewCaption> applyMockInterviewCaption(MockInterviewTurnState &state, const MockInterviewCaption &caption, int at)
{
    MockInterviewCaption merged = caption;
    // An update without a response id keeps the known one; without it the caption would lose its
    // link to playback and to its interrupted transcript.
    if (!merged.responseId && at >= 0 && state.captions.at(at).responseId)
        merged.responseId = state.captions.at(at).responseId;
    // Only this caption can become settled: every other one that could already is.
    if (merged.speaker == MockInterviewSpeaker::ai && merged.completed && merged.responseId
        && state.completedResponseIds.contains(*merged.responseId)
        && !state.interruptedTranscripts.contains(*merged.responseId) && !state.settledAiCaptionKeys.contains(merged.key))
        state.settledAiCaptionKeys.insert(merged.key);
    // A finished user caption passes the turn on, but it may arrive after the reply has begun to
    // play, and must not pull the phase back then.
    if (merged.speaker == MockInterviewSpeaker::user && merged.completed
        && state.phase != MockInterviewTurnPhase::interviewerSpeaking)
        state.phase = MockInterviewTurnPhase::interviewerPreparing;
    if (at >= 0)
        state.captions[at] = std::move(merged);
    else
        state.captions.append(std::move(merged));
    QList<MockInterviewCaption> dropped;
    // With 80 captions held, an append gives an excess of 1 and the oldest one goes; replacing a
    // caption adds nothing to drop.
    const qsizetype excess = state.captions.size() - MockInterviewTurnState::kMaxCaptions;
    if (excess > 0) {
        dropped = state.captions.first(excess);
        state.captions.remove(0, excess);
        for (const MockInterviewCaption &c : std::as_const(dropped))
            state.settledAiCaptionKeys.remove(c.key);
    }
    return dropped;
}

MockInterviewTurnState reduceMockInterviewCaption(const MockInterviewTurnState &state, const MockInterviewCaption &caption)
{
    MockInterviewTurnState next = state;
    applyMockInterviewCaption(next, caption, indexOfKey(state.captions, caption.key));
    return next;
}

MockInterviewTurnState reduceMockInterviewPlaybackStarted(const MockInterviewTurnState &state, const QString &responseId)
{
    MockInterviewTurnState next = state;
    next.phase = MockInterviewTurnPhase::interviewerSpeaking;
    next.activeResponseId = responseId;
    return next;
}

MockInterviewTurnState reduceMockInterviewPlaybackCompleted(const MockInterviewTurnState &state, const QString &responseId)
{
    // One returned object, so it is built in place: returning the argument on one path and
    // a local on another made gcc move the local, with its optional just reset.
    MockInterviewTurnState next = state;
    // A late completion must not end the turn of another response. After an interruption there is
    // no active response, so nothing matches and the completion is ignored.
    if (state.activeResponseId != responseId)
        return next;
    // The id goes in before settleAiCaptions runs, because that call reads the set to settle
    // captions that were completed before their audio ended.
    next.completedResponseIds.insert(responseId);
    next.settledAiCaptionKeys = settleAiCaptions(state, state.captions, next.completedResponseIds);
    next.phase = MockInterviewTurnPhase::candidateReady;
    next.activeResponseId.reset();
    return next;
}

// The interrupted response is the given one or else the active one; with neither, only the user's
// placeholder and the phase change. Clearing the active response makes its later playback
// completion count for nothing.
MockInterviewTurnState reduceMockInterviewCandidateSpeechStarted(const MockInterviewTurnState &state,
                                                                const std::optional<QString> &captionKey,
                                                                const std::optional<QString> &responseId)
{
    MockInterviewTurnState next = state;
    const std::optional<QString> interrupted = responseId ? responseId : state.activeResponseId;
    if (interrupted) {
        next.interruptedTranscripts = updateInterrupted(next.interruptedTranscripts, *interrupted, {Status::pending, std::nullopt});
        // Comes before the user's placeholder, so that when both are new the interrupted line
        // stands above the speech that cut it short.
        ensureAiCaption(next, *interrupted);
    }
    if (captionKey && !captionKey->isEmpty())
        ensureUserCaption(next, *captionKey);
    next.phase = MockInterviewTurnPhase::candidateSpeaking;
    next.activeResponseId.reset();
    return next;
}

MockInterviewTurnState reduceMockInterviewInterruptedTranscript(const MockInterviewTurnState &state, const QString &responseId,
                                                               MockInterviewInterruptedTranscriptStatus status,
                                                               const std::optional<QString> &text)
{
    MockInterviewTurnState next = state;
    // The transcript can come before any caption of its response; the placeholder gives it a line.
    ensureAiCaption(next, responseId);
    next.interruptedTranscripts = updateInterrupted(state.interruptedTranscripts, responseId, {status, text});
    return next;
}

// Turns pending transcripts into unavailable, so that no line goes on waiting after the end. The
// other statuses stay as they are.
MockInterviewTurnState reduceMockInterviewSessionEnded(const MockInterviewTurnState &state)
{
    bool anyPending = false;
    for (const auto &t : state.interruptedTranscripts)
        anyPending = anyPending || t.status == Status::pending;
    if (!anyPending)
        return state;
    MockInterviewTurnState next = state;
    for (auto it = next.interruptedTranscripts.begin(); it != next.interruptedTranscripts.end(); ++it)
        if (it->status == Status::pending)
            *it = {Status::unavailable, std::nullopt};
    return next;
}

// Keeps finished user captions and ai captions that are settled or interrupted, and drops the
// half-done rest. Settled keys and transcripts carry over so that the kept captions still show.
MockInterviewTurnState resetMockInterviewConnection(const MockInterviewTurnState &state)
{
    MockInterviewTurnState next = state;
    next.captions.clear();
    for (const MockInterviewCaption &c : state.captions) {
        const bool finishedUser = c.speaker == MockInterviewSpeaker::user && c.completed;
        const bool interrupted = c.responseId && state.interruptedTranscripts.contains(*c.responseId);
        if (finishedUser || state.settledAiCaptionKeys.contains(c.key) || interrupted)
            next.captions.append(c);
    }
    next.phase = MockInterviewTurnPhase::interviewerPreparing;
    next.activeResponseId.reset();
    // Settled captions do not need this set any more: their keys are held in settledAiCaptionKeys.
    next.completedResponseIds.clear();
    return next;
}

MockInterviewConversationLine mockInterviewLineOf(const MockInterviewTurnState &state, const MockInterviewCaption &caption)
{
    if (caption.speaker == MockInterviewSpeaker::ai && caption.responseId) {
        const auto transcript = state.interruptedTranscripts.constFind(*caption.responseId);
        if (transcript != state.interruptedTranscripts.constEnd()) {
            // Until the transcript is ready the line is empty and only its status speaks, so the
            // full caption text is not passed off as heard.
            const QString heard = transcript->status == Status::ready ? transcript->text.value_or(QString()) : QString();
            return {caption.key, MockInterviewSpeaker::ai, heard, transcript->status};
        }
    }
    return {caption.key, caption.speaker, caption.text, std::nullopt};
}

QList<MockInterviewConversationLine> selectMockInterviewConversationLines(const MockInterviewTurnState &state)
{
    QList<MockInterviewConversationLine> lines;
    QSet<QString> interruptedShown;
    for (const MockInterviewCaption &c : state.captions) {
        if (c.speaker == MockInterviewSpeaker::user) {
            // User captions that are unfinished or blank, placeholders among them, give no line.
            if (c.completed && std::any_of(c.text.cbegin(), c.text.cend(), [](QChar ch) { return !ch.isSpace(); }))
                lines.append(mockInterviewLineOf(state, c));
            continue;
        }
        const bool interrupted = c.responseId && state.interruptedTranscripts.contains(*c.responseId);
        if (!interrupted) {
            if (state.settledAiCaptionKeys.contains(c.key))
                lines.append(mockInterviewLineOf(state, c));
            continue;
        }
        // Captions can share a response, and its transcript stands for the whole of it, so only
        // the first of them gives a line.
        if (interruptedShown.contains(*c.responseId))
            continue;
        interruptedShown.insert(*c.responseId);
        lines.append(mockInterviewLineOf(state, c));
    }
    return lines;
}
