/*
 * Steers Qt and the home directories purely through environment variables, so child processes
 * started later inherit the same settings.
 */
#include "test_environment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace testsupport {

void prepareEnvironment()
{
    // Where the Xvfb fixture wrote its display number.
    const QByteArray displayFile = qgetenv("KESTROVA_DISPLAY_FILE");
    // A named display file wins even over a preset QT_QPA_PLATFORM. If it cannot be opened or
    // holds only whitespace, the platform variables stay as they were.
    if (!displayFile.isEmpty()) {
        QFile file(QString::fromLocal8Bit(displayFile));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray display = file.readAll().trimmed();
            if (!display.isEmpty()) {
                // The file holds the bare number, so "99" and a newline become ":99".
                qputenv("DISPLAY", ":" + display);
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
        }
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Each test process gets its own home: settings, keychain fallback and caches stay private.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kestrova-test-home-XXXXXX"));
    // Being static, the directory outlives this call and is removed at normal exit. A non-empty
    // KESTROVA_KEEP_HOME leaves the caller's home in place.
    if (home.isValid() && qEnvironmentVariableIsEmpty("KESTROVA_KEEP_HOME")) {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    }
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
}

} // namespace testsupport
