#pragma once

#include <QStringList>

class QQmlEngine;

// The QML modules the screens import, and the ones Qt's own dialogs load only when they
// open (the file dialog's folder model): a missing one would otherwise fail late, inside Qt.
QStringList requiredQmlModules();

// The modules of the list that are not on the engine's import path, each logged as a critical
// error with what to install. Loads none of them. Never aborts.
QStringList reportMissingQmlModules(QQmlEngine &engine, const QStringList &modules = requiredQmlModules());
