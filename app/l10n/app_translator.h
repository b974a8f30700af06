#pragma once

#include "config/app_locale.h"

#include <QObject>
#include <QPointer>
#include <QTranslator>

class QQmlEngine;

// Applies the interface language: resolves the settings' locale against the two
// supported ones, installs the Chinese catalogue or none, and retranslates the screens.
class AppTranslator : public QObject {
    Q_OBJECT
public:
    explicit AppTranslator(QQmlEngine *engine, QObject *parent = nullptr);
    ~AppTranslator() override;

    // Returns the localisation now active.
    AppLocalizations apply(const AppLocale &preferred);
    AppLocalizations current() const { return m_current; }

private:
    QPointer<QQmlEngine> m_engine;
    QTranslator m_translator;
    bool m_installed = false;
    AppLocalizations m_current{QStringLiteral("zh")};
};
