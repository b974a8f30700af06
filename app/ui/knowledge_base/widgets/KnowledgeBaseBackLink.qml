import QtQuick
import Kestrova

// A compact link back to the named page: a left chevron and the label.
AppLink {
    id: root
    implicitWidth: row.implicitWidth + 8
    implicitHeight: Math.max(32, row.implicitHeight)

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
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        AppIcon { width: 18; height: 18; name: "chevron_left"; color: AppTheme.secondaryText; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.font(14, 500)
            color: AppTheme.secondaryText
        }
    }
}
