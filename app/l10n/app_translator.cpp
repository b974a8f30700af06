#include "app_translator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcAppTranslator, "kestrova.l10n")

namespace {

// English is the source language: its catalogue holds only the plural forms of counted texts
// ("%n line(s)"), so it is installed once for the process, under everything else. A Chinese
// catalogue installed later answers first.
void installEnglishPlurals()
{
    auto *plurals = new QTranslator(QCoreApplication::instance());
    if (plurals->load(QStringLiteral(":/i18n/kestrova_en.qm"))) {
        QCoreApplication::installTranslator(plurals);
    } else {
        qCWarning(lcAppTranslator) << "English plural forms missing from the resources";
        delete plurals;
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installEnglishPlurals)

AppTranslator::AppTranslator(QQmlEngine *engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    // The source texts are English; Chinese, the default, comes from the catalogue.
    auto own = std::make_unique<QTranslator>();
    if (own->load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")))
        m_translators.push_back(std::move(own));
    else
        qCWarning(lcAppTranslator) << "Chinese catalogue missing from the resources";
    // Qt's own texts: the file dialog, the standard buttons.
    const QString qtCatalogues = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_zh_CN", "qtdeclarative_zh_CN"}) {
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(QLatin1String(name), qtCatalogues))
            m_translators.push_back(std::move(qt));
        else
            qCInfo(lcAppTranslator) << "Qt catalogue" << name << "not found in" << qtCatalogues;
    }
    install(true);
}

AppTranslator::~AppTranslator()
{
    install(false);
}

void AppTranslator::install(bool chinese)
{
    if (chinese == m_installed)
        return;
    for (const auto &translator : m_translators) {
        if (chinese)
            QCoreApplication::installTranslator(translator.get());
        else
            QCoreApplication::removeTranslator(translator.get());
    }
    m_installed = chinese;
}

AppLocalizations AppTranslator::apply(const AppLocale &preferred)
{
    const AppLocalizations next = lookupAppLocalizations(resolveSupportedLocale(preferred));
    if (next.localeName == m_current.localeName)
        return m_current;
    m_current = next;
    install(next.isChinese());
    if (m_engine)
        m_engine->retranslate();
    return m_current;
}
