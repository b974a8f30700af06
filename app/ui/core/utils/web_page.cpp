#include "web_page.h"

#include <QLibrary>
#include <QLoggingCategory>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcWebPage, "kestrova.webpage")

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
        // The engine composites its pages in software, whatever draws the window. Handing
        // them over as GL textures needs the window's context shared from its creation
        // (Qt::AA_ShareOpenGLContexts), and Qt makes that shared context at start-up: a
        // second GL context, about 2 MiB on Mesa, that most runs never use, for a few text
        // pages. Under the software renderer the engine composites in software anyway.
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.split(' ').contains("--disable-gpu"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? "--disable-gpu" : flags + " --disable-gpu");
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
