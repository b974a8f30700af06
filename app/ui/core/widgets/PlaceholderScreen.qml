import QtQuick
import Kestrova

// Stands in for a screen that this build does not have yet; named after its route.
Rectangle {
    id: root
    objectName: "placeholderScreen"
    required property PlaceholderViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router
    color: AppTheme.pageBackground

    GlobalAppBar {
        id: bar
        width: parent.width
        title: root.viewModel.title
        showBack: root.router.canPop
        showBottomBorder: true
        onBackRequested: root.router.pop()
    }

    AppCard {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        width: Math.min(parent.width - 48, 440)
        insets: 24
        ScreenHeader {
            objectName: "placeholderHeader"
            width: parent.width
            title: root.viewModel.title
            subtitle: qsTr("This page is not available in this version yet.")
        }
    }
}
