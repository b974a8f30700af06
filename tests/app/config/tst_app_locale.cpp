/*
 * Checks how a stored locale string is parsed, matched to a supported interface language and
 * named, and how a font scale is snapped to steps of 0.1. Qt Test runs each data-driven slot once
 * per row of the matching _data slot, fetching columns by name. Locale rows go through parsing,
 * then resolving, then lookup.
 */
#include "config/app_locale.h"
#include "test_environment.h"

class TestAppLocale : public QObject {
    Q_OBJECT
private slots:
    void storedLocales_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("resolved"); // the interface language
        QTest::addColumn<QString>("displayName");
        QTest::newRow("zh") << "zh" << "zh" << "" << "zh" << "中文";
        QTest::newRow("en_US") << "en_US" << "en" << "US" << "en" << "English";
        QTest::newRow("zh_TW") << "zh_TW" << "zh" << "TW" << "zh" << "中文";
        // The display name comes from the parsed locale, not the resolved one, so fr falls back to
        // en yet shows Unknown.
        QTest::newRow("fr") << "fr" << "fr" << "" << "en" << "Unknown";
        QTest::newRow("extra pieces ignored") << "en_GB_oxford" << "en" << "GB" << "en" << "English";
        // Parsing replaces old codes: iw becomes he and BU becomes MM.
        QTest::newRow("deprecated codes") << "iw_BU" << "he" << "MM" << "en" << "Unknown";
    }
    void storedLocales()
    {
        QFETCH(QString, stored);
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QString, resolved);
        QFETCH(QString, displayName);
        const AppLocale locale = parseStoredLocale(stored);
        QCOMPARE(locale.languageCode, language);
        QCOMPARE(locale.countryCode, country);
        // Resolve first, since lookup throws for an unsupported locale instead of falling back.
        QCOMPARE(lookupAppLocalizations(resolveSupportedLocale(locale)).localeName, resolved);
        QCOMPARE(localeDisplayName(locale), displayName);
    }

    void unsupportedLookupIsAProgrammingError()
    {
        try {
            (void)lookupAppLocalizations(AppLocale(QStringLiteral("fr"), QStringLiteral("CA")));
            QFAIL("no error");
        } catch (const UnsupportedLocaleError &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY(message.startsWith(QLatin1String("AppLocalizations.delegate failed to load unsupported locale")));
            QVERIFY(message.contains(QLatin1String("\"fr_CA\"")));
        }
    }

    void fontScaleSnapping_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("snapped");
        // Out-of-range values clamp to the ends, 0.8 and 1.5.
        QTest::newRow("2.0") << 2.0 << 1.5;
        QTest::newRow("0.5") << 0.5 << 0.8;
        QTest::newRow("1.25 rounds away from zero") << 1.25 << 1.3;
        // The double nearest 1.15 lies slightly below it, so it snaps down; computing 1.15 * 10
        // would round to exactly 11.5 and lose that.
        QTest::newRow("1.15 is just below a half") << 1.15 << 1.1;
        // 12 * 0.1 is 1.2000000000000002, so a literal 1.2 would fail the exact comparison.
        QTest::newRow("1.2") << 1.2 << 12 * 0.1;
        QTest::newRow("1.04") << 1.04 << 1.0;
    }
    void fontScaleSnapping()
    {
        QFETCH(double, value);
        QFETCH(double, snapped);
        // Exact double equality: the kept value is k × 0.1 as computed.
        QVERIFY2(snapFontScale(value) == snapped, qPrintable(QString::number(snapFontScale(value), 'g', 17)));
    }
};

KESTROVA_TEST_MAIN(TestAppLocale)
#include "tst_app_locale.moc"
