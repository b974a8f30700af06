// Compiled once for every test program: Qt Test with its GUI, Widgets and Network parts is
// nearly half of a small test's compile.
#include <QSignalSpy>
#include <QTest>

#include "try_wait.h"
