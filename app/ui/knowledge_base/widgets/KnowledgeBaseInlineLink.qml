import QtQuick
import QtQuick.Controls
import Kestrova

// A compact link in the accent colour, optionally with an icon after the label.
AbstractButton {
    id: root
    property string label
    property string iconName: ""
    property real fontSize: 13
    property appInsets insets: AppLayout.insets(4, 2, 4, 2)
    text: label
    implicitWidth: row.implicitWidth + insets.left + insets.right
    implicitHeight: Math.max(24, row.implicitHeight + insets.top + insets.bottom)
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Link
    Accessible.name: label
    Accessible.onPressAction: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    contentItem: Item {}
    background: Item {}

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
            color: AppTheme.accent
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
