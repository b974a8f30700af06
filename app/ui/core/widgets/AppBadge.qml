import QtQuick
import Kestrova

// A pill with a tone; the live tone leads with a dot.
Rectangle {
    id: root
    property string label
    property int tone: AppTheme.BadgeNeutral
    property string icon: ""
    readonly property appBadgeColors colors: AppTheme.badgeColors(root.tone)

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: colors.background

    Row {
        id: row
        anchors.centerIn: parent
        spacing: root.tone === AppTheme.BadgeLive ? 6 : 4
        Rectangle {
            visible: root.tone === AppTheme.BadgeLive
            width: 6
            height: 6
            radius: 3
            color: root.colors.dot
            anchors.verticalCenter: parent.verticalCenter
        }
        AppIcon {
            visible: root.tone !== AppTheme.BadgeLive && root.icon !== ""
            name: root.icon
            color: root.colors.content
            width: 12
            height: 12
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.font(12, 500)
            color: root.colors.content
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
