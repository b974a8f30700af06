#pragma once

#include <QTest>

// Prepares the process before the application object exists: the display that the CTest
// fixture started for tests labelled "display", offscreen rendering otherwise, and a
// private HOME and settings location so nothing touches the developer's own files.
namespace testsupport {
void prepareEnvironment();
}

#define KESTROVA_TEST_MAIN_IMPL(TestObject, AppType)                                \
    int main(int argc, char *argv[])                                               \
    {                                                                              \
        testsupport::prepareEnvironment();                                         \
        AppType app(argc, argv);                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                   \
        TestObject tc;                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                 \
        return QTest::qExec(&tc, argc, argv);                                      \
    }

// Non-GUI tests.
#define KESTROVA_TEST_MAIN(TestObject) KESTROVA_TEST_MAIN_IMPL(TestObject, QCoreApplication)
// Tests that need Qt GUI or Quick (offscreen, or the fixture's Xvfb when labelled display).
#define KESTROVA_GUI_TEST_MAIN(TestObject) KESTROVA_TEST_MAIN_IMPL(TestObject, QApplication)
