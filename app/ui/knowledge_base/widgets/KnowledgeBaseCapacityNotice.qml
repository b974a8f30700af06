import QtQuick
import Kestrova

// The capacity notice: a rounded box on a pale warning ground with an icon and the text.
Rectangle {
    id: root
    property string text
    property string keyPrefix: "knowledge-base"
    readonly property appBadgeColors warning: AppTheme.badgeColors(AppTheme.BadgeWarning)
    objectName: root.keyPrefix + "-capacity-notice"
    implicitHeight: Math.max(noticeText.implicitHeight, 18) + 20
    radius: 8
    color: root.warning.background

    AppIcon {
        id: icon
        x: 12
        y: 11
        width: 18
        height: 18
        name: "error"
        color: root.warning.content
    }
    Text {
        id: noticeText
        objectName: "capacityNoticeText"
        x: icon.x + icon.width + 8
        y: 10
        width: root.width - x - 12
        text: root.text
        textFormat: Text.PlainText
        font: AppTheme.font(13)
        lineHeight: 1.2
        color: root.warning.content
        wrapMode: Text.Wrap
    }
}
