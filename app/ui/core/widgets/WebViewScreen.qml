import QtQuick
// qmllint disable import
// Debian's QtWebChannel type description, which QtWebEngine pulls in, has a version mismatch.
import QtWebEngine
// qmllint enable import
import Kestrova

// A web page inside the app, under the shared app bar.
Rectangle {
    id: root
    property RouteEntry routeEntry: null
    property AppRouter router: null
    // The route's arguments are an untyped map; this page reads its "title" and "url" (qualified:
    // a bare "arguments" in a binding is the binding function's own).
    readonly property var arguments: routeEntry ? routeEntry.arguments : ({})
    readonly property string title: root.arguments.title ?? ""
    readonly property url url: root.arguments.url ?? ""
    color: "white"

    GlobalAppBar {
        id: bar
        width: parent.width
        title: root.title
        showBack: true
        showBottomBorder: true
        onBackRequested: if (root.router) root.router.pop()
    }
    WebEngineView {
        objectName: "webView"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        url: root.url
        settings.javascriptEnabled: true
    }
}
