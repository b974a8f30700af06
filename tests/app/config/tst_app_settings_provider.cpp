/*
 * Tests how the settings provider loads, normalizes, stores and announces the app's locale and
 * font scale. Fixture puts a provider on a preferences store over a temporary file, with a spy on
 * the changed signal. Tests seed the file with write() before initialize(), or change a value
 * afterwards, then compare three things: the getter, the stored entry and the number of signals.
 * Loading itself emits changed once, so tests that count later changes clear the spy after
 * initialize().
 */
#include "config/app_settings_provider.h"
#include "data/services/preferences/preferences_store.h"
#include "temp_preferences.h"
#include "test_environment.h"

#include <QSignalSpy>

#include <limits>

namespace {

struct Fixture {
    // Declaration order matters: the store needs the file's path, the settings callback reads
    // store, and the spy needs settings. The callback captures this, so a Fixture must stay where
    // it was built.
    TemporaryPreferences file;
    std::shared_ptr<PreferencesStore> store = std::make_shared<PreferencesStore>(file.filePath());
    AppSettingsProvider settings{[this]() { return store; }};
    QSignalSpy changed{&settings, &AppSettingsProvider::changed};

    // Goes to the file past the provider, so a test sees what was really stored. An absent key
    // gives an invalid QVariant.
    QVariant stored(const char *key) const { return file.open()->value(QLatin1String(key)); }
    void write(const char *key, const QVariant &value) const { file.open()->setValue(QLatin1String(key), value); }
};

} // namespace

class TestAppSettingsProvider : public QObject {
    Q_OBJECT
private slots:
    void freshInstallStoresChinese()
    {
        Fixture f;
        QCOMPARE(f.settings.locale(), QStringLiteral("zh")); // before loading too
        QCoro::waitFor(f.settings.initialize());
        QCOMPARE(f.stored("app_locale").toString(), QStringLiteral("zh"));
        // The first start writes the locale but no scale; 1.0 is the value in use without an
        // entry.
        QVERIFY(!f.stored("app_font_scale").isValid());
        QCOMPARE(f.settings.fontScale(), 1.0);
        QCOMPARE(f.changed.count(), 1);
    }

    void storedSettingsLoad_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("scale"); // invalid: absent
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<double>("fontScale");
        QTest::newRow("en") << "en" << QVariant() << "en" << "English" << 1.0;
        QTest::newRow("en_US") << "en_US" << QVariant() << "en_US" << "English" << 1.0;
        QTest::newRow("fr") << "fr" << QVariant() << "fr" << "Unknown" << 1.0;
        // Loading keeps 2.0 although setFontScale would limit it to 1.5: a stored scale is neither
        // clamped nor snapped.
        QTest::newRow("scale from another build") << "zh" << QVariant(2.0) << "zh" << "中文" << 2.0;
        QTest::newRow("corrupt scale") << "zh" << QVariant(QStringLiteral("big")) << "zh" << "中文" << 1.0;
        // Unlike "big", the text "nan" does convert to a double, so a check of the conversion
        // alone would let it through.
        QTest::newRow("nan from an older build") << "zh" << QVariant(QStringLiteral("nan")) << "zh" << "中文" << 1.0;
    }
    void storedSettingsLoad()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, scale);
        QFETCH(QString, language);
        QFETCH(QString, displayName);
        QFETCH(double, fontScale);
        Fixture f;
        f.write("app_locale", locale);
        // An invalid variant leaves the key out of the file, which is a different case from a
        // stored value that can't be read.
        if (scale.isValid())
            f.write("app_font_scale", scale);
        QCoro::waitFor(f.settings.initialize());
        QCOMPARE(f.settings.locale(), language);
        QCOMPARE(f.settings.getCurrentLocaleName(), displayName);
        QCOMPARE(f.settings.fontScale(), fontScale);
        QCOMPARE(f.changed.count(), 1);
        QCOMPARE(f.stored("app_locale").toString(), locale); // loading writes nothing back
    }

    void fontScaleIsSnappedAndStoredOnce_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("kept");
        // Values are limited to 0.8 to 1.5 and snapped to steps of 0.1. 1.25 is an exact tie and
        // goes up to 1.3; the double nearest 1.15 lies slightly below it, so 1.1 is expected.
        QTest::newRow("2.0") << 2.0 << 1.5;
        QTest::newRow("0.5") << 0.5 << 0.8;
        QTest::newRow("1.25") << 1.25 << 1.3;
        QTest::newRow("1.15") << 1.15 << 1.1;
        // 12 * 0.1 is 1.2000000000000002 in doubles, not the literal 1.2, and the test compares
        // exactly.
        QTest::newRow("1.2") << 1.2 << 12 * 0.1;
    }
    void fontScaleIsSnappedAndStoredOnce()
    {
        QFETCH(double, value);
        QFETCH(double, kept);
        Fixture f;
        QCoro::waitFor(f.settings.initialize());
        f.changed.clear();
        QCoro::waitFor(f.settings.setFontScale(value));
        // QCOMPARE compares doubles with a tolerance; == also catches a difference in the last
        // bit, here and after the round trip through text.
        QVERIFY(f.settings.fontScale() == kept);
        QVERIFY(f.stored("app_font_scale").toString().toDouble() == kept);
        QCOMPARE(f.changed.count(), 1);

        // The same value, or one that snaps to it, changes and writes nothing.
        f.write("app_font_scale", QStringLiteral("marker"));
        QCoro::waitFor(f.settings.setFontScale(value));
        QCoro::waitFor(f.settings.setFontScale(kept));
        QCOMPARE(f.changed.count(), 1);
        QCOMPARE(f.stored("app_font_scale").toString(), QStringLiteral("marker"));
    }

    void nonFiniteScaleIsIgnored_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteScaleIsIgnored()
    {
        QFETCH(double, value);
        Fixture f;
        QCoro::waitFor(f.settings.initialize());
        // Moves the scale off its default, so that a fall back to 1.0 would be noticed.
        QCoro::waitFor(f.settings.setFontScale(1.2));
        f.changed.clear();
        f.write("app_font_scale", QStringLiteral("marker"));
        // Each call accounts for one message and the test fails if one doesn't come, so two calls
        // demand a warning for both attempts.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a finite number")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a finite number")));
        // From the screen, as the font size page calls it, and twice.
        f.settings.chooseFontScale(value);
        f.settings.chooseFontScale(value);
        QCOMPARE(f.changed.count(), 0);
        QVERIFY(f.settings.fontScale() == 12 * 0.1);
        QCOMPARE(f.stored("app_font_scale").toString(), QStringLiteral("marker"));
    }

    void scaleThatSnapsToTheCurrentOneWritesNothing()
    {
        Fixture f;
        QCoro::waitFor(f.settings.initialize());
        f.changed.clear();
        QCoro::waitFor(f.settings.setFontScale(1.04)); // snaps to 1.0, the current scale
        QCOMPARE(f.changed.count(), 0);
        QVERIFY(!f.stored("app_font_scale").isValid());
    }

    void localeChanges()
    {
        Fixture f;
        QCoro::waitFor(f.settings.initialize());
        f.changed.clear();
        QCoro::waitFor(f.settings.setLocale(AppLocale(QStringLiteral("zh"))));
        QCOMPARE(f.changed.count(), 0);
        // Language and country are joined with an underscore for storage, while the display name
        // follows the language: en_GB still shows as English.
        QCoro::waitFor(f.settings.setLocale(AppLocale(QStringLiteral("en"), QStringLiteral("GB"))));
        QCOMPARE(f.changed.count(), 1);
        QCOMPARE(f.stored("app_locale").toString(), QStringLiteral("en_GB"));
        QCOMPARE(f.settings.getCurrentLocaleName(), QStringLiteral("English"));
    }
};

KESTROVA_TEST_MAIN(TestAppSettingsProvider)
#include "tst_app_settings_provider.moc"
