/*
 * Checks the short date label in English and Chinese: month and day for a date in the current
 * year, with the year added for any other. The process is first moved to a fixed time zone,
 * because both the day and the year are judged in local time. Each data row is then formatted
 * twice, before and while the Chinese translator is installed.
 */
#include "ui/resume/view_models/materials_date_label.h"

#include "test_environment.h"

#include <QTranslator>
#include <QtTest>

#include <ctime>

class TestMaterialsDateLabel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Eight hours east of UTC, so a UTC evening is the next local day.
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library take up the new TZ value. This has to happen before the data rows
        // are built, as their local times depend on it.
        tzset();
    }

    void labels_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");

        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
        QTest::newRow("this year: month and day") << QDateTime(QDate(2026, 3, 7), QTime(9, 30)) << now
                                                   << "3/7" << QString::fromUtf8("3\u67087\u65e5");
        QTest::newRow("another year: with the year")
            << QDateTime(QDate(2025, 12, 30), QTime(9, 30)) << now << "2025/12/30"
            << QString::fromUtf8("2025\u5e7412\u670830\u65e5");
        QTest::newRow("same day and month, another year")
            << QDateTime(QDate(2025, 6, 15), QTime(9, 30)) << now << "2025/6/15"
            << QString::fromUtf8("2025\u5e746\u670815\u65e5");
        // The two moments are two minutes apart, yet the year is shown: calendar years are
        // compared, not elapsed time.
        QTest::newRow("31 December seen on 1 January")
            << QDateTime(QDate(2025, 12, 31), QTime(23, 59)) << QDateTime(QDate(2026, 1, 1), QTime(0, 1))
            << "2025/12/31" << QString::fromUtf8("2025\u5e7412\u670831\u65e5");
        // 20:00 UTC on 6 March is 04:00 on 7 March here.
        QTest::newRow("UTC evening is the next local day")
            << QDateTime(QDate(2026, 3, 6), QTime(20, 0), Qt::UTC) << now << "3/7"
            << QString::fromUtf8("3\u67087\u65e5");
        // 18:00 UTC on 31 December 2025 is already 2026 here.
        QTest::newRow("UTC new year's eve is this local year")
            << QDateTime(QDate(2025, 12, 31), QTime(18, 0), Qt::UTC) << now << "1/1"
            << QString::fromUtf8("1\u67081\u65e5");
    }

    void labels()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QCOMPARE(materialsDateLabel(time, now), english);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")));
        QCoreApplication::installTranslator(&translator);
        const QString translated = materialsDateLabel(time, now);
        // Removed before the comparison, because a failing QCOMPARE returns at once and the next
        // row must start untranslated.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(translated, chinese);
    }
};

KESTROVA_TEST_MAIN(TestMaterialsDateLabel)
#include "tst_materials_date_label.moc"
