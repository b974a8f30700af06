#include "app_settings_provider.h"

#include "data/services/preferences/preferences_store.h"
#include "utils/app_exception.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcAppSettings, "kestrova.settings")

AppSettingsProvider::AppSettingsProvider(StoreProvider store, QObject *parent)
    : QObject(parent), m_storeProvider(std::move(store))
{
}

std::shared_ptr<PreferencesStore> AppSettingsProvider::store()
{
    return m_storeProvider ? m_storeProvider() : PreferencesStore::shared();
}

QCoro::Task<> AppSettingsProvider::initialize()
{
    const auto prefs = store();
    bool reset = false;
    try {
        const std::optional<QString> stored = prefs->getString(QLatin1String(kLocaleKey));
        if (!stored) {
            m_locale = AppLocale(QStringLiteral("zh"));
            if (!prefs->setString(QLatin1String(kLocaleKey), m_locale.toStoredText()))
                qCWarning(lcAppSettings) << "could not store the default language";
        } else {
            m_locale = parseStoredLocale(*stored);
        }
        // Another build may have written a scale outside the range: used as it is. Text
        // that is not a number reads as absent.
        m_fontScale = prefs->getDouble(QLatin1String(kFontScaleKey)).value_or(1.0);
        reset = prefs->takeResetNotice();
    } catch (const AppException &e) {
        qCWarning(lcAppSettings) << "settings not readable, defaults kept:" << e.toString();
    }
    emit changed();
    // After changed(): whoever tells the user does so in the language just applied.
    if (reset)
        emit preferencesReset();
    co_return;
}

QCoro::Task<> AppSettingsProvider::setLocale(AppLocale locale)
{
    if (locale == m_locale)
        co_return;
    m_locale = locale;
    // A failed write keeps the new value for this run.
    if (!store()->setString(QLatin1String(kLocaleKey), locale.toStoredText()))
        qCWarning(lcAppSettings) << "could not store the language";
    emit changed();
}

QCoro::Task<> AppSettingsProvider::setFontScale(double value)
{
    // NaN compares unequal to every scale, the current one included: it would be stored as
    // "nan" and announced on every call. Neither it nor an infinity is a scale.
    if (!std::isfinite(value)) {
        qCWarning(lcAppSettings) << "font scale ignored: not a finite number";
        co_return;
    }
    const double snapped = snapFontScale(value);
    if (snapped == m_fontScale)
        co_return;
    m_fontScale = snapped;
    if (!store()->setDouble(QLatin1String(kFontScaleKey), snapped))
        qCWarning(lcAppSettings) << "could not store the font scale";
    emit changed();
}

void AppSettingsProvider::chooseLocale(const QString &storedText)
{
    setLocale(parseStoredLocale(storedText));
}

void AppSettingsProvider::chooseFontScale(double value)
{
    setFontScale(value);
}
