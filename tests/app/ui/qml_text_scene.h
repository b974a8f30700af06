#pragma once

#include "kestrova_qml_module.h"

#include <QDebug>
#include <QFile>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

// Shows a scene written as QML text: saved as Scene.qml under `dir`, with the Kestrova module
// importable and `properties` set on its root. False, with the errors logged, when it does not
// load or show.
inline bool showQmlTextScene(QQuickView &view, const QTemporaryDir &dir, const char *scene,
                             const QVariantMap &properties = {})
{
    testsupport::requireKestrovaQmlModule();
    QFile file(dir.filePath(QStringLiteral("Scene.qml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(scene) < 0)
        return false;
    file.close();
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    if (!properties.isEmpty())
        view.setInitialProperties(properties);
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    if (view.status() != QQuickView::Ready) {
        for (const auto &e : view.errors())
            qWarning() << e.toString();
        return false;
    }
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}
