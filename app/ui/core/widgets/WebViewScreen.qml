import QtQuick
import QtWebEngine
import Kestrova

// A web page inside the app, under the shared app bar.
Rectangle {
    id: root
    property RouteEntry routeEntry: null
    property AppRouter router: null
    readonly property string title: routeEntry ? routeEntry.arguments.title : ""
    readonly property url url: routeEntry ? routeEntry.arguments.url : ""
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
