#pragma once

#include <QQuickItem>
#include <QString>

namespace testsupport {

// The first item of that name below from, through the item tree (a repeater's delegates are
// not their view's QObject children), shown or not.
inline QQuickItem *findItem(QQuickItem *from, const QString &name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The same among shown items only: a hidden item hides what it holds.
inline QQuickItem *findShownItem(QQuickItem *from, const QString &name)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findShownItem(child, name))
            return found;
    }
    return nullptr;
}

inline bool shows(const QQuickItem *item) { return item && item->isVisible(); }

} // namespace testsupport
