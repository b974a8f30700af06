/*
 * Checks the plain functions of the mock interview protocol: the parser of server messages, the
 * builder of the socket address, the writers of client messages and the cutter of close reasons.
 * Three of the four tests are data-driven, so a _data function fills a table and the slot of the
 * same name runs once for each row. Expected server events travel through their table as QVariant
 * and are compared whole with the parsed event. A message with a bad field is expected to come
 * back either as the ignored event or as an event with that field at its default, depending on the
 * field.
 */
#include "data/services/mock_interview/mock_interview_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

namespace {

// The parameter type makes a concrete event, such as MockInterviewEndedEvent, convert to the
// common variant first. The test reads each row back with value<MockInterviewServerEvent>(); a
// QVariant holding the concrete type would not match that and would yield a default event.
QVariant serverEvent(const MockInterviewServerEvent &e)
{
    return QVariant::fromValue(e);
}

// Leaves the other fields at their defaults, so a row built with it also states that bad or absent
// fields of the message fall back to those defaults.
MockInterviewStatusEvent statusWithStage(const QString &stage)
{
    MockInterviewStatusEvent s;
    s.stage = stage;
    return s;
}

} // namespace

class TestMockInterviewProtocol : public QObject {
    Q_OBJECT
private slots:
    void readsServerMessages_data();
    void readsServerMessages();
    void socketPathAsksForAnswers_data();
    void socketPathAsksForAnswers();
    void clientMessagesKeepWireOrder();
    void closeReasonIsCutOnACharacterBoundary_data();
    void closeReasonIsCutOnACharacterBoundary();
};

void TestMockInterviewProtocol::readsServerMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    const QVariant ignored = serverEvent(MockInterviewIgnoredEvent{});
    using S = MockInterviewInterruptedTranscriptStatus;

    // Text that is not a JSON object and an object with an unknown type end the same way, as the
    // ignored event.
    QTest::newRow("empty text") << "" << ignored;
    QTest::newRow("array") << "[1,2]" << ignored;
    QTest::newRow("not json") << "hello" << ignored;
    QTest::newRow("unknown type") << R"({"type":"weather"})" << ignored;

    // Without a type, a whole number other than zero in code makes a rejection. 407002.0 and
    // 4.07002e5 are the same number as 407002 and count as whole.
    QTest::newRow("rejection") << R"({"code":407002,"msg":"no points"})" << serverEvent(MockInterviewRejectedEvent{407002});
    QTest::newRow("rejection as float") << R"({"code":407002.0})" << serverEvent(MockInterviewRejectedEvent{407002});
    // A code with a fraction is malformed: never a rejection, least of all one with code 0.
    QTest::newRow("code with a fraction") << R"({"code":412003.9,"message":"x"})" << ignored;
    QTest::newRow("code one half") << R"({"code":0.5})" << ignored;
    QTest::newRow("code below zero with a fraction") << R"({"code":-0.3})" << ignored;
    // Differs from zero without being whole, so neither a plain non-zero test nor a whole-number
    // test with a tolerance may turn it into a rejection.
    QTest::newRow("code tiny") << R"({"code":9e-19})" << ignored;
    QTest::newRow("code in exponent form") << R"({"code":4.07002e5})" << serverEvent(MockInterviewRejectedEvent{407002});
    QTest::newRow("code as text") << R"({"code":"407002"})" << ignored;
    QTest::newRow("code zero") << R"({"code":0})" << ignored;
    // A non-empty type decides first: the code is passed over and a status with an empty stage
    // comes out. An empty type counts as none, so in the next row the code 5 decides.
    QTest::newRow("code with status type") << R"({"type":"status","code":407002})" << serverEvent(statusWithStage(QString()));
    QTest::newRow("code with empty type") << R"({"type":"","code":5})" << serverEvent(MockInterviewRejectedEvent{5});

    MockInterviewStatusEvent ready = statusWithStage(QStringLiteral("ready"));
    ready.resumed = true;
    // The deadline lies 900,000 ms, or 15 minutes, after the server's time. Both numbers need more
    // than 32 bits, so narrowing them to int would fail this row.
    ready.deadlineAtMs = 1'700'000'900'000;
    ready.serverNowMs = 1'700'000'000'000;
    ready.suggestedAnswers = false;
    QTest::newRow("status ready")
        << R"({"type":"status","stage":"ready","resumed":true,"deadline_at_ms":1700000900000,"server_now_ms":1700000000000,"suggested_answers":false})"
        << serverEvent(ready);
    // A time with a fraction (1.5) or below zero (-3) drops out on its own, and the stage beside
    // it is still read.
    QTest::newRow("status bad times") << R"({"type":"status","stage":"x","deadline_at_ms":1.5,"server_now_ms":-3})"
                                      << serverEvent(statusWithStage(QStringLiteral("x")));
    // Flags must be JSON booleans: the texts "true" and "yes" leave both at their defaults.
    QTest::newRow("status resumed as text") << R"({"type":"status","resumed":"true","suggested_answers":"yes"})"
                                            << serverEvent(statusWithStage(QString()));
    // A stage of the wrong type reads as empty, and the status is still reported.
    QTest::newRow("status stage not text") << R"({"type":"status","stage":3})" << serverEvent(statusWithStage(QString()));

    QTest::newRow("speech started") << R"({"type":"speech_started","caption_key":"u1"})"
                                    << serverEvent(MockInterviewSpeechStartedEvent{QStringLiteral("u1")});
    // An empty caption key gives the default event. An empty response_id in a segment start, by
    // contrast, drops the whole message.
    QTest::newRow("speech started empty key") << R"({"type":"speech_started","caption_key":""})"
                                              << serverEvent(MockInterviewSpeechStartedEvent{});

    QTest::newRow("segment start") << R"({"type":"audio_segment_start","response_id":"r1"})"
                                   << serverEvent(MockInterviewAudioSegmentStartEvent{QStringLiteral("r1")});
    QTest::newRow("segment start no id") << R"({"type":"audio_segment_start","response_id":""})" << ignored;
    // audio_ms only decides whether the message counts: 12.5 passes, while 0 and the text "5" get
    // it ignored. The expected event is built from the id alone.
    QTest::newRow("segment end") << R"({"type":"audio_segment_end","response_id":"r1","audio_ms":12.5})"
                                 << serverEvent(MockInterviewAudioSegmentEndEvent{QStringLiteral("r1")});
    QTest::newRow("segment end zero ms") << R"({"type":"audio_segment_end","response_id":"r1","audio_ms":0})" << ignored;
    QTest::newRow("segment end ms as text") << R"({"type":"audio_segment_end","response_id":"r1","audio_ms":"5"})" << ignored;

    // Caption text is not trimmed before the test for emptiness, so a single blank is kept while
    // the empty text of the next row drops the message.
    QTest::newRow("caption blank text kept")
        << R"({"type":"caption","key":"k","text":" ","speaker":"user","completed":true,"response_id":"r"})"
        << serverEvent(MockInterviewCaptionEvent{QStringLiteral("k"), MockInterviewSpeaker::user, QStringLiteral(" "), true,
                                           QStringLiteral("r")});
    QTest::newRow("caption empty text") << R"({"type":"caption","key":"k","text":""})" << ignored;
    QTest::newRow("caption no key") << R"({"type":"caption","text":"hi"})" << ignored;
    // Speaker names match by exact case, so USER is not user and falls to ai. The text "true"
    // reads as not completed, and an empty response_id becomes an absent one.
    QTest::newRow("caption USER is ai")
        << R"({"type":"caption","key":"k","text":"hi","speaker":"USER","completed":"true","response_id":""})"
        << serverEvent(MockInterviewCaptionEvent{QStringLiteral("k"), MockInterviewSpeaker::ai, QStringLiteral("hi"), false,
                                           std::nullopt});

    // The status matches by exact case too, but here there is no fallback value and the message is
    // dropped.
    QTest::newRow("transcript READY") << R"({"type":"interrupted_transcript","response_id":"r","status":"READY"})" << ignored;
    // Text made of blanks trims to nothing and becomes absent; the ready row below loses only its
    // outer blanks.
    QTest::newRow("transcript failed blanks")
        << R"({"type":"interrupted_transcript","response_id":"r","status":"failed","text":"   "})"
        << serverEvent(MockInterviewInterruptedTranscriptEvent{QStringLiteral("r"), S::failed, std::nullopt});
    QTest::newRow("transcript ready trimmed")
        << R"({"type":"interrupted_transcript","response_id":"r","status":"ready","text":" heard "})"
        << serverEvent(MockInterviewInterruptedTranscriptEvent{QStringLiteral("r"), S::ready, QStringLiteral("heard")});
    QTest::newRow("transcript no id") << R"({"type":"interrupted_transcript","status":"ready"})" << ignored;

    QTest::newRow("card blank question") << R"({"type":"question_card","response_id":"r","question":"  "})" << ignored;
    // The question is trimmed but the answer keeps its blanks. An unknown answer status becomes
    // absent and does not cost the card.
    QTest::newRow("card unknown status")
        << R"({"type":"question_card","response_id":"r","question":" Why? ","answer":" A ","answer_status":"DONE"})"
        << serverEvent(MockInterviewQuestionCardEvent{{QStringLiteral("r"), QStringLiteral("Why?"), QStringLiteral(" A "), std::nullopt}});
    // A missing answer reads as empty text, even beside the status done.
    QTest::newRow("card done no answer")
        << R"({"type":"question_card","response_id":"r","question":"Why?","answer_status":"done"})"
        << serverEvent(MockInterviewQuestionCardEvent{{QStringLiteral("r"), QStringLiteral("Why?"), QString(),
                                                 MockInterviewAnswerStatus::done}});

    QTest::newRow("ended no reason") << R"({"type":"ended"})" << serverEvent(MockInterviewEndedEvent{});
    QTest::newRow("ended reason") << R"({"type":"ended","reason":"timeout"})" << serverEvent(MockInterviewEndedEvent{QStringLiteral("timeout")});
    // The message text is not carried over into the event.
    QTest::newRow("error") << R"({"type":"error","message":"boom"})" << serverEvent(MockInterviewRuntimeErrorEvent{});
    QTest::newRow("type case") << R"({"type":"Error"})" << ignored;
}

void TestMockInterviewProtocol::readsServerMessages()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    const MockInterviewServerEvent actual = parseMockInterviewServerMessage(text);
    // Compared first because a wrong kind of event then prints both indexes; the QVERIFY below can
    // only say that the events differ.
    QCOMPARE(actual.index(), expected.value<MockInterviewServerEvent>().index());
    QVERIFY(actual == expected.value<MockInterviewServerEvent>());
}

void TestMockInterviewProtocol::socketPathAsksForAnswers_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("unchanged"); // expected exactly, when not asking

    QTest::newRow("relative") << "/api/mock-interview/session?session_id=7" << true << QString();
    // The old value 0 must be replaced and not joined by a second one, and the repeated tag must
    // keep both its values.
    QTest::newRow("replaces value, keeps repeats")
        << "wss://api.example.com/api/mock-interview/session?tag=a&suggested_answers=0&tag=b&session_id=7" << true << QString();
    // Without a request for answers the address comes back character for character:
    // suggested_answers=0 stays and %20 is not encoded anew.
    QTest::newRow("not asked") << "/api/mock-interview/session?session_id=7&suggested_answers=0&x=%20y" << false
                               << "/api/mock-interview/session?session_id=7&suggested_answers=0&x=%20y";
}

void TestMockInterviewProtocol::socketPathAsksForAnswers()
{
    QFETCH(QString, address);
    QFETCH(bool, asks);
    QFETCH(QString, unchanged);
    const QString result = mockInterviewSocketPath(address, asks);
    if (!asks) {
        QCOMPARE(result, unchanged);
        return;
    }
    // The address is compared by its parts, so the check does not depend on where in the query the
    // parameter lands.
    const QUrl before(address), after(result);
    QCOMPARE(after.adjusted(QUrl::RemoveQuery), before.adjusted(QUrl::RemoveQuery));
    const QUrlQuery oldQuery(before), newQuery(after);
    // Comparing the whole list catches a leftover 0 as well as a second 1.
    QCOMPARE(newQuery.allQueryItemValues(QStringLiteral("suggested_answers")), QStringList{QStringLiteral("1")});
    // A repeated key is listed once for each value, so tag comes up twice, each time with the full
    // list a, b in that order.
    for (const auto &[key, value] : oldQuery.queryItems()) {
        if (key != QLatin1String("suggested_answers"))
            QCOMPARE(newQuery.allQueryItemValues(key), oldQuery.allQueryItemValues(key));
    }
}

void TestMockInterviewProtocol::clientMessagesKeepWireOrder()
{
    // Compared as bytes, so key order and spacing count. A QJsonObject writes its keys sorted,
    // which would put audio_ctx_time ahead of type.
    QCOMPARE(mock_interview_messages::clockSync(1.25), QByteArray(R"({"type":"clock_sync","audio_ctx_time":1.25})"));
    QCOMPARE(mock_interview_messages::stop(), QByteArray(R"({"type":"stop"})"));
    QCOMPARE(mock_interview_messages::playbackStarted(QStringLiteral("r1"), 0.5),
             QByteArray(R"({"type":"playback_started","response_id":"r1","audio_ctx_time":0.5})"));
    // The caller names the type, and the time goes out as a whole number under playedMs, not in
    // the snake_case of the other keys.
    QCOMPARE(mock_interview_messages::playbackTerminal(QStringLiteral("playback_interrupted"), QStringLiteral("r1"), 640),
             QByteArray(R"({"type":"playback_interrupted","response_id":"r1","playedMs":640})"));
}

void TestMockInterviewProtocol::closeReasonIsCutOnACharacterBoundary_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("expectedBytes");
    QTest::newRow("short") << QStringLiteral("completed") << 9;
    // A WebSocket close frame carries at most 125 bytes, two of them the code, which leaves 123
    // for the reason in UTF-8.
    QTest::newRow("exactly 123 ascii") << QString(123, QLatin1Char('a')) << 123;
    QTest::newRow("ascii cut") << QString(200, QLatin1Char('a')) << 123;
    // 122 ASCII bytes then a three-byte character: it does not fit and is left out whole.
    QTest::newRow("three-byte char at the edge") << QString(122, QLatin1Char('a')) + QChar(0x20AC) + QStringLiteral("b") << 122;
    // Two-byte characters only: 61 of them fill 122 bytes.
    QTest::newRow("two-byte chars") << QString(100, QChar(0x00E9)) << 122;
}

void TestMockInterviewProtocol::closeReasonIsCutOnACharacterBoundary()
{
    QFETCH(QString, reason);
    QFETCH(int, expectedBytes);
    const QString cut = mockInterviewCloseReason(reason);
    // The limit counts UTF-8 bytes and not QString's UTF-16 units: with two-byte characters 61
    // fit, as a 62nd would make 124 bytes.
    const QByteArray utf8 = cut.toUtf8();
    QCOMPARE(utf8.size(), expectedBytes);
    // The result must be an untouched beginning of the reason. Bytes cut inside a character would
    // decode to a replacement character at the end.
    QVERIFY(reason.startsWith(cut));
    QVERIFY(!cut.contains(QChar::ReplacementCharacter));
}

QTEST_GUILESS_MAIN(TestMockInterviewProtocol)
#include "tst_mock_interview_protocol.moc"
