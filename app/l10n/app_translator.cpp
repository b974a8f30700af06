#include "app_translator.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcAppTranslator, "kestrova.l10n")

AppTranslator::AppTranslator(QQmlEngine *engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    // The source texts are English; Chinese, the default, comes from the catalogue.
    if (m_translator.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm"))) {
        m_installed = QCoreApplication::installTranslator(&m_translator);
    } else {
        qCWarning(lcAppTranslator) << "Chinese catalogue missing from the resources";
    }
}

AppTranslator::~AppTranslator()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}

AppLocalizations AppTranslator::apply(const AppLocale &preferred)
{
    const AppLocalizations next = lookupAppLocalizations(resolveSupportedLocale(preferred));
    if (next.localeName == m_current.localeName)
        return m_current;
    m_current = next;
    if (next.isChinese() && !m_installed && !m_translator.isEmpty())
        m_installed = QCoreApplication::installTranslator(&m_translator);
    else if (!next.isChinese() && m_installed)
        m_installed = !QCoreApplication::removeTranslator(&m_translator);
    if (m_engine)
        m_engine->retranslate();
    return m_current;
}
