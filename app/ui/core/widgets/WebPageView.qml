import QtQuick
import QtWebEngine

// The web view of WebViewScreen; loaded once the web engine has started.
WebEngineView {
    objectName: "webView"
    settings.javascriptEnabled: true
}
