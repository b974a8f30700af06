/*
 * Pins down the texts and bytes that the computer and the phone exchange: pairing addresses, JSON
 * frames, encrypted audio and scanned codes. Most tests are tables whose slot folds the parsed
 * result into one line and compares it with the row's expected text, so a success and a refusal
 * are checked the same way. Pairing texts go through two parsers, a lenient one for addresses and
 * URIs, and a strict one that takes a written-test URI in a single spelling only. The scan tests
 * then show how a scanned text is sorted into an interview address, a written-test pairing or a
 * rejection.
 */
#include "platform/relay/pc_relay_codec.h"
#include "platform/relay/pc_scan_result.h"
#include "test_environment.h"
#include "utils/app_exception.h"

#include <QtTest>

namespace {

// Must stay above kSecure: namespace-scope objects in one source file are initialized in order of
// definition, and kSecure copies this text while it is being built.
const QString kToken = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123-_x"); // 43 characters
const QString kSecure = QStringLiteral("ws://192.168.1.20:1212/?v=2&purpose=written_test&token=") + kToken;

// The outcome of a parse as one line: the info's parts, or the failure's message.
QString outcome(const std::function<PcRelayPairingInfo()> &parse)
{
    try {
        const PcRelayPairingInfo info = parse();
        return QStringLiteral("%1 %2 v%3 %4 %5")
            .arg(info.host)
            .arg(info.port)
            .arg(info.version)
            .arg(wireValue(info.purpose), info.token.value_or(QStringLiteral("-")));
    } catch (const FormatException &e) {
        return e.message;
    }
}

// Works on a copy, since replace() changes the string in place and swaps every occurrence. If
// replaceWhat does not occur, the result is the plain canonical URI, so the row would no longer
// test its own case.
QString secureWith(const QString &replaceWhat, const QString &with)
{
    QString text = kSecure;
    return text.replace(replaceWhat, with);
}

} // namespace

// The slots ending in _data fill the tables for the slots of the same name; the two without one
// run once.
class TestPcRelayCodec : public QObject {
    Q_OBJECT
private slots:
    void lenientParse_data();
    void lenientParse();
    void strictParse_data();
    void strictParse();
    void pairingTextsRoundTrip();
    void computerFramesKeepMemberOrder();
    void readsPhoneFrames_data();
    void readsPhoneFrames();
    void audioCipherMatchesKnownAnswers_data();
    void audioCipherMatchesKnownAnswers();
    void classifiesScans_data();
    void classifiesScans();
};

// Each row expects either the parsed parts or the exact message of the rule that refuses the text,
// so a change of wording or of the order of the rules shows up here. A plain host and port always
// reads as version 1, interview, with no token.
void TestPcRelayCodec::lenientParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString host = QStringLiteral("PC relay host must be a non-loopback IPv4 address");
    const QString address = QStringLiteral("PC relay pairing address must be an IPv4 address and port");
    const QString port = QStringLiteral("PC relay port must be between 1 and 65535");
    const QString secure = QStringLiteral("Secure PC relay pairing URI is missing v, purpose, or token");
    const QString ws = QStringLiteral("PC relay pairing URI must use ws://");
    QTest::newRow("host and port") << "192.168.1.20:1212" << "192.168.1.20 1212 v1 interview -";
    QTest::newRow("trimmed") << "  192.168.1.20:1212 \n" << "192.168.1.20 1212 v1 interview -";
    // Link-local and shared addresses are accepted along with private ones.
    QTest::newRow("link-local") << "169.254.3.4:80" << "169.254.3.4 80 v1 interview -";
    QTest::newRow("shared address space") << "100.64.0.1:65535" << "100.64.0.1 65535 v1 interview -";
    QTest::newRow("empty") << "   " << "PC relay pairing address is empty";
    QTest::newRow("loopback") << "127.0.0.1:1212" << host;
    QTest::newRow("all zero") << "0.0.0.0:1212" << host;
    QTest::newRow("leading zero") << "192.168.01.2:1212" << host;
    QTest::newRow("three parts") << "192.168.1:1212" << host;
    QTest::newRow("past 255") << "256.1.1.1:1212" << host;
    QTest::newRow("name") << "example:1212" << host;
    // With nothing after the colon the text does not count as an address with a port at all, so it
    // gets the address message and not the port message.
    QTest::newRow("bare colon") << "192.168.1.20:" << address;
    QTest::newRow("colon first") << ":1212" << address;
    QTest::newRow("no colon") << "192.168.1.20" << address;
    QTest::newRow("port 0") << "192.168.1.20:0" << port;
    // One past the largest 16-bit port. 65535 itself is accepted in the shared address space row.
    QTest::newRow("port 65536") << "192.168.1.20:65536" << port;
    QTest::newRow("port abc") << "192.168.1.20:abc" << port;
    // Both parts are bad here, which fixes the order: the host is judged first.
    QTest::newRow("host rule before port rule") << "127.0.0.1:0" << host;
    QTest::newRow("uri") << kSecure << "192.168.1.20 1212 v2 written_test " + kToken;
    // The lenient parser ignores the path, unknown keys and the order of keys. %20abc%20 decodes
    // to abc with a space on each side, and the spaces are then trimmed.
    QTest::newRow("uri, any order, extra, token trimmed")
        << "ws://10.0.0.2:4000/x?token=%20abc%20&extra=1&purpose=written_test&v=2"
        << "10.0.0.2 4000 v2 written_test abc";
    QTest::newRow("uri, wss") << "wss://10.0.0.2:4000/?v=2&purpose=written_test&token=a" << ws;
    QTest::newRow("uri, no host") << "ws://:4000/?v=2&purpose=written_test&token=a" << ws;
    QTest::newRow("uri, loopback") << "ws://127.0.0.1:4000/?v=2&purpose=written_test&token=a" << host;
    QTest::newRow("uri, no port") << "ws://10.0.0.2/?v=2&purpose=written_test&token=a" << port;
    QTest::newRow("uri, v1") << "ws://10.0.0.2:4000/?v=1&purpose=written_test&token=a" << secure;
    QTest::newRow("uri, interview") << "ws://10.0.0.2:4000/?v=2&purpose=interview&token=a" << secure;
    // The token is present but is only a space once decoded, so after trimming it counts as
    // missing.
    QTest::newRow("uri, blank token") << "ws://10.0.0.2:4000/?v=2&purpose=written_test&token=%20" << secure;
    QTest::newRow("uri, no query") << "ws://10.0.0.2:4000/" << secure;
}

void TestPcRelayCodec::lenientParse()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] { return PcRelayPairingInfo::parse(text); }), expected);
}

// The rows follow the stages a text has to pass: length and control characters, overall form, host
// and port, the set of query keys, their values, and last the exact spelling. A row should break
// one rule only, or an earlier stage may answer in place of the one it is meant for.
void TestPcRelayCodec::strictParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString payload = QStringLiteral("Invalid written-test pairing payload");
    const QString format = QStringLiteral("Written-test pairing URI must use the canonical ws format");
    const QString query = QStringLiteral("Written-test pairing URI has invalid query parameters");
    const QString credentials = QStringLiteral("Written-test pairing URI has invalid credentials");
    const QString encoding = QStringLiteral("Written-test pairing URI must use the canonical encoding");
    const QString tail = QStringLiteral("/?v=2&purpose=written_test&token=") + kToken;
    QTest::newRow("canonical") << kSecure << "192.168.1.20 1212 v2 written_test " + kToken;
    QTest::newRow("spaces around") << "  " + kSecure + " " << "192.168.1.20 1212 v2 written_test " + kToken;
    QTest::newRow("empty") << "" << payload;
    // kSecure is 98 characters long, so 415 more are added to reach 513. The expected message is
    // the one for the payload, not the one for a token that is too long.
    QTest::newRow("513 characters") << kSecure + QString(513 - kSecure.size(), QLatin1Char('a')) << payload;
    QTest::newRow("tab inside") << secureWith("&purpose", "\t&purpose") << payload;
    // Spaces around the text are tolerated but a newline is not, although the lenient parser trims
    // one away.
    QTest::newRow("newline at the end") << kSecure + "\n" << payload;
    QTest::newRow("delete character") << kSecure + QChar(127) << payload;
    QTest::newRow("wss") << "wss://192.168.1.20:1212" + tail << format;
    QTest::newRow("no port") << "ws://192.168.1.20" + tail << format;
    QTest::newRow("no path") << secureWith("1212/?", "1212?") << format;
    QTest::newRow("other path") << secureWith("1212/?", "1212/x?") << format;
    QTest::newRow("fragment") << kSecure + "#f" << format;
    QTest::newRow("user information") << "ws://me@192.168.1.20:1212" + tail << format;
    QTest::newRow("loopback host") << "ws://127.0.0.1:1212" + tail
                                   << "PC relay host must be a non-loopback IPv4 address";
    QTest::newRow("port 0") << "ws://192.168.1.20:0" + tail << "PC relay port must be between 1 and 65535";
    // The repeated value is the same as the first, and it is still refused: a key may appear once
    // only.
    QTest::newRow("repeated v") << kSecure + "&v=2" << query;
    QTest::newRow("extra key") << kSecure + "&x=1" << query;
    QTest::newRow("missing token") << "ws://192.168.1.20:1212/?v=2&purpose=written_test" << query;
    // From here the right keys are present once each and the values are wrong, which gives the
    // credentials message instead of the query message.
    QTest::newRow("v=3") << secureWith("v=2", "v=3") << credentials;
    QTest::newRow("purpose interview") << secureWith("written_test", "interview") << credentials;
    QTest::newRow("token of 42") << kSecure.chopped(1) << credentials;
    QTest::newRow("token of 44") << kSecure + "a" << credentials;
    // The last character is swapped, not added, so the token keeps its 43 characters and fails
    // because of the character alone.
    QTest::newRow("token with =") << kSecure.chopped(1) + "=" << credentials;
    QTest::newRow("token with +") << kSecure.chopped(1) + "+" << credentials;
    // These last rows carry the right values and fail only on how they are written. %5F, for
    // example, decodes to an underscore, yet the text differs from the canonical one.
    QTest::newRow("reordered") << "ws://192.168.1.20:1212/?purpose=written_test&v=2&token=" + kToken << encoding;
    QTest::newRow("escaped") << secureWith("written_test", "written%5Ftest") << encoding;
    QTest::newRow("upper-case scheme") << "WS://192.168.1.20:1212" + tail << encoding;
}

void TestPcRelayCodec::strictParse()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(outcome([&] { return PcRelayPairingInfo::parseSecureWrittenTest(text); }), expected);
}

// Builds the info by hand, checks the texts it writes, then parses them back to an equal value.
// For version 1 the pairing address is just host and port; for version 2 it is the full URI with
// the token.
void TestPcRelayCodec::pairingTextsRoundTrip()
{
    const PcRelayPairingInfo interview{QStringLiteral("10.1.2.3"), 1212, 1, PcRelayWirePurpose::interview, {}};
    QCOMPARE(interview.pairingAddress(), QStringLiteral("10.1.2.3:1212"));
    QCOMPARE(interview.pairingUri(), QStringLiteral("ws://10.1.2.3:1212/"));
    QVERIFY(PcRelayPairingInfo::parse(interview.pairingAddress()) == interview);

    const PcRelayPairingInfo written{QStringLiteral("192.168.1.20"), 1212, 2, PcRelayWirePurpose::writtenTest, kToken};
    // The address to connect to leaves out the query, and with it the token; the phone's hello
    // frame carries the token instead.
    QCOMPARE(written.webSocketUri(), QStringLiteral("ws://192.168.1.20:1212/"));
    QCOMPARE(written.pairingAddress(), kSecure);
    QVERIFY(PcRelayPairingInfo::parseSecureWrittenTest(written.pairingAddress()) == written);
    QVERIFY(PcRelayPairingInfo::parse(written.pairingAddress()) == written);
}

// Compares raw bytes because QJsonObject sorts its keys: parsing the frames and comparing objects
// would hide a change in member order.
void TestPcRelayCodec::computerFramesKeepMemberOrder()
{
    using namespace PcRelayCodec;
    QCOMPARE(encodeReady(2, PcRelayWirePurpose::writtenTest),
             QByteArray(R"({"type":"ready","protocol_version":2,"purpose":"written_test"})"));
    QCOMPARE(encodeAck(QStringLiteral("recognize"), QStringLiteral("r 1")),
             QByteArray(R"({"type":"ack","action":"recognize","request_id":"r 1"})"));
    QCOMPARE(encodeError(QStringLiteral("busy"), QStringLiteral("m"), QStringLiteral("r2")),
             QByteArray(R"({"type":"error","code":"busy","message":"m","request_id":"r2"})"));
    // A null request id and an omitted one both leave the member out, rather than writing it
    // empty.
    QCOMPARE(encodeError(QStringLiteral("busy"), QStringLiteral("m"), QString()),
             QByteArray(R"({"type":"error","code":"busy","message":"m"})"));
    QCOMPARE(encodeError(QStringLiteral("busy"), QStringLiteral("m")), QByteArray(R"({"type":"error","code":"busy","message":"m"})"));
    QCOMPARE(encodeHello(QStringLiteral("t")),
             QByteArray(R"({"action":"hello","protocol_version":2,"purpose":"written_test","token":"t"})"));
    QCOMPARE(encodeRequest(PcRelayCommandType::recognize, QStringLiteral("r9")),
             QByteArray(R"({"action":"recognize","request_id":"r9"})"));
    // The caller passes plain Base64 and the encoder scrambles it: A, B, C plus 7 is H, I, J. The
    // last argument becomes the type, so one function serves both screenshot and recognize.
    QCOMPARE(encodeScreenshotMessage(QStringLiteral("ABC"), QStringLiteral("r3"), QStringLiteral("screenshot")),
             QByteArray(R"({"type":"screenshot","message":"HIJ","request_id":"r3"})"));
    QCOMPARE(encodeScreenshotMessage(QStringLiteral("ABC"), std::nullopt, QStringLiteral("recognize")),
             QByteArray(R"({"type":"recognize","message":"HIJ"})"));

    // Scrambled codes past 127 travel as UTF-8 inside the JSON string and come back whole.
    const QString base64 = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAA+/z9y8x7=");
    const QString scrambled = shiftBase64Encode(base64);
    QCOMPARE(scrambled.size(), base64.size());
    QCOMPARE(scrambled.at(0), QChar('i' + 7));
    QCOMPARE(shiftBase64Decode(scrambled), base64);
    // 250 plus 7 is 257, more than one byte holds, and decoding must still give 250 back.
    QCOMPARE(shiftBase64Decode(shiftBase64Encode(QString(QChar(250)))), QString(QChar(250)));
    const auto event = parseEvent(QString::fromUtf8(encodeScreenshotMessage(base64, QStringLiteral("r"), QStringLiteral("recognize"))));
    QVERIFY(event && std::holds_alternative<PcRelayScreenshotEvent>(*event));
    QCOMPARE(std::get<PcRelayScreenshotEvent>(*event).dataUri(), "data:image/png;base64," + base64);
}

// Three levels of failure: text that is not a JSON object gives a message; an object with an
// unusable hello or action gives "- -"; a request with an unusable id keeps its command and loses
// only the id.
void TestPcRelayCodec::readsPhoneFrames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("expected"); // invalid | hello token | command id
    QTest::newRow("hello") << R"({"action":"hello","protocol_version":2,"purpose":"written_test","token":"t"})" << "hello t";
    QTest::newRow("hello, version as text") << R"({"action":"hello","protocol_version":"2","purpose":"written_test","token":"t"})"
                                            << "- -";
    QTest::newRow("hello, interview") << R"({"action":"hello","protocol_version":2,"purpose":"interview","token":"t"})" << "- -";
    QTest::newRow("hello, token a number") << R"({"action":"hello","protocol_version":2,"purpose":"written_test","token":1})"
                                           << "- -";
    // The id comes back with its spaces, since the phone has to find its own id in the answer. The
    // quotes in the summary make them visible.
    QTest::newRow("request") << R"({"action":"recognize","request_id":"  r "})" << "recognize '  r '";
    QTest::newRow("request, id a number") << R"({"action":"screenshot","request_id":5})" << "screenshot -";
    // Action names are matched with regard to case.
    QTest::newRow("unknown action") << R"({"action":"SCREENSHOT"})" << "- -";
    QTest::newRow("not JSON") << "{action" << "Message must be valid JSON";
    QTest::newRow("array") << "[]" << "Message must be a JSON object";
    QTest::newRow("text") << "\"hello\"" << "Message must be a JSON object";
}

// The order of the branches counts: an invalid message is looked at first, then a hello token, so
// a frame carrying a token is never described by its command.
void TestPcRelayCodec::readsPhoneFrames()
{
    QFETCH(QString, frame);
    QFETCH(QString, expected);
    const PcRelayClientFrame read = PcRelayCodec::readClientFrame(frame);
    QString summary;
    if (read.invalidMessage)
        summary = *read.invalidMessage;
    else if (read.helloToken)
        summary = QStringLiteral("hello ") + *read.helloToken;
    else
        summary = (read.command ? wireAction(*read.command) : QStringLiteral("-")) + QLatin1Char(' ')
            + (read.requestId ? QLatin1Char('\'') + *read.requestId + QLatin1Char('\'') : QStringLiteral("-"));
    QCOMPARE(summary, expected);
}

// Answers made by another program catch what a round trip cannot: an encryption and decryption
// that are wrong in the same way. The sizes cover the padding, with 0 and 11 bytes both giving one
// 16-byte block, and 32 bytes giving three because whole blocks get a further block of padding.
void TestPcRelayCodec::audioCipherMatchesKnownAnswers_data()
{
    // Ciphertexts from `openssl enc -aes-128-cbc` with the shared key and vector in hex.
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipherBase64");
    QByteArray counting(32, Qt::Uninitialized);
    for (int i = 0; i < counting.size(); ++i)
        counting[i] = char(i);
    QTest::newRow("empty: one padding block") << QByteArray() << QByteArray("AJbUWWG4n7C3RkaA7fG43Q==");
    QTest::newRow("11 bytes") << QByteArray("hello relay") << QByteArray("YYcBkov6eeUXNalY5IRtfw==");
    QTest::newRow("two whole blocks") << counting
                                      << QByteArray("mb4ENdMe0WvHOHo8uwJbb6a8mSSnugi6xZ2SAc2ipPK+8HFytJ2S5m5eiBhRn+sE");
}

void TestPcRelayCodec::audioCipherMatchesKnownAnswers()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipherBase64);
    QCOMPARE(PcRelayCodec::encryptAudio(plain).toBase64(), cipherBase64);
    QCOMPARE(PcRelayCodec::decryptAudio(QByteArray::fromBase64(cipherBase64)), plain);
    // Even empty sound gives a message that is not empty, as its padding block is 24 characters of
    // Base64.
    QCOMPARE(PcRelayCodec::encodeAudioMessage(PcRelayAudioType::microphone, plain),
             "{\"type\":\"micaudio\",\"message\":\"" + cipherBase64 + "\"}");
}

// The accept column holds the enum as an int, and classifiesScans casts it back.
void TestPcRelayCodec::classifiesScans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("accept");
    QTest::addColumn<QString>("expected");
    const int interviewOnly = int(PcScanAccept::interviewOnly);
    const int both = int(PcScanAccept::interviewAndWrittenTest);
    // A valid written-test code is recognized even where it is not wanted, so the rejection can
    // say so instead of calling it unknown.
    QTest::newRow("written test, interview only") << kSecure << interviewOnly << "rejected writtenTestNotAccepted";
    QTest::newRow("written test, both") << "  " + kSecure + " " << both << "written " + kSecure;
    QTest::newRow("relay address, interview only") << "192.168.1.20:1212" << interviewOnly << "interview 192.168.1.20:1212";
    QTest::newRow("relay address, both") << "192.168.1.20:1212" << both << "interview 192.168.1.20:1212";
    // The lenient parser would take this URI, since it allows any order. The rejection shows that
    // a written-test code has to pass the strict form to count as a scan.
    QTest::newRow("reordered code") << "ws://192.168.1.20:1212/?purpose=written_test&v=2&token=" + kToken << both
                                    << "rejected notDesktopCode";
    QTest::newRow("arbitrary text") << "hello" << both << "rejected notDesktopCode";
    QTest::newRow("empty") << "" << both << "rejected notDesktopCode";
    QTest::newRow("loopback") << "127.0.0.1:1212" << both << "rejected notDesktopCode";
}

void TestPcRelayCodec::classifiesScans()
{
    QFETCH(QString, text);
    QFETCH(int, accept);
    QFETCH(QString, expected);
    const PcScanClassification classified = classifyPcScan(text, PcScanAccept(accept));
    // Exactly one of the two must be set. The branches below rely on it when they read the result
    // after finding no rejection.
    QCOMPARE(classified.result.has_value(), !classified.rejection.has_value());
    QString summary;
    if (classified.rejection)
        summary = *classified.rejection == PcScanRejection::notDesktopCode ? QStringLiteral("rejected notDesktopCode")
                                                                           : QStringLiteral("rejected writtenTestNotAccepted");
    else if (const auto *relay = std::get_if<InterviewRelayScanResult>(&*classified.result))
        summary = QStringLiteral("interview ") + relay->address();
    else
        summary = QStringLiteral("written ") + std::get<WrittenTestPairingScanResult>(*classified.result).pairingAddress;
    QCOMPARE(summary, expected);
    // The printable form must not show the token, so that a result can be written to a log. The
    // pairingAddress member does contain it, so it is no substitute for toString() there.
    if (classified.result && std::holds_alternative<WrittenTestPairingScanResult>(*classified.result)) {
        const QString form = std::get<WrittenTestPairingScanResult>(*classified.result).toString();
        QVERIFY(!form.contains(kToken));
    }
}

KESTROVA_TEST_MAIN(TestPcRelayCodec)
#include "tst_pc_relay_codec.moc"
