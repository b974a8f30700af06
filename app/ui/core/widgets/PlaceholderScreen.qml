import QtQuick
import QtQuick.Controls
import Kestrova

// Stands in for a screen that this build does not have yet; named after its route.
Rectangle {
    id: root
    property RouteEntry routeEntry: null
    property AppRouter router: null
    color: AppTheme.pageBackground

    GlobalAppBar {
        id: bar
        width: parent.width
        title: root.routeEntry ? root.routeEntry.path : ""
        showBack: root.router !== null && root.router.canPop()
        showBottomBorder: true
        onBackRequested: root.router.pop()
    }

    AppCard {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        width: Math.min(parent.width - 48, 440)
        insets: 24
        Column {
            width: parent.width
            spacing: 20
            ScreenHeader {
                objectName: "placeholderHeader"
                width: parent.width
                title: root.routeEntry ? root.routeEntry.path : ""
                subtitle: qsTr("This page is not available in this version yet.")
            }
            // Until the landing page exists, its stand-in still leads to sign-in.
            AppButton {
                objectName: "placeholderSignIn"
                visible: root.routeEntry !== null && root.routeEntry.path === "/landing"
                fullWidth: true
                label: qsTr("Sign in")
                onClicked: root.router.push("/login")
            }
        }
    }
}
