#pragma once

#include "config/app_locale.h"

#include <QObject>
#include <QPointer>
#include <QTranslator>

#include <memory>
#include <vector>

class QQmlEngine;

// Applies the interface language: resolves the settings' locale against the two
// supported ones, installs the Chinese catalogues (the app's and Qt's own, which the file
// dialog and standard buttons use) or none, and retranslates the screens. The English plural
// forms are installed for the whole process at start (app_translator.cpp).
class AppTranslator : public QObject {
    Q_OBJECT
public:
    explicit AppTranslator(QQmlEngine *engine, QObject *parent = nullptr);
    ~AppTranslator() override;

    // Returns the localisation now active.
    AppLocalizations apply(const AppLocale &preferred);
    AppLocalizations current() const { return m_current; }

private:
    void install(bool chinese);

    QPointer<QQmlEngine> m_engine;
    // The app's catalogue first; Qt's as far as the system has them.
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    bool m_installed = false;
    AppLocalizations m_current{QStringLiteral("zh")};
};
