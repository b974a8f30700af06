import QtQuick
import QtQuick.Controls
import Kestrova

// "See all": the label and a chevron in the accent colour, at the start of its line.
AbstractButton {
    id: root
    property string label
    implicitHeight: 32
    leftPadding: 4
    rightPadding: 4
    text: label
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    Accessible.role: Accessible.Link
    Keys.onReturnPressed: root.clicked()
    background: Rectangle {
        radius: 6
        color: root.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: AppTheme.accent
    }
    contentItem: Row {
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
