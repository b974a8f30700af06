/*
 * Checks the helpers that cut a text to a number of code points without splitting a visible
 * character, count code points, and fold whitespace into single spaces. The truncation cases are
 * table rows, each giving a text, a limit and the expected prefix to one comparison; the other two
 * helpers are compared directly.
 */
#include "utils/unicode_text.h"

#include "test_environment.h"

class TestUnicodeText : public QObject {
    Q_OBJECT
private slots:
    void truncateToRunes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        // Leaves room for exactly one more code point under the limit of 200.
        const QString x199(199, QLatin1Char('x'));
        const QString grin = QString::fromUtf8("\U0001F600");            // one code point, a surrogate pair
        const QString thumbsUp = QString::fromUtf8("\U0001F44D\U0001F3FD"); // two code points, one cluster
        const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // five, joined by ZWJ
        const QString china = QString::fromUtf8("\U0001F1E8\U0001F1F3");   // a flag: two regional indicators
        const QString usa = QString::fromUtf8("\U0001F1FA\U0001F1F8");
        const QString eAcute = QStringLiteral("e\u0301");                   // base and combining mark

        // 199 + 2 = 201, one over the limit. The base emoji alone would fit, but the cluster goes
        // whole.
        QTest::newRow("199 + two-code-point emoji at 200 drops it") << x199 + thumbsUp << 200 << x199;
        QTest::newRow("200 single code points unchanged") << QString(200, QChar(0x4E2D)) << 200 << QString(200, QChar(0x4E2D));
        QTest::newRow("surrogate pairs count once") << x199 + grin << 200 << x199 + grin;
        // 2 + 5 = 7 code points, one more than 6, so nothing of the family stays.
        QTest::newRow("ZWJ family is one cluster") << QStringLiteral("ab") + family << 6 << QStringLiteral("ab");
        QTest::newRow("ZWJ family fits whole") << QStringLiteral("ab") + family + QStringLiteral("c") << 7
                                               << QStringLiteral("ab") + family;
        // Indicators pair up from the left: 3 would take half of the second flag, so only 2 are
        // kept.
        QTest::newRow("flags are pairs of indicators") << china + usa << 3 << china;
        QTest::newRow("combining mark stays with its base") << QStringLiteral("ab") + eAcute << 3 << QStringLiteral("ab");
        QTest::newRow("first cluster too long gives empty") << family << 4 << QString();
        QTest::newRow("zero") << QStringLiteral("abc") << 0 << QString();
    }
    void truncateToRunes()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(unicode_text::truncateToRunes(text, n), expected);
    }

    void codePointsAndOneLine()
    {
        QCOMPARE(unicode_text::codePointCount(QString::fromUtf8("a\U0001F600b")), 3);
        QCOMPARE(unicode_text::codePointCount(QString(QChar(0xD800))), 1); // a lone surrogate still counts
        // U+FEFF is not whitespace to Unicode, yet it must go too.
        QCOMPARE(unicode_text::oneLine(QString::fromUtf8(" a \n\t b\u3000c\uFEFF ")), QStringLiteral("a b c"));
        QCOMPARE(unicode_text::oneLine(QStringLiteral(" \n ")), QString());
    }
};

KESTROVA_TEST_MAIN(TestUnicodeText)
#include "tst_unicode_text.moc"
