import QtQuick
import Kestrova

// The computer could not be reached: what to check, then scan again or type the address.
PcConnectSheetFrame {
    id: root
    objectName: "pc-connect-failure-sheet"
    property string address
    // 0 rescan, 1 manual entry, -1 dismissed.
    property int choice: -1
    signal chosen(int choice)

    onAboutToShow: root.choice = -1
    onClosed: root.chosen(root.choice)

    component CheckRow: Item {
        id: check
        required property string iconName
        required property string label
        property bool divider: true
        width: parent ? parent.width : 0
        height: Math.max(48, line.implicitHeight + 24)
        AppIcon { x: 14; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: check.iconName; color: AppTheme.secondaryText }
        Text {
            id: line
            x: 46
            width: parent.width - 60
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.Wrap
            text: check.label
            textFormat: Text.PlainText
            font: AppTheme.font(14, 400)
            color: AppTheme.ink
        }
        Rectangle { visible: check.divider; anchors.bottom: parent.bottom; x: 46; width: parent.width - 46; height: 1; color: AppTheme.border }
    }

    AppIcon { width: 36; height: 36; name: "wifi_off"; color: AppTheme.danger }
    PcConnectSheetTitle { text: qsTr("Can't reach this computer") }
    PcConnectSheetBodyText { objectName: "pc-connect-failure-address"; visible: root.address !== ""; text: root.address }
    Rectangle {
        width: parent.width
        height: checks.implicitHeight
        radius: 12
        border.color: AppTheme.border
        color: "white"
        Column {
            id: checks
            width: parent.width
            CheckRow { iconName: "wifi"; label: qsTr("Phone and computer on the same Wi-Fi") }
            CheckRow { iconName: "computer"; label: qsTr("The computer is still \"Relaying\" (relay not stopped)") }
            CheckRow { iconName: "router"; divider: false; label: qsTr("Company and school networks may block devices from reaching each other; connect the computer to the phone's hotspot") }
        }
    }
    AppButton {
        objectName: "pc-connect-failure-rescan"
        width: parent.width
        fullWidth: true
        label: qsTr("Scan again")
        iconName: "qr_code_scanner"
        onClicked: { root.choice = 0; root.close() }
    }
    AppButton {
        objectName: "pc-connect-failure-manual-entry"
        width: parent.width
        fullWidth: true
        variant: AppTheme.ButtonSecondary
        label: qsTr("Enter address manually")
        iconName: "keyboard"
        onClicked: { root.choice = 1; root.close() }
    }
}
