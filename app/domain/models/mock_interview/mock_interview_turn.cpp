#include "mock_interview_turn.h"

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

int indexOfKey(const QList<MockInterviewCaption> &captions, const QString &key)
{
    for (int i = 0; i < captions.size(); ++i)
        if (captions.at(i).key == key)
            return i;
    return -1;
}

QList<MockInterviewCaption> upsertCaption(QList<MockInterviewCaption> captions, const MockInterviewCaption &caption)
{
    const int at = indexOfKey(captions, caption.key);
    if (at >= 0)
        captions[at] = caption;
    else
        captions.append(caption);
    if (captions.size() > MockInterviewTurnState::kMaxCaptions)
        captions.remove(0, captions.size() - MockInterviewTurnState::kMaxCaptions);
    return captions;
}

QList<MockInterviewCaption> ensureUserCaption(const QList<MockInterviewCaption> &captions, const QString &key)
{
    if (indexOfKey(captions, key) >= 0)
        return captions;
    return upsertCaption(captions, {key, MockInterviewSpeaker::user, QString(), false, std::nullopt});
}

QList<MockInterviewCaption> ensureAiCaption(const QList<MockInterviewCaption> &captions, const QString &responseId)
{
    for (const MockInterviewCaption &c : captions)
        if (c.speaker == MockInterviewSpeaker::ai && c.responseId == responseId)
            return captions;
    return upsertCaption(captions, {QStringLiteral("ai-") + responseId, MockInterviewSpeaker::ai, QString(), false, responseId});
}

QSet<QString> settleAiCaptions(const MockInterviewTurnState &state, const QList<MockInterviewCaption> &captions,
                               const QSet<QString> &completed)
{
    QSet<QString> settled = state.settledAiCaptionKeys;
    for (const MockInterviewCaption &c : captions) {
        if (c.speaker == MockInterviewSpeaker::ai && c.completed && c.responseId && completed.contains(*c.responseId)
            && !state.interruptedTranscripts.contains(*c.responseId))
            settled.insert(c.key);
    }
    return settled;
}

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

MockInterviewTurnState reduceMockInterviewCaption(const MockInterviewTurnState &state, const MockInterviewCaption &caption)
{
    MockInterviewCaption merged = caption;
    if (!merged.responseId) {
        const int at = indexOfKey(state.captions, caption.key);
        if (at >= 0 && state.captions.at(at).responseId)
            merged.responseId = state.captions.at(at).responseId;
    }
    MockInterviewTurnState next = state;
    next.captions = upsertCaption(state.captions, merged);
    next.settledAiCaptionKeys = settleAiCaptions(state, next.captions, state.completedResponseIds);
    if (merged.speaker == MockInterviewSpeaker::user && merged.completed
        && state.phase != MockInterviewTurnPhase::interviewerSpeaking)
        next.phase = MockInterviewTurnPhase::interviewerPreparing;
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
    if (state.activeResponseId != responseId)
        return next;
    next.completedResponseIds.insert(responseId);
    next.settledAiCaptionKeys = settleAiCaptions(state, state.captions, next.completedResponseIds);
    next.phase = MockInterviewTurnPhase::candidateReady;
    next.activeResponseId.reset();
    return next;
}

MockInterviewTurnState reduceMockInterviewCandidateSpeechStarted(const MockInterviewTurnState &state,
                                                                const std::optional<QString> &captionKey,
                                                                const std::optional<QString> &responseId)
{
    MockInterviewTurnState next = state;
    const std::optional<QString> interrupted = responseId ? responseId : state.activeResponseId;
    if (interrupted) {
        next.interruptedTranscripts = updateInterrupted(next.interruptedTranscripts, *interrupted, {Status::pending, std::nullopt});
        next.captions = ensureAiCaption(next.captions, *interrupted);
    }
    if (captionKey && !captionKey->isEmpty())
        next.captions = ensureUserCaption(next.captions, *captionKey);
    next.phase = MockInterviewTurnPhase::candidateSpeaking;
    next.activeResponseId.reset();
    return next;
}

MockInterviewTurnState reduceMockInterviewInterruptedTranscript(const MockInterviewTurnState &state, const QString &responseId,
                                                               MockInterviewInterruptedTranscriptStatus status,
                                                               const std::optional<QString> &text)
{
    MockInterviewTurnState next = state;
    next.captions = ensureAiCaption(state.captions, responseId);
    next.interruptedTranscripts = updateInterrupted(state.interruptedTranscripts, responseId, {status, text});
    return next;
}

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
    next.completedResponseIds.clear();
    return next;
}

QList<MockInterviewConversationLine> selectMockInterviewConversationLines(const MockInterviewTurnState &state)
{
    QList<MockInterviewConversationLine> lines;
    QSet<QString> interruptedShown;
    for (const MockInterviewCaption &c : state.captions) {
        if (c.speaker == MockInterviewSpeaker::user) {
            if (c.completed && !c.text.trimmed().isEmpty())
                lines.append({c.key, MockInterviewSpeaker::user, c.text, std::nullopt});
            continue;
        }
        const auto transcript = c.responseId ? state.interruptedTranscripts.constFind(*c.responseId)
                                             : state.interruptedTranscripts.constEnd();
        if (transcript == state.interruptedTranscripts.constEnd()) {
            if (state.settledAiCaptionKeys.contains(c.key))
                lines.append({c.key, MockInterviewSpeaker::ai, c.text, std::nullopt});
            continue;
        }
        if (interruptedShown.contains(*c.responseId))
            continue;
        interruptedShown.insert(*c.responseId);
        const QString heard = transcript->status == Status::ready ? transcript->text.value_or(QString()) : QString();
        lines.append({c.key, MockInterviewSpeaker::ai, heard, transcript->status});
    }
    return lines;
}

QList<MockInterviewQuestionCard> upsertMockInterviewQuestionCard(const QList<MockInterviewQuestionCard> &cards,
                                                                 const MockInterviewQuestionCard &card)
{
    QList<MockInterviewQuestionCard> next = cards;
    for (MockInterviewQuestionCard &existing : next) {
        if (existing.responseId == card.responseId) {
            existing = card;
            return next;
        }
    }
    next.append(card);
    return next;
}
