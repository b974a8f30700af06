import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// The kit's button. Without a pressHandler, or while loading, it is dimmed and ignores taps.
AbstractButton {
    id: root
    property string label
    property var pressHandler: null
    property int variant: AppTheme.ButtonPrimary
    property string iconName: ""
    property bool fullWidth: false
    property bool loading: false
    property bool dense: false

    readonly property bool interactive: typeof pressHandler === "function" && !loading
    readonly property var colors: AppTheme.buttonColors(variant)

    enabled: interactive
    opacity: interactive ? 1.0 : 0.45
    focusPolicy: Qt.StrongFocus
    implicitHeight: Math.max(dense ? 40 : 48, contentItem.implicitHeight + (dense ? 16 : 24))
    implicitWidth: contentItem.implicitWidth + 32
    width: fullWidth && parent ? parent.width : implicitWidth
    leftPadding: 16
    rightPadding: 16

    onClicked: if (interactive) pressHandler()

    background: Rectangle {
        radius: 8
        color: root.colors.background
        border.width: root.colors.border.a > 0 ? 1 : 0
        border.color: root.colors.border
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.colors.content
            opacity: root.pressed ? 0.08 : (root.hovered ? 0.04 : 0)
        }
    }

    contentItem: Item {
        readonly property real iconSpace: root.iconName !== "" ? 26 : 0
        implicitWidth: root.loading ? 16 : iconSpace + label.implicitWidth
        implicitHeight: root.loading ? 16 : Math.max(label.implicitHeight, 18)
        BusyIndicator {
            objectName: "buttonSpinner"
            anchors.centerIn: parent
            visible: root.loading
            running: root.loading
            Material.accent: root.colors.content
            width: 24
            height: 24
            padding: 2
        }
        Row {
            anchors.centerIn: parent
            visible: !root.loading
            spacing: 8
            AppIcon {
                visible: root.iconName !== ""
                name: root.iconName
                color: root.colors.content
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                objectName: "buttonLabel"
                text: root.label
                font: AppTheme.font(16, 500)
                color: root.colors.content
                elide: Text.ElideRight
                width: Math.min(implicitWidth, Math.max(0, root.availableWidth - parent.parent.iconSpace))
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
