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

    Item {
        width: root.width
        height: Math.max(titleRow.implicitHeight, action.implicitHeight)
        Row {
            id: titleRow
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                id: titleText
                objectName: "materialsSectionTitle"
                text: root.title
                font.family: AppTheme.sansFamily
                font.pixelSize: Math.round(20 * AppTheme.fontScale)
                font.weight: Font.Bold
                color: AppTheme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                visible: root.countLabel !== ""
                anchors.baseline: titleText.baseline
                text: root.countLabel
                font: AppTheme.fonts.bodySmall
                color: AppTheme.mutedText
            }
        }
        AbstractButton {
            id: action
            objectName: root.actionName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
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
                    font: AppTheme.fonts.labelLarge
                    color: AppTheme.accent
                }
            }
        }
    }
    Text {
        width: root.width
        text: root.description
        wrapMode: Text.Wrap
        font: AppTheme.fonts.bodySmall
        color: AppTheme.secondaryText
    }
}
