/*
 * Turns the text of a server frame into one typed event, and builds the client's lifecycle and
 * diagnostics frames. parse() picks a branch by the frame's type member; a frame whose type
 * matches none of them is read as an envelope. Helpers report a bad frame by throwing, and parse()
 * turns that into a non-fatal error event. The state carried from frame to frame is the table of
 * open transcript utterances and its two counters, so frames must be parsed in the order they
 * arrive.
 */
#include "interview_session_protocol.h"

#include "utils/app_exception.h"
#include "utils/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcSessionProtocol, "kestrova.session", QtInfoMsg)

namespace {

// Each row holds a state, its wire name and its name in code; the two names differ for
// clientPaused, which travels as client_paused.
constexpr WireEnumEntry<InterviewServerLifecycleState> kStateEntries[] = {
    {InterviewServerLifecycleState::active, "active", "active"},
    {InterviewServerLifecycleState::clientPaused, "client_paused", "clientPaused"},
    {InterviewServerLifecycleState::clientSilent, "client_silent", "clientSilent"},
    {InterviewServerLifecycleState::recovering, "recovering", "recovering"},
    {InterviewServerLifecycleState::ended, "ended", "ended"},
};
constexpr WireEnum<InterviewServerLifecycleState> kStates("InterviewServerLifecycleState", kStateEntries);

// A check of the frame parse that failed; its text follows "Failed to process data: ".
struct ParseFailure {
    QString text;
};

// Abandons the frame from any depth of the helpers; parse() catches the failure and makes an event
// of its text.
[[noreturn]] void fail(const QString &text)
{
    throw ParseFailure{text};
}

QString wireString(const QJsonValue &value)
{
    return json_number::textForm(value);
}

// A number truncated; anything else as decimal text.
std::optional<qint64> optionalInt(const QJsonValue &value)
{
    if (value.isDouble())
        return json_read::truncatedNumber(value);
    bool ok = false;
    // The whole text must be a decimal integer that fits qint64: 12a gives none, not 12.
    const qint64 parsed = wireString(value).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

struct TranslatedText {
    QString text;
    QString translation;
};

// The text may itself be a JSON object holding a transcript and a translation, which is then
// unpacked: {"transcript":"Hi","translation":"Salut"} gives the text Hi and the translation Salut.
// Text in braces that does not parse, or has neither member, is kept as it stands.
TranslatedText normalizeTranslatedText(const QJsonValue &value, const QJsonValue &translation)
{
    TranslatedText out{wireString(value).trimmed(), wireString(translation).trimmed()};
    // The look at the first and last character spares ordinary text a JSON parse.
    if (!out.text.isEmpty() && out.text.startsWith(QLatin1Char('{')) && out.text.endsWith(QLatin1Char('}'))) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out.text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            const QJsonObject embedded = doc.object();
            const bool hasTranscript = embedded.contains(QStringLiteral("transcript"));
            if (hasTranscript || embedded.contains(QStringLiteral("translation"))) {
                // Replaced even when the object holds only a translation, so the raw JSON does not
                // remain as the text.
                out.text = wireString(embedded.value(QStringLiteral("transcript"))).trimmed();
                // A translation sent beside the text wins over the embedded one.
                if (out.translation.isEmpty())
                    out.translation = wireString(embedded.value(QStringLiteral("translation"))).trimmed();
            }
        }
    }
    return out;
}

// Returns none when the message has an id but no content, which parse() reports as an ignored
// event. A blank id is checked first and fails the frame whatever else it holds.
std::optional<InterviewCopilotMessage> normalizeMessageData(const QJsonObject &data)
{
    InterviewCopilotMessage m;
    m.id = wireString(data.value(QStringLiteral("id"))).trimmed();
    if (m.id.isEmpty())
        fail(QStringLiteral("Server response message id is missing"));
    const TranslatedText question =
        normalizeTranslatedText(data.value(QStringLiteral("question")), data.value(QStringLiteral("question_translation")));
    const TranslatedText sound =
        normalizeTranslatedText(data.value(QStringLiteral("sound")), data.value(QStringLiteral("sound_translation")));
    m.question = question.text;
    m.questionTranslation = question.translation;
    m.sound = sound.text;
    m.soundTranslation = sound.translation;
    // Only the text is kept for the microphone; a translation embedded in it is dropped.
    m.microphone = normalizeTranslatedText(data.value(QStringLiteral("microphone")), QJsonValue()).text;
    m.answer = wireString(data.value(QStringLiteral("answer"))).trimmed();
    if (m.question.isEmpty() && m.questionTranslation.isEmpty() && m.answer.isEmpty() && m.sound.isEmpty()
        && m.soundTranslation.isEmpty() && m.microphone.isEmpty())
        return std::nullopt;
    return m;
}

// Used when an envelope's data carries no reason string of its own. A code not listed gives none,
// and the error event then has only its message.
std::optional<QString> reasonForCode(qint64 code)
{
    switch (code) {
    case 407010: return QStringLiteral("pause_grace_expired");
    case 407011: return QStringLiteral("client_audio_unavailable");
    case 407012: return QStringLiteral("asr_provider_timeout");
    case 407013: return QStringLiteral("asr_provider_failed");
    case 407014: return QStringLiteral("asr_recovery_failed");
    case 407015: return QStringLiteral("transport_unavailable");
    case 407016: return QStringLiteral("session_authorization_expired");
    default: return std::nullopt;
    }
}

// An error frame with one of these codes is reported as non-fatal. The match is exact, so a code
// in other letter case counts as fatal.
bool isRecoverableErrorCode(const QString &code)
{
    return code == QLatin1String("invalid_audio_frame") || code == QLatin1String("invalid_audio_payload")
        || code == QLatin1String("invalid_audio_source") || code == QLatin1String("invalid_message_type");
}

// Not fatal: a single frame that cannot be processed is reported without declaring the session
// over.
InterviewSessionTransportErrorEvent processingFailure(const QString &text)
{
    return {QString::fromLatin1(InterviewSessionFrameParser::kFailurePrefix) + text, std::nullopt, false};
}

} // namespace

QString wireName(InterviewServerLifecycleState state)
{
    return kStates.wire(state);
}

QString toString(InterviewServerLifecycleState state)
{
    return kStates.toString(state);
}

std::optional<InterviewServerLifecycleState> interviewServerLifecycleStateFromWireName(const QString &name)
{
    return kStates.fromWire(name);
}

InterviewSessionLifecycleEvent InterviewSessionLifecycleEvent::fromJson(const QJsonObject &json,
                                                                        const QByteArray &rawJson)
{
    const auto literals = json_number::TopLevelNumberLiterals::scan(rawJson);
    const QJsonValue stateValue = json.value(QStringLiteral("state"));
    const QJsonValue reasonValue = json.value(QStringLiteral("reason"));
    // A state that is not a JSON string is refused here rather than converted to text, and an
    // unknown name fails the same check below.
    const auto state = stateValue.isString()
        ? interviewServerLifecycleStateFromWireName(stateValue.toString())
        : std::nullopt;
    if (!state || !reasonValue.isString())
        throw FormatException(QStringLiteral("Invalid session lifecycle state or reason"));

    // Reads a mandatory integer member and puts its key in the exception text: an ack_seq of -1
    // fails with "Invalid session lifecycle ack_seq".
    const auto require = [&](const char *key, qint64 minimum) {
        const QString k = QString::fromLatin1(key);
        const auto value = json_read::exactInteger(json, literals, k);
        if (!value || *value < minimum)
            throw FormatException(QStringLiteral("Invalid session lifecycle ") + k);
        return *value;
    };
    InterviewSessionLifecycleEvent event;
    event.state = *state;
    event.reason = reasonValue.toString();
    // The session id must be at least 1, while the sequence, version and generation may start at
    // 0.
    event.sessionId = require("session_id", 1);
    event.ackSeq = require("ack_seq", 0);
    event.stateVersion = require("state_version", 0);
    event.recoveryGeneration = require("recovery_generation", 0);
    // Unlike the members above, this one may be absent; if present, a value that is not an integer
    // of 0 or more still fails the whole frame.
    const QJsonValue grace = json.value(QStringLiteral("grace_remaining_ms"));
    if (json_read::isPresent(grace))
        require("grace_remaining_ms", 0); // validated only
    return event;
}

InterviewSessionTransportEvent InterviewSessionFrameParser::parseText(const QString &text)
{
    // The JSON parser and the scan for number literals both work on bytes, so the same UTF-8 text
    // serves both.
    return parse(text.toUtf8());
}

InterviewSessionTransportEvent InterviewSessionFrameParser::parseBinary(const QByteArray &)
{
    return processingFailure(QStringLiteral("Server frame is binary, not text"));
}

InterviewSessionTransportEvent InterviewSessionFrameParser::parse(const QByteArray &utf8)
{
    try {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError)
            fail(QStringLiteral("Server response is not JSON: ") + error.errorString());
        if (!doc.isObject())
            fail(QStringLiteral("Server response is not an object"));
        const QJsonObject frame = doc.object();
        const QJsonValue typeValue = frame.value(QStringLiteral("type"));
        const bool hasType = json_read::isPresent(typeValue);
        const QString type = hasType ? wireString(typeValue) : QString();

        if (hasType && type == QLatin1String("edge_session_ready")) {
            InterviewSessionReadyEvent ready;
            ready.sessionId = optionalInt(frame.value(QStringLiteral("session_id")));
            const QJsonValue capabilities = frame.value(QStringLiteral("capabilities"));
            // Only the JSON number 1 declares support; true or the string "1" does not.
            ready.supportsSessionLifecycle = capabilities.isObject()
                && capabilities.toObject().value(QStringLiteral("session_lifecycle")) == QJsonValue(1);
            return ready;
        }
        if (hasType && type == QLatin1String("session_lifecycle")) {
            // Tested before any other member is read, so a frame of another version, or with none,
            // is ignored instead of failing on a layout this code does not know.
            if (frame.value(QStringLiteral("version")) != QJsonValue(1))
                return InterviewSessionIgnoredEvent{};
            return InterviewSessionLifecycleEvent::fromJson(frame, utf8);
        }
        if (hasType && type == QLatin1String("error")) {
            const QJsonValue codeValue = frame.value(QStringLiteral("error"));
            const std::optional<QString> code = json_read::optionalText(codeValue);
            // The message is the first non-empty one of the server's text, the error code and a
            // fixed phrase.
            QString message = wireString(frame.value(QStringLiteral("message"))).trimmed();
            if (message.isEmpty() && code)
                message = code->trimmed();
            if (message.isEmpty())
                message = QStringLiteral("WebSocket error");
            // Fatal unless proven otherwise: a missing code or one outside the recoverable list
            // sets isFatal.
            return InterviewSessionTransportErrorEvent{message, code, !code || !isRecoverableErrorCode(*code)};
        }
        if (hasType && type == QLatin1String("asr_transcript"))
            return normalizeEdgeTranscript(frame);

        // Anything else is an envelope {code, data, msg}.
        const QJsonValue codeValue = frame.value(QStringLiteral("code"));
        const std::optional<qint64> code = json_read::truncatedNumber(codeValue);
        if (!code)
            fail(QStringLiteral("Server response code is missing"));
        // Must come before the general non-zero branch, which would use the server's msg and find
        // no reason for this code in reasonForCode().
        if (*code == 407002)
            return InterviewSessionTransportErrorEvent{QStringLiteral("Insufficient balance, please recharge"),
                                                       QStringLiteral("insufficient_points"), true};
        const QJsonValue data = frame.value(QStringLiteral("data"));
        if (*code != 0) {
            const QJsonValue msgValue = frame.value(QStringLiteral("msg"));
            const QString msg = wireString(msgValue);
            std::optional<QString> reason;
            // toObject() gives an empty object for a value of another type, so the lookup can
            // precede the isObject() test. A string reason from the server wins over the one
            // derived from the code.
            const QJsonValue dataReason = data.toObject().value(QStringLiteral("reason"));
            if (data.isObject() && dataReason.isString())
                reason = dataReason.toString();
            else
                reason = reasonForCode(*code);
            // With msg "Busy", code 407013 and no reason in data, the event reads "Busy(407013)"
            // with the reason asr_provider_failed.
            return InterviewSessionTransportErrorEvent{msg + QLatin1Char('(') + QString::number(*code) + QLatin1Char(')'),
                                                       reason, true};
        }
        // Code 0 without data is an error too, but a non-fatal one.
        if (!json_read::isPresent(data))
            return InterviewSessionTransportErrorEvent{QStringLiteral("Failed to get data"), std::nullopt, false};
        if (!data.isObject())
            fail(QStringLiteral("Server response data is not an object"));
        const auto message = normalizeMessageData(data.toObject());
        if (!message)
            return InterviewSessionIgnoredEvent{};
        return InterviewSessionMessageEvent{*message};
    } catch (const ParseFailure &failure) {
        // ParseFailure does not derive from std::exception, so without this handler its text would
        // be lost in the last one.
        return processingFailure(failure.text);
    } catch (const FormatException &failure) {
        return processingFailure(failure.message);
    } catch (const AppException &failure) {
        return processingFailure(failure.toString());
    } catch (const std::exception &failure) {
        return processingFailure(QString::fromUtf8(failure.what()));
    } catch (...) {
        return processingFailure(QStringLiteral("unknown failure"));
    }
}

// Makes a transcript fragment into a message that fills one field by channel: microphone text goes
// to the microphone, and text of any other channel, a blank one included, goes to the sound.
InterviewSessionTransportEvent InterviewSessionFrameParser::normalizeEdgeTranscript(const QJsonObject &frame)
{
    const QString channel = wireString(frame.value(QStringLiteral("channel"))).trimmed().toLower();
    const TranslatedText text =
        normalizeTranslatedText(frame.value(QStringLiteral("text")), frame.value(QStringLiteral("translation")));
    // Before the empty check: an empty final fragment still closes its utterance.
    const QString id = edgeTranscriptId(frame, channel);
    if (text.text.isEmpty())
        return InterviewSessionIgnoredEvent{};
    InterviewCopilotMessage m;
    m.id = id;
    if (channel == QLatin1String("microphone")) {
        m.microphone = text.text;
    } else {
        m.sound = text.text;
        m.soundTranslation = text.translation;
    }
    return InterviewSessionMessageEvent{m};
}

// Gives all fragments of one utterance the same id. The first fragment on a channel opens the
// utterance; one marked final closes it, and the next opens another. In session 7, the first
// utterance is edge-asr-7-microphone-1 if it is on the microphone; a system one opened after it is
// edge-asr-7-system-2.
QString InterviewSessionFrameParser::edgeTranscriptId(const QJsonObject &frame, const QString &channel)
{
    // Fragments without a channel share the utterance of the channel named system.
    const QString key = channel.isEmpty() ? QStringLiteral("system") : channel;
    auto it = m_edgeTranscriptIds.find(key);
    if (it == m_edgeTranscriptIds.end()) {
        if (m_edgeTranscriptIds.size() >= kMaxOpenEdgeTranscripts) {
            // The utterance that has waited longest for a fragment is closed; a late
            // fragment of it opens a new one.
            const auto quietest = std::min_element(m_edgeTranscriptIds.begin(), m_edgeTranscriptIds.end(),
                                                   [](const OpenEdgeTranscript &a, const OpenEdgeTranscript &b) {
                                                       return a.lastFragment < b.lastFragment;
                                                   });
            m_edgeTranscriptIds.erase(quietest);
            qCWarning(lcSessionProtocol) << "more than" << kMaxOpenEdgeTranscripts
                                         << "edge transcript utterances open; closed the one idle longest";
        }
        // Shared by the channels and not reset on closing, so a channel that opens a new utterance
        // does not get an earlier id again.
        ++m_edgeTranscriptCounter;
        // Read only when an utterance opens; a different session_id in a later fragment does not
        // change the id.
        const auto sessionId = optionalInt(frame.value(QStringLiteral("session_id")));
        const QString session = sessionId ? QString::number(*sessionId) : QStringLiteral("session");
        it = m_edgeTranscriptIds.insert(key, {QStringLiteral("edge-asr-") + session + QLatin1Char('-') + key
                                                  + QLatin1Char('-') + QString::number(m_edgeTranscriptCounter)});
    }
    // Fragments are numbered across all channels, so the smallest number marks the utterance idle
    // longest without a clock.
    it->lastFragment = ++m_edgeTranscriptFragments;
    // Copied out first, because the erase below destroys the entry.
    const QString id = it->id;
    // Only the JSON value true closes the utterance; a missing member, 1 or "true" leaves it open.
    if (frame.value(QStringLiteral("final")) == QJsonValue(true))
        m_edgeTranscriptIds.erase(it);
    return id;
}

QByteArray interviewLifecycleFrame(const OrderedJsonObject &message, bool declareCapabilities)
{
    OrderedJsonObject frame;
    // Inserted ahead of client_lifecycle because the capabilities come first on the wire.
    if (declareCapabilities)
        frame.insert(QStringLiteral("client_capabilities"),
                     OrderedJsonObject().insert(QStringLiteral("session_lifecycle"), 1));
    frame.insert(QStringLiteral("client_lifecycle"), message);
    return frame.toJson();
}

QByteArray interviewDiagnosticsFrame(const OrderedJsonObject &payload)
{
    return OrderedJsonObject().insert(QStringLiteral("diagnostics"), payload).toJson();
}
