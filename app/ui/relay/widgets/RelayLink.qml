import QtQuick
import Kestrova

// A link of the relay's home card and steps: the label in the accent colour, after an
// optional icon.
AppLink {
    id: root
    property string iconName: ""
    property int fontWeight: 600

    implicitWidth: row.implicitWidth + 8
    implicitHeight: row.implicitHeight + 8

    Rectangle {
        // Where the keyboard is.
        visible: root.visualFocus
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: AppTheme.accent
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            visible: root.iconName !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: root.iconName
            color: AppTheme.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            font.family: AppTheme.font(13).family
            font.pixelSize: 13
            font.weight: root.fontWeight
            font.underline: root.hovered && root.enabled
            color: root.enabled ? AppTheme.accent : AppTheme.mutedText
            Accessible.ignored: true
        }
    }
}
