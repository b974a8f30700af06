#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class Clock;
class Engine;
class MainEngineWindow;
class SingleInstance;
class StatusItem;
class UserDefaults;

Q_DECLARE_LOGGING_CATEGORY(lcAppDelegate)

// The program's delegate: status item, reopen, and the quit guard that puts a user's quit
// to the application while it holds the close guard.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { terminateNow, terminateCancel };

    // exitProcess ends the event loop; tests pass their own.
    AppDelegate(Engine *mainEngine, UserDefaults *defaults, Clock *clock = nullptr,
                std::function<void()> exitProcess = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Creates and wires the main window, then the status item.
    void awakeFromNib();
    MainEngineWindow *mainWindow() const { return m_mainWindow.get(); }
    StatusItem *statusItem() const { return m_statusItem; }

    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();

    void showMainWindow();
    // A later launch of the program reopens this one: its window comes to the front and
    // takes the keyboard, as when the program is activated elsewhere.
    void followLaterLaunches(SingleInstance *instance);
    void quitApp();
    // The program's terminate: asks the quit guard, then ends.
    void terminate();
    // Logout, restart or shutdown: never held up by the application.
    void terminateForSessionEnd();
    bool isSessionEnding() const { return m_sessionEnding; }

signals:
    void willTerminate();

private:
    void setupStatusItem();

    Engine *m_mainEngine;
    UserDefaults *m_defaults;
    Clock *m_clock;
    std::function<void()> m_exitProcess;
    std::unique_ptr<MainEngineWindow> m_mainWindow;
    StatusItem *m_statusItem = nullptr;
    bool m_sessionEnding = false;
    bool m_terminated = false;
};
