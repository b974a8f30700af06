import QtQuick
import Kestrova

// A compact link in the accent colour, optionally with an icon after the label.
AppLink {
    id: root
    property string iconName: ""
    property real fontSize: 13
    property appInsets insets: AppLayout.insets(4, 2, 4, 2)
    implicitWidth: row.implicitWidth + insets.left + insets.right
    implicitHeight: Math.max(24, row.implicitHeight + insets.top + insets.bottom)

    Rectangle {
        visible: root.visualFocus
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 2
        border.color: AppTheme.accent
    }
    Row {
        id: row
        x: root.insets.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "inlineLinkLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.font(root.fontSize, 600)
            color: root.enabled ? AppTheme.accent : AppTheme.mutedText
        }
        AppIcon {
            visible: root.iconName !== ""
            width: root.fontSize + 2
            height: root.fontSize + 2
            name: root.iconName
            color: AppTheme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
