/*
 * Answers screenshot requests from the application: permission checks, a capture of the main
 * screen and a selection dragged by the user. Calls go from the method channel to handle, and both
 * captures pass permissionGate before they read the screen. A finished capture is turned into a
 * reply in its callback. Captures of the main screen keep no state here, while a selection is held
 * in m_selectionSession, which admits one at a time.
 */
#include "mac_desktop_screenshot_channel.h"

#include "mac_screenshot_selection_session.h"
#include "platform/display_capture.h"

#include <QScreen>

namespace {

void replyOutcome(const MethodReply &reply, const MacScreenshotCapture::Outcome &outcome)
{
    if (const auto *url = std::get_if<QString>(&outcome)) {
        reply.success(*url);
        return;
    }
    const auto &error = std::get<MacScreenshotError>(outcome);
    reply.error(error.code, error.message);
}

} // namespace

MacDesktopScreenshotChannel::MacDesktopScreenshotChannel(DisplayCapture *display, QObject *parent)
    : QObject(parent), m_display(display ? display : new DisplayCapture(this))
{
    // A display made by the constructor already has this parent, so this adopts just one passed in
    // without a parent.
    if (!m_display->parent())
        m_display->setParent(this);
}

void MacDesktopScreenshotChannel::registerChannel(BinaryMessenger *messenger)
{
    auto *channel = new MethodChannel(kChannelName, messenger, this);
    QPointer<MacDesktopScreenshotChannel> weak = this;
    channel->setMethodCallHandler([weak](const MethodCall &call, const MethodReply &reply) {
        if (!weak) {
            reply.notImplemented();
            return;
        }
        weak->handle(call, reply);
    });
}

void MacDesktopScreenshotChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    // Only the name counts; arguments of every method are ignored.
    if (call.method == QLatin1String("checkPermissions")) {
        reply.success(permissionMap());
    } else if (call.method == QLatin1String("requestPermissions")) {
        // The prompt and the settings pane appear only while access is missing. The reply reads
        // the state anew, so it can still say false when the user grants access later;
        // checkPermissions picks that up.
        if (!m_display->preflightAccess()) {
            m_display->requestAccess();
            openScreenCaptureSettings();
        }
        reply.success(permissionMap());
    } else if (call.method == QLatin1String("captureSelection")) {
        captureSelection(reply);
    } else if (call.method == QLatin1String("capturePrimaryDisplay")) {
        capturePrimaryDisplay(reply);
    } else {
        reply.notImplemented();
    }
}

QVariantMap MacDesktopScreenshotChannel::permissionMap() const
{
    return {{QStringLiteral("screen_capture_granted"), m_display->preflightAccess()}};
}

// An empty result lets the capture go on. Otherwise the caller must send the returned error as its
// reply and stop, because the gate has no reply of its own.
std::optional<MacScreenshotError> MacDesktopScreenshotChannel::permissionGate()
{
    // A grant made in the settings meanwhile counts: read the state a second time first.
    if (m_display->preflightAccess() || m_display->preflightAccess())
        return std::nullopt;
    m_display->requestAccess();
    openScreenCaptureSettings();
    return MacScreenshotCapture::error(
        "screen_capture_permission_denied",
        MacScreenshotCapture::tr("Screen recording is not allowed. Allow it in the system settings and try again."));
}

void MacDesktopScreenshotChannel::openScreenCaptureSettings()
{
    // The addresses are tried in list order and the first that opens ends the loop. If none opens,
    // the caller is not told.
    for (const QString &address : kScreenCaptureSettingsAddresses) {
        if (m_display->openSettingsPane(address))
            return;
    }
}

void MacDesktopScreenshotChannel::capturePrimaryDisplay(const MethodReply &reply)
{
    if (const auto denied = permissionGate()) {
        reply.error(denied->code, denied->message);
        return;
    }
    QScreen *screen = m_display->mainScreen();
    if (!screen) {
        // Without a main screen the first listed one serves instead, and the call fails only when
        // the list is empty too.
        const QList<QScreen *> screens = m_display->screens();
        screen = screens.isEmpty() ? nullptr : screens.first();
    }
    if (!screen) {
        reply.error(QStringLiteral("desktop_screenshot_no_display"),
                    MacScreenshotCapture::tr("No screen is available to capture."));
        return;
    }
    // Several may run at once: each has its own capture and reply.
    MacScreenshotCapture::capture(m_display, screen, QRectF(QPointF(0, 0), screen->size()),
                                  MacScreenshotWording::display, this,
                                  [reply](const MacScreenshotCapture::Outcome &outcome) { replyOutcome(reply, outcome); });
}

void MacDesktopScreenshotChannel::captureSelection(const MethodReply &reply)
{
    // Checked before the permission, so a second request during a selection cannot raise the
    // prompt or open the settings. The QPointer also reads null once a session has been destroyed.
    if (m_selectionSession) {
        reply.error(QStringLiteral("desktop_screenshot_selection_running"),
                    MacScreenshotCapture::tr("A question capture is already running. Finish the current selection first."));
        return;
    }
    if (const auto denied = permissionGate()) {
        reply.error(denied->code, denied->message);
        return;
    }
    // The session is stored before it starts, so a result delivered from within start still finds
    // the pointer to clear.
    auto *session = new MacScreenshotSelectionSession(m_display, this);
    m_selectionSession = session;
    QPointer<MacDesktopScreenshotChannel> weak = this;
    session->start([weak, session, reply](const MacScreenshotSelectionResult &result) {
        // Cleared by hand because deleteLater takes effect later, and until then a new selection
        // would be refused as already running. The comparison keeps this callback from clearing a
        // different session.
        if (weak && weak->m_selectionSession == session)
            weak->m_selectionSession = nullptr;
        // The session may still be running the code that called back, so it must not be deleted on
        // the spot.
        session->deleteLater();
        switch (result.kind) {
        case MacScreenshotSelectionResult::Kind::completed:
            reply.success(result.dataUrl);
            break;
        case MacScreenshotSelectionResult::Kind::failed:
            reply.error(result.error.code, result.error.message);
            break;
        // A cancelled selection is a success without a value, which lets the caller tell it from a
        // failure.
        case MacScreenshotSelectionResult::Kind::cancelled:
            reply.success();
            break;
        }
    });
}
