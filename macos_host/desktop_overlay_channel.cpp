/*
 * Shows a second engine in a floating panel and steers it from the main engine's method calls and
 * from global hot keys. Main-channel calls arrive in handle, key presses in handleHotKey, and
 * calls from the panel's own content in handleContent. The last content given to updateContent is
 * kept and sent on when the panel is visible, when overlay mode starts or when the content reports
 * ready. The panel and its engine are made on first need and then reused. The toggle key switches
 * overlay mode, while show and hide move the panel without changing the mode.
 */
#include "desktop_overlay_channel.h"

#include "engine.h"
#include "engine_view_controller.h"
#include "overlay_panel.h"
#include "platform/status_item.h"
#include "platform/user_defaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDesktopOverlay, "kestrova.host.overlay")
Q_LOGGING_CATEGORY(lcOverlayHotKey, "kestrova.host.overlay.hotkey")

namespace {

// The action's number doubles as the hot-key id that comes back in handleHotKey; the name is used
// for the log.
struct CommandKey {
    DesktopOverlayChannel::HotKeyAction action;
    const char *name;
    GlobalHotKeys::Key key;
};

// Registered in this order on every entry into overlay mode.
constexpr std::array<CommandKey, 6> kCommandKeys{{
    {DesktopOverlayChannel::HotKeyAction::prev, "prev", GlobalHotKeys::Key::left},
    {DesktopOverlayChannel::HotKeyAction::next, "next", GlobalHotKeys::Key::right},
    {DesktopOverlayChannel::HotKeyAction::scrollUp, "scrollUp", GlobalHotKeys::Key::up},
    {DesktopOverlayChannel::HotKeyAction::scrollDown, "scrollDown", GlobalHotKeys::Key::down},
    {DesktopOverlayChannel::HotKeyAction::bigger, "bigger", GlobalHotKeys::Key::equal},
    {DesktopOverlayChannel::HotKeyAction::smaller, "smaller", GlobalHotKeys::Key::minus},
}};

// Only a real Boolean counts; anything else takes the caller's default.
bool boolArgument(const QVariant &args, const QString &key, bool fallback)
{
    if (args.typeId() != QMetaType::QVariantMap)
        return fallback;
    // A missing key gives an invalid QVariant and so the fallback. No conversion is tried: a
    // number 1 for "interactive" also ends in the fallback.
    const QVariant value = args.toMap().value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

} // namespace

// Use this rather than the constructor alone, which leaves the main channel without a handler and
// the hot keys unheard.
DesktopOverlayChannel *DesktopOverlayChannel::registerWith(BinaryMessenger *messenger, QWindow *mainWindow,
                                                           UserDefaults *defaults, GlobalHotKeys *hotKeys,
                                                           QObject *parent)
{
    auto *channel = new DesktopOverlayChannel(messenger, mainWindow, defaults, hotKeys, parent);
    QPointer<DesktopOverlayChannel> weak = channel;
    channel->m_mainChannel->setMethodCallHandler([weak](const MethodCall &call, const MethodReply &reply) {
        if (!weak) {
            reply.notImplemented();
            return;
        }
        weak->handle(call, reply);
    });
    // The hot-key handler: installed once, it hears nothing until a key is registered.
    connect(channel->m_hotKeys, &GlobalHotKeys::hotKeyPressed, channel, &DesktopOverlayChannel::handleHotKey);
    return channel;
}

DesktopOverlayChannel::DesktopOverlayChannel(BinaryMessenger *messenger, QWindow *mainWindow, UserDefaults *defaults,
                                             GlobalHotKeys *hotKeys, QObject *parent)
    : QObject(parent),
      m_mainWindow(mainWindow),
      m_mainChannel(new MethodChannel(kChannelName, messenger, this)),
      m_hotKeys(hotKeys ? hotKeys : new GlobalHotKeys(this)),
      m_defaults(defaults)
{
    // A GlobalHotKeys passed in without a parent is adopted and deleted with the channel; one that
    // has a parent stays with its owner.
    if (!m_hotKeys->parent())
        m_hotKeys->setParent(this);
}

DesktopOverlayChannel::~DesktopOverlayChannel()
{
    // The keys are given back one by one because m_hotKeys may belong to someone else and live on
    // after this channel.
    unregisterCommandHotKeys();
    if (m_hotKeyRef)
        m_hotKeys->unregisterHotKey(m_hotKeyRef);
}

void DesktopOverlayChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    const QString &method = call.method;
    if (method == QLatin1String("show")) {
        showOverlay(call.arguments);
        reply.success();
    } else if (method == QLatin1String("hide")) {
        // Overlay mode and its command keys stay as they are; only the panel goes. Before the
        // panel exists this does nothing and still succeeds.
        if (m_panel)
            m_panel->orderOut();
        reply.success();
    } else if (method == QLatin1String("setCaptureExcluded")) {
        // Creates the panel if need be, so the setting is in place before the first show. A
        // missing value counts as excluded.
        ensurePanel()->setSharingType(boolArgument(call.arguments, QStringLiteral("excluded"), true)
                                          ? OverlayPanel::SharingType::none
                                          : OverlayPanel::SharingType::readOnly);
        reply.success();
    } else if (method == QLatin1String("setInteractive")) {
        // The argument is the opposite of the panel's property: without a Boolean, interactive is
        // false and the panel ignores the mouse.
        ensurePanel()->setIgnoresMouseEvents(!boolArgument(call.arguments, QStringLiteral("interactive"), false));
        reply.success();
    } else if (method == QLatin1String("updateContent")) {
        // Each call replaces the content as a whole. Arguments that are not a map become an empty
        // map, which still counts as content and is sent.
        m_latestContent = call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
        if (m_panel && m_panel->isVisible())
            sendLatestContent();
        reply.success();
    } else if (method == QLatin1String("setHotkeyEnabled")) {
        setHotkeyEnabled(call.arguments);
        reply.success();
    } else if (method == QLatin1String("isVisible")) {
        reply.success(m_panel && m_panel->isVisible());
    } else {
        reply.notImplemented();
    }
}

// Reads the stored index once and caches it, so later changes to the defaults by other code are
// not picked up.
int DesktopOverlayChannel::sizeIndex()
{
    if (!m_sizeIndex) {
        const int stored = m_defaults ? m_defaults->intForKey(kOverlaySizeKey, 1) : 1;
        // Keeps the index valid for kOverlaySizes.at: if the table had three sizes, a stored 7
        // would become 2 and a stored -1 would become 0.
        m_sizeIndex = qBound(0, stored, int(kOverlaySizes.size()) - 1);
    }
    return *m_sizeIndex;
}

OverlayPanel *DesktopOverlayChannel::ensurePanel()
{
    if (m_panel)
        return m_panel.get();
    const QSize size = kOverlaySizes.at(sizeIndex());
    // m_panel is set only after the content is attached, so attachEngineContent has to work on the
    // pointer it is given.
    auto panel = std::make_unique<OverlayPanel>(QRect(QPoint(0, 0), size));
    attachEngineContent(panel.get());
    m_panel = std::move(panel);
    return m_panel.get();
}

void DesktopOverlayChannel::showOverlay(const QVariant &args)
{
    OverlayPanel *panel = ensurePanel();
    if (args.typeId() == QMetaType::QVariantMap) {
        // Without a Boolean here the panel keeps its present sharing type, unlike
        // setCaptureExcluded, which falls back to true.
        const QVariant excluded = args.toMap().value(QStringLiteral("captureExcluded"));
        if (excluded.typeId() == QMetaType::Bool)
            panel->setSharingType(excluded.toBool() ? OverlayPanel::SharingType::none
                                                    : OverlayPanel::SharingType::readOnly);
    }
    // Placed on the first show only, so a panel the user has dragged comes back where it was left.
    if (!panel->hasBeenPositioned) {
        QScreen *screen = QGuiApplication::primaryScreen();
        // For example, a visible area 1440 wide from x = 0, a panel 400 wide and a margin of 20
        // put the left edge at 1020.
        const QRect visible = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kFallbackScreenSize);
        // Top-right corner of the visible area, a margin in from both edges.
        panel->setPosition(visible.x() + visible.width() - panel->width() - kScreenMargin,
                           visible.y() + kScreenMargin);
        panel->hasBeenPositioned = true;
    }
    panel->orderFrontRegardless();
}

void DesktopOverlayChannel::enterOverlayMode()
{
    m_isOverlayMode = true;
    // Every entry sets the exclusion again, even if setCaptureExcluded turned it off before.
    showOverlay(QVariantMap{{QStringLiteral("captureExcluded"), true}});
    // Has to follow showOverlay, which on first use creates the channel this sends on. If the
    // content is not listening yet, its overlayReady call brings the same content again.
    sendLatestContent();
    // The command keys are held during overlay mode only, which leaves them to other programs the
    // rest of the time.
    registerCommandHotKeys();
    if (m_mainWindow)
        orderOut(m_mainWindow);
    m_mainChannel->invokeMethod(QStringLiteral("overlayModeChanged"), true);
}

void DesktopOverlayChannel::exitOverlayMode()
{
    // Cleared first, so that a command press still in the queue is ignored by handleHotKey.
    m_isOverlayMode = false;
    unregisterCommandHotKeys();
    if (m_panel)
        m_panel->orderOut();
    if (m_mainWindow) {
        m_mainWindow->showNormal();
        m_mainWindow->raise();
        m_mainWindow->requestActivate();
    }
    m_mainChannel->invokeMethod(QStringLiteral("overlayModeChanged"), false);
}

void DesktopOverlayChannel::resizeStep(int delta)
{
    const int current = sizeIndex();
    // At either end the bound gives back the current index: with three sizes, +1 from index 2
    // gives 3, cut to 2, and nothing is saved or resized.
    const int next = qBound(0, current + delta, int(kOverlaySizes.size()) - 1);
    if (next == current)
        return;
    // Works without a panel too: ensurePanel reads the same index when it makes one.
    m_sizeIndex = next;
    if (m_defaults)
        m_defaults->setInt(kOverlaySizeKey, next);
    applyOverlaySize();
}

void DesktopOverlayChannel::applyOverlaySize()
{
    if (!m_panel)
        return;
    const QSize size = kOverlaySizes.at(sizeIndex());
    // A frame at x = 1000 and 400 wide ends at 1400; a new width of 500 moves x to 900, so the
    // right edge is still 1400.
    const QRect frame = m_panel->geometry();
    // The top-right corner stays where it is.
    m_panel->setGeometry(QRect(QPoint(frame.x() + frame.width() - size.width(), frame.y()), size));
    if (m_panel->isVisible())
        sendLatestContent();
}

void DesktopOverlayChannel::sendLatestContent()
{
    // Nothing goes out until updateContent has been called once and the second engine's channel
    // exists.
    if (m_latestContent && m_overlayContentChannel)
        m_overlayContentChannel->invokeMethod(QStringLiteral("setContent"), *m_latestContent);
}

void DesktopOverlayChannel::setHotkeyEnabled(const QVariant &args)
{
    // A missing or non-Boolean value counts as false and so turns the key off. Enabling twice
    // keeps the first registration.
    if (boolArgument(args, QStringLiteral("enabled"), false)) {
        if (!m_hotKeyRef) {
            // A failure leaves it unregistered; a later call tries again.
            const auto registration = m_hotKeys->registerHotKey(GlobalHotKeys::Key::space,
                                                                quint32(HotKeyAction::toggle));
            m_hotKeyRef = registration.ref;
            if (!registration.ref)
                qCWarning(lcOverlayHotKey).nospace()
                    << "[overlay-hotkey] key grab failed action=toggle key="
                    << m_hotKeys->keyCode(GlobalHotKeys::Key::space) << " status=" << registration.status;
        }
        return;
    }
    // Overlay mode ends before the toggle key is given up; otherwise the main window would stay
    // hidden with no key left to bring it back.
    if (m_isOverlayMode)
        exitOverlayMode();
    if (m_hotKeyRef) {
        m_hotKeys->unregisterHotKey(m_hotKeyRef);
        // Zero stands for "not registered" and lets a later enable grab the key again.
        m_hotKeyRef = 0;
    }
}

void DesktopOverlayChannel::registerCommandHotKeys()
{
    // A filled list means the keys are already held, so entering twice does not grab them twice.
    // If every grab failed the list is empty and the next entry tries again.
    if (!m_commandHotKeyRefs.isEmpty())
        return;
    for (const CommandKey &command : kCommandKeys) {
        const auto registration = m_hotKeys->registerHotKey(command.key, quint32(command.action));
        if (registration.status != 0 || !registration.ref) {
            // Another program holds it: this key stays dead, the others still work.
            qCWarning(lcOverlayHotKey).nospace()
                << "[overlay-hotkey] key grab failed action=" << command.name
                << " key=" << m_hotKeys->keyCode(command.key) << " status=" << registration.status;
        }
        // A ref that came with a nonzero status is kept as well, so it is released with the
        // others.
        if (registration.ref)
            m_commandHotKeyRefs.append(registration.ref);
    }
}

void DesktopOverlayChannel::unregisterCommandHotKeys()
{
    for (GlobalHotKeys::Ref ref : std::as_const(m_commandHotKeyRefs))
        m_hotKeys->unregisterHotKey(ref);
    // An empty list is what lets the next registerCommandHotKeys go ahead.
    m_commandHotKeyRefs.clear();
}

// The id is the HotKeyAction number given at registration; an unknown one falls through to the
// default and does nothing.
void DesktopOverlayChannel::handleHotKey(quint32 id)
{
    switch (HotKeyAction(id)) {
    case HotKeyAction::toggle:
        if (m_isOverlayMode)
            exitOverlayMode();
        else
            enterOverlayMode();
        break;
    case HotKeyAction::prev:
    case HotKeyAction::next:
        // A press queued before overlay mode ended does nothing.
        if (m_isOverlayMode) {
            m_mainChannel->invokeMethod(
                QStringLiteral("overlayCommand"),
                QVariantMap{{QStringLiteral("action"),
                             HotKeyAction(id) == HotKeyAction::prev ? QStringLiteral("prev") : QStringLiteral("next")}});
        }
        break;
    case HotKeyAction::scrollUp:
    case HotKeyAction::scrollDown:
        if (m_isOverlayMode) {
            // Up is negative: scrollUp sends -1 and scrollDown sends 1.
            const int dy = HotKeyAction(id) == HotKeyAction::scrollUp ? -1 : 1;
            qCInfo(lcOverlayHotKey).noquote()
                << QStringLiteral("[overlay-hotkey] %1 → scrollBy dy=%2")
                       .arg(dy < 0 ? QStringLiteral("scrollUp") : QStringLiteral("scrollDown"))
                       .arg(dy);
            if (m_overlayContentChannel)
                m_overlayContentChannel->invokeMethod(QStringLiteral("scrollBy"),
                                                      QVariantMap{{QStringLiteral("dy"), dy}});
        }
        break;
    case HotKeyAction::bigger:
        if (m_isOverlayMode)
            resizeStep(+1);
        break;
    case HotKeyAction::smaller:
        if (m_isOverlayMode)
            resizeStep(-1);
        break;
    default:
        break;
    }
}

void DesktopOverlayChannel::attachEngineContent(OverlayPanel *panel)
{
    // The second engine shares nothing with the main one and lives as long as the process.
    auto *engine = new Engine(kEngineName, this);
    m_overlayEngine = engine;
    // Taken before the view is attached and set again at the end, so the panel keeps the size
    // ensurePanel chose whatever attaching does to it.
    const QRect frame = panel->geometry();
    m_overlayViewController = new EngineViewController(engine, panel, this);
    m_overlayContentChannel = new MethodChannel(kContentChannelName, engine->hostMessenger(), this);
    // The handler is in place before run starts the entry point, so an early overlayReady is not
    // missed.
    QPointer<DesktopOverlayChannel> weak = this;
    m_overlayContentChannel->setMethodCallHandler([weak](const MethodCall &call, const MethodReply &reply) {
        if (!weak) {
            reply.notImplemented();
            return;
        }
        weak->handleContent(call, reply);
    });
    // A failed start is only logged. The panel is kept all the same, so later ensurePanel calls
    // return it and do not try the engine again.
    if (!m_overlayViewController->run(kEntryPoint))
        qCWarning(lcDesktopOverlay) << "[overlay] the second engine did not start at" << kEntryPoint
                                    << "; the panel stays blank";
    panel->setGeometry(frame);
}

void DesktopOverlayChannel::handleContent(const MethodCall &call, const MethodReply &reply)
{
    if (call.method == QLatin1String("startDragging")) {
        // Outside the channel callback, with the button still held at that moment.
        QPointer<DesktopOverlayChannel> weak = this;
        QTimer::singleShot(0, this, [weak]() {
            // By this turn of the event loop the button may have been let go, and a drag would
            // then have nothing to follow.
            if (weak && weak->m_panel && QGuiApplication::mouseButtons() != Qt::NoButton)
                weak->m_panel->performDrag();
        });
        reply.success();
    } else if (call.method == QLatin1String("overlayReady")) {
        // Delivers content that arrived before the second engine was listening. Unlike
        // updateContent, this does not ask whether the panel is visible.
        sendLatestContent();
        reply.success();
    } else {
        reply.notImplemented();
    }
}
