/*
 * Checks the JSON helpers from raw text up to typed reads and ordered output. Most tests are data
 * driven: a _data slot fills the rows and the slot of the same name runs once for each row. The
 * number tests follow a literal from its spelling in the source bytes to an exact integer, which
 * is what keeps 3 apart from 3.0. The reader tests turn results and FormatException messages into
 * one text, so that one column can hold both. The rest covers lenient conversions, the enum table
 * and the writer that keeps insertion order.
 */
#include "utils/json_number.h"
#include "utils/json_read.h"
#include "utils/ordered_json.h"

#include "test_environment.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

enum class Colour { red, lightBlue };

// Each entry holds the value, its wire text and its name. The two texts differ for lightBlue on
// purpose, so a lookup that mixes them up is noticed; red alone could not show it.
constexpr WireEnumEntry<Colour> kColourEntries[] = {
    {Colour::red, "red", "red"},
    {Colour::lightBlue, "light_blue", "lightBlue"},
};
constexpr WireEnum<Colour> kColours("Colour", kColourEntries);

// What one reader call gives: the value's text, "none", or "error: " and the failure text.
QString readOutcome(const json_read::Reader &reader, const QString &call, const char *key)
{
    const auto text = [](const auto &value) -> QString {
        using V = std::decay_t<decltype(value)>;
        // These branches must be if constexpr: a bool cannot be returned as a QString and
        // QString::number takes no QString, so a plain if would not compile for every type.
        if constexpr (std::is_same_v<V, QString>)
            return value;
        else if constexpr (std::is_same_v<V, bool>)
            return value ? QStringLiteral("true") : QStringLiteral("false");
        else
            return QString::number(value);
    };
    // The condition asks whether the optional holds something, not what it holds, so an optional
    // holding false gives "false" and not "none".
    const auto optionalText = [&](const auto &value) { return value ? text(*value) : QStringLiteral("none"); };
    try {
        if (call == QLatin1String("string"))
            return text(reader.string(key));
        if (call == QLatin1String("optionalString"))
            return optionalText(reader.optionalString(key));
        if (call == QLatin1String("boolean"))
            return text(reader.boolean(key));
        if (call == QLatin1String("optionalBool"))
            return optionalText(reader.optionalBool(key));
        if (call == QLatin1String("truncatedInteger"))
            return text(reader.truncatedInteger(key));
        if (call == QLatin1String("optionalTruncatedInteger"))
            return optionalText(reader.optionalTruncatedInteger(key));
        // Arrays and objects are reported by their size: [1,2] gives "2".
        if (call == QLatin1String("array"))
            return text(reader.array(key).size());
        if (call == QLatin1String("objectMember"))
            return text(reader.objectMember(key).size());
    } catch (const FormatException &e) {
        // Only FormatException becomes an outcome; another exception type leaves this function and
        // fails the test.
        return QStringLiteral("error: ") + e.message;
    }
    // A misspelled call name in a data row ends here and shows up in the failed comparison instead
    // of passing unnoticed.
    return QStringLiteral("unknown call ") + call;
}

} // namespace

class TestJsonUtils : public QObject {
    Q_OBJECT
private slots:
    void integerLiterals_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<bool>("isInteger");
        // Rows with isInteger false carry 0 only to fill the column; it is not compared for them.
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << QByteArray("3") << true << qint64(3);
        QTest::newRow("negative") << QByteArray("-12") << true << qint64(-12);
        QTest::newRow("largest 64-bit") << QByteArray("9223372036854775807") << true << qint64(9223372036854775807);
        // Spelling decides, not value: 3.0 and 1e3 are whole numbers, yet a point or an exponent
        // makes the literal a non-integer.
        QTest::newRow("fraction zero") << QByteArray("3.0") << false << qint64(0);
        QTest::newRow("exponent") << QByteArray("1e3") << false << qint64(0);
        // One more than the largest qint64 in the row above, so the result must be empty rather
        // than wrapped to a negative number.
        QTest::newRow("beyond 64 bits") << QByteArray("9223372036854775808") << false << qint64(0);
        QTest::newRow("sign alone") << QByteArray("-") << false << qint64(0);
        QTest::newRow("empty") << QByteArray() << false << qint64(0);
    }
    void integerLiterals()
    {
        QFETCH(QByteArray, literal);
        QFETCH(bool, isInteger);
        QFETCH(qint64, value);
        const auto parsed = json_number::integerFromLiteral(literal);
        QCOMPARE(parsed.has_value(), isInteger);
        // The optional may be dereferenced only when it holds a value, hence the check.
        if (isInteger)
            QCOMPARE(*parsed, value);
    }

    void topLevelLiterals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("literal"); // empty: no number literal for the key
        QTest::newRow("integer") << QByteArray("{\"a\":1,\"n\":3}") << "n" << QByteArray("3");
        QTest::newRow("fraction kept as written") << QByteArray("{\"n\" : 3.0 }") << "n" << QByteArray("3.0");
        // The key n occurs three times here: inside the object o with 1, inside the text of s with
        // 2, and at the top level with -4. Only the last counts, so the scan has to step over
        // nested objects and over braces and escaped quotes within texts.
        QTest::newRow("nested members are not top level")
            << QByteArray("{\"o\":{\"n\":1},\"s\":\"{\\\"n\\\":2}\",\"n\":-4}") << "n" << QByteArray("-4");
        QTest::newRow("only nested") << QByteArray("{\"o\":{\"n\":1}}") << "n" << QByteArray();
        QTest::newRow("escaped key") << QByteArray("{\"\\u006e\":5}") << "n" << QByteArray("5");
        // The second n is a text and replaces the first, so the literal 1 must be forgotten and
        // not returned as a leftover.
        QTest::newRow("later duplicate wins") << QByteArray("{\"n\":1,\"n\":\"x\"}") << "n" << QByteArray();
        QTest::newRow("text that looks like a number") << QByteArray("{\"n\":\"3\"}") << "n" << QByteArray();
        QTest::newRow("not an object") << QByteArray("[3]") << "n" << QByteArray();
        // The 3 is complete but the closing brace is not there; broken text yields no literal at
        // all, not the ones read so far.
        QTest::newRow("truncated text") << QByteArray("{\"n\":3") << "n" << QByteArray();
    }
    void topLevelLiterals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QByteArray, literal);
        const auto found = json_number::TopLevelNumberLiterals::scan(json).literal(key);
        // A key without a number literal becomes an empty array here, which is how the data rows
        // write that case.
        QCOMPARE(found.value_or(QByteArray()), literal);
    }

    void textForm_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        // A double with a whole value prints without a fraction, so 42.0 becomes 42 and not 42.0.
        QTest::newRow("integral number") << QJsonValue(42.0) << "42";
        QTest::newRow("fraction") << QJsonValue(1.5) << "1.5";
        QTest::newRow("bool") << QJsonValue(true) << "true";
        // Null becomes an empty text, not the word null.
        QTest::newRow("null") << QJsonValue() << "";
        QTest::newRow("array") << QJsonValue(QJsonArray{1, "a"}) << "[1,\"a\"]";
    }
    void textForm()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(json_number::textForm(value), text);
    }

    void readerNamesTheBrokenMember_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("text") << QByteArray(R"({"k":"v"})") << "string" << "v";
        QTest::newRow("text missing") << QByteArray("{}") << "string" << "error: Model.k is missing";
        // For a required member null counts as missing and gives the same message as an absent
        // key. The optional calls below turn both cases into "none", but still reject a value of
        // the wrong type.
        QTest::newRow("text null") << QByteArray(R"({"k":null})") << "string" << "error: Model.k is missing";
        QTest::newRow("number for a text") << QByteArray(R"({"k":5})") << "string" << "error: Model.k must be a text";
        QTest::newRow("optional text absent") << QByteArray("{}") << "optionalString" << "none";
        QTest::newRow("optional text null") << QByteArray(R"({"k":null})") << "optionalString" << "none";
        QTest::newRow("optional text of another type")
            << QByteArray(R"({"k":true})") << "optionalString" << "error: Model.k must be a text";
        QTest::newRow("boolean") << QByteArray(R"({"k":false})") << "boolean" << "false";
        QTest::newRow("text for a boolean")
            << QByteArray(R"({"k":"true"})") << "boolean" << "error: Model.k must be a boolean";
        QTest::newRow("optional boolean absent") << QByteArray("{}") << "optionalBool" << "none";
        QTest::newRow("number for a boolean")
            << QByteArray(R"({"k":1})") << "optionalBool" << "error: Model.k must be a boolean";
        // Truncation goes toward zero: -2.9 gives -2, where rounding down would give -3.
        QTest::newRow("number truncated") << QByteArray(R"({"k":-2.9})") << "truncatedInteger" << "-2";
        // The value is a valid double but far outside the range of qint64, where a plain cast
        // would be undefined behaviour in C++. The reader has to check the range before it
        // converts.
        QTest::newRow("number past 64 bits")
            << QByteArray(R"({"k":1e300})") << "truncatedInteger" << "error: Model.k must be a number that fits in 64 bits";
        QTest::newRow("number as text")
            << QByteArray(R"({"k":"3"})") << "optionalTruncatedInteger" << "error: Model.k must be a number that fits in 64 bits";
        QTest::newRow("optional number null") << QByteArray(R"({"k":null})") << "optionalTruncatedInteger" << "none";
        QTest::newRow("array") << QByteArray(R"({"k":[1,2]})") << "array" << "2";
        QTest::newRow("object for an array") << QByteArray(R"({"k":{}})") << "array" << "error: Model.k must be an array";
        QTest::newRow("array for an object")
            << QByteArray(R"({"k":[]})") << "objectMember" << "error: Model.k must be an object";
    }
    void readerNamesTheBrokenMember()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, call);
        QFETCH(QString, outcome);
        // The second argument is the context that prefixes each failure, which is why the expected
        // messages say Model.k and not k.
        const json_read::Reader reader(QJsonDocument::fromJson(json).object(), QStringLiteral("Model"));
        QCOMPARE(readOutcome(reader, call, "k"), outcome);
    }

    void readerOfANonObject()
    {
        // The macro checks only the exception type, so the try block below repeats the case with
        // null data to compare the message too.
        QVERIFY_THROWS_EXCEPTION(FormatException, json_read::Reader::of(QJsonValue(QJsonArray()), QStringLiteral("x")));
        try {
            json_read::Reader::of(QJsonValue(), QStringLiteral("language catalog"));
            QFAIL("null data was read as an object");
        } catch (const FormatException &e) {
            QCOMPARE(e.message, QStringLiteral("language catalog must be an object"));
        }
        // Without a context the member is named alone.
        QCOMPARE(readOutcome(json_read::Reader(QJsonObject()), QStringLiteral("string"), "token"),
                 QStringLiteral("error: token is missing"));
    }

    void textOfABareValue_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("text") << QJsonValue(QStringLiteral("granted")) << "granted";
        // An empty text is still a text and passes through; only null and other types are refused.
        QTest::newRow("empty text") << QJsonValue(QStringLiteral("")) << "";
        QTest::newRow("null") << QJsonValue() << "error: reply must be a text";
        QTest::newRow("number") << QJsonValue(5) << "error: reply must be a text";
        QTest::newRow("object") << QJsonValue(QJsonObject()) << "error: reply must be a text";
    }
    void textOfABareValue()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, outcome);
        try {
            // When text() throws, this comparison never takes place and the catch block compares
            // the failure instead. A row that expects an error therefore also fails if a value
            // comes back, because that value is then compared with the error text.
            QCOMPARE(json_read::text(value, QStringLiteral("reply")), outcome);
        } catch (const FormatException &e) {
            QCOMPARE(QStringLiteral("error: ") + e.message, outcome);
        }
    }

    void exactIntegerTellsThreeFromThreePointZero_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<qint64>("value");
        QTest::newRow("integer") << QByteArray(R"({"n":3})") << true << qint64(3);
        QTest::newRow("negative") << QByteArray(R"({"n":-1})") << true << qint64(-1);
        QTest::newRow("fraction zero") << QByteArray(R"({"n":3.0})") << false << qint64(0);
        QTest::newRow("exponent") << QByteArray(R"({"n":3e0})") << false << qint64(0);
        QTest::newRow("text") << QByteArray(R"({"n":"3"})") << false << qint64(0);
        QTest::newRow("absent") << QByteArray(R"({"m":3})") << false << qint64(0);
        // The nested 3 must not stand in for the top-level 3.5. A scan that picked the first n it
        // met would wrongly report an integer.
        QTest::newRow("nested member of the same name") << QByteArray(R"({"o":{"n":3},"n":3.5})") << false << qint64(0);
    }
    void exactIntegerTellsThreeFromThreePointZero()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, isInteger);
        QFETCH(qint64, value);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // The object and the scan must come from the same bytes: the object supplies the member,
        // the scan how its number was written. With literals from another text the two would
        // disagree.
        const auto read =
            json_read::exactInteger(object, json_number::TopLevelNumberLiterals::scan(json), QStringLiteral("n"));
        QCOMPARE(read.has_value(), isInteger);
        if (isInteger)
            QCOMPARE(*read, value);
    }

    void lenientIntegers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number truncated") << QJsonValue(2.9) << true << qint64(2);
        QTest::newRow("decimal text") << QJsonValue("-2") << true << qint64(-2);
        QTest::newRow("plus sign") << QJsonValue("+7") << true << qint64(7);
        // The 0x prefix switches to base 16, so 0x10 is 16; the prefix without digits, further
        // down, is no number.
        QTest::newRow("hexadecimal text") << QJsonValue("0x10") << true << qint64(16);
        // The magnitude, 9223372036854775808, is one more than the largest qint64, so this number
        // cannot be built as a positive qint64 and negated afterwards.
        QTest::newRow("smallest 64-bit") << QJsonValue("-9223372036854775808") << true << qint64(std::numeric_limits<qint64>::min());
        QTest::newRow("past 64 bits") << QJsonValue("9223372036854775808") << false << qint64(0);
        QTest::newRow("prefix alone") << QJsonValue("0x") << false << qint64(0);
        QTest::newRow("words") << QJsonValue("soon") << false << qint64(0);
        QTest::newRow("inner space") << QJsonValue("1 2") << false << qint64(0);
        QTest::newRow("null") << QJsonValue() << false << qint64(0);
        // A bool is not read as 1, although texts are converted.
        QTest::newRow("true") << QJsonValue(true) << false << qint64(0);
    }
    void lenientIntegers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const auto read = json_read::nullableIntFromJson(value);
        QCOMPARE(read.has_value(), present);
        // The plain form gives 0 where the nullable form gives nothing, so its callers cannot tell
        // a real 0 from unreadable input.
        QCOMPARE(json_read::intFromJson(value), present ? expected : 0);
        if (present)
            QCOMPARE(*read, expected);
    }

    void lenientTexts()
    {
        // Surrounding spaces are trimmed first, and what is then empty counts as absent: "  a "
        // gives "a", three spaces give nothing.
        QCOMPARE(json_read::nullableString(QJsonValue("  a ")), std::optional<QString>("a"));
        QCOMPARE(json_read::nullableString(QJsonValue("   ")), std::nullopt);
        QCOMPARE(json_read::nullableString(QJsonValue(12)), std::optional<QString>("12"));
        QCOMPARE(json_read::optionalText(QJsonValue()), std::nullopt);
        QCOMPARE(json_read::optionalText(QJsonValue(false)), std::optional<QString>("false"));
        // Numbers become text and a null element stays as an empty text, so the list keeps its
        // length of three. The parentheses around the expected list keep the macro from splitting
        // it at its commas.
        QCOMPARE(json_read::stringList(QJsonArray{1, "a", QJsonValue()}), (QStringList{"1", "a", ""}));
        // A value that is no array gives an empty list and is not wrapped into a list of one.
        QCOMPARE(json_read::stringList(QJsonValue("a")), QStringList());
        QVERIFY(json_read::isLiteralTrue(QJsonValue(true)));
        QVERIFY(!json_read::isLiteralTrue(QJsonValue("true")));
        // Elements that are not objects are skipped without an error: of the three elements the 5
        // is dropped, and the other two give their member counts, 1 and 0.
        const auto sizes = json_read::modelList<qsizetype>(QJsonArray{QJsonObject{{"a", 1}}, 5, QJsonObject()},
                                                           [](const QJsonObject &o) { return o.size(); });
        QCOMPARE(sizes, (QList<qsizetype>{1, 0}));
    }

    void wireEnumTable()
    {
        QCOMPARE(kColours.fromWire(u"light_blue"), std::optional<Colour>(Colour::lightBlue));
        QCOMPARE(kColours.fromWire(u"lightBlue"), std::nullopt); // the wire text, not the name
        // The lookup is case sensitive, so Red does not match red.
        QCOMPARE(kColours.fromWire(u"Red"), std::nullopt);
        QCOMPARE(kColours.wire(Colour::lightBlue), QStringLiteral("light_blue"));
        QCOMPARE(kColours.toString(Colour::lightBlue), QStringLiteral("Colour.lightBlue"));
        // Casting 7 is legal for this enum, but no table entry has that value. The wire text is
        // then empty, while the printed form says unknown.
        QCOMPARE(kColours.wire(Colour(7)), QString());
        QCOMPARE(kColours.toString(Colour(7)), QStringLiteral("Colour.unknown"));
    }

    void orderedWriterFromAList()
    {
        // Members in the order given, escaped by Qt's writer; a repeated key keeps its place.
        const OrderedJsonObject o{{QStringLiteral("phone"), QStringLiteral("+86 \"1\"")},
                                  {QStringLiteral("code"), 42},
                                  {QStringLiteral("biz"), QJsonValue()},
                                  {QStringLiteral("code"), 7}};
        // The bytes are compared because parsing them back into a QJsonObject would lose the
        // member order. The key code was given first with 42 and then with 7, and it appears once,
        // in second place, with 7.
        QCOMPARE(o.toJson(), QByteArray("{\"phone\":\"+86 \\\"1\\\"\",\"code\":7,\"biz\":null}"));
    }

    void orderedWriterKeepsInsertionOrder()
    {
        OrderedJsonObject inner;
        inner.insert(QStringLiteral("z"), 1).insert(QStringLiteral("a"), QJsonValue());
        OrderedJsonObject o;
        // The key cut starts with an empty value and is inserted again at the end of the chain.
        // The new text has to show up in second place, before b and list.
        o.insert(QStringLiteral("question"), QStringLiteral("引号\"q"))
            .insert(QStringLiteral("cut"), QString())
            .insert(QStringLiteral("b"), inner)
            .insert(QStringLiteral("list"), QList<OrderedJsonObject>{inner, OrderedJsonObject()})
            .insert(QStringLiteral("cut"), QStringLiteral("replaced in place"));
        QCOMPARE(o.toJson(), QByteArray("{\"question\":\"引号\\\"q\",\"cut\":\"replaced in place\",\"b\":{\"z\":1,\"a\":null},"
                                        "\"list\":[{\"z\":1,\"a\":null},{}]}"));
        // Checks that nested ordered objects convert to plain Qt objects too; order plays no part
        // in this check.
        QCOMPARE(o.toJsonObject().value(QStringLiteral("b")).toObject().value(QStringLiteral("z")).toInt(), 1);
    }
};

KESTROVA_TEST_MAIN(TestJsonUtils)
#include "tst_json_utils.moc"
