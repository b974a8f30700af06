#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

// A locale as the settings keep it: a language code and an optional country code, both
// in their current (non-deprecated) form.
struct AppLocale {
    QString languageCode;
    QString countryCode;

    AppLocale() = default;
    AppLocale(QString language, QString country = {});
    // "zh" or "zh_CN".
    QString toStoredText() const;
    bool operator==(const AppLocale &) const = default;
};

// "en_US_POSIX" → en / US; pieces past the second are ignored.
AppLocale parseStoredLocale(const QString &text);

const QList<AppLocale> &supportedLocales(); // en, zh
// The language's name in itself ("English", or Chinese written in Chinese), else "Unknown"
// in the interface language.
QString localeDisplayName(const AppLocale &locale);
// Exact match of language and country, else the language alone, else the first (English).
AppLocale resolveSupportedLocale(const AppLocale &preferred);

// The localisation of one of the two interface languages.
struct AppLocalizations {
    QString localeName; // "en" or "zh"
    bool isChinese() const { return localeName == QLatin1String("zh"); }
};

class UnsupportedLocaleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

bool isSupportedLocale(const AppLocale &locale);
// Throws UnsupportedLocaleError for a language other than en and zh.
AppLocalizations lookupAppLocalizations(const AppLocale &locale);

// Clamped to 0.8…1.5 and snapped to tenths, halves away from zero, in double precision.
double snapFontScale(double value);
