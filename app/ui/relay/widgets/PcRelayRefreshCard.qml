import QtQuick
import Kestrova

// An amber notice whose only way forward is a new pairing code.
Rectangle {
    id: root
    required property PcRelayViewModel viewModel
    property string title
    property string body
    readonly property appBadgeColors tone: AppTheme.badgeColors(AppTheme.BadgeWarning)
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: root.tone.background
    border.width: 1
    border.color: Qt.rgba(root.tone.content.r, root.tone.content.g, root.tone.content.b, 0.3)

    AppIcon { x: 16; y: 18; width: 20; height: 20; name: "warning"; color: root.tone.content }
    Column {
        id: column
        x: 46
        y: 16
        width: root.width - 62
        spacing: 8
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: root.title
            textFormat: Text.PlainText
            font: AppTheme.font(15, 700)
            color: AppTheme.ink
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: root.body
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
        AppButton {
            objectName: "pcRelayRefreshCode"
            label: qsTr("Refresh QR code")
            iconName: "refresh"
            loading: root.viewModel.refreshPairing.running
            onClicked: root.viewModel.refreshPairing.trigger()
        }
    }
}
