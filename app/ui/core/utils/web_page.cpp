#include "web_page.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QQuickWindow>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcWebPage, "kestrova.webpage")

namespace {

bool rendersInSoftware()
{
    const QString requested = qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
        ? qEnvironmentVariable("QT_QUICK_BACKEND")
        : qEnvironmentVariable("QMLSCENE_DEVICE");
    return requested == QLatin1String("software") || QQuickWindow::sceneGraphBackend() == QLatin1String("software");
}

} // namespace

void prepareWebViewSupport()
{
    // The web engine refuses to start its sandbox as root (containers, CI); everywhere
    // else the sandbox stays on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web engine builds its pages' accessibility tree on Linux only when told before it
    // starts; without it a screen reader finds the captcha page empty.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // A GL-rendered window must share its context with the web engine's from its creation,
    // and that costs little where GL is loaded for the window anyway. The software renderer
    // has nothing to share: there the engine's GL stack waits for the first page.
    if (!rendersInSoftware())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool startWebEngine()
{
    static const bool started = [] {
        // Resolved at run time, so the engine's libraries are not loaded with ours at start-up.
        QLibrary library(QStringLiteral("Qt6WebEngineQuick"), 6);
        using Initialize = void (*)();
        const auto initialize = reinterpret_cast<Initialize>(library.resolve("_ZN16QtWebEngineQuick10initializeEv"));
        if (!initialize) {
            qCCritical(lcWebPage) << "cannot load the web engine:" << library.errorString();
            return false;
        }
        // Qt warns that this call comes after the application object; in 6.4 that only
        // means the engine sets up its shared context now instead of at start-up.
        initialize();
        qCInfo(lcWebPage) << "web engine started for the first web page";
        return true;
    }();
    return started;
}

bool isWebPageUrlAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

void WebEngineSupport::start()
{
    if (m_started || m_unavailable)
        return;
    if (startWebEngine())
        m_started = true;
    else
        m_unavailable = true;
    emit startedChanged();
}
