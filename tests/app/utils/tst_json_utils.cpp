#include "utils/json_number.h"
#include "utils/ordered_json.h"

#include "test_environment.h"

#include <QJsonArray>

class TestJsonUtils : public QObject {
    Q_OBJECT
private slots:
    void integerLiterals_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << QByteArray("3") << true << qint64(3);
        QTest::newRow("negative") << QByteArray("-12") << true << qint64(-12);
        QTest::newRow("largest 64-bit") << QByteArray("9223372036854775807") << true << qint64(9223372036854775807);
        QTest::newRow("fraction zero") << QByteArray("3.0") << false << qint64(0);
        QTest::newRow("exponent") << QByteArray("1e3") << false << qint64(0);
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
        QTest::newRow("nested members are not top level")
            << QByteArray("{\"o\":{\"n\":1},\"s\":\"{\\\"n\\\":2}\",\"n\":-4}") << "n" << QByteArray("-4");
        QTest::newRow("only nested") << QByteArray("{\"o\":{\"n\":1}}") << "n" << QByteArray();
        QTest::newRow("escaped key") << QByteArray("{\"\\u006e\":5}") << "n" << QByteArray("5");
        QTest::newRow("later duplicate wins") << QByteArray("{\"n\":1,\"n\":\"x\"}") << "n" << QByteArray();
        QTest::newRow("text that looks like a number") << QByteArray("{\"n\":\"3\"}") << "n" << QByteArray();
        QTest::newRow("not an object") << QByteArray("[3]") << "n" << QByteArray();
        QTest::newRow("truncated text") << QByteArray("{\"n\":3") << "n" << QByteArray();
    }
    void topLevelLiterals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(QByteArray, literal);
        const auto found = json_number::TopLevelNumberLiterals::scan(json).literal(key);
        QCOMPARE(found.value_or(QByteArray()), literal);
    }

    void textForm_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integral number") << QJsonValue(42.0) << "42";
        QTest::newRow("fraction") << QJsonValue(1.5) << "1.5";
        QTest::newRow("bool") << QJsonValue(true) << "true";
        QTest::newRow("null") << QJsonValue() << "";
        QTest::newRow("array") << QJsonValue(QJsonArray{1, "a"}) << "[1,\"a\"]";
    }
    void textForm()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(json_number::textForm(value), text);
    }

    void orderedWriterKeepsInsertionOrder()
    {
        OrderedJsonObject inner;
        inner.insert(QStringLiteral("z"), 1).insert(QStringLiteral("a"), QJsonValue());
        OrderedJsonObject o;
        o.insert(QStringLiteral("question"), QStringLiteral("引号\"q"))
            .insert(QStringLiteral("cut"), QString())
            .insert(QStringLiteral("b"), inner)
            .insert(QStringLiteral("list"), QList<OrderedJsonObject>{inner, OrderedJsonObject()})
            .insert(QStringLiteral("cut"), QStringLiteral("replaced in place"));
        QCOMPARE(o.toJson(), QByteArray("{\"question\":\"引号\\\"q\",\"cut\":\"replaced in place\",\"b\":{\"z\":1,\"a\":null},"
                                        "\"list\":[{\"z\":1,\"a\":null},{}]}"));
        QCOMPARE(o.toJsonObject().value(QStringLiteral("b")).toObject().value(QStringLiteral("z")).toInt(), 1);
    }
};

KESTROVA_TEST_MAIN(TestJsonUtils)
#include "tst_json_utils.moc"
