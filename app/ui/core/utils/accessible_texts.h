#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Puts the plain texts of a part of a screen on the accessibility bus: Qt 6.4 leaves a Text
// off it unless the Text names itself. Each shown Text without a name of its own gets its text
// as its name and keeps it as the text changes; texts that say they are ignored stay off.
class AccessibleTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Every Text under root (root included). Safe to call again: a Text is named once.
    Q_INVOKABLE void expose(QQuickItem *root);
};
