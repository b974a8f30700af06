#pragma once

#include "clock.h"
#include "method_channel.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcDesktopWindowChannel)

// Lets the application take over the main window's close button and the program's quit
// while it has something to finish, and hide the window or quit by itself.
class DesktopWindowChannel : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannelName = QStringLiteral("com.brevant.kestrova/desktop_window");
    static constexpr qint64 kReplyTimeoutMs = 15000;

    struct Platform {
        // Hides the main window (orderOut).
        std::function<void(QWindow *)> hideWindow;
        // Starts the program's terminate, which passes the quit guard once quitConfirmed.
        std::function<void()> terminate;
        Clock *clock = nullptr;
    };

    static DesktopWindowChannel *registerWith(BinaryMessenger *messenger, QWindow *window,
                                           Platform platform, QObject *parent = nullptr);

    bool closeGuardEnabled() const { return m_closeGuardEnabled; }
    bool quitConfirmed() const { return m_quitConfirmed; }
    bool awaitingReply() const { return m_awaitingReply; }

    void requestClose();
    void requestQuit();

private:
    DesktopWindowChannel(BinaryMessenger *messenger, QWindow *window, Platform platform, QObject *parent);
    void handle(const MethodCall &call, const MethodReply &reply);
    void ask(const QString &method, std::function<void()> fallback);

    MethodChannel m_channel;
    QPointer<QWindow> m_window;
    Platform m_platform;
    bool m_closeGuardEnabled = false;
    bool m_quitConfirmed = false;
    bool m_awaitingReply = false;
};
