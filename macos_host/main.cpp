#include "app_delegate.h"
#include "build_settings/app_version.h"
#include "engine.h"
#include "logging.h"
#include "main/app_entry.h"
#include "main_engine_window.h"
#include "platform/single_instance.h"
#include "platform/unix_signal_watcher.h"
#include "platform/user_defaults.h"
#include "platform/window_icon.h"

#include <QApplication>
#include <QSessionManager>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    installKestrovaMessageHandler();
    prepareAppProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVA_APP_VERSION));
    // The desktop entry a window manager matches the window to.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brevant.kestrova"));
    // The program keeps running with its status item when the window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(QStringLiteral("kestrova-%1").arg(::getuid()));
    QTextStream err(stderr);
    if (instance.handOverToRunningInstance(err))
        return 0;
    instance.listen();

    registerAppEntryPoints();
    UserDefaults defaults;
    Engine engine(QStringLiteral("main"));
    AppDelegate delegate(&engine, &defaults);
    delegate.awakeFromNib();
    delegate.mainWindow()->show();
    // The window's own icon follows the first page: decoding it and handing it to the window
    // system would hold that page up.
    engine.addPostFrameCallback([] {
        QApplication::setWindowIcon(windowIconFromFile(QStringLiteral(":/icons/com.brevant.kestrova.png")));
    });

    delegate.followLaterLaunches(&instance);
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &delegate,
                     [&delegate](int) { delegate.terminateForSessionEnd(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager &) { delegate.terminateForSessionEnd(); });

    return app.exec();
}
