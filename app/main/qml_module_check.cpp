#include "qml_module_check.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>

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
    QStringList missing;
    for (const QString &module : modules) {
        QQmlComponent probe(&engine);
        probe.setData(QStringLiteral("import QtQml\nimport %1\nQtObject {}\n").arg(module).toUtf8(),
                      QUrl(QStringLiteral("qrc:/kestrova-module-check.qml")));
        if (!probe.isError())
            continue;
        missing << module;
        qCCritical(lcQmlModules).noquote()
            << QStringLiteral("QML module %1 is missing (%2); screens that use it will not work. "
                              "Install the system package that provides it (scripts/install-deps.sh lists them).")
                   .arg(module, probe.errorString().trimmed());
    }
    return missing;
}
