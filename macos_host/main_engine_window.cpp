#include "main_engine_window.h"

#include "engine.h"
#include "desktop_overlay_channel.h"
#include "engine_view_controller.h"
#include "mac_desktop_audio_capture.h"
#include "mac_desktop_audio_channel.h"
#include "mac_desktop_screenshot_channel.h"
#include "mac_mock_interview_audio_channel.h"
#include "platform/status_item.h"
#include "platform/user_defaults.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(lcMainEngineWindow, "kestrova.host.main_window")

MainEngineWindow::MainEngineWindow(Engine *engine, UserDefaults *defaults, HostActions actions)
    : QQuickView(engine->qmlEngine(), nullptr), m_engine(engine), m_defaults(defaults),
      m_actions(std::move(actions))
{
    setTitle(QStringLiteral("Kestrova"));
    setColor(QColor(0xFA, 0xF7, 0xF5));
    m_saveFrameTimer.setSingleShot(true);
    m_saveFrameTimer.setInterval(500);
    connect(&m_saveFrameTimer, &QTimer::timeout, this, &MainEngineWindow::saveFrame);
}

MainEngineWindow::~MainEngineWindow() = default;

void MainEngineWindow::awakeFromNib()
{
    // The size the window is about to take, before the engine runs, as a window made from a
    // design has its frame: the first page is then laid out once, not at the minimum size first.
    if (const std::optional<QRect> frame = startingFrame(); frame && !frame->isEmpty())
        resize(frame->size());
    // 1. The view controller runs the main engine with the library's main entry.
    m_viewController = new EngineViewController(m_engine, this, this);
    if (!m_viewController->run(QStringLiteral("appMain")))
        qCCritical(lcMainEngineWindow) << "the library's main entry point did not start";
    // 2. Never smaller than this.
    setMinimumSize(kMinimumSize);
    // 3-4. The toolkit's platform plugins have no counterpart here: the library uses the
    // Qt modules for those services directly.
    BinaryMessenger *messenger = m_engine->hostMessenger();
    // 5. Desktop audio: the channel keeps its engine for the life of the process.
    auto *audioChannel = new MacDesktopAudioChannel(new MacDesktopAudioCapture(), this);
    audioChannel->registerChannels(messenger);
    desktopAudioChannel = audioChannel;
    // 6. Mock-interview audio: one engine and one lease without owner for the process.
    auto *mockAudioChannel = new MacMockInterviewAudioChannel(new MacMockInterviewAudioEngine(),
                                                              &m_mockInterviewAudioLease, this);
    mockAudioChannel->registerChannels(messenger);
    mockInterviewAudioChannel = mockAudioChannel;
    // 7. Screenshots.
    auto *screenshotChannel = new MacDesktopScreenshotChannel(nullptr, this);
    screenshotChannel->registerChannel(messenger);
    desktopScreenshotChannel = screenshotChannel;
    // 8. Floating panel: dormant until the application calls it.
    desktopOverlayChannel = DesktopOverlayChannel::registerWith(messenger, this, m_defaults, nullptr, this);
    // 9. Window channel.
    desktopWindowChannel = DesktopWindowChannel::registerWith(
        messenger, this, {&orderOut, m_actions.terminate, m_actions.clock}, this);
    // 10-12. The first-launch frame runs after the window is on screen.
    QTimer::singleShot(0, this, &MainEngineWindow::configureInitialDesktopFrameIfNeeded);
}

QRect MainEngineWindow::initialFrame(const QRect &visibleFrame)
{
    const QSize size(qMin(visibleFrame.width(), kInitialMaximumSize.width()),
                     qMin(visibleFrame.height(), kInitialMaximumSize.height()));
    const QPointF centre = QRectF(visibleFrame).center();
    const QPoint origin(qRound(centre.x() - size.width() * 0.5), qRound(centre.y() - size.height() * 0.5));
    return QRect(origin, size);
}

std::optional<QRect> MainEngineWindow::startingFrame() const
{
    if (m_defaults->boolForKey(kInitialFrameConfiguredKey)) {
        // The window manager does not remember frames for us: the user's own, if any.
        const QRect saved = m_defaults->rectForKey(kSavedFrameKey);
        if (!saved.isValid())
            return std::nullopt;
        return QRect(saved.topLeft(), saved.size().expandedTo(kMinimumSize));
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    return initialFrame(screen ? screen->availableGeometry() : geometry());
}

void MainEngineWindow::configureInitialDesktopFrameIfNeeded()
{
    const bool configured = m_defaults->boolForKey(kInitialFrameConfiguredKey);
    if (const std::optional<QRect> frame = startingFrame())
        setGeometry(*frame);
    if (configured) {
        m_frameReady = true;
        return;
    }
    // Written once the first page is on screen: the first frame waits for no disk.
    QPointer<MainEngineWindow> self = this;
    m_engine->addPostFrameCallback([self]() {
        if (!self)
            return;
        self->m_defaults->setBool(kInitialFrameConfiguredKey, true);
        self->m_frameReady = true;
        self->saveFrame();
    });
}

bool MainEngineWindow::windowShouldClose()
{
    if (desktopWindowChannel && desktopWindowChannel->closeGuardEnabled())
        desktopWindowChannel->requestClose();
    else
        orderOut(this);
    return false;
}

bool MainEngineWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        event->ignore();
        windowShouldClose();
        return true;
    case QEvent::Move:
    case QEvent::Resize: {
        // Dragging sends a stream of these; write the frame once it settles.
        if (m_frameReady)
            m_saveFrameTimer.start();
        return QQuickView::event(event);
    }
    default:
        return QQuickView::event(event);
    }
}

void MainEngineWindow::saveFrame()
{
    if (m_frameReady && isVisible() && windowState() == Qt::WindowNoState)
        m_defaults->setRect(kSavedFrameKey, geometry());
}
