/*
 * Keeps the accounts of streamed speech playback without touching audio: which responses exist,
 * how many frames were received, rendered and confirmed as played, and how many bytes are still
 * queued. Chunks enter through append, one open response at a time, and lie end to end on a frame
 * timeline shared by the generation. Progress reports then move the rendered cursor along it and
 * free queued bytes. Changes of state come back as returned events for the caller to deliver. A
 * call for another generation throws in append and interrupt, and is ignored by the progress
 * reports and stop.
 */
#include "mock_interview_playback_ledger.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using Kind = MockInterviewPlaybackEventKind;

// The code stays untranslated for programs to compare; the message is translated at the moment of
// the throw. Callers mark their text with QT_TRANSLATE_NOOP in the same context, so that it can be
// found for translation.
[[noreturn]] void fail(const char *code, const char *source)
{
    throw MockInterviewAudioFailure(QString::fromLatin1(code), QCoreApplication::translate("MockInterviewAudio", source));
}

} // namespace

// There are 24 frames to a millisecond, and adding half the divisor rounds to the nearest: 11
// frames give 0 ms, 12 give 1 and 36 give 2. Negative counts become 0.
qint64 MockInterviewPlaybackLedger::playedMS(qint64 frames)
{
    return (std::max<qint64>(frames, 0) * 1000 + 12'000) / 24'000;
}

// Forgets the old responses without producing events, so a caller that wants them reported as
// stopped calls stop first. Frame positions count from 0 again and response ids may be reused.
void MockInterviewPlaybackLedger::begin(qint64 generation)
{
    m_generation = generation;
    m_responses.clear();
    m_appendResponseID.reset();
    m_scheduledFrameCursor = 0;
    m_renderedFrameCursor = 0;
    m_queuedBytes = 0;
}

MockInterviewPlaybackLedger::Response *MockInterviewPlaybackLedger::find(const QString &id)
{
    for (Response &response : m_responses)
        if (response.id == id)
            return &response;
    return nullptr;
}

// The checks come before the counters change, so a refused chunk is not counted. A call without a
// generation skips the stale check and applies to the current one.
MockInterviewPlaybackAppendResult MockInterviewPlaybackLedger::append(std::optional<qint64> generation,
                                                                      const QString &responseID, qint64 byteCount,
                                                                      bool isFinal)
{
    if (generation && *generation != m_generation)
        fail("stale_generation", QT_TRANSLATE_NOOP("MockInterviewAudio", "The request belongs to an audio generation that has ended."));
    const QString id = responseID.trimmed();
    if (id.isEmpty())
        fail("invalid_response_id", QT_TRANSLATE_NOOP("MockInterviewAudio", "responseId must not be empty."));
    // One frame is two bytes: 960 bytes are 480 frames, or 20 ms, while 961 would split a sample.
    if (byteCount < 0 || byteCount % 2 != 0)
        fail("invalid_pcm", QT_TRANSLATE_NOOP("MockInterviewAudio", "PCM must be S16LE data of an even number of bytes."));
    if (byteCount == 0 && !isFinal)
        fail("invalid_pcm", QT_TRANSLATE_NOOP("MockInterviewAudio", "Empty PCM can only be the final marker of an existing response."));

    // Chunks may still be on their way when a response is cut off. They are dropped and flagged in
    // the result, not treated as errors, even if another response is open by now. A completed
    // response gets no such leniency and fails further down.
    if (const Response *known = find(id);
        known && (known->terminalKind == Kind::interrupted || known->terminalKind == Kind::stopped))
        return {m_queuedBytes, {}, true};

    Response *target = nullptr;
    const bool opensResponse = !m_appendResponseID;
    if (m_appendResponseID) {
        if (*m_appendResponseID != id)
            fail("response_mismatch", QT_TRANSLATE_NOOP("MockInterviewAudio", "The previous response has not received isFinal yet; responses cannot be interleaved."));
        // The open response must be the last in the list, because its frames have to stay
        // contiguous on the timeline.
        if (m_responses.empty() || m_responses.back().id != id || m_responses.back().isFinal)
            fail("response_mismatch", QT_TRANSLATE_NOOP("MockInterviewAudio", "The response has ended and cannot be written to."));
        target = &m_responses.back();
    } else {
        if (find(id))
            fail("response_mismatch", QT_TRANSLATE_NOOP("MockInterviewAudio", "responseId must be unique within a generation."));
        if (byteCount == 0)
            fail("invalid_pcm", QT_TRANSLATE_NOOP("MockInterviewAudio", "A new response cannot start with empty PCM."));
        // The new response starts where the scheduled audio ends: with 4800 frames scheduled, its
        // first frame is 4800.
        m_responses.push_back(Response{id, m_scheduledFrameCursor});
        m_appendResponseID = id;
        target = &m_responses.back();
    }

    // A response this chunk would have opened is not left open without frames: later
    // responses would be refused as interleaved until an interrupt. The same chunk can come
    // again once played audio has made room.
    if (m_queuedBytes + byteCount > maximumQueuedBytes) {
        if (opensResponse) {
            m_responses.pop_back();
            m_appendResponseID.reset();
        }
        // Filling the queue exactly to the maximum is still accepted; only a larger total gets
        // here.
        fail("queue_full", QT_TRANSLATE_NOOP("MockInterviewAudio", "The playback queue has reached its hard limit of 120 seconds."));
    }

    const qint64 frames = byteCount / 2;
    target->receivedFrames += frames;
    m_scheduledFrameCursor += frames;
    m_queuedBytes += byteCount;

    MockInterviewPlaybackAppendResult result{0, {}, false};
    if (isFinal) {
        target->isFinal = true;
        m_appendResponseID.reset();
        // The final marker can arrive after all the audio was confirmed, when no further
        // confirmation would complete the response. With 480 frames received and confirmed, an
        // empty final chunk completes it here at 20 ms.
        if (target->confirmedPlayedFrames >= target->receivedFrames)
            result.events += completeIfNeeded(*target);
    }
    result.queuedBytes = m_queuedBytes;
    return result;
}

// Takes a position on the generation's timeline, not a number of new frames. It is held between 0
// and the scheduled end, and the cursor does not move back on a late, lower report.
QList<MockInterviewPlaybackEvent> MockInterviewPlaybackLedger::markRendered(qint64 through, qint64 generation)
{
    if (generation != m_generation)
        return {};
    m_renderedFrameCursor = std::max(m_renderedFrameCursor, std::min(std::max<qint64>(through, 0), m_scheduledFrameCursor));
    QList<MockInterviewPlaybackEvent> events;
    for (Response &response : m_responses) {
        // The cursor must pass the first frame: a response starting at 4800 is not started at
        // 4800, but is at 4801. One report can start several short responses.
        if (response.isActive() && response.receivedFrames > 0 && response.startFrame < m_renderedFrameCursor
            && !response.didStart) {
            response.didStart = true;
            events.append({Kind::started, response.id, 0});
        }
    }
    return events;
}

// Takes newly played frames, not a total. Reports for an unknown or ended response are ignored, as
// player callbacks may come late.
QList<MockInterviewPlaybackEvent> MockInterviewPlaybackLedger::confirmPlayedBack(const QString &responseID,
                                                                                 qint64 frameCount, qint64 generation)
{
    if (generation != m_generation || frameCount < 0)
        return {};
    Response *response = find(responseID.trimmed());
    if (!response || !response->isActive())
        return {};
    const qint64 old = response->confirmedPlayedFrames;
    // Capped at what was received: with 400 of 480 frames confirmed, a report of 200 adds 80 and
    // frees 160 bytes.
    const qint64 now = std::min(old + frameCount, response->receivedFrames);
    response->confirmedPlayedFrames = now;
    const qint64 delta = std::max<qint64>(now - old, 0);
    m_queuedBytes = std::max<qint64>(m_queuedBytes - 2 * delta, 0);
    // Frames that were played must have been rendered, so the cursor catches up if the render
    // report lags behind.
    m_renderedFrameCursor = std::max(m_renderedFrameCursor, response->startFrame + now);

    QList<MockInterviewPlaybackEvent> events;
    // Playback may be confirmed before any render report; started is issued here so that it still
    // precedes completed.
    if (now > 0 && !response->didStart) {
        response->didStart = true;
        events.append({Kind::started, response->id, 0});
    }
    // Without the final mark, running out of audio is only a gap between chunks and does not end
    // the response.
    if (response->isFinal && response->confirmedPlayedFrames >= response->receivedFrames)
        events += completeIfNeeded(*response);
    return events;
}

QList<MockInterviewPlaybackEvent> MockInterviewPlaybackLedger::completeIfNeeded(Response &response)
{
    if (response.terminalKind)
        return {};
    response.terminalKind = Kind::completed;
    return {{Kind::completed, response.id, playedMS(response.receivedFrames)}};
}

// Estimates what was heard: frames rendered within the response less the output latency, but no
// less than what is confirmed. Start 4800, 9600 received, cursor 9600 and latency 1200 give 3600
// frames, or 150 ms; 4000 confirmed frames would win over that.
qint64 MockInterviewPlaybackLedger::playedFramesAtEnd(const Response &response, qint64 latency) const
{
    const qint64 rendered = std::max<qint64>(std::min(response.receivedFrames, m_renderedFrameCursor - response.startFrame), 0);
    return std::max<qint64>(std::max(rendered - latency, response.confirmedPlayedFrames), 0);
}

QList<MockInterviewPlaybackEvent> MockInterviewPlaybackLedger::interrupt(std::optional<qint64> generation,
                                                                         const std::optional<QString> &responseID,
                                                                         qint64 renderedThrough,
                                                                         qint64 outputLatencyFrames)
{
    if (generation && *generation != m_generation)
        fail("stale_generation", QT_TRANSLATE_NOOP("MockInterviewAudio", "The request belongs to an audio generation that has ended."));
    std::vector<Response *> active;
    for (Response &response : m_responses)
        if (response.isActive())
            active.push_back(&response);
    // Interrupting silence without an id is no error and only advances the cursor; naming a
    // response when none is active is.
    if (active.empty()) {
        if (!responseID || responseID->trimmed().isEmpty())
            return markRendered(renderedThrough, m_generation);
        fail("response_mismatch", QT_TRANSLATE_NOOP("MockInterviewAudio", "There is no response that can be interrupted."));
    }
    // Responses play in the order they were added, so the first active one is the one being heard.
    // A given id must match it, and a blank id does not.
    Response *target = active.front();
    if (responseID) {
        const QString id = responseID->trimmed();
        if (id.isEmpty() || id != target->id)
            fail("response_mismatch", QT_TRANSLATE_NOOP("MockInterviewAudio", "responseId does not match the response that is playing."));
    }

    // Has to run before the terminal kinds are set: it reports started for active responses only,
    // and the played time below depends on the updated cursor.
    QList<MockInterviewPlaybackEvent> events = markRendered(renderedThrough, m_generation);
    const qint64 latency = std::max<qint64>(outputLatencyFrames, 0);
    for (Response *response : active) {
        if (response == target) {
            response->terminalKind = Kind::interrupted;
            events.append({Kind::interrupted, response->id, playedMS(playedFramesAtEnd(*response, latency))});
        } else {
            response->terminalKind = Kind::stopped;
            // Responses queued behind the target count confirmed frames only, with no estimate
            // from the cursor.
            events.append({Kind::stopped, response->id, playedMS(std::max<qint64>(response->confirmedPlayedFrames, 0))});
        }
    }
    m_queuedBytes = 0;
    m_appendResponseID.reset();
    // The unrendered audio is discarded, so the timeline is cut back: with 24000 frames scheduled
    // and 9600 rendered, the next response starts at 9600. Otherwise its started event would wait
    // for frames that were dropped.
    m_scheduledFrameCursor = m_renderedFrameCursor;
    return events;
}

// Ends every active response as stopped, the front one included, and returns nothing for another
// generation where interrupt would throw.
QList<MockInterviewPlaybackEvent> MockInterviewPlaybackLedger::stop(qint64 generation, qint64 renderedThrough,
                                                                    qint64 outputLatencyFrames)
{
    if (generation != m_generation)
        return {};
    QList<MockInterviewPlaybackEvent> events = markRendered(renderedThrough, m_generation);
    const qint64 latency = std::max<qint64>(outputLatencyFrames, 0);
    for (Response &response : m_responses) {
        if (!response.isActive())
            continue;
        response.terminalKind = Kind::stopped;
        // A response the cursor has not reached yields 0 ms, since its negative distance is raised
        // to zero.
        events.append({Kind::stopped, response.id, playedMS(playedFramesAtEnd(response, latency))});
    }
    m_queuedBytes = 0;
    m_appendResponseID.reset();
    m_scheduledFrameCursor = m_renderedFrameCursor;
    return events;
}
