/*
 * Searches Qt's library paths in order for the camera plugin and hands out the first one whose
 * root object casts to CameraModule, searching once and giving later callers the same result.
 */
#include "camera_module_loader.h"

#include "camera_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPluginLoader>

Q_LOGGING_CATEGORY(lcCameraModule, "kestrova.camera.module")

namespace {

CameraModule *loadCameraModule()
{
    const QString fileName = QStringLiteral("kestrova/libkestrova_camera.so");
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: what it made may outlive any one screen.
        auto *loader = new QPluginLoader(path, QCoreApplication::instance());
        // instance() loads the library and gives null if that fails; a plugin with another
        // interface fails the cast. Either way the search goes on to the next folder.
        if (auto *module = qobject_cast<CameraModule *>(loader->instance()))
            return module;
        qCWarning(lcCameraModule).noquote() << "The camera module cannot be loaded:" << loader->errorString();
        delete loader;
    }
    qCWarning(lcCameraModule).noquote() << "No camera module in" << QCoreApplication::libraryPaths();
    return nullptr;
}

} // namespace

CameraModule *cameraModule()
{
    static CameraModule *const module = loadCameraModule();
    return module;
}
