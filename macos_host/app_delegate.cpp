/*
 * Owns the main window and the status item and decides how the program ends. The quit entry, the
 * window's host action and the end of the session all run through terminate, which asks
 * applicationShouldTerminate first. A refusal shows the window, hands the question to its channel
 * and leaves the program running; a later terminate passes once the channel reports the quit as
 * confirmed. Until awakeFromNib has made the window there is no guard to ask, and terminate goes
 * straight through.
 */
#include "app_delegate.h"

#include "clock.h"
#include "desktop_window_channel.h"
#include "main_engine_window.h"
#include "platform/single_instance.h"
#include "platform/status_item.h"

#include <QCoreApplication>

Q_LOGGING_CATEGORY(lcAppDelegate, "kestrova.host")

AppDelegate::AppDelegate(Engine *mainEngine, UserDefaults *defaults, Clock *clock,
                         std::function<void()> exitProcess, QObject *parent)
    : QObject(parent), m_mainEngine(mainEngine), m_defaults(defaults),
      m_clock(clock ? clock : Clock::system()),
      m_exitProcess(exitProcess ? std::move(exitProcess) : [] { QCoreApplication::quit(); })
{
}

// Defined here because the header only forward-declares MainEngineWindow, and unique_ptr needs the
// full type to delete it.
AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib()
{
    QPointer<AppDelegate> self = this;
    m_mainWindow = std::make_unique<MainEngineWindow>(
        m_mainEngine, m_defaults, MainEngineWindow::HostActions{[self]() {
                                                                   if (self)
                                                                       self->terminate();
                                                               },
                                                               m_clock});
    m_mainWindow->awakeFromNib();
    setupStatusItem();
}

void AppDelegate::setupStatusItem()
{
    // Without a tray m_statusItem stays null, so users of statusItem() have to allow for that.
    if (!StatusItem::isAvailable()) {
        qCInfo(lcAppDelegate) << "no system tray; closing the window minimises it instead";
        return;
    }
    m_statusItem = new StatusItem(this);
    m_statusItem->addEntry(QStringLiteral("showMainWindow"), [] { return tr("Show Kestrova"); },
                           [this]() { showMainWindow(); });
    m_statusItem->addSeparator();
    m_statusItem->addEntry(QStringLiteral("quitApp"), [] { return tr("Quit Kestrova"); }, [this]() { quitApp(); });
    m_statusItem->show();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        showMainWindow();
    else if (m_mainWindow)
        m_mainWindow->raise();
    return true;
}

void AppDelegate::followLaterLaunches(SingleInstance *instance)
{
    connect(instance, &SingleInstance::reopenRequested, this, [this]() {
        if (!m_mainWindow)
            return;
        // A minimised window can still report itself visible, so its state is checked too;
        // otherwise it would be raised but not restored.
        const bool shown = m_mainWindow->isVisible() && m_mainWindow->windowState() != Qt::WindowMinimized;
        applicationShouldHandleReopen(shown);
        m_mainWindow->requestActivate();
    });
}

void AppDelegate::showMainWindow()
{
    if (!m_mainWindow)
        return;
    m_mainWindow->showNormal();
    m_mainWindow->raise();
    m_mainWindow->requestActivate();
}

void AppDelegate::quitApp()
{
    terminate();
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    DesktopWindowChannel *channel = m_mainWindow ? m_mainWindow->desktopWindowChannel : nullptr;
    if (!channel || !channel->closeGuardEnabled() || channel->quitConfirmed())
        return TerminateReply::terminateNow;
    // The flag is looked at before requestQuit, so a logout is not held up by an unconfirmed
    // guard.
    if (m_sessionEnding)
        return TerminateReply::terminateNow;
    // The window comes up before the request, so the application can put its question where the
    // user sees it.
    showMainWindow();
    channel->requestQuit();
    return TerminateReply::terminateCancel;
}

void AppDelegate::terminate()
{
    if (m_terminated)
        return;
    if (applicationShouldTerminate() == TerminateReply::terminateCancel)
        return;
    // Set before the teardown, so a willTerminate slot that calls terminate again returns at once
    // and m_exitProcess runs a single time.
    m_terminated = true;
    applicationWillTerminate();
    m_exitProcess();
}

void AppDelegate::terminateForSessionEnd()
{
    m_sessionEnding = true;
    terminate();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_mainWindow) {
        // Stops the mock-interview audio engine; no event reaches the application now.
        if (MacMockInterviewAudioChannel *channel = m_mainWindow->mockInterviewAudioChannel)
            channel->tearDown();
        m_mainWindow->saveFrame();
    }
    emit willTerminate();
}
