import QtQuick
import Kestrova

// A rounded panel in a tone with an icon and a line of text, and optionally an action (a
// retry): beside the text where there is room, under it otherwise.
Rectangle {
    id: root
    property int tone: AppTheme.BadgeNeutral
    property string iconName
    property string text
    // No action without a label.
    property string actionLabel: ""
    property string actionName: ""
    property bool actionBusy: false
    signal actionClicked()
    readonly property appBadgeColors colors: AppTheme.badgeColors(root.tone)
    readonly property bool hasAction: actionLabel !== ""
    readonly property bool actionBeside: hasAction && width >= 420

    radius: 10
    color: colors.background
    implicitHeight: actionBeside ? Math.max(message.implicitHeight, 18, actionButton.implicitHeight) + 20
                  : Math.max(message.implicitHeight, 18) + 20 + (hasAction ? actionButton.implicitHeight + 8 : 0)

    AppIcon {
        id: icon
        x: 12
        y: root.hasAction && !root.actionBeside ? message.y + (Math.max(message.implicitHeight, 18) - height) / 2
                                                : (root.height - height) / 2
        width: 18
        height: 18
        name: root.iconName
        color: root.colors.content
    }
    Text {
        id: message
        objectName: "noticeText"
        x: icon.x + icon.width + 8
        width: (root.actionBeside ? actionButton.x - 12 : root.width - 12) - x
        y: root.actionBeside ? (root.height - height) / 2 : root.hasAction ? 10 : (root.height - height) / 2
        text: root.text
        textFormat: Text.PlainText
        font: AppTheme.fonts.bodyMedium
        color: root.colors.content
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppButton {
        id: actionButton
        objectName: root.actionName
        visible: root.hasAction
        x: root.actionBeside ? root.width - width - 10 : message.x - 8
        y: root.actionBeside ? (root.height - height) / 2 : message.y + Math.max(message.implicitHeight, 18) + 8
        variant: AppTheme.ButtonText
        dense: true
        label: root.actionLabel
        accessibleDescription: root.text
        loading: root.actionBusy
        onClicked: root.actionClicked()
    }
}
