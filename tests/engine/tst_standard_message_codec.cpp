/*
 * Checks the codec that turns QVariant values into bytes and back, and the method calls and reply
 * envelopes built on it. Table rows feed three checks: values that must survive a round trip,
 * bytes that must be refused, and values that must be refused with a reason. Together they hold
 * the rule that a value has one encoding: decoded values encode to the same bytes again, and other
 * spellings of a value are turned away. The remaining tests cover integer widths and how failures
 * appear to callers of the method and envelope functions.
 */
#include "standard_message_codec.h"
#include "test_environment.h"

#include <QtTest>

#include <limits>

class TestStandardMessageCodec : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void integersKeepTheirWidth();
    void malformedBytesAreRefused_data();
    void malformedBytesAreRefused();
    void unsupportedValuesAreRefused_data();
    void unsupportedValuesAreRefused();
    void methodCallWithUnsupportedArgumentsIsRefused();
    void envelopes();
};

void TestStandardMessageCodec::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    // The size is given because the first byte is zero; without it the array would end there and
    // be empty.
    const QByteArray binary("\x00\x01\xfe\xff", 4);
    QTest::newRow("null") << QVariant::fromValue(nullptr);
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("int32 min") << QVariant(std::numeric_limits<qint32>::min());
    QTest::newRow("int32 max") << QVariant(std::numeric_limits<qint32>::max());
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qlonglong>::min());
    // Far above the 32-bit maximum of 2,147,483,647, so it needs the 64-bit form.
    QTest::newRow("timestamp ms") << QVariant(qlonglong(1'734'567'890'123));
    QTest::newRow("double") << QVariant(-0.125);
    QTest::newRow("double inf") << QVariant(std::numeric_limits<double>::infinity());
    QTest::newRow("empty string") << QVariant(QString());
    QTest::newRow("chinese string") << QVariant(QStringLiteral("麦克风已重新连接。"));
    QTest::newRow("byte array") << QVariant(binary);
    QTest::newRow("empty byte array") << QVariant(QByteArray());
    QTest::newRow("empty list") << QVariant(QVariantList());
    QTest::newRow("empty map") << QVariant(QVariantMap());
    // Sizes carry seven bits a byte, lowest first, with the high bit meaning that more follow: 300
    // = 2 * 128 + 44 becomes 0xAC 0x02.
    QTest::newRow("long string") << QVariant(QString(300, QLatin1Char('x'))); // size takes two bytes
    QTest::newRow("nested") << QVariant(QVariantMap{
        {QStringLiteral("type"), QStringLiteral("audio_frame")},
        {QStringLiteral("sequence"), qlonglong(1) << 40},
        {QStringLiteral("bytes"), binary},
        {QStringLiteral("levels"), QVariantList{0.5, 1, QVariantList{}, QVariantMap{{QStringLiteral("k"), false}}}},
        {QStringLiteral("none"), QVariant::fromValue(nullptr)},
    });
}

void TestStandardMessageCodec::roundTrip()
{
    QFETCH(QVariant, value);
    const auto bytes = StandardMessageCodec::encode(value);
    QVERIFY(bytes);
    const auto decoded = StandardMessageCodec::decode(*bytes);
    QVERIFY(decoded);
    // QVariant compares numbers by value, so an int 7 equals a 64-bit 7. A changed width would
    // pass here and shows only in the byte comparison that follows.
    QCOMPARE(*decoded, value);
    // Re-encoding the decoded value gives the same bytes: nothing is lost or reinterpreted.
    QCOMPARE(*StandardMessageCodec::encode(*decoded), *bytes);
}

// The width follows the type and not the size of the number: 7 fits in 32 bits, but a qlonglong 7
// must come back as 64-bit.
void TestStandardMessageCodec::integersKeepTheirWidth()
{
    const auto small = StandardMessageCodec::decode(*StandardMessageCodec::encode(QVariant(7)));
    QCOMPARE(small->typeId(), QMetaType::Int);
    const auto wide = StandardMessageCodec::decode(*StandardMessageCodec::encode(QVariant(qlonglong(7))));
    QCOMPARE(wide->typeId(), QMetaType::LongLong);
    // 4,000,000,000 does not fit a signed 32-bit integer and would wrap to -294,967,296, so an
    // unsigned value has to travel in the wider form.
    const auto unsignedBig = StandardMessageCodec::decode(*StandardMessageCodec::encode(QVariant(quint32(4'000'000'000u))));
    QCOMPARE(unsignedBig->toLongLong(), 4'000'000'000LL);
}

void TestStandardMessageCodec::malformedBytesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unknown tag") << QByteArray("\x63", 1);
    QTest::newRow("short int32") << QByteArray("\x03\x01\x02", 3);
    // Announces five bytes and brings two. The literal is split because "a" and "b" are hex digits
    // and would otherwise be read as part of the escape.
    QTest::newRow("string longer than data") << QByteArray("\x07\x05" "ab", 4);
    // The count decodes to 4,294,967,295 with no element behind it, so it cannot be believed
    // before the data is looked at.
    QTest::newRow("huge list count") << QByteArray("\x0c\xff\xff\xff\xff\x0f", 6);
    QTest::newRow("non-string map key") << QByteArray("\x0d\x01\x03\x01\x00\x00\x00\x00", 8);
    QTest::newRow("trailing bytes") << QByteArray("\x01\x01", 2);
    // Both size bytes have the high bit set, and the byte they announce never comes.
    QTest::newRow("unterminated size") << QByteArray("\x07\x80\x80", 3);
    // One value, one encoding: what a reader would otherwise take and silently change.
    QTest::newRow("size padded with a zero byte") << QByteArray("\x07\x81\x00" "a", 4);
    // Nine bytes of 0x80 fill bits 0 to 62 with zeros, and the tenth, 0x02, would set bit 64.
    // Dropping that bit would turn the count into 0 and the value into an empty list.
    QTest::newRow("size past 64 bits")
        << QByteArray("\x0c\x80\x80\x80\x80\x80\x80\x80\x80\x80\x02", 11);
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte. The size itself is right,
    // so only a check of the text finds this.
    QTest::newRow("text not UTF-8") << QByteArray("\x07\x02\xc3\x28", 4);
    // QVariantMap keeps its keys sorted, so encoding this map again would write "a" before "b" and
    // give different bytes.
    QTest::newRow("map keys out of order") << QByteArray("\x0d\x02\x07\x01" "b\x00\x07\x01" "a\x00", 10);
    // A map holds one value for a key, so one of these two would vanish without notice.
    QTest::newRow("map key repeated") << QByteArray("\x0d\x02\x07\x01" "a\x01\x07\x01" "a\x02", 10);
    // Builds 1000 lists, each the only element of the one around it, with a single value at the
    // centre. The counts are all correct, so it takes a limit on depth to refuse it.
    QByteArray deep;
    for (int i = 0; i < 1000; ++i)
        deep.append("\x0c\x01", 2);
    deep.append('\x00');
    QTest::newRow("nesting too deep") << deep;
}

void TestStandardMessageCodec::malformedBytesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!StandardMessageCodec::decode(bytes));
}

// Each row pairs a value with the exact reason expected: the type, then the path to it from the
// outside in, with list positions as [1] and map keys as ["at"]. A value at the top has no path.
void TestStandardMessageCodec::unsupportedValuesAreRefused_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("why");
    const QVariant date = QDateTime(QDate(2024, 5, 1), QTime(9, 30));
    QTest::newRow("url") << QVariant(QUrl(QStringLiteral("https://example.com"))) << "QUrl";
    QTest::newRow("date in a list") << QVariant(QVariantList{1, date}) << "QDateTime at [1]";
    QTest::newRow("date in a map") << QVariant(QVariantMap{{"sources", QVariantList{"microphone"}}, {"at", date}})
                                   << "QDateTime at [\"at\"]";
    QTest::newRow("deep inside") << QVariant(QVariantMap{{"a", QVariantList{QVariantMap{{"b", QVariant(QSize(1, 2))}}}}})
                                 << "QSize at [\"a\"][0][\"b\"]";
    // Unsigned integers as such are accepted, as the width test shows; this one is refused because
    // 2^64 - 1 is beyond the signed range.
    QTest::newRow("unsigned beyond int64") << QVariant(QVariantList{std::numeric_limits<quint64>::max()})
                                           << "unsigned integer beyond the signed 64-bit range at [0]";
}

void TestStandardMessageCodec::unsupportedValuesAreRefused()
{
    QFETCH(QVariant, value);
    QFETCH(QString, why);
    QString actual;
    QVERIFY(!StandardMessageCodec::encode(value, &actual));
    QCOMPARE(actual, why);
    QVERIFY(!StandardMessageCodec::encode(value)); // the reason is optional
}

void TestStandardMessageCodec::methodCallWithUnsupportedArgumentsIsRefused()
{
    // Once the date travelled as null and took the whole arguments with it: the host then
    // read no sources and started both.
    const QVariantMap arguments{{"sources", QVariantList{"microphone"}}, {"at", QDateTime::currentDateTime()}};
    QString why;
    // The codec hands back the bare reason, and unencodableArguments adds the method name to make
    // the message a caller sees.
    QVERIFY(!StandardMessageCodec::encodeMethodCall({QStringLiteral("start"), arguments}, &why));
    QCOMPARE(why, QStringLiteral("QDateTime at [\"at\"]"));
    const ChannelError error = StandardMessageCodec::unencodableArguments(QStringLiteral("start"), why);
    QCOMPARE(error.code, QStringLiteral("codec_error"));
    QCOMPARE(error.message, QStringLiteral("Arguments of \"start\" cannot be encoded: QDateTime at [\"at\"]"));

    // A reply value the codec cannot carry becomes an error envelope for the caller.
    const MethodResult reply = StandardMessageCodec::decodeEnvelope(StandardMessageCodec::encodeSuccessEnvelope(arguments));
    // Encoding a success envelope still yields bytes when the value cannot travel, so the failure
    // can be seen only by decoding them.
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().code, QStringLiteral("codec_error"));
    QVERIFY2(reply.error().message.contains(QLatin1String("QDateTime")), qPrintable(reply.error().message));
}

void TestStandardMessageCodec::envelopes()
{
    const MethodResult ok = StandardMessageCodec::decodeEnvelope(
        StandardMessageCodec::encodeSuccessEnvelope(QVariantMap{{QStringLiteral("a"), 1}}));
    QVERIFY(ok.isSuccess());
    QCOMPARE(ok.value().toMap().value(QStringLiteral("a")).toInt(), 1);

    const MethodResult failed = StandardMessageCodec::decodeEnvelope(StandardMessageCodec::encodeErrorEnvelope(
        {QStringLiteral("desktop_audio_start_failed"), QStringLiteral("未选择可采集的音频来源。"),
         QVariantMap{{QStringLiteral("recoverable"), true}}}));
    QVERIFY(failed.isError());
    QCOMPARE(failed.error().code, QStringLiteral("desktop_audio_start_failed"));
    QCOMPARE(failed.error().message, QStringLiteral("未选择可采集的音频来源。"));
    QCOMPARE(failed.error().details.toMap().value(QStringLiteral("recoverable")).toBool(), true);

    // An empty reply means that nobody handled the call, while bytes that form no complete
    // envelope are an error. Keeping them apart stops a damaged reply from passing for a missing
    // handler.
    QVERIFY(StandardMessageCodec::decodeEnvelope(QByteArray()).isNotImplemented());
    QVERIFY(StandardMessageCodec::decodeEnvelope(QByteArray("\x01", 1)).isError());

    const auto encodedCall =
        StandardMessageCodec::encodeMethodCall({QStringLiteral("start"), QVariantList{QStringLiteral("system")}});
    QVERIFY(encodedCall);
    const auto call = StandardMessageCodec::decodeMethodCall(*encodedCall);
    QVERIFY(call);
    QCOMPARE(call->method, QStringLiteral("start"));
    // value(0) gives an invalid QVariant for an empty list, so lost arguments fail the comparison
    // and do not read out of range.
    QCOMPARE(call->arguments.toList().value(0).toString(), QStringLiteral("system"));
}

KESTROVA_TEST_MAIN(TestStandardMessageCodec)
#include "tst_standard_message_codec.moc"
