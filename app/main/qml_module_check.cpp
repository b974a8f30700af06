#include "qml_module_check.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QQmlEngine>

#include <algorithm>

Q_LOGGING_CATEGORY(lcQmlModules, "kestrova.main")

QStringList requiredQmlModules()
{
    // The web view's modules are left to the captcha page, which reports its own load
    // failure: loading them here would put the web engine on the path to the first frame.
    return {QStringLiteral("QtQuick"),
            QStringLiteral("QtQuick.Controls"),
            QStringLiteral("QtQuick.Controls.Material"),
            QStringLiteral("QtQuick.Layouts"),
            QStringLiteral("QtQuick.Dialogs"),
            QStringLiteral("Qt.labs.folderlistmodel")};
}

QStringList reportMissingQmlModules(QQmlEngine &engine, const QStringList &modules)
{
    // Found on the import path is enough: importing would load every module's plugin (the
    // file dialog's among them) into a process that may never open that screen.
    const QStringList importPaths = engine.importPathList();
    QStringList missing;
    for (const QString &module : modules) {
        const QString relative = QString(module).replace(QLatin1Char('.'), QLatin1Char('/')) + QStringLiteral("/qmldir");
        const bool found = std::any_of(importPaths.cbegin(), importPaths.cend(), [&](QString path) {
            if (path.startsWith(QLatin1String("qrc:")))
                path.remove(0, 3);
            return QFileInfo::exists(path + QLatin1Char('/') + relative);
        });
        if (found)
            continue;
        missing << module;
        qCCritical(lcQmlModules).noquote()
            << QStringLiteral("QML module %1 is missing (no %2 on the import path); screens that use it will not "
                              "work. Install the system package that provides it (scripts/install-deps.sh lists them).")
                   .arg(module, relative);
    }
    return missing;
}
