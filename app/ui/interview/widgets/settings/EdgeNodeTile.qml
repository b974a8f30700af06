import QtQuick
import QtQuick.Controls
import Kestrova

// One processing region: icon, name and rate line, the latency badge, and a check mark when
// selected or a lock when it cannot be chosen. Taps reach it only when enabled.
AbstractButton {
    id: root
    required property string key
    required property string latencyKey
    required property string nodeId
    required property string region
    required property bool main
    required property string name
    required property string rateLine
    required property string latencyText
    required property color latencyBackground
    required property color latencyColor
    required property bool measuring
    required property bool selected
    required enabled
    property string iconName: root.main ? "business" : "cloud"

    objectName: root.key
    implicitWidth: 400
    implicitHeight: 68
    focusPolicy: Qt.StrongFocus
    hoverEnabled: enabled
    text: root.name
    Accessible.role: Accessible.Button
    Accessible.name: root.name
    Accessible.description: root.rateLine + ", " + root.latencyText
    // The button's own checked state is what assistive technology reads (Qt's buttons
    // overwrite Accessible.checked with it); not checkable, so a tap never flips it.
    checked: root.selected
    Accessible.onPressAction: if (enabled && root.enabled) root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 12
        color: root.selected ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.08)
                             : (root.hovered ? Qt.rgba(0, 0, 0, 0.03) : "white")
        border.width: root.selected || root.visualFocus ? 2 : 1
        border.color: root.selected || root.visualFocus ? AppTheme.accent : AppTheme.border
    }

    contentItem: Item {}

    Item {
        anchors.fill: parent
        Rectangle {
            id: tile
            x: 14
            width: 36
            height: 36
            radius: 8
            anchors.verticalCenter: parent.verticalCenter
            color: root.selected ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.14) : AppTheme.lightFill
            AppIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: root.iconName
                color: !root.enabled ? AppTheme.mutedText : (root.selected ? AppTheme.accent : AppTheme.secondaryText)
            }
        }
        Column {
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: badge.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: root.name
                textFormat: Text.PlainText
                font: AppTheme.font(15, 600)
                color: root.enabled ? AppTheme.ink : AppTheme.mutedText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "rateLine"
                width: parent.width
                text: root.rateLine
                textFormat: Text.PlainText
                font: AppTheme.font(12)
                color: root.enabled ? AppTheme.secondaryText : AppTheme.mutedText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Rectangle {
            id: badge
            objectName: root.latencyKey
            property string text: root.latencyText
            anchors.right: endIcon.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            radius: 12
            width: badgeRow.implicitWidth + 20
            color: root.latencyBackground
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 4
                AppBusyIndicator {
                    visible: root.measuring
                    running: visible
                    width: visible ? 14 : 0
                    height: 14
                    padding: 0
                }
                Text {
                    text: root.latencyText
                    textFormat: Text.PlainText
                    font: AppTheme.font(12, 600)
                    color: root.latencyColor
                }
            }
        }
        AppIcon {
            id: endIcon
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: root.selected ? "check_circle" : (root.enabled ? "" : "lock")
            visible: name !== ""
            color: root.selected ? AppTheme.accent : AppTheme.mutedText
        }
    }
}
