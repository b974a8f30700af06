/*
 * Feeds byte strings to SseParser and checks the events it hands to its callback, or that it
 * throws FormatException. Each body is written as a table row and run whole and then one byte at a
 * time, so no result may depend on where the input is cut; very long failing bodies run whole
 * only. feed() may be called any number of times, and finish() must follow, because it settles
 * what the last bytes left open.
 */
#include "data/services/api/sse_parser.h"
#include "test_environment.h"
#include "utils/app_exception.h"

namespace {
using Events = QList<SseEvent>;

// finish() belongs to the result: in "data: a\n\ndata: tail" the second event has no blank line
// after it and appears only once the parser knows that the body is over.
Events parse(const QByteArray &body, bool byteByByte)
{
    Events events;
    SseParser parser([&events](const SseEvent &e) { events.append(e); });
    if (byteByByte) {
        for (char c : body)
            parser.feed(QByteArray(1, c));
    } else {
        parser.feed(body);
    }
    parser.finish();
    return events;
}
} // namespace

// Lets QList<SseEvent> serve as a test data column. The macro has to stand at global scope, which
// is why the unnamed namespace is closed first.
Q_DECLARE_METATYPE(SseEvent)

class TestSseParser : public QObject {
    Q_OBJECT

private slots:
    void events_data()
    {
        // The fields of an expected event are name, data, id and retry. Without an event line the
        // name is "message", and {} stands for an id or retry that was not given.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Events>("expected");
        QTest::newRow("two data lines") << QByteArray("data: a\ndata:b\n\n") << Events{{"message", "a\nb", {}, {}}};
        // Name and id belong to their own block: the second event is a plain "message" without the
        // 7. Retry differs and carries over, as a row below shows.
        QTest::newRow("name and id, then none")
            << QByteArray("event: progress\ndata: x\nid: 7\n\ndata: y\n\n")
            << Events{{"progress", "x", "7", {}}, {"message", "y", {}, {}}};
        QTest::newRow("no data resets name and id")
            << QByteArray("event: e\nid: 1\n\ndata: z\n\n") << Events{{"message", "z", {}, {}}};
        QTest::newRow("retry kept, garbage and negative ignored")
            << QByteArray("retry: 3000\ndata: a\n\nretry: soon\nretry: -5\ndata: b\n\n")
            << Events{{"message", "a", {}, 3000}, {"message", "b", {}, 3000}};
        // The second event has no id at all: the one with NUL is dropped, and the 5 of the first
        // block is not used again.
        QTest::newRow("id with NUL ignored") << QByteArray("id: 5\ndata: a\n\nid: a\0b\ndata: b\n\n", 33)
                                             << Events{{"message", "a", "5", {}}, {"message", "b", {}, {}}};
        // A bare id line sets an empty id, which is not the same as having none.
        QTest::newRow("empty id") << QByteArray("id\ndata: a\n\n") << Events{{"message", "a", "", {}}};
        QTest::newRow("last block without blank line") << QByteArray("data: a\n\ndata: tail")
                                                       << Events{{"message", "a", {}, {}}, {"message", "tail", {}, {}}};
        QTest::newRow("comments") << QByteArray(": keep-alive\ndata: a\n:\n\n") << Events{{"message", "a", {}, {}}};
        // CRLF is one line ending even when its two bytes come in separate feeds; counted twice,
        // it would make a blank line and split a and b into two events. The double CR is a real
        // blank line.
        QTest::newRow("CR, CRLF and LF endings") << QByteArray("data: a\r\ndata: b\r\rdata: c\n\n")
                                                 << Events{{"message", "a\nb", {}, {}}, {"message", "c", {}, {}}};
        // Long enough for the 32-byte scan from the first chunk on, with nothing carried over
        // from a chunk before it (a sanitizer build reports a copy from no bytes at all).
        QTest::newRow("a first chunk past 32 bytes, mixed endings")
            << QByteArray("data: a\r\ndata: b\r\rdata: c\n\n: keep-alive\n\n")
            << Events{{"message", "a\nb", {}, {}}, {"message", "c", {}, {}}};
        // The literal is broken after \xBF because the d and a of "data" are hex digits and would
        // be read as part of the escape.
        QTest::newRow("BOM at start and inside a line")
            << QByteArray("\xEF\xBB\xBF" "data: a\ndata\xEF\xBB\xBF: b\n\n") << Events{{"message", "a\nb", {}, {}}};
        // A data line with nothing in it still makes an event, so the parser must go by whether a
        // data line came and not by whether the text is empty.
        QTest::newRow("field without colon") << QByteArray("data\n\n") << Events{{"message", "", {}, {}}};
        QTest::newRow("unknown field") << QByteArray("foo: bar\ndata: 1\n\n") << Events{{"message", "1", {}, {}}};
        QTest::newRow("multibyte text") << QByteArray("data: 你好\n\n") << Events{{"message", QStringLiteral("你好").toUtf8(), {}, {}}};
        QTest::newRow("long mixed text and a four-byte character")
            << QByteArray("data: {\"content\":\"先说明背景 and then the result \xf0\x9f\x98\x80 é\"}\n\n")
            << Events{{"message", QStringLiteral("{\"content\":\"先说明背景 and then the result \U0001F600 é\"}").toUtf8(), {}, {}}};
        // Whole, the scan takes these in blocks and a padded last block: a U+FEFF and a CRLF at
        // every offset across their edges.
        for (int at = 0; at < 72; ++at) {
            // The mark starts at byte 6 + at and the CR sits at byte 10 + at. Counted from the
            // start of the body, at = 25 lays the mark across the edge at 32, and at = 21 puts CR
            // and LF on either side of it.
            QTest::addRow("BOM and CRLF at offset %d", at)
                << "data: " + QByteArray(at, 'a') + "\xEF\xBB\xBF" "b\r\ndata: c\r\n\r\n"
                << Events{{"message", QByteArray(at, 'a') + "b\nc", {}, {}}};
        }
    }
    void events()
    {
        QFETCH(QByteArray, body);
        QFETCH(Events, expected);
        QCOMPARE(parse(body, false), expected);
        QCOMPARE(parse(body, true), expected);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Counted for the body fed whole. In the first row a complete event precedes the bad byte,
        // yet none is delivered, since the chunk fails before its events go out.
        QTest::addColumn<int>("eventsBefore");
        QTest::newRow("malformed UTF-8") << QByteArray("data: ok\n\ndata: \xff\n\n") << 0;
        QTest::newRow("overlong form") << QByteArray("data: \xc0\xaf\n\n") << 0;
        QTest::newRow("overlong three bytes") << QByteArray("data: \xe0\x80\xaf\n\n") << 0;
        QTest::newRow("surrogate") << QByteArray("data: \xed\xa0\x80\n\n") << 0;
        // These four bytes would decode to U+110000, one past the last code point.
        QTest::newRow("past U+10FFFF") << QByteArray("data: \xf4\x90\x80\x80\n\n") << 0;
        QTest::newRow("lone continuation byte") << QByteArray("data: a\x80" "b\n\n") << 0;
        QTest::newRow("sequence cut by a line end") << QByteArray("data: \xe4\xbd\n\n") << 0;
        QTest::newRow("bad byte after sixteen ASCII bytes") << QByteArray("data: 0123456789abcdef\xff\n\n") << 0;
        // A character the body ends in the middle of is as malformed as one inside it.
        QTest::newRow("incomplete UTF-8 at the end") << QByteArray("data: ok\n\ndata: \xe4\xbd") << 1;
        // The cut character might still be completed by another feed, so only finish() can reject
        // it. It must do so before handing out the pending "a", hence no event.
        QTest::newRow("incomplete UTF-8 after a line end") << QByteArray("data: a\n\xf0\x9f\x98") << 0;
        for (int at = 0; at < 72; ++at) {
            QTest::addRow("bad lead at offset %d", at) << "data: " + QByteArray(at, 'a') + "\xff\n\n" << 0;
            QTest::addRow("sequence cut by a line end at offset %d", at)
                << "data: " + QByteArray(at, 'a') + "\xe4\xbd\n\n" << 0;
            QTest::addRow("incomplete UTF-8 at the end, offset %d", at)
                << "data: " + QByteArray(at, 'a') + "\xe4\xbd" << 0;
        }
        // No line end ever comes, so the cap has to hold for an unfinished line too.
        QTest::newRow("line past the cap") << QByteArray("data: ") + QByteArray(SseParser::kMaxLineChars, 'x') << 0;
        QByteArray manyLines;
        const QByteArray line = "data: " + QByteArray(1000, 'y') + "\n";
        // A line is 1007 bytes with 1000 of data, so a body of 102 percent of the cap carries
        // about 101 percent in data, just over the limit.
        while (manyLines.size() < SseParser::kMaxDataChars * 102 / 100)
            manyLines += line;
        QTest::newRow("event data past the cap") << manyLines << 0;
    }
    void failures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, eventsBefore);
        int events = 0;
        SseParser parser([&events](const SseEvent &) { ++events; });
        bool failed = false;
        // Both calls are inside, as some bodies fail in feed() and others only in finish().
        try {
            parser.feed(body);
            parser.finish();
        } catch (const FormatException &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(events, eventsBefore);

        // Cut anywhere, the body fails all the same (earlier complete events may come first).
        if (body.size() > 1000)
            return;
        // A new parser, because the first one has already thrown. Events are not counted here:
        // byte by byte, "data: ok" is complete and delivered before the bad byte arrives.
        SseParser split([](const SseEvent &) {});
        failed = false;
        try {
            // as_const keeps the loop from detaching the shared byte array into a copy.
            for (char c : std::as_const(body))
                split.feed(QByteArray(1, c));
            split.finish();
        } catch (const FormatException &) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void textForm()
    {
        // The extra parentheses keep the commas inside the braces from being taken as macro
        // arguments.
        QCOMPARE((SseEvent{"progress", "x", "7", 3000}).toString(),
                 QStringLiteral("SseEvent(event: progress, data: x, id: 7, retry: 3000)"));
    }
};

KESTROVA_TEST_MAIN(TestSseParser)
#include "tst_sse_parser.moc"
