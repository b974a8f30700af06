import QtQuick
import QtQuick.Controls
import Kestrova

// A section's title with its optional count, the always-available action at the end, and
// the description below.
Column {
    id: root
    property string title
    property string countLabel: ""
    property string description
    property string actionLabel
    property string actionName: ""
    signal actionClicked()

    spacing: 4

    // Title, count and action on one line where they fit; in a narrow section the action
    // goes to a line of its own, still at the end, rather than over the count.
    Item {
        id: head
        readonly property bool oneLine: titleRow.implicitWidth + 16 + action.implicitWidth <= width
        width: root.width
        height: oneLine ? Math.max(titleRow.implicitHeight, action.implicitHeight)
                        : titleRow.implicitHeight + 4 + action.implicitHeight
        Row {
            id: titleRow
            y: head.oneLine ? (head.height - height) / 2 : 0
            spacing: 8
            Text {
                id: titleText
                objectName: "materialsSectionTitle"
                width: Math.min(implicitWidth, head.width - (countText.visible ? countText.width + 8 : 0))
                text: root.title
                textFormat: Text.PlainText
                font.family: AppTheme.sansFamily
                font.pixelSize: Math.round(20 * AppTheme.fontScale)
                font.weight: Font.Bold
                color: AppTheme.ink
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                id: countText
                visible: root.countLabel !== ""
                anchors.baseline: titleText.baseline
                width: Math.min(implicitWidth, head.width)
                text: root.countLabel
                textFormat: Text.PlainText
                font: AppTheme.fonts.bodySmall
                color: AppTheme.mutedText
                elide: Text.ElideRight
            }
        }
        AbstractButton {
            id: action
            objectName: root.actionName
            x: head.width - width
            y: head.oneLine ? (head.height - height) / 2 : titleRow.height + 4
            implicitHeight: 32
            leftPadding: 6
            rightPadding: 6
            text: root.actionLabel
            focusPolicy: Qt.StrongFocus
            Accessible.name: root.actionLabel
            Accessible.role: Accessible.Button
            onClicked: root.actionClicked()
            Keys.onReturnPressed: root.actionClicked()
            background: Rectangle {
                radius: 6
                color: action.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
                border.width: action.visualFocus ? 2 : 0
                border.color: AppTheme.accent
            }
            contentItem: Row {
                spacing: 4
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    name: "add"
                    color: AppTheme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.actionLabel
                    textFormat: Text.PlainText
                    font: AppTheme.fonts.labelLarge
                    color: AppTheme.accent
                }
            }
        }
    }
    Text {
        width: root.width
        text: root.description
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppTheme.fonts.bodySmall
        color: AppTheme.secondaryText
    }
}
