import QtQuick
import Kestrova

// The knowledge base is full: a pale amber strip with the pack's terms and Expand.
Rectangle {
    id: root
    signal expand()
    readonly property appBadgeColors warning: AppTheme.badgeColors(AppTheme.BadgeWarning)
    objectName: "write-my-answer-full"
    implicitHeight: Math.max(noticeText.implicitHeight, expandLink.implicitHeight) + 16
    radius: 8
    color: root.warning.background

    AppIcon {
        id: icon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        name: "error"
        color: root.warning.content
    }
    Text {
        id: noticeText
        x: icon.x + icon.width + 8
        anchors.verticalCenter: parent.verticalCenter
        width: expandLink.x - x - 8
        textFormat: Text.StyledText
        text: "<b>" + qsTr("Knowledge base full") + "</b>" + qsTr(". Expand by 50 items for 250 points, valid for one year.")
        font: AppTheme.font(13)
        color: root.warning.content
        wrapMode: Text.Wrap
    }
    KnowledgeBaseInlineLink {
        id: expandLink
        objectName: "write-my-answer-expand"
        x: root.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        label: qsTr("Expand")
        fontSize: 13
        onClicked: root.expand()
    }
}
