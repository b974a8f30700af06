/*
 * Tests how a response body is read into an envelope of code and data, and how strictly JSON text
 * is checked before it counts as valid. The envelope checks go through one helper that calls
 * readEnvelope and folds its result or exception into an Outcome, so tables of rows can compare
 * plain values. Texts that are not envelopes themselves are spliced in as the "data" member of a
 * minimal body, which shows whether a defect inside the data still gets the whole body refused.
 * Conformance files are read from a source tree located through an environment variable, so that
 * variable has to be set before the run.
 */
#include "data/services/api/api_envelope.h"
#include "test_environment.h"
#include "utils/app_exception.h"
#include "utils/strict_json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>

namespace {

// The public JSON conformance files: y_ must be accepted, n_ refused, i_ either way.
QString testSuiteDir()
{
    return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + QStringLiteral("/tests/testdata/JSONTestSuite/test_parsing");
}

// Sorted by name, so the rows keep the same order on every run. A missing directory gives an empty
// list, not an error.
QStringList testSuiteFiles()
{
    return QDir(testSuiteDir()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

// Splices the bytes in without parsing or escaping, so a malformed text stays malformed: "[2.]"
// becomes {"code":0,"data":[2.]}.
QByteArray wrapped(const QByteArray &data)
{
    return QByteArray(R"({"code":0,"data":)") + data + '}';
}

enum class Outcome { Accepted, Refused, Other };

// Anything but FormatException escaping the reader is a fault of its own.
Outcome read(const QByteArray &body, ApiEnvelope *envelope = nullptr, QString *why = nullptr)
{
    try {
        // Held in a local first, so the caller's envelope changes only once readEnvelope has
        // returned; on a refusal it keeps its old value.
        const ApiEnvelope read = readEnvelope(body);
        if (envelope)
            *envelope = read;
        return Outcome::Accepted;
    } catch (const FormatException &e) {
        if (why)
            *why = e.message;
        return Outcome::Refused;
    } catch (...) {
        return Outcome::Other;
    }
}

} // namespace

// Qt Test runs the private slots and feeds each test from the slot of the same name ending in
// _data. The class is declared in a .cpp file, so its moc output has to be included at the end.
class TestApiEnvelope : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // An empty listing would leave the conformance test without rows and prove nothing. A
        // failure here makes Qt Test skip the test functions.
        QVERIFY2(!testSuiteFiles().isEmpty(), qPrintable("No JSON conformance files in " + testSuiteDir()));
    }

    void jsonTestSuite_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &name : testSuiteFiles())
            QTest::newRow(qPrintable(name)) << name;
    }
    void jsonTestSuite()
    {
        QFETCH(QString, file);
        QFile f(testSuiteDir() + QLatin1Char('/') + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        const QChar kind = file.at(0);

        // The file as the whole body: none is an envelope, so each is refused, without a crash.
        QCOMPARE(read(text), Outcome::Refused);

        ApiEnvelope envelope;
        QString why;
        const Outcome inside = read(wrapped(text), &envelope, &why);
        // For i_ files this is the only demand on the wrapped text: accept or refuse, but throw
        // nothing else.
        QVERIFY(inside != Outcome::Other);
        if (kind == QLatin1Char('y')) {
            QVERIFY2(inside == Outcome::Accepted, qPrintable(why));
            QCOMPARE(envelope.code, 0);
            // "data" is the file's value, not some other part of the body.
            const QJsonDocument alone = QJsonDocument::fromJson('[' + text + ']');
            // The added brackets make any value an array document, so a bare scalar such as 42 is
            // parsed as [42]; at(0) takes it out again.
            QCOMPARE(envelope.data, alone.array().at(0));
        } else if (kind == QLatin1Char('n')) {
            QCOMPARE(inside, Outcome::Refused);
        }
    }

    // What Qt's parser takes although it is not JSON, and what is JSON at the edges of the
    // grammar, checked on its own.
    void strictGrammar_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("fraction without digits") << QByteArray("[2.]") << false;
        QTest::newRow("no integer part") << QByteArray("[.2e-3]") << false;
        QTest::newRow("empty fraction before exponent") << QByteArray("[0.e1]") << false;
        QTest::newRow("leading zero") << QByteArray("[01]") << false;
        QTest::newRow("plus sign") << QByteArray("[+1]") << false;
        QTest::newRow("exponent without digits") << QByteArray("[1e+]") << false;
        QTest::newRow("raw tab in a string") << QByteArray("[\"\t\"]") << false;
        // The length is explicit because the constructor would otherwise stop at the NUL and test
        // only the unclosed ["a instead of all 7 bytes.
        QTest::newRow("raw NUL in a string") << QByteArray("[\"a\0a\"]", 7) << false;
        QTest::newRow("raw line feed in a string") << QByteArray("[\"a\nb\"]") << false;
        QTest::newRow("\\x escape") << QByteArray(R"(["\x00"])") << false;
        QTest::newRow("\\U escape") << QByteArray(R"("\UA66D")") << false;
        QTest::newRow("escaped tab character") << QByteArray("[\"\\\t\"]") << false;
        QTest::newRow("short \\u escape") << QByteArray(R"(["\uD800\u1x"])") << false;
        // The \x is what makes this invalid, not the surrogates: an unpaired one is accepted
        // further down.
        QTest::newRow("surrogate pair then \\x") << QByteArray(R"(["\uD800\uD800\x"])") << false;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}") << false;
        // C0 AF spells "/" (2F) in two bytes where one is enough. In the next two rows, ED A0 80
        // would decode to U+D800 and F4 90 80 80 to U+110000.
        QTest::newRow("overlong UTF-8") << QByteArray("[\"\xC0\xAF\"]") << false;
        QTest::newRow("UTF-8 of a surrogate") << QByteArray("[\"\xED\xA0\x80\"]") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("[\"\xF4\x90\x80\x80\"]") << false;
        QTest::newRow("truncated UTF-8") << QByteArray("[\"\xE6\x97\"]") << false;
        QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
        QTest::newRow("two values") << QByteArray("[] []") << false;
        QTest::newRow("unclosed") << QByteArray("{\"a\":[1") << false;
        QTest::newRow("empty text") << QByteArray() << false;
        QTest::newRow("form feed as space") << QByteArray("[\f1]") << false;

        QTest::newRow("numbers at the edges") << QByteArray("[-0, 0e+1, 1E-2, -1.5e300, 10]") << true;
        QTest::newRow("every escape") << QByteArray("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD834\\uDD1E\"]") << true;
        QTest::newRow("lone surrogate escape") << QByteArray(R"(["\uDFAA"])") << true;
        // C2 80 is U+0080 and E0 A0 80 is U+0800, the lowest two-byte and three-byte characters;
        // F4 8F BF BF is U+10FFFF, the highest of all.
        QTest::newRow("UTF-8 up to U+10FFFF") << QByteArray("[\"\xC2\x80\xE0\xA0\x80\xF4\x8F\xBF\xBF\"]") << true;
        QTest::newRow("scalar at the top") << QByteArray(" \t\r\n\"x\" ") << true;
        QTest::newRow("duplicate members") << QByteArray(R"({"a":1,"a":{"b":[null,true,false]}})") << true;
    }
    void strictGrammar()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(strict_json::isValid(text), valid);
        // Wrapping must not hide the defect. Empty text, for example, becomes {"code":0,"data":},
        // which lacks a value.
        if (!valid)
            QCOMPARE(read(wrapped(text)), Outcome::Refused);
    }

    // Nesting far beyond any parser's recursion: the check walks it without a deep stack.
    void deepNesting()
    {
        const int depth = 1'000'000;
        const QByteArray open(depth, '[');
        QVERIFY(strict_json::isValid(open + QByteArray(depth, ']')));
        QVERIFY(!strict_json::isValid(open));
        // The same balanced text just passed isValid, so valid grammar alone does not get a body
        // accepted.
        QCOMPARE(read(wrapped(open + QByteArray(depth, ']'))), Outcome::Refused);
    }

    void code_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("data") << QByteArray(R"({"code":0,"data":{"n":1},"msg":""})") << true << 0
                              << QJsonValue(QJsonObject{{"n", 1}});
        // Absent data is expected as Undefined and a written null as Null, which is what
        // QJsonValue() holds. The two compare unequal, so the reader has to keep them apart.
        QTest::newRow("no data") << QByteArray(R"({"code":0})") << true << 0 << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null data") << QByteArray(R"({"data":null,"code":0})") << true << 0 << QJsonValue();
        // A nonzero code is still a well-formed envelope; it is returned to the caller, not
        // refused.
        QTest::newRow("business code") << QByteArray(R"({"code":407002,"msg":"x"})") << true << 407002
                                       << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("smallest int") << QByteArray(R"({"code":-2147483648})") << true << INT_MIN
                                      << QJsonValue(QJsonValue::Undefined);
        // One more than INT_MAX: refused, not wrapped round or clamped. The code and data columns
        // of refused rows are fillers that are not compared.
        QTest::newRow("past int") << QByteArray(R"({"code":2147483648})") << false << 0 << QJsonValue();
        // Equal to 0 in value, but the code has to be written as a plain integer, so a fraction or
        // an exponent is refused.
        QTest::newRow("written 0.0") << QByteArray(R"({"code":0.0,"data":1})") << false << 0 << QJsonValue();
        QTest::newRow("exponent") << QByteArray(R"({"code":0e0,"data":1})") << false << 0 << QJsonValue();
        QTest::newRow("text") << QByteArray(R"({"code":"0","data":1})") << false << 0 << QJsonValue();
        QTest::newRow("missing") << QByteArray(R"({"data":1})") << false << 0 << QJsonValue();
        // The code counts only as a member of the top-level object, not inside "data" or, as in
        // the next row, inside an array.
        QTest::newRow("only nested") << QByteArray(R"({"data":{"code":0}})") << false << 0 << QJsonValue();
        QTest::newRow("array") << QByteArray(R"([{"code":0}])") << false << 0 << QJsonValue();
    }
    void code()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(int, code);
        QFETCH(QJsonValue, data);
        ApiEnvelope envelope;
        const Outcome outcome = read(body, &envelope);
        QCOMPARE(outcome, accepted ? Outcome::Accepted : Outcome::Refused);
        if (accepted) {
            QCOMPARE(envelope.code, code);
            QCOMPARE(envelope.data, data);
        }
    }
};

KESTROVA_TEST_MAIN(TestApiEnvelope)
#include "tst_api_envelope.moc"
