#pragma once

#include "engine.h"
#include "method_channel.h"
#include "platform/global_hot_keys.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariantMap>
#include <QWindow>

#include <array>
#include <memory>
#include <optional>

class EngineViewController;
class OverlayPanel;
class UserDefaults;

Q_DECLARE_LOGGING_CATEGORY(lcDesktopOverlay)
Q_DECLARE_LOGGING_CATEGORY(lcOverlayHotKey)

// The floating answer panel: a panel above other windows that shows its content through a
// second engine running the library's "overlayMain", and the global hot keys that switch
// overlay mode (main window hidden, panel shown) and, in it, step, scroll and resize. All
// of it stays dormant until the application calls the channel.
class DesktopOverlayChannel : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannelName = QStringLiteral("com.brevant.kestrova/desktop_overlay");
    static inline const QString kContentChannelName = QStringLiteral("com.brevant.kestrova/desktop_overlay_content");
    static inline const QString kOverlaySizeKey = QStringLiteral("kstv_overlay_size_index");
    static inline const QString kEngineName = QStringLiteral("kstv_overlay");
    static inline const QString kEntryPoint = QStringLiteral("overlayMain");
    static constexpr std::array<QSize, 3> kOverlaySizes{QSize(630, 450), QSize(840, 600), QSize(1050, 750)};
    static constexpr int kScreenMargin = 24;
    // Where the panel goes when no screen is there to measure.
    static constexpr QSize kFallbackScreenSize{1440, 900};

    enum class HotKeyAction : quint32 { toggle = 1, prev, next, scrollUp, scrollDown, bigger, smaller };

    // hotKeys: null means the system's; the channel owns it when it has no parent.
    static DesktopOverlayChannel *registerWith(BinaryMessenger *messenger, QWindow *mainWindow,
                                               UserDefaults *defaults, GlobalHotKeys *hotKeys = nullptr,
                                               QObject *parent = nullptr);
    ~DesktopOverlayChannel() override;

    OverlayPanel *panel() const { return m_panel.get(); }
    Engine *overlayEngine() const { return m_overlayEngine; }
    bool isOverlayMode() const { return m_isOverlayMode; }
    bool isToggleHotKeyRegistered() const { return m_hotKeyRef != 0; }
    qsizetype commandHotKeyCount() const { return m_commandHotKeyRefs.size(); }
    std::optional<QVariantMap> latestContent() const { return m_latestContent; }
    int sizeIndex();

    OverlayPanel *ensurePanel();
    void showOverlay(const QVariant &args);
    void enterOverlayMode();
    void exitOverlayMode();
    void resizeStep(int delta);
    void handleHotKey(quint32 id);

private:
    DesktopOverlayChannel(BinaryMessenger *messenger, QWindow *mainWindow, UserDefaults *defaults,
                          GlobalHotKeys *hotKeys, QObject *parent);
    void handle(const MethodCall &call, const MethodReply &reply);
    void handleContent(const MethodCall &call, const MethodReply &reply);
    void setHotkeyEnabled(const QVariant &args);
    void registerCommandHotKeys();
    void unregisterCommandHotKeys();
    void attachEngineContent(OverlayPanel *panel);
    void applyOverlaySize();
    void sendLatestContent();

    std::unique_ptr<OverlayPanel> m_panel;
    QPointer<Engine> m_overlayEngine;
    EngineViewController *m_overlayViewController = nullptr;
    MethodChannel *m_overlayContentChannel = nullptr;
    std::optional<QVariantMap> m_latestContent;
    QPointer<QWindow> m_mainWindow;
    MethodChannel *m_mainChannel = nullptr;
    bool m_isOverlayMode = false;
    GlobalHotKeys::Ref m_hotKeyRef = 0;
    QList<GlobalHotKeys::Ref> m_commandHotKeyRefs;
    GlobalHotKeys *m_hotKeys;
    UserDefaults *m_defaults;
    std::optional<int> m_sizeIndex;
};
