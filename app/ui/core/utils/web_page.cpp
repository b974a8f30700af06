#include "web_page.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

void prepareWebViewSupport()
{
    // The web engine refuses to start its sandbox as root (containers, CI); everywhere
    // else the sandbox stays on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngineQuick::initialize();
}

bool isWebPageUrlAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}
