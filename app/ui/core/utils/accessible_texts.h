#pragma once

class QQmlContext;
class QQuickItem;

// Puts the plain texts of a part of a screen on the accessibility bus: Qt 6.4 leaves a Text
// off it unless the Text names itself. Each shown Text under root (root included) without a
// name of its own gets its text as its name and keeps it as the text changes; texts that say
// they are ignored stay off. Safe to call again: a Text is named once. The context resolves
// the Accessible attached type (a context whose file imports QtQuick).
void exposeAccessibleTexts(QQuickItem *root, QQmlContext *context);
