/*
 * Checks that a text with a count comes out in the right form once AppTranslator has switched the
 * application to a language. Each row names a language, a translation context, a source text, a
 * count and the expected result. The test applies the other language first, then the row's own,
 * and looks the text up through QCoreApplication, so it sees what the application would show.
 */
#include "l10n/app_translator.h"

#include <QCoreApplication>
#include <QtTest>

// Counted texts read right in both languages: English, the source language, takes its plural
// forms from the app's plural catalogue; Chinese has one form.
class TestAppTranslator : public QObject {
    Q_OBJECT
private slots:
    void countedTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        // When no catalogue answers, Qt only fills in the number and would give "1 line(s)", so
        // this row fails unless the English plural forms are installed.
        QTest::newRow("en, one line") << "en" << QByteArray("CopilotTranscriptSheet") << QByteArray("%n line(s)") << 1
                                      << "1 line";
        QTest::newRow("en, two lines") << "en" << QByteArray("CopilotTranscriptSheet") << QByteArray("%n line(s)") << 2
                                       << "2 lines";
        // English uses the plural for zero, so 0 must not fall into the form for one.
        QTest::newRow("en, no lines") << "en" << QByteArray("CopilotTranscriptSheet") << QByteArray("%n line(s)") << 0
                                      << "0 lines";
        QTest::newRow("en, one term") << "en" << QByteArray("HomeInterviewPresenter")
                                      << QByteArray("%n professional term(s)") << 1 << "1 professional term";
        QTest::newRow("en, one second") << "en" << QByteArray("SmsCodeLoginForm")
                                        << QByteArray("Resend code in %n second(s)") << 1 << "Resend code in 1 second";
        QTest::newRow("zh, one line") << "zh" << QByteArray("CopilotTranscriptSheet") << QByteArray("%n line(s)") << 1
                                      << QString::fromUtf8("1 \u53e5");
        QTest::newRow("zh, two lines") << "zh" << QByteArray("CopilotTranscriptSheet") << QByteArray("%n line(s)") << 2
                                       << QString::fromUtf8("2 \u53e5");
    }
    void countedTexts()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(int, count);
        QFETCH(QString, shown);
        AppTranslator translator(nullptr);
        // Through the other language first: a switch in either direction takes effect.
        translator.apply(AppLocale(language == QLatin1String("en") ? QStringLiteral("zh") : QStringLiteral("en")));
        translator.apply(AppLocale(language));
        // The null argument is the disambiguation; the count after it selects the form and
        // replaces %n.
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData(), nullptr, count), shown);
    }
};

QTEST_GUILESS_MAIN(TestAppTranslator)
#include "tst_app_translator.moc"
