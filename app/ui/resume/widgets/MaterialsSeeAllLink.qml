import QtQuick
import Kestrova

// "See all": the label and a chevron in the accent colour, at the start of its line.
AppLink {
    id: root
    implicitWidth: row.implicitWidth + 8
    implicitHeight: 32

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: AppTheme.accent
    }
    Row {
        id: row
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.fonts.labelLarge
            color: AppTheme.accent
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: "chevron_right"
            color: AppTheme.accent
        }
    }
}
