import QtQuick
import QtQuick.Controls
import Kestrova

// One answer of the rating question: an icon over its label.
AbstractButton {
    id: root
    property string label
    property string iconName
    property color tint: AppTheme.accent
    signal chosen()

    implicitWidth: 80
    implicitHeight: 72
    text: root.label
    Accessible.name: root.label
    onClicked: root.chosen()
    Accessible.onPressAction: root.chosen()

    Rectangle { anchors.fill: parent; radius: 10; color: root.down ? AppTheme.lightFill : "transparent" }
    Column {
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28; height: 28
            name: root.iconName
            color: root.tint
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.font(13, 600)
            color: AppTheme.ink
        }
    }
}
