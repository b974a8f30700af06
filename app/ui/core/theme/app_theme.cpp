/*
 * Turns the design's colours, sizes and weights into the values QML paints with. Button variants
 * and badge tones map to colour sets, while text styles go through fontFor() to become a QFont.
 * AppTheme holds the scaled style table and its fonts object reads that same table through a
 * pointer, so the table must be replaced before either one signals a change. Fonts requested by
 * size bypass the table and apply the scale themselves, except the unscaled ones.
 */
#include "app_theme.h"

#include <QFontDatabase>
#include <QMetaProperty>
#include <QQmlEngine>

AppButtonColors buttonColors(AppButtonVariant variant)
{
    switch (variant) {
    case AppButtonVariant::secondary:
        return {AppPalette::surface, AppPalette::ink, AppPalette::strongBorder};
    case AppButtonVariant::text:
        return {Qt::transparent, AppPalette::accent, Qt::transparent};
    case AppButtonVariant::danger:
        return {AppPalette::danger, AppPalette::surface, Qt::transparent};
    // Primary leaves the switch so that the final return also covers a value outside the enum.
    case AppButtonVariant::primary:
        break;
    }
    return {AppPalette::ink, AppPalette::surface, Qt::transparent};
}

AppBadgeColors badgeColors(AppBadgeTone tone)
{
    switch (tone) {
    case AppBadgeTone::success:
        return {QColor(0xFFE4F3EA), QColor(0xFF0A6E3A), Qt::transparent};
    case AppBadgeTone::warning:
        return {QColor(0xFFFEF1D6), QColor(0xFFA0470A), Qt::transparent};
    case AppBadgeTone::danger:
        return {QColor(0xFFFEECEC), QColor(0xFFB91C1C), Qt::transparent};
    case AppBadgeTone::accent:
        return {QColor(0xFFFAEFEB), QColor(0xFFB0512E), Qt::transparent};
    case AppBadgeTone::live:
        return {QColor(0xFFE4F3EA), QColor(0xFF0A6E3A), QColor(0xFF18A957)};
    case AppBadgeTone::neutral:
        break;
    }
    return {AppPalette::lightFill, AppPalette::secondaryText, Qt::transparent};
}

AppTextTheme lightTextTheme()
{
    using P = QColor;
    const P ink = AppPalette::ink;
    const P secondary = AppPalette::secondaryText;
    // AppThemeFonts reads these rows by index, 0 for displayLarge to 14 for labelSmall, so moving
    // a row silently changes what a property returns.
    return {{
        {QStringLiteral("displayLarge"), 57, 400, ink, -0.25, true},
        {QStringLiteral("displayMedium"), 45, 400, ink, 0, true},
        {QStringLiteral("displaySmall"), 36, 400, ink, 0, true},
        {QStringLiteral("headlineLarge"), 32, 500, ink, 0, false},
        {QStringLiteral("headlineMedium"), 28, 500, ink, 0, false},
        {QStringLiteral("headlineSmall"), 18, 400, ink, 0, false},
        {QStringLiteral("titleLarge"), 24, 600, ink, 0, false},
        {QStringLiteral("titleMedium"), 20, 600, ink, 0.15, false},
        {QStringLiteral("titleSmall"), 18, 600, ink, 0.1, false},
        {QStringLiteral("bodyLarge"), 18, 500, ink, 0.15, false},
        {QStringLiteral("bodyMedium"), 16, 500, ink, 0.25, false},
        {QStringLiteral("bodySmall"), 14, 500, secondary, 0.4, false},
        {QStringLiteral("labelLarge"), 18, 400, secondary, 0.1, false},
        {QStringLiteral("labelMedium"), 14, 500, secondary, 0.5, false},
        // Not fixed by the design language: one step below the medium label.
        {QStringLiteral("labelSmall"), 12, 500, secondary, 0.5, false},
    }};
}

AppTextTheme applyFontScale(AppTextTheme theme, double scale)
{
    for (AppTextStyle &style : theme)
        style.size *= scale;
    return theme;
}

namespace {

QString pickFamily(const QString &preferred, const QString &fallback)
{
    // The family list is read once, on the first call; a font added later is not noticed while the
    // process runs.
    static const QStringList installed = QFontDatabase::families();
    return installed.contains(preferred, Qt::CaseInsensitive) ? preferred : fallback;
}

QFont::Weight toQtWeight(int weight)
{
    // Qt 6 weights share the CSS scale, so 600 casts directly to DemiBold.
    return QFont::Weight(weight);
}

} // namespace

QString sansFamily()
{
    return pickFamily(QStringLiteral("MiSans"), QStringLiteral("Noto Sans CJK SC"));
}

QString serifFamily()
{
    return pickFamily(QStringLiteral("SourceHanSerifSC"), QStringLiteral("Noto Serif CJK SC"));
}

QFont fontFor(const AppTextStyle &style)
{
    QFont font(style.serif ? serifFamily() : sansFamily());
    // Pixel sizes must be whole and above zero: 14 at scale 1.1 is 15.4 and becomes 15, and
    // anything smaller than 1 is held at 1.
    font.setPixelSize(qMax(1, qRound(style.size)));
    font.setWeight(toQtWeight(style.weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

AppTheme::AppTheme(QObject *parent) : QObject(parent), m_styles(lightTextTheme()) {}

void AppTheme::setFontScale(double scale)
{
    if (qFuzzyCompare(scale, m_fontScale))
        return;
    m_fontScale = scale;
    // Scaling starts from the base table, not from m_styles, so steps do not compound: 16 at 1.5
    // and then at 2.0 gives 32, not 48.
    m_styles = applyFontScale(lightTextTheme(), scale);
    emit changed();
    // Bindings on the named fonts listen to the fonts object's own signal, which the theme's
    // signal does not reach.
    emit m_fonts.changed();
}

double AppTheme::boundFontScale() const
{
    // A C++ getter called inside an invokable leaves the binding nothing to watch, so the read of
    // fontScale is reported to the engine by hand. Without an engine the plain value is enough.
    if (const QQmlEngine *engine = qmlEngine(this)) {
        static const QMetaProperty scale =
            staticMetaObject.property(staticMetaObject.indexOfProperty("fontScale"));
        engine->captureProperty(const_cast<AppTheme *>(this), scale);
    }
    return m_fontScale;
}

QFont AppTheme::font(double pixelSize, int weight) const
{
    return fontFor({QString(), pixelSize * boundFontScale(), weight, AppPalette::ink, 0, false});
}

QFont AppTheme::serifFont(double pixelSize, int weight) const
{
    return fontFor({QString(), pixelSize * boundFontScale(), weight, AppPalette::ink, 0, true});
}

QFont AppTheme::unscaledFont(double pixelSize, int weight) const
{
    return fontFor({QString(), pixelSize, weight, AppPalette::ink, 0, false});
}

AppButtonColors AppTheme::buttonColors(int variant) const
{
    // QML passes a plain int, so -1 or 4 falls back to primary. The range check relies on danger
    // staying the last enumerator.
    const auto v = variant >= 0 && variant <= int(AppButtonVariant::danger) ? AppButtonVariant(variant)
                                                                           : AppButtonVariant::primary;
    return ::buttonColors(v);
}

AppBadgeColors AppTheme::badgeColors(int tone) const
{
    // Same guard as for buttons, with live as the last enumerator and neutral as the fallback.
    const auto t = tone >= 0 && tone <= int(AppBadgeTone::live) ? AppBadgeTone(tone) : AppBadgeTone::neutral;
    return ::badgeColors(t);
}
