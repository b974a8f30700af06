#pragma once

#include "desktop_window_channel.h"
#include "mac_mock_interview_audio_channel.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QQuickView>
#include <QTimer>

#include <functional>
#include <optional>

class Engine;
class EngineViewController;
class UserDefaults;

Q_DECLARE_LOGGING_CATEGORY(lcMainEngineWindow)

// The main window: hosts the main engine and, before the first frame, creates every host
// channel object in a fixed order. It is never closed, only hidden.
class MainEngineWindow : public QQuickView {
    Q_OBJECT
public:
    static inline const QString kInitialFrameConfiguredKey =
        QStringLiteral("desktopInitialWindowFrameConfiguredV2");
    static inline const QString kSavedFrameKey = QStringLiteral("desktopMainWindowFrame");
    static constexpr QSize kMinimumSize{980, 640};
    static constexpr QSize kInitialMaximumSize{1280, 832};

    struct HostActions {
        std::function<void()> terminate;
        Clock *clock = nullptr;
    };

    MainEngineWindow(Engine *engine, UserDefaults *defaults, HostActions actions);
    ~MainEngineWindow() override;

    // Wires the window; runs the library's main entry point.
    void awakeFromNib();
    void configureInitialDesktopFrameIfNeeded();
    // Answers false: closing only hides, or asks the application first.
    bool windowShouldClose();
    void saveFrame();
    // The first-launch frame for a visible screen area.
    static QRect initialFrame(const QRect &visibleFrame);

    Engine *engine() const { return m_engine; }

    // Host channel objects, in their wiring order.
    QPointer<QObject> desktopAudioChannel;
    QPointer<QObject> desktopScreenshotChannel;
    QPointer<QObject> desktopOverlayChannel;
    QPointer<MacMockInterviewAudioChannel> mockInterviewAudioChannel;
    DesktopWindowChannel *desktopWindowChannel = nullptr;

protected:
    bool event(QEvent *event) override;

private:
    // The frame the window takes at start: the user's own on a later launch (none saved: no
    // change), else the first launch's.
    std::optional<QRect> startingFrame() const;

    Engine *m_engine;
    UserDefaults *m_defaults;
    MockInterviewAudioClientLease m_mockInterviewAudioLease;
    HostActions m_actions;
    EngineViewController *m_viewController = nullptr;
    bool m_frameReady = false;
    QTimer m_saveFrameTimer;
};
