/*
 * Normalises stored locales, matches them to the interface languages and rounds the font scale.
 * The two-argument constructor replaces outdated codes, so parsed and listed locales compare in
 * the same form. A new language has to be added to supportedLocales(), isSupportedLocale() and
 * localeDisplayName() together, as each holds its own list.
 */
#include "app_locale.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

QString currentLanguage(const QString &code)
{
    // Deprecated ISO 639 codes written in their current form.
    if (code == QLatin1String("iw"))
        return QStringLiteral("he");
    if (code == QLatin1String("in"))
        return QStringLiteral("id");
    if (code == QLatin1String("ji"))
        return QStringLiteral("yi");
    if (code == QLatin1String("jw"))
        return QStringLiteral("jv");
    if (code == QLatin1String("mo"))
        return QStringLiteral("ro");
    return code;
}

QString currentCountry(const QString &code)
{
    static const QList<std::pair<QString, QString>> replaced = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    for (const auto &[old, now] : replaced) {
        if (code == old)
            return now;
    }
    return code;
}

} // namespace

// Both codes are replaced on the way in, so "iw" and "he" build equal locales. Matching is
// case-sensitive: "IW" would pass unchanged.
AppLocale::AppLocale(QString language, QString country)
    : languageCode(currentLanguage(language)), countryCode(currentCountry(country))
{
}

QString AppLocale::toStoredText() const
{
    return countryCode.isEmpty() ? languageCode : languageCode + QLatin1Char('_') + countryCode;
}

AppLocale parseStoredLocale(const QString &text)
{
    const QStringList pieces = text.split(QLatin1Char('_'));
    // Text without "_" gives one piece and so an empty country; empty text gives an empty language
    // too.
    return AppLocale(pieces.value(0), pieces.size() >= 2 ? pieces.at(1) : QString());
}

const QList<AppLocale> &supportedLocales()
{
    static const QList<AppLocale> locales = {AppLocale(QStringLiteral("en")), AppLocale(QStringLiteral("zh"))};
    return locales;
}

QString localeDisplayName(const AppLocale &locale)
{
    // Each language is named in itself, the same in both interfaces.
    if (locale.languageCode == QLatin1String("en"))
        return QStringLiteral("English");
    if (locale.languageCode == QLatin1String("zh"))
        return QStringLiteral("中文");
    return QCoreApplication::translate("AppLocale", "Unknown");
}

AppLocale resolveSupportedLocale(const AppLocale &preferred)
{
    for (const AppLocale &supported : supportedLocales()) {
        if (supported == preferred)
            return supported;
    }
    // The listed locales carry no country, so "zh_CN" fails the exact pass and finds "zh" here;
    // "fr" matches neither pass and gets "en", which must therefore stay first.
    for (const AppLocale &supported : supportedLocales()) {
        if (supported.languageCode == preferred.languageCode)
            return supported;
    }
    return supportedLocales().first();
}

bool isSupportedLocale(const AppLocale &locale)
{
    // The country is ignored, so "en_GB" counts as supported.
    return locale.languageCode == QLatin1String("en") || locale.languageCode == QLatin1String("zh");
}

AppLocalizations lookupAppLocalizations(const AppLocale &locale)
{
    if (isSupportedLocale(locale))
        return {locale.languageCode};
    throw UnsupportedLocaleError(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\"")
            .arg(locale.toStoredText())
            .toStdString());
}

double snapFontScale(double value)
{
    // Clamped before rounding: 1.26 becomes 12.6 steps, rounds to 13 and gives 1.3, while 0.3 is
    // raised to 0.8 first.
    const double clamped = std::clamp(value, 0.8, 1.5);
    return std::round(clamped / 0.1) * 0.1;
}
