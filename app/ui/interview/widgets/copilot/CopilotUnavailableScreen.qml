import QtQuick
import QtQuick.Layouts
import Kestrova

// Stands in for a copilot page that this platform does not offer; both ways out lead home.
Rectangle {
    id: root
    objectName: "copilot-unavailable-screen"
    required property PlaceholderViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router
    color: AppTheme.pageBackground

    GlobalAppBar {
        id: bar
        width: parent.width
        title: qsTr("Quendrel")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.router.go("/")
    }

    ColumnLayout {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        width: Math.min(parent.width - 48, 420)
        spacing: 16
        AppIcon { Layout.alignment: Qt.AlignHCenter; width: 48; height: 48; name: "devices"; color: AppTheme.secondaryText }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This feature is unavailable")
            font: AppTheme.font(20, 700)
            color: AppTheme.ink
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This feature is not supported on the current platform or app build. Return to Home to continue.")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "unavailableHome"
            Layout.alignment: Qt.AlignHCenter
            iconName: "home"
            label: qsTr("Home")
            onClicked: root.router.go("/")
        }
    }
}
