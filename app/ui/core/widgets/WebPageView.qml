import QtQuick
// qmllint disable import
// Debian's QtWebChannel type description, which QtWebEngine pulls in, has a version mismatch.
import QtWebEngine
// qmllint enable import

// The web view of WebViewScreen; loaded once the web engine has started.
WebEngineView {
    objectName: "webView"
    settings.javascriptEnabled: true
}
