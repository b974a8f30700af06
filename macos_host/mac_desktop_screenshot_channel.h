#pragma once

#include "mac_screenshot_capture.h"
#include "mac_screenshot_selection_session.h"
#include "method_channel.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class DisplayCapture;

// Screenshots for the application: the screen-recording permission, the whole main screen
// and a region the user drags out, each as a PNG data URL.
class MacDesktopScreenshotChannel : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannelName = QStringLiteral("com.brevant.kestrova/desktop_screenshot");
    static inline const QStringList kScreenCaptureSettingsAddresses{
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"),
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCaptureServices"),
    };

    // The channel owns the display when it has no parent; null means the system's.
    explicit MacDesktopScreenshotChannel(DisplayCapture *display = nullptr, QObject *parent = nullptr);

    void registerChannel(BinaryMessenger *messenger);

    MacScreenshotSelectionSession *selectionSession() const { return m_selectionSession; }

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    QVariantMap permissionMap() const;
    // Refuses at once when the screen may not be read, after asking for the prompt and pane.
    std::optional<MacScreenshotError> permissionGate();
    void openScreenCaptureSettings();
    void capturePrimaryDisplay(const MethodReply &reply);
    void captureSelection(const MethodReply &reply);

    DisplayCapture *m_display;
    QPointer<MacScreenshotSelectionSession> m_selectionSession;
};
