#pragma once

#include <QIcon>
#include <QString>

// The window icon, read from its PNG whenever a window is given it and kept nowhere after: the
// window system holds each window's copy, so a decoded icon (256 KiB at 256 px) need not stay
// in the program for its whole life, as a QIcon made from the file would keep it.
QIcon windowIconFromFile(const QString &path);
