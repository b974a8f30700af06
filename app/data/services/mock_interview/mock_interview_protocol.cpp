/*
 * Translates between the mock-interview socket's JSON text and typed values. An incoming message
 * is parsed once, checked for a refusal code if it names no type, and otherwise dispatched on its
 * type; a missing required field turns the whole message into the ignored event, while a bad
 * optional field only falls back to its default. Outgoing messages are built key by key in wire
 * order. The remaining functions prepare the socket address, classify refusal codes and shorten
 * close reasons; none of them keeps state between calls.
 */
#include "mock_interview_protocol.h"

#include "data/services/api/api_client.h"
#include "utils/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace {

// JSON numbers arrive as doubles, so whole numbers are recognised by a round trip: 1.5 becomes 1,
// which differs from 1.5, and gives none. The range is tested before the cast because converting
// an out-of-range double to an integer is undefined.
std::optional<qint64> positiveInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 itself does not fit; everything below it that is integral does.
    if (!std::isfinite(number) || number <= 0 || number >= 9223372036854775808.0)
        return std::nullopt;
    const auto integer = qint64(number);
    if (double(integer) != number)
        return std::nullopt;
    return integer;
}

// Unlike positiveInt, this accepts fractions: 0.5 passes, while 0, negatives and non-numbers give
// none.
std::optional<double> positiveDouble(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number <= 0)
        return std::nullopt;
    return number;
}

// Only the empty string is refused; text made of spaces passes, so callers that mind blanks trim
// for themselves.
std::optional<QString> nonEmptyText(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// An integral number as a 64-bit code, held at the ends of the range.
qint64 clampedCode(double number)
{
    // As a double this literal rounds up to 2^63, the first value that does not fit, so the cast
    // below sees only representable numbers.
    if (number >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (number <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

// Expects the type already extracted by parseMockInterviewServerMessage; an empty or unknown type
// matches no branch and ends as the ignored event.
MockInterviewServerEvent readTyped(const QString &type, const QJsonObject &o)
{
    const MockInterviewIgnoredEvent ignored;
    if (type == QLatin1String("status")) {
        MockInterviewStatusEvent e;
        e.stage = o.value(QLatin1String("stage")).toString();
        // Only a JSON true counts; the string "true", the number 1 or a missing field reads as
        // false.
        e.resumed = o.value(QLatin1String("resumed")).isBool() && o.value(QLatin1String("resumed")).toBool();
        e.deadlineAtMs = positiveInt(o.value(QLatin1String("deadline_at_ms")));
        e.serverNowMs = positiveInt(o.value(QLatin1String("server_now_ms")));
        const QJsonValue suggested = o.value(QLatin1String("suggested_answers"));
        // Left unset when absent or not a bool, so a reader can tell "not stated" from an explicit
        // false.
        if (suggested.isBool())
            e.suggestedAnswers = suggested.toBool();
        return e;
    }
    if (type == QLatin1String("speech_started"))
        return MockInterviewSpeechStartedEvent{nonEmptyText(o.value(QLatin1String("caption_key")))};
    if (type == QLatin1String("audio_segment_start")) {
        const auto id = nonEmptyText(o.value(QLatin1String("response_id")));
        if (!id)
            return ignored;
        return MockInterviewAudioSegmentStartEvent{*id};
    }
    if (type == QLatin1String("audio_segment_end")) {
        const auto id = nonEmptyText(o.value(QLatin1String("response_id")));
        // The duration only validates the message and is not passed on: an audio_ms of 0 makes the
        // segment end ignored even with a good id.
        if (!id || !positiveDouble(o.value(QLatin1String("audio_ms"))))
            return ignored;
        return MockInterviewAudioSegmentEndEvent{*id};
    }
    if (type == QLatin1String("caption")) {
        const auto key = nonEmptyText(o.value(QLatin1String("key")));
        const auto text = nonEmptyText(o.value(QLatin1String("text")));
        if (!key || !text)
            return ignored;
        MockInterviewCaptionEvent e;
        e.key = *key;
        e.text = *text;
        e.responseId = nonEmptyText(o.value(QLatin1String("response_id")));
        const QJsonValue speaker = o.value(QLatin1String("speaker"));
        // Everything except the exact string "user", a missing speaker included, is attributed to
        // the ai.
        e.speaker = speaker.isString() && speaker.toString() == QLatin1String("user") ? MockInterviewSpeaker::user
                                                                                      : MockInterviewSpeaker::ai;
        e.completed = o.value(QLatin1String("completed")).isBool() && o.value(QLatin1String("completed")).toBool();
        return e;
    }
    if (type == QLatin1String("interrupted_transcript")) {
        const auto id = nonEmptyText(o.value(QLatin1String("response_id")));
        const QJsonValue status = o.value(QLatin1String("status"));
        const auto parsed = status.isString() ? parseMockInterviewInterruptedStatus(status.toString()) : std::nullopt;
        if (!id || !parsed)
            return ignored;
        MockInterviewInterruptedTranscriptEvent e{*id, *parsed, std::nullopt};
        const QJsonValue text = o.value(QLatin1String("text"));
        // Blank text does not invalidate the event; it is delivered with its status and no text.
        if (text.isString() && !text.toString().trimmed().isEmpty())
            e.text = text.toString().trimmed();
        return e;
    }
    if (type == QLatin1String("question_card")) {
        const auto id = nonEmptyText(o.value(QLatin1String("response_id")));
        const QJsonValue question = o.value(QLatin1String("question"));
        // The question must have content after trimming, since a card without one is dropped; the
        // answer may be missing and is then empty.
        if (!id || !question.isString() || question.toString().trimmed().isEmpty())
            return ignored;
        MockInterviewQuestionCard card;
        card.responseId = *id;
        card.question = question.toString().trimmed();
        card.answer = o.value(QLatin1String("answer")).toString();
        const QJsonValue status = o.value(QLatin1String("answer_status"));
        // Without a string here the card keeps the status it was constructed with.
        if (status.isString())
            card.answerStatus = parseMockInterviewAnswerStatus(status.toString());
        return MockInterviewQuestionCardEvent{card};
    }
    if (type == QLatin1String("ended"))
        return MockInterviewEndedEvent{o.value(QLatin1String("reason")).toString()};
    if (type == QLatin1String("error"))
        return MockInterviewRuntimeErrorEvent{};
    return ignored;
}

} // namespace

MockInterviewServerEvent parseMockInterviewServerMessage(const QString &text)
{
    // Empty text is read as an empty object, which has neither type nor code and so comes out as
    // ignored.
    const QByteArray utf8 = text.isEmpty() ? QByteArrayLiteral("{}") : text.toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return MockInterviewIgnoredEvent{};
    const QJsonObject o = document.object();
    const QJsonValue typeValue = o.value(QLatin1String("type"));
    const QString type = typeValue.isString() ? typeValue.toString() : QString();
    // A code is looked at only when there is no usable type; a message with type "status" and a
    // code is still read as a status.
    if (type.isEmpty()) {
        const QJsonValue code = o.value(QLatin1String("code"));
        if (code.isDouble()) {
            const double number = code.toDouble();
            // A code with a fraction is a malformed message, not a rejection with the code cut
            // to an integer (0.5 would read as code 0).
            if (!std::isfinite(number) || std::trunc(number) != number)
                return MockInterviewIgnoredEvent{};
            // Code 0 is not a refusal and falls through to readTyped, where the empty type makes
            // it ignored. A code of 412003 becomes a rejection carrying 412003, and 1e30 is held
            // at the largest qint64.
            if (number != 0)
                return MockInterviewRejectedEvent{clampedCode(number)};
        }
    }
    return readTyped(type, o);
}

QString mockInterviewSocketPath(const QString &address, bool asksForAnswers)
{
    if (!asksForAnswers)
        return address;
    QUrl url(address);
    QueryParams items;
    // Keys are compared decoded, so a percent-encoded spelling of the name is replaced too. From
    // "a=1&suggested_answers=0&a=2" the list becomes a=1, a=2, suggested_answers=1: repeated keys
    // survive and the flag moves to the end.
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        if (key != QLatin1String("suggested_answers"))
            items.append({key, value});
    items.append({QStringLiteral("suggested_answers"), QStringLiteral("1")});
    url.setQuery(encodeQuery(items), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

namespace mock_interview_messages {

QByteArray clockSync(double audioCtxTime)
{
    return OrderedJsonObject()
        .insert(QStringLiteral("type"), QStringLiteral("clock_sync"))
        .insert(QStringLiteral("audio_ctx_time"), audioCtxTime)
        .toJson();
}

QByteArray stop()
{
    return OrderedJsonObject().insert(QStringLiteral("type"), QStringLiteral("stop")).toJson();
}

QByteArray playbackStarted(const QString &responseId, double audioCtxTime)
{
    return OrderedJsonObject()
        .insert(QStringLiteral("type"), QStringLiteral("playback_started"))
        .insert(QStringLiteral("response_id"), responseId)
        .insert(QStringLiteral("audio_ctx_time"), audioCtxTime)
        .toJson();
}

QByteArray playbackTerminal(const QString &type, const QString &responseId, qint64 playedMs)
{
    // The duration's key is spelled playedMs, unlike the underscored keys beside it; the receiver
    // matches keys by exact spelling, so it must not be normalised.
    return OrderedJsonObject()
        .insert(QStringLiteral("type"), type)
        .insert(QStringLiteral("response_id"), responseId)
        .insert(QStringLiteral("playedMs"), playedMs)
        .toJson();
}

} // namespace mock_interview_messages

bool isMockInterviewInsufficientPointsCode(qint64 code)
{
    return code == 401006 || code == 407002 || code == 411004 || code == 411005 || code == 412002;
}

QString mockInterviewCloseReason(const QString &reason)
{
    // A WebSocket control frame carries at most 125 bytes, and the close code takes two of them.
    constexpr int kLimit = 123;
    const QByteArray utf8 = reason.toUtf8();
    if (utf8.size() <= kLimit)
        return reason;
    // Index 123 is the first byte left out. With 122 ASCII bytes followed by a three-byte
    // character, it is a continuation byte, so end moves to 122 and the whole character is
    // dropped; if it starts a character, the cut is already clean.
    int end = kLimit;
    // Step back over continuation bytes (10xxxxxx) to the lead byte of the cut character.
    while (end > 0 && (quint8(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(utf8.left(end));
}
