pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// Beside the next-interview card while the answers go to the phone: the three steps of a
// relay, and a link to the phone app's download codes for those who have none yet.
Column {
    id: root
    objectName: "relayConnectSteps"
    // The account's phone number as shown masked; empty without one.
    property string maskedPhone: ""
    property string iPhoneLink: ""
    property string androidLink: ""
    spacing: 16

    component Step: Item {
        id: step
        property int number
        property string text
        property string detail
        property string iconName
        implicitHeight: Math.max(stepColumn.implicitHeight, 36)
        Rectangle {
            id: badge
            width: 26
            height: 26
            radius: 13
            color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
            Text {
                anchors.centerIn: parent
                text: step.number
                textFormat: Text.PlainText
                font: AppTheme.font(13, 700)
                color: AppTheme.accent
            }
        }
        Column {
            id: stepColumn
            x: badge.width + 12
            width: step.width - x - 12 - stepIcon.width
            y: 3
            spacing: 4
            Text {
                objectName: "relayStepText" + step.number
                width: parent.width
                wrapMode: Text.Wrap
                text: step.text
                textFormat: Text.PlainText
                font: AppTheme.font(14, 600)
                color: AppTheme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                visible: step.detail !== ""
                width: parent.width
                wrapMode: Text.Wrap
                text: step.detail
                textFormat: Text.PlainText
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        AppIcon {
            id: stepIcon
            anchors.right: parent.right
            y: 3
            width: 20
            height: 20
            name: step.iconName
            color: AppTheme.mutedText
        }
    }

    component StepDivider: Rectangle {
        height: 1
        color: AppTheme.border
    }

    Column {
        width: parent.width
        spacing: 6
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Connect on the phone")
            font: AppTheme.font(16, 700)
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("While relaying, the interview runs on the phone and the answers show there.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    AppCard {
        width: parent.width
        insets: 18
        implicitHeight: steps.implicitHeight + 2 * insets
        Column {
            id: steps
            width: parent.width
            spacing: 14
            Step {
                width: parent.width
                number: 1
                text: qsTr("Put the phone on the same Wi-Fi as this computer")
                iconName: "wifi"
            }
            StepDivider { width: parent.width }
            Step {
                width: parent.width
                number: 2
                text: qsTr("Open Kestrova on the phone and tap \"Scan\" at the top right of its home screen")
                detail: qsTr("Resume, job and answer settings are all chosen on the phone")
                iconName: "smartphone"
            }
            StepDivider { width: parent.width }
            Step {
                width: parent.width
                number: 3
                text: qsTr("Press \"Start relaying\" on the left and scan the QR code that appears with the phone")
                detail: qsTr("If scanning fails, type the connection address on the phone instead")
                iconName: "qr_code_scanner"
            }
        }
    }

    RelayLink {
        id: downloadLink
        objectName: "relay-app-download-link"
        label: qsTr("No phone app yet? Scan to download")
        iconName: "download"
        onClicked: popover.open()
    }

    RelayAppDownloadPopover {
        id: popover
        anchorItem: downloadLink
        maskedPhone: root.maskedPhone
        iPhoneLink: root.iPhoneLink
        androidLink: root.androidLink
    }
}
