#pragma once

#include "config/app_locale.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <functional>
#include <memory>

class PreferencesStore;

// The interface language and font scale, kept in the preferences store. Reports "zh" and
// 1.0 until initialize() has loaded the stored settings.
class AppSettingsProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString locale READ locale NOTIFY changed FINAL)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed FINAL)
    Q_PROPERTY(QString currentLocaleName READ getCurrentLocaleName NOTIFY changed FINAL)
public:
    static constexpr auto kLocaleKey = "app_locale";
    static constexpr auto kFontScaleKey = "app_font_scale";

    using StoreProvider = std::function<std::shared_ptr<PreferencesStore>()>;
    // Without a provider the process's shared store is used.
    explicit AppSettingsProvider(StoreProvider store = {}, QObject *parent = nullptr);
    explicit AppSettingsProvider(QObject *parent) : AppSettingsProvider(StoreProvider(), parent) {}

    // Stored text form: "zh" or "zh_CN".
    QString locale() const { return m_locale.toStoredText(); }
    AppLocale appLocale() const { return m_locale; }
    double fontScale() const { return m_fontScale; }
    QString getCurrentLocaleName() const { return localeDisplayName(m_locale); }

    virtual QCoro::Task<> initialize();
    QCoro::Task<> setLocale(AppLocale locale);
    QCoro::Task<> setFontScale(double value);
    Q_INVOKABLE void chooseLocale(const QString &storedText);
    Q_INVOKABLE void chooseFontScale(double value);
    virtual void dispose() {}

signals:
    void changed();
    // The preferences file could not be read and a fresh one took its place: the settings are
    // back to their defaults. Raised once, by initialize(), after changed().
    void preferencesReset();

protected:
    AppLocale m_locale{QStringLiteral("zh")};
    double m_fontScale = 1.0;

private:
    std::shared_ptr<PreferencesStore> store();
    StoreProvider m_storeProvider;
};
