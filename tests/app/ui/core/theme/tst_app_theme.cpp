#include "test_environment.h"
#include "ui/core/theme/app_theme.h"

#include <QSignalSpy>

class TestAppTheme : public QObject {
    Q_OBJECT
private slots:
    void fontScaleMultipliesEverySizeOnly_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1.0 keeps the sizes") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("0.8") << 0.8;
    }
    void fontScaleMultipliesEverySizeOnly()
    {
        QFETCH(double, scale);
        const AppTextTheme base = lightTextTheme();
        const AppTextTheme scaled = applyFontScale(base, scale);
        for (size_t i = 0; i < base.size(); ++i) {
            QCOMPARE(scaled[i].size, base[i].size * scale);
            QCOMPARE(scaled[i].weight, base[i].weight);
            QCOMPARE(scaled[i].color, base[i].color);
            QCOMPARE(scaled[i].letterSpacing, base[i].letterSpacing);
        }
    }

    // QML reads the styles by name; each name must give its own style, scaled, and say so.
    void namedFontsFollowTheScale()
    {
        AppTheme theme;
        AppThemeFonts *fonts = theme.fonts();
        QSignalSpy changed(fonts, &AppThemeFonts::changed);
        for (double scale : {1.0, 1.5}) {
            theme.setFontScale(scale);
            for (const AppTextStyle &style : applyFontScale(lightTextTheme(), scale)) {
                const QVariant font = fonts->property(qPrintable(style.name));
                QVERIFY2(font.isValid(), qPrintable(style.name));
                QCOMPARE(font.value<QFont>(), fontFor(style));
            }
        }
        QCOMPARE(changed.count(), 1); // 1.0 is the scale it already had
    }

    void fallsBackToInstalledCjkFonts()
    {
        // The families the theme names are not installed here; the Noto CJK fonts are.
        QCOMPARE(sansFamily(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(serifFamily(), QStringLiteral("Noto Serif CJK SC"));
        QCOMPARE(fontFor(lightTextTheme()[0]).family(), QStringLiteral("Noto Serif CJK SC"));
    }
};

KESTROVA_GUI_TEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
