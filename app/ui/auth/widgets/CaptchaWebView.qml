import QtQuick
// qmllint disable import
// Debian's QtWebChannel type description, which QtWebEngine pulls in, has a version mismatch.
import QtWebEngine
import QtWebChannel
// qmllint enable import
import Kestrova

// The captcha page in a web view, with the web channel the page answers on. The only place
// the captcha touches the web engine: the dialog loads this file when it opens.
Item {
    id: root
    property CaptchaViewModel captcha: null

    // Builds a JavaScript object for the channel, which Qt 6.4's compiler cannot do.
    onCaptchaChanged: { // qmllint disable compiler
        if (!root.captcha)
            return
        // The page finds the bridge under the captcha's channel name.
        const objects = {}
        objects[root.captcha.channelObjectName] = bridge
        channel.registerObjects(objects)
        // Once the page's connection below follows the new captcha: a page read from the
        // app's own resources arrives at once.
        Qt.callLater(root.requestPage)
    }
    function requestPage(): void {
        if (root.captcha)
            root.captcha.handleCaptchaRequest()
    }

    QtObject {
        id: bridge
        function postMessage(message: string) {
            if (root.captcha)
                root.captcha.handleJsMessage(message)
        }
    }
    WebChannel {
        id: channel
    }
    WebEngineView {
        id: web
        objectName: "captchaWebView"
        anchors.fill: parent
        webChannel: channel
        settings.javascriptEnabled: true
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessRemoteUrls: true
        // The web channel's script, in the page's own world before the page runs. The script
        // is a web engine value that Qt 6.4's compiler cannot handle.
        Component.onCompleted: { // qmllint disable compiler
            const script = WebEngine.script()
            script.name = "qwebchannel"
            script.sourceUrl = "qrc:/qtwebchannel/qwebchannel.js"
            script.injectionPoint = WebEngineScript.DocumentCreation
            script.worldId = WebEngineScript.MainWorld
            script.runsOnSubFrames = false
            web.userScripts.insert(script)
        }
        onNavigationRequested: request => {
            if (!root.captcha || !root.captcha.acceptsNavigation(request.url, request.isMainFrame))
                request.reject()
        }
        // Nothing opens from the captcha page.
        onNewWindowRequested: request => {}
    }
    Connections {
        target: root.captcha
        function onPageReady(html: string) {
            web.loadHtml(html)
        }
    }
}
