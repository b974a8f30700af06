import QtQuick
import Kestrova

// A rounded panel in a tone with an icon and a line of text.
Rectangle {
    id: root
    property int tone: AppTheme.BadgeNeutral
    property string iconName
    property string text
    readonly property appBadgeColors colors: AppTheme.badgeColors(root.tone)

    radius: 10
    color: colors.background
    implicitHeight: Math.max(label.implicitHeight, 18) + 20

    AppIcon {
        id: icon
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        name: root.iconName
        color: root.colors.content
    }
    Text {
        id: label
        objectName: "noticeText"
        x: icon.x + icon.width + 8
        width: root.width - x - 12
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        font: AppTheme.fonts.bodyMedium
        color: root.colors.content
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
