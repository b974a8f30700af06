#pragma once

#include <QAccessible>
#include <QDebug>
#include <QQuickItem>
#include <QString>

namespace testsupport {

// Presses item the way assistive technology does, when it answers to accessibleName; the
// kit's button is read out through the control inside it. False, with a line saying what it
// answers to, otherwise.
inline bool pressByAccessibleName(QQuickItem *item, const QString &accessibleName)
{
    if (!item)
        return false;
    if (QQuickItem *inner = item->findChild<QQuickItem *>(QStringLiteral("buttonControl")))
        item = inner;
    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(item);
    if (!control || !control->actionInterface() || control->text(QAccessible::Name) != accessibleName) {
        qWarning() << item->objectName() << "answers to" << (control ? control->text(QAccessible::Name) : QString());
        return false;
    }
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace testsupport
