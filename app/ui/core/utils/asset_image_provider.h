#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

// The app's own pictures (the module's `assets/` folder), as "image://asset/<path>".
// Qt's loader lists every image format the first time it reads a file, which loads every
// image plugin and its libraries; these pictures name their format in their suffix, so only
// that one plugin is asked. Sizes follow Qt's loader for a stretched Image: a vector picture is
// drawn at the requested size (one side given, the other keeps the ratio), a raster one is only
// ever scaled down and keeps its ratio.
class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Registers the provider once per engine.
    static void install(QQmlEngine &engine);
};
