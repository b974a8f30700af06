#pragma once

#include "event_wait.h"

#include <QElapsedTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <algorithm>

// Whether a window draws while nothing happens, and what keeps it drawing.
namespace testsupport {

namespace idle {

inline QString where(const QObject *object)
{
    QString file;
    for (const QObject *o = object; o && file.isEmpty(); o = o->parent()) {
        if (const QQmlContext *context = qmlContext(o))
            file = context->baseUrl().fileName();
    }
    QString name = object->objectName();
    for (const QObject *o = object->parent(); o && name.isEmpty(); o = o->parent())
        name = o->objectName().isEmpty() ? QString() : QStringLiteral("in ") + o->objectName();
    return QStringLiteral("%1 %2 (%3)").arg(QString::fromLatin1(object->metaObject()->className()), name, file);
}

inline bool shown(const QObject *object)
{
    const auto *item = qobject_cast<const QQuickItem *>(object);
    return item && item->isVisible() && item->window();
}

inline void collect(const QObject *object, QStringList &found, QSet<const QObject *> &seen)
{
    if (seen.contains(object))
        return;
    seen.insert(object);
    const auto on = [object](const char *property) { return object->property(property).toBool(); };
    if (object->inherits("QQuickAbstractAnimation") && on("running"))
        found << QStringLiteral("animation ") + where(object);
    else if (object->inherits("QQmlTimer") && on("running") && on("repeat"))
        found << QStringLiteral("repeating timer ") + where(object);
    else if (object->inherits("QQuickMaterialBusyIndicator") && on("running"))
        found << QStringLiteral("turning spinner ") + where(object);
    else if (object->inherits("QQuickProgressBar") && on("indeterminate") && shown(object))
        found << QStringLiteral("indeterminate progress ") + where(object);
    else if (object->inherits("QQuickAnimatedImage") && on("playing"))
        found << QStringLiteral("playing image ") + where(object);
    // Closed popups and their contents are children, not in the drawn tree.
    for (const QObject *child : object->children())
        collect(child, found, seen);
    if (const auto *item = qobject_cast<const QQuickItem *>(object)) {
        for (const QQuickItem *child : item->childItems())
            collect(child, found, seen);
    }
}

} // namespace idle

// Everything in the scene, shown or not, that makes frames or wake-ups on its own: running
// animations and animators, repeating timers, turning spinners, playing images.
inline QStringList animatingObjects(QQuickWindow *window)
{
    QStringList found;
    QSet<const QObject *> seen;
    idle::collect(window->contentItem(), found, seen);
    found.removeDuplicates();
    return found;
}

// The frames the window draws within `ms`, once it has drawn none for `quietMs` (at most
// `settleMs` of waiting): what a screen left open costs while nothing happens. A late answer
// from the service may draw once; what draws on its own draws again, so a window that drew is
// measured again, up to `windows` times, and the fewest frames count.
inline int framesWhileIdle(QQuickWindow *window, int ms = 2000, int quietMs = 700, int settleMs = kEventWaitMs,
                           int windows = 3)
{
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    int frames = 0;
    const QMetaObject::Connection counting = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        ++frames;
        sinceFrame.restart();
    });
    int fewest = -1;
    for (int measured = 0; measured < windows && fewest != 0; ++measured) {
        QElapsedTimer settling;
        settling.start();
        while (sinceFrame.elapsed() < quietMs && settling.elapsed() < settleMs)
            QTest::qWait(50);
        frames = 0;
        QTest::qWait(ms);
        fewest = fewest < 0 ? frames : std::min(fewest, frames);
    }
    QObject::disconnect(counting);
    return fewest;
}

} // namespace testsupport
