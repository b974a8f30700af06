/*
 * Puts the close and quit questions to the application over a method channel, and carries out the
 * application's own calls to set the close guard, hide the window or quit. requestClose and
 * requestQuit both go through ask, which keeps one question open at a time and falls back to the
 * native action unless the application answers true in time. The guard and quit-confirmed flags
 * are only kept here, for callers to read.
 */
#include "desktop_window_channel.h"

#include <QTimer>

Q_LOGGING_CATEGORY(lcDesktopWindowChannel, "kestrova.host.window")

DesktopWindowChannel *DesktopWindowChannel::registerWith(BinaryMessenger *messenger, QWindow *window,
                                                      Platform platform, QObject *parent)
{
    auto *channel = new DesktopWindowChannel(messenger, window, std::move(platform), parent);
    QPointer<DesktopWindowChannel> weak = channel;
    channel->m_channel.setMethodCallHandler([weak](const MethodCall &call, const MethodReply &reply) {
        if (!weak) {
            reply.notImplemented();
            return;
        }
        weak->handle(call, reply);
    });
    return channel;
}

DesktopWindowChannel::DesktopWindowChannel(BinaryMessenger *messenger, QWindow *window,
                                           Platform platform, QObject *parent)
    : QObject(parent), m_channel(kChannelName, messenger), m_window(window), m_platform(std::move(platform))
{
    if (!m_platform.clock)
        m_platform.clock = Clock::system();
}

void DesktopWindowChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method == QLatin1String("setCloseGuard")) {
        // Only a real Boolean switches the guard on.
        const QVariant enabled = call.arguments.toMap().value(QStringLiteral("enabled"));
        // Arguments that are no map, or a value such as 1 or "true", switch the guard off instead
        // of leaving it as it was; the reply is success either way.
        m_closeGuardEnabled = call.arguments.typeId() == QMetaType::QVariantMap
            && enabled.typeId() == QMetaType::Bool && enabled.toBool();
        reply.success();
    } else if (call.method == QLatin1String("hideWindow")) {
        if (m_window && m_platform.hideWindow)
            m_platform.hideWindow(m_window);
        reply.success();
    } else if (call.method == QLatin1String("quit")) {
        reply.success();
        QPointer<DesktopWindowChannel> weak = this;
        // Terminating waits for the next turn of the event loop, so the reply above is handed over
        // first.
        QTimer::singleShot(0, this, [weak]() {
            if (!weak)
                return;
            // Set before terminate, because the quit guard lets the program end only once this is
            // true.
            weak->m_quitConfirmed = true;
            if (weak->m_platform.terminate)
                weak->m_platform.terminate();
        });
    } else {
        reply.notImplemented();
    }
}

void DesktopWindowChannel::requestClose()
{
    QPointer<DesktopWindowChannel> weak = this;
    ask(QStringLiteral("closeRequested"), [weak]() {
        if (weak && weak->m_window && weak->m_platform.hideWindow)
            weak->m_platform.hideWindow(weak->m_window);
    });
}

void DesktopWindowChannel::requestQuit()
{
    QPointer<DesktopWindowChannel> weak = this;
    ask(QStringLiteral("quitRequested"), [weak]() {
        if (!weak)
            return;
        weak->m_quitConfirmed = true;
        if (weak->m_platform.terminate)
            weak->m_platform.terminate();
    });
}

void DesktopWindowChannel::ask(const QString &method, std::function<void()> fallback)
{
    // A close or quit asked for while a question is open is dropped, not queued.
    if (m_awaitingReply)
        return;
    m_awaitingReply = true;
    auto completed = std::make_shared<bool>(false);
    QPointer<DesktopWindowChannel> weak = this;
    // Runs for whichever comes first, the reply or the timeout. After a timeout at 15 s, a reply
    // at 16 s finds completed set, so it neither repeats a fallback nor clears the waiting flag of
    // a newer question.
    auto settle = [weak, completed, fallback](bool handled) {
        if (*completed)
            return;
        *completed = true;
        if (weak)
            weak->m_awaitingReply = false;
        if (!handled)
            fallback();
    };
    m_channel.invokeMethod(method, QVariant(), [settle](const MethodResult &result) {
        // An error, a missing handler or a value that is no Boolean counts as not handled, so the
        // fallback runs.
        settle(result.isSuccess() && result.value().typeId() == QMetaType::Bool
               && result.value().toBool());
    });
    m_platform.clock->singleShot(kReplyTimeoutMs, this, [settle]() { settle(false); });
}
