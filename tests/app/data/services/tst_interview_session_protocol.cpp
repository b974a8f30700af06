/*
 * Checks the interview session's wire protocol in both directions: text and binary frames given to
 * InterviewSessionFrameParser must come out as the expected event, and the client frame builders
 * must give exact bytes. The table test makes a new parser for each row, so its rows are
 * independent, while the edge transcript tests feed one parser a sequence, because utterance ids
 * and open utterances carry over between frames. Table rows are compared through matches(), which
 * loosens equality for processing failures only, and describe() turns events into text for the
 * failure output.
 */
#include "data/services/interview_session_protocol.h"

#include "test_environment.h"

#include <QScopeGuard>

using Event = InterviewSessionTransportEvent;
using State = InterviewServerLifecycleState;

namespace {

// The last branch takes whatever alternative is not named before it, so a new event type added to
// the variant would still compile here but print as "Ignored".
QString describe(const Event &event)
{
    return std::visit(
        [](const auto &e) -> QString {
            using T = std::decay_t<decltype(e)>;
            // The branches must be if constexpr: each reads members that the other event types
            // lack, so a plain if would not compile for them.
            if constexpr (std::is_same_v<T, InterviewSessionReadyEvent>)
                return QStringLiteral("Ready(%1, %2)")
                    .arg(e.sessionId ? QString::number(*e.sessionId) : QStringLiteral("none"))
                    .arg(e.supportsSessionLifecycle);
            else if constexpr (std::is_same_v<T, InterviewSessionLifecycleEvent>)
                return QStringLiteral("Lifecycle(%1, %2, %3, %4, %5, %6)")
                    .arg(e.sessionId).arg(e.ackSeq).arg(e.stateVersion).arg(e.recoveryGeneration)
                    .arg(toString(e.state), e.reason);
            else if constexpr (std::is_same_v<T, InterviewSessionMessageEvent>)
                return QStringLiteral("Message(") + e.message.toString() + QLatin1Char(')');
            else if constexpr (std::is_same_v<T, InterviewSessionTransportErrorEvent>)
                return QStringLiteral("Error(%1, %2, fatal %3)")
                    .arg(e.message, e.reason.value_or(QStringLiteral("none"))).arg(e.isFatal);
            else
                return QStringLiteral("Ignored");
        },
        event);
}

// A frame that could not be processed: message "Failed to process data: " + a text holding the
// check's own words; no reason; not fatal.
Event failed(const QString &check)
{
    return InterviewSessionTransportErrorEvent{QStringLiteral("Failed to process data: ") + check, std::nullopt, false};
}

// Only an expected event built by failed() is compared loosely: the actual message must start with
// the same prefix and contain the check's words somewhere after or around it, which leaves room
// for text that an exception or JSON library adds. An empty check therefore accepts any wording.
bool matches(const Event &actual, const Event &expected)
{
    const auto *want = std::get_if<InterviewSessionTransportErrorEvent>(&expected);
    const auto *got = std::get_if<InterviewSessionTransportErrorEvent>(&actual);
    // Must stay the same text as in failed(). If the two drift apart, the loose comparison is
    // skipped and those rows need an exact message.
    const QString prefix = QStringLiteral("Failed to process data: ");
    if (want && got && want->message.startsWith(prefix))
        return got->message.startsWith(prefix) && got->message.contains(want->message.mid(prefix.size()))
            && !got->reason && !got->isFatal;
    return actual == expected;
}

// Members left out of changes keep the value of a default-constructed message, so a row names only
// what the frame should have set.
InterviewCopilotMessage message(const QString &id, const InterviewCopilotMessage::Changes &changes)
{
    InterviewCopilotMessage m;
    m.id = id;
    return m.copyWith(changes);
}

// The extra members go in just before the closing brace, so they must be empty or begin with a
// comma. A member repeated this way overrides the valid one, as the parser is expected to use the
// last: ",\"ack_seq\":-1" gives a frame with ack_seq 2 and then -1, and the row expects the -1 to
// be refused.
QString lifecycle(const QString &members)
{
    return QStringLiteral("{\"type\":\"session_lifecycle\",\"version\":1,\"state\":\"client_paused\",\"reason\":\"r\","
                          "\"session_id\":9,\"ack_seq\":2,\"state_version\":3,\"recovery_generation\":0%1}")
        .arg(members);
}

} // namespace

class TestInterviewSessionProtocol : public QObject {
    Q_OBJECT
private slots:
    void parsesServerFrames_data()
    {
        // QFETCH finds the columns by these names, so they must match the variable names in
        // parsesServerFrames().
        QTest::addColumn<QString>("frame");
        QTest::addColumn<Event>("expected");
        // Frames given as plain literals become QString by a UTF-8 conversion, which the rows with
        // Chinese text depend on.
        const auto row = [](const char *name, const QString &frame, const Event &expected) {
            QTest::newRow(name) << frame << expected;
        };
        using E = InterviewSessionTransportErrorEvent;

        // edge_session_ready
        row("ready: text id, lifecycle offered",
            "{\"type\":\"edge_session_ready\",\"session_id\":\"42\",\"capabilities\":{\"session_lifecycle\":1}}",
            InterviewSessionReadyEvent{42, true});
        // An unusable session id does not spoil the ready event; it only leaves the id unset.
        row("ready: text without number, no capabilities", "{\"type\":\"edge_session_ready\",\"session_id\":\"abc\"}",
            InterviewSessionReadyEvent{std::nullopt, false});
        // 7.9 becomes 7, and the capability counts only at the value 1, so 2 reads as not offered.
        row("ready: fraction truncated, lifecycle 2", "{\"type\":\"edge_session_ready\",\"session_id\":7.9,\"capabilities\":{\"session_lifecycle\":2}}",
            InterviewSessionReadyEvent{7, false});
        row("ready: capabilities not an object", "{\"type\":\"edge_session_ready\",\"capabilities\":[1]}",
            InterviewSessionReadyEvent{std::nullopt, false});

        // session_lifecycle
        row("lifecycle: version 2 ignored", "{\"type\":\"session_lifecycle\",\"version\":2,\"state\":\"bogus\"}",
            InterviewSessionIgnoredEvent{});
        // The numbers follow the helper's frame: session_id 9, ack_seq 2, state_version 3,
        // recovery_generation 0. The wire text "client_paused" becomes State::clientPaused.
        row("lifecycle: wire state", lifecycle(QString()),
            InterviewSessionLifecycleEvent{9, 2, 3, 0, State::clientPaused, QStringLiteral("r")});
        // Null here means the same as leaving the member out, unlike recovery_generation, where
        // null is refused below.
        row("lifecycle: grace null accepted", lifecycle(QStringLiteral(",\"grace_remaining_ms\":null")),
            InterviewSessionLifecycleEvent{9, 2, 3, 0, State::clientPaused, QStringLiteral("r")});
        // The wire spelling is the only one accepted; the C++ enumerator name must not slip
        // through. State and reason share one failure text, so this row and the next expect the
        // same words.
        row("lifecycle: enum name refused",
            QStringLiteral("{\"type\":\"session_lifecycle\",\"version\":1,\"state\":\"clientPaused\",\"reason\":\"r\",\"session_id\":1,\"ack_seq\":0,\"state_version\":0,\"recovery_generation\":0}"),
            failed(QStringLiteral("Invalid session lifecycle state or reason")));
        row("lifecycle: reason not text", lifecycle(QStringLiteral(",\"reason\":5")),
            failed(QStringLiteral("Invalid session lifecycle state or reason")));
        // Zero is refused for the session id only: the helper's frame carries recovery_generation
        // 0 and is accepted.
        row("lifecycle: session id 0", lifecycle(QStringLiteral(",\"session_id\":0")),
            failed(QStringLiteral("Invalid session lifecycle session_id")));
        row("lifecycle: session id huge", lifecycle(QStringLiteral(",\"session_id\":1e30")),
            failed(QStringLiteral("Invalid session lifecycle session_id")));
        row("lifecycle: ack_seq -1", lifecycle(QStringLiteral(",\"ack_seq\":-1")),
            failed(QStringLiteral("Invalid session lifecycle ack_seq")));
        // How the number is written counts, not just its value: 3.0 equals 3 and is still refused,
        // as is 1e2 further down. The ready frame is laxer and truncates its id.
        row("lifecycle: ack_seq 3.0", lifecycle(QStringLiteral(",\"ack_seq\":3.0")),
            failed(QStringLiteral("Invalid session lifecycle ack_seq")));
        row("lifecycle: ack_seq text", lifecycle(QStringLiteral(",\"ack_seq\":\"3\"")),
            failed(QStringLiteral("Invalid session lifecycle ack_seq")));
        // Twenty nines exceed even the unsigned 64-bit maximum, 18446744073709551615, so the value
        // must be refused and not wrapped or clamped.
        row("lifecycle: ack_seq beyond 64 bits", lifecycle(QStringLiteral(",\"ack_seq\":99999999999999999999")),
            failed(QStringLiteral("Invalid session lifecycle ack_seq")));
        row("lifecycle: state_version exponent", lifecycle(QStringLiteral(",\"state_version\":1e2")),
            failed(QStringLiteral("Invalid session lifecycle state_version")));
        row("lifecycle: recovery_generation null", lifecycle(QStringLiteral(",\"recovery_generation\":null")),
            failed(QStringLiteral("Invalid session lifecycle recovery_generation")));
        row("lifecycle: grace negative", lifecycle(QStringLiteral(",\"grace_remaining_ms\":-5")),
            failed(QStringLiteral("Invalid session lifecycle grace_remaining_ms")));

        // error
        row("error: recoverable code only", "{\"type\":\"error\",\"error\":\"invalid_audio_frame\"}",
            E{QStringLiteral("invalid_audio_frame"), QStringLiteral("invalid_audio_frame"), false});
        // A message of spaces counts as none. With no code to fall back on, the fixed text is used
        // and the error is fatal, whereas the row above shows a code standing in for the message.
        row("error: blank message, no code", "{\"type\":\"error\",\"message\":\"  \"}",
            E{QStringLiteral("WebSocket error"), std::nullopt, true});
        // Only the displayed message is trimmed. The code is passed on as received, spaces
        // included.
        row("error: message trimmed, code kept untrimmed", "{\"type\":\"error\",\"error\":\" quota \",\"message\":\" Too many \"}",
            E{QStringLiteral("Too many"), QStringLiteral(" quota "), true});

        // envelopes
        row("envelope: 407011 with msg", "{\"code\":407011,\"msg\":\"audio gone\"}",
            E{QStringLiteral("audio gone(407011)"), QStringLiteral("client_audio_unavailable"), true});
        // Without data.reason this code would give client_audio_unavailable, as in the row above;
        // a text reason from the server takes precedence.
        row("envelope: data reason wins", "{\"code\":407011,\"msg\":\"x\",\"data\":{\"reason\":\"custom\"}}",
            E{QStringLiteral("x(407011)"), QStringLiteral("custom"), true});
        row("envelope: no msg", "{\"code\":407016}",
            E{QStringLiteral("(407016)"), QStringLiteral("session_authorization_expired"), true});
        // Code 500 has no reason of its own, and the numeric reason 7 is dropped instead of being
        // turned into text, so none remains.
        row("envelope: other code", "{\"code\":500,\"msg\":\"boom\",\"data\":{\"reason\":7}}",
            E{QStringLiteral("boom(500)"), std::nullopt, true});
        // 407012.9 is cut to 407012. Rounding would give 407013 and lose the timeout reason.
        row("envelope: fraction truncated", "{\"code\":407012.9}",
            E{QStringLiteral("(407012)"), QStringLiteral("asr_provider_timeout"), true});
        // For this code both msg and data.reason are ignored, and the message carries no
        // "(407002)" suffix.
        row("envelope: insufficient points constant", "{\"code\":407002,\"msg\":\"ignored\",\"data\":{\"reason\":\"x\"}}",
            E{QStringLiteral("Insufficient balance, please recharge"), QStringLiteral("insufficient_points"), true});
        // The data would make a valid message, so only the check on the code's type can refuse
        // this frame: the text "0" must not pass for the success code 0.
        row("envelope: code as text", "{\"code\":\"0\",\"data\":{\"id\":\"a\",\"answer\":\"b\"}}",
            failed(QStringLiteral("Server response code is missing")));
        row("envelope: code boolean", "{\"code\":true}", failed(QStringLiteral("Server response code is missing")));
        row("envelope: code beyond 64 bits", "{\"code\":1e300}", failed(QStringLiteral("Server response code is missing")));
        // A type the parser does not know falls through to the envelope rules. Code 0 without data
        // then gives a non-fatal error with no reason, not an ignored frame.
        row("envelope: unknown type is an envelope", "{\"type\":\"other\",\"code\":0}",
            E{QStringLiteral("Failed to get data"), std::nullopt, false});
        row("envelope: null data", "{\"type\":null,\"code\":0,\"data\":null}",
            E{QStringLiteral("Failed to get data"), std::nullopt, false});
        // Data of the wrong type is a processing failure, while null or absent data gives "Failed
        // to get data" in the rows above.
        row("envelope: data an array", "{\"code\":0,\"data\":[1]}",
            failed(QStringLiteral("Server response data is not an object")));
        // An id with no content gives no event, so listeners see no empty message.
        row("message: id only", "{\"code\":0,\"data\":{\"id\":\"q1\"}}", InterviewSessionIgnoredEvent{});
        row("message: blank id", "{\"code\":0,\"data\":{\"id\":\"  \",\"answer\":\"A\"}}",
            failed(QStringLiteral("Server response message id is missing")));
        // A numeric id is turned into text, and surrounding spaces are removed from the question
        // and answer.
        row("message: numeric id, trimmed texts", "{\"code\":0,\"data\":{\"id\":7,\"question\":\" Q \",\"answer\":\"A \"}}",
            InterviewSessionMessageEvent{message(QStringLiteral("7"), {.question = QStringLiteral("Q"), .answer = QStringLiteral("A")})});
        // The sound member is a string that itself holds JSON, hence the double escaping. Its
        // transcript becomes the sound text, trimmed from " hi " to "hi", and its translation
        // fills soundTranslation.
        row("message: embedded transcript",
            "{\"code\":0,\"data\":{\"id\":\"m\",\"sound\":\"{\\\"transcript\\\":\\\" hi \\\",\\\"translation\\\":\\\"你好\\\"}\"}}",
            InterviewSessionMessageEvent{message(QStringLiteral("m"), {.sound = QStringLiteral("hi"), .soundTranslation = QStringLiteral("你好")})});
        row("message: own translation wins over embedded",
            "{\"code\":0,\"data\":{\"id\":\"m\",\"sound\":\"{\\\"transcript\\\":\\\"hi\\\",\\\"translation\\\":\\\"x\\\"}\",\"sound_translation\":\"own\"}}",
            InterviewSessionMessageEvent{message(QStringLiteral("m"), {.sound = QStringLiteral("hi"), .soundTranslation = QStringLiteral("own")})});
        // A leading brace does not prove embedded JSON: text that fails to parse must be kept as
        // it came.
        row("message: brace text that is not JSON stays",
            "{\"code\":0,\"data\":{\"id\":\"m\",\"question\":\"{not json}\",\"question_translation\":\"t\"}}",
            InterviewSessionMessageEvent{message(QStringLiteral("m"), {.question = QStringLiteral("{not json}"), .questionTranslation = QStringLiteral("t")})});
        // An object with neither transcript nor translation is kept whole as text, so its content
        // is not lost.
        row("message: embedded object without members stays",
            "{\"code\":0,\"data\":{\"id\":\"m\",\"microphone\":\"{\\\"a\\\":1}\"}}",
            InterviewSessionMessageEvent{message(QStringLiteral("m"), {.microphone = QStringLiteral("{\"a\":1}")})});

        // garbage
        row("garbage: not JSON", QStringLiteral("not json"), failed(QString()));
        row("garbage: empty text", QString(), failed(QString()));
        // Valid JSON of the wrong shape gets its own wording. The neighbouring rows pass an empty
        // check and so accept any text after the prefix.
        row("garbage: array", QStringLiteral("[1,2]"), failed(QStringLiteral("Server response is not an object")));
        row("garbage: number", QStringLiteral("42"), failed(QString()));
        // A type that is not text is treated like a missing one, so the frame is read as an
        // envelope.
        row("garbage: type of another JSON type", "{\"type\":{\"a\":1},\"code\":0}",
            E{QStringLiteral("Failed to get data"), std::nullopt, false});
    }
    void parsesServerFrames()
    {
        QFETCH(QString, frame);
        QFETCH(Event, expected);
        InterviewSessionFrameParser parser;
        const Event actual = parser.parseText(frame);
        QVERIFY2(matches(actual, expected), qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)));
    }

    // The two bytes are the text "{}". An empty check is enough here: the event must be a
    // processing failure without a reason and not fatal, whatever its wording.
    void binaryFrameIsANonFatalError()
    {
        InterviewSessionFrameParser parser;
        const Event actual = parser.parseBinary(QByteArray::fromHex("7b7d"));
        QVERIFY2(matches(actual, failed(QString())), qPrintable(describe(actual)));
    }

    // Follows one parser through utterances on several channels. One counter serves all channels
    // here, an utterance keeps its id until a final fragment closes it, and a session id seen
    // earlier on a channel stays in the id of its open utterance.
    void edgeTranscriptIdsAcrossChannels()
    {
        struct Step {
            const char *frame;
            Event expected;
        };
        const auto sound = [](const char *id, const char *text, const char *translation = "") {
            return InterviewSessionMessageEvent{message(QString::fromUtf8(id),
                {.sound = QString::fromUtf8(text), .soundTranslation = QString::fromUtf8(translation)})};
        };
        const auto mic = [](const char *id, const char *text) {
            return InterviewSessionMessageEvent{message(QString::fromUtf8(id), {.microphone = QString::fromUtf8(text)})};
        };
        // The steps depend on their order. System opens 1 and microphone opens 2; the blank
        // channel counts as system and closes 1. The empty final fragment uses up 3, so the next
        // system text is 4. Later fragments without a session_id still belong to 2 and 4. The new
        // speaker channel opens 5 and, having no session id, gets "session" in place of the
        // number.
        const Step steps[] = {
            {"{\"type\":\"asr_transcript\",\"channel\":\" System \",\"text\":\"he\",\"session_id\":42}", sound("edge-asr-42-system-1", "he")},
            {"{\"type\":\"asr_transcript\",\"channel\":\"microphone\",\"text\":\"我\",\"session_id\":42}", mic("edge-asr-42-microphone-2", "我")},
            {"{\"type\":\"asr_transcript\",\"channel\":\"\",\"text\":\"hello\",\"translation\":\"你好\",\"session_id\":42,\"final\":true}",
             sound("edge-asr-42-system-1", "hello", "你好")},
            // An empty final fragment opens and closes an utterance without an event.
            {"{\"type\":\"asr_transcript\",\"channel\":\"system\",\"text\":\"\",\"session_id\":\"42\",\"final\":true}", InterviewSessionIgnoredEvent{}},
            {"{\"type\":\"asr_transcript\",\"channel\":\"system\",\"text\":\"next\",\"session_id\":42}", sound("edge-asr-42-system-4", "next")},
            // "final" as text does not close; a microphone transcript drops its translation.
            {"{\"type\":\"asr_transcript\",\"channel\":\"microphone\",\"text\":\"a\",\"translation\":\"x\",\"final\":\"true\"}", mic("edge-asr-42-microphone-2", "a")},
            {"{\"type\":\"asr_transcript\",\"text\":\"still open\"}", sound("edge-asr-42-system-4", "still open")},
            {"{\"type\":\"asr_transcript\",\"channel\":\"speaker\",\"text\":\"who\"}", sound("edge-asr-session-speaker-5", "who")},
        };
        InterviewSessionFrameParser parser;
        for (const Step &step : steps) {
            const Event actual = parser.parseText(QString::fromUtf8(step.frame));
            // Plain equality is enough, since no step expects a processing failure.
            QVERIFY2(actual == step.expected, qPrintable(QString::fromUtf8(step.frame) + QStringLiteral(" gave ") + describe(actual)));
        }
        // Every socket numbers its utterances from 1 again.
        InterviewSessionFrameParser next;
        QCOMPARE(next.parseText(QString::fromUtf8(steps[0].frame)), steps[0].expected);
    }

    void openEdgeTranscriptsAreCapped()
    {
        // Channel and text go in unescaped, so they must hold no quotes or backslashes. No
        // fragment is marked final, so each utterance stays open until the parser closes it.
        const auto fragment = [](const QString &channel, const QString &text) {
            return QStringLiteral("{\"type\":\"asr_transcript\",\"channel\":\"%1\",\"text\":\"%2\",\"session_id\":7}")
                .arg(channel, text);
        };
        // An event that is not a message gives an empty id, which cannot equal a real one.
        const auto idOf = [](const Event &event) {
            const auto *m = std::get_if<InterviewSessionMessageEvent>(&event);
            return m ? m->message.id : QString();
        };
        const qsizetype cap = InterviewSessionFrameParser::kMaxOpenEdgeTranscripts;

        // Log lines name no transcript text.
        static QStringList logged;
        // The list is static because qInstallMessageHandler takes a plain function pointer, so the
        // handler cannot capture anything. It is cleared as a static outlives the call.
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
        // A failing QCOMPARE or QVERIFY returns from the function at once; the guard then puts the
        // old handler back.
        auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        InterviewSessionFrameParser parser;
        const QString system = idOf(parser.parseText(fragment("system", "secret words")));
        const QString microphone = idOf(parser.parseText(fragment("microphone", "secret words")));
        QCOMPARE(system, QStringLiteral("edge-asr-7-system-1"));
        // A server that opens utterances on ever new channels and never closes them, while
        // the microphone keeps talking.
        for (int i = 0; i < 10 * cap; ++i) {
            parser.parseText(fragment(QStringLiteral("channel-%1").arg(i), QStringLiteral("secret words")));
            // Eight new channels come between two microphone fragments. If the utterance quiet for
            // longest is the one closed, the microphone survives only while the cap is above 8.
            if (i % 8 == 0)
                QCOMPARE(idOf(parser.parseText(fragment("microphone", "secret words"))), microphone);
            // Checked after each new channel, so even a brief overshoot fails.
            QVERIFY(parser.openEdgeTranscriptCount() <= cap);
        }
        // Restored before the remaining checks, so that their output reaches the normal handler
        // and logged does not grow while the last loop walks it. Dismissing the guard avoids a
        // second restore.
        restore.dismiss();
        qInstallMessageHandler(previous);

        QCOMPARE(parser.openEdgeTranscriptCount(), cap);
        // The quiet system utterance was closed: its next fragment opens a new one.
        QVERIFY(idOf(parser.parseText(fragment("system", "again"))) != system);
        // The busy microphone kept its utterance throughout.
        QCOMPARE(idOf(parser.parseText(fragment("microphone", "again"))), microphone);
        // Without this check the loop below would pass with nothing logged at all.
        QVERIFY(!logged.isEmpty());
        for (const QString &line : std::as_const(logged))
            QVERIFY2(!line.contains(QLatin1String("secret")) && !line.contains(QLatin1String("channel-")), qPrintable(line));
    }

    void clientFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        // Members must come out in insertion order, because the expected frames are compared byte
        // for byte. The timestamp needs qint64, as it does not fit in 32 bits.
        OrderedJsonObject lifecycle;
        lifecycle.insert(QStringLiteral("state"), QStringLiteral("resumed"))
            .insert(QStringLiteral("reason"), QStringLiteral("initial_snapshot"))
            .insert(QStringLiteral("seq"), 1)
            .insert(QStringLiteral("client_ts_ms"), qint64(1700000000123))
            .insert(QStringLiteral("app_lifecycle_state"), QStringLiteral("resumed"));
        const QByteArray body = "{\"state\":\"resumed\",\"reason\":\"initial_snapshot\",\"seq\":1,\"client_ts_ms\":1700000000123,\"app_lifecycle_state\":\"resumed\"}";
        // The + binds tighter than <<, so prefix, body and closing brace form a single column
        // value. The capabilities come before the lifecycle member.
        QTest::newRow("lifecycle declaring capabilities") << interviewLifecycleFrame(lifecycle, true)
            << QByteArray("{\"client_capabilities\":{\"session_lifecycle\":1},\"client_lifecycle\":") + body + '}';
        QTest::newRow("lifecycle alone") << interviewLifecycleFrame(lifecycle, false)
            << QByteArray("{\"client_lifecycle\":") + body + '}';
        OrderedJsonObject diagnostics;
        diagnostics.insert(QStringLiteral("ws_state"), QStringLiteral("open")).insert(QStringLiteral("audio_route"), QStringLiteral("unknown"));
        QTest::newRow("diagnostics") << interviewDiagnosticsFrame(diagnostics)
            << QByteArray("{\"diagnostics\":{\"ws_state\":\"open\",\"audio_route\":\"unknown\"}}");
    }
    void clientFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame, expected);
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this .cpp; without it
// the class has no meta-object code to link.
KESTROVA_TEST_MAIN(TestInterviewSessionProtocol)
#include "tst_interview_session_protocol.moc"
