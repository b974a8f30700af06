import QtQuick
import Kestrova

// A web page inside the app, under the shared app bar. The view itself lives in its own
// file: importing the web engine is deferred to the first page shown.
Rectangle {
    id: root
    property RouteEntry routeEntry: null
    property AppRouter router: null
    readonly property string title: root.routeEntry ? root.routeEntry.textArgument("title") : ""
    readonly property url url: root.routeEntry ? root.routeEntry.urlArgument("url") : ""
    color: "white"

    Component.onCompleted: WebEngineSupport.start()

    GlobalAppBar {
        id: bar
        width: parent.width
        title: root.title
        showBack: true
        showBottomBorder: true
        onBackRequested: if (root.router) root.router.pop()
    }
    Loader {
        id: page
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: WebEngineSupport.started
        source: "WebPageView.qml"
    }
    Text {
        objectName: "webPageUnavailable"
        anchors.top: bar.bottom
        anchors.topMargin: 32
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 480)
        visible: WebEngineSupport.unavailable
        text: qsTr("This computer's graphics cannot show web pages inside Kestrova.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: AppTheme.font(15)
        color: AppTheme.ink
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    Binding {
        target: page.item
        property: "url"
        value: root.url
        when: page.status === Loader.Ready
    }
}
