import QtQuick
import Kestrova

// One check of the preflight: icon, name, status and its mark.
Item {
    id: root
    property string iconName
    property string label
    property string status
    property string statusObjectName
    property bool checking: false
    property bool good: false

    implicitHeight: 44
    AppIcon { id: icon; anchors.verticalCenter: parent.verticalCenter; width: 22; height: 22; name: root.iconName; color: AppTheme.ink }
    Column {
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: mark.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Text { text: root.label; font: AppTheme.font(15, 600); color: AppTheme.ink }
        Text {
            objectName: root.statusObjectName
            width: parent.width
            elide: Text.ElideRight
            text: root.status
            textFormat: Text.PlainText
            font: AppTheme.font(13, 400)
            color: AppTheme.mutedText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Item {
        id: mark
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        AppBusyIndicator { anchors.fill: parent; visible: root.checking; running: visible }
        AppIcon {
            anchors.fill: parent
            visible: !root.checking
            name: root.good ? "check_circle" : "warning"
            color: root.good ? "#2E7D4F" : "#B7791F"
        }
    }
}
