import QtQuick
import QtQuick.Controls
import Kestrova

// The settings sheet: a bottom sheet on narrow windows, a floating card on wide ones.
// It takes the keyboard focus when it opens; Escape closes it.
Popup {
    id: root
    property string title
    property string icon: "settings"
    default property alias children: body.data
    property Component footer: null
    property real maxWidth: 640
    property color accentColor: AppTheme.accent

    readonly property adaptiveFrameLimits limits: AppLayout.sheetLimits(parent ? parent.width : 0,
                                                        parent ? parent.height : 0, maxWidth)
    readonly property bool floating: limits.floating

    modal: true
    dim: true
    focus: true
    padding: 0
    width: limits.maxWidth
    height: Math.min(limits.maxHeight, column.implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (floating ? (parent.height - height) / 2 : parent.height - height) : 0

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "white"
        }
        Rectangle {
            // Square bottom corners for the bottom sheet.
            visible: !root.floating
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: "white"
        }
    }

    Column {
        id: column
        anchors.fill: parent
        Item {
            objectName: "sheetHandle"
            visible: !root.floating
            width: parent.width
            height: visible ? 20 : 0
            Rectangle { anchors.centerIn: parent; width: 40; height: 4; radius: 2; color: AppTheme.strongBorder }
        }
        Item {
            width: parent.width
            height: header.implicitHeight + 24
            Row {
                id: header
                x: 20
                y: 8
                width: parent.width - 40
                spacing: 12
                Rectangle {
                    width: 36
                    height: 36
                    radius: 8
                    color: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.1)
                    anchors.verticalCenter: parent.verticalCenter
                    AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: root.icon; color: root.accentColor }
                }
                Text {
                    width: parent.width - 36 - 40 - 24
                    text: root.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(18, 600)
                    color: AppTheme.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    anchors.verticalCenter: parent.verticalCenter
                }
                ToolButton {
                    objectName: "sheetClose"
                    implicitWidth: 40
                    implicitHeight: 40
                    focusPolicy: Qt.StrongFocus
                    contentItem: Item {
                        AppIcon { anchors.centerIn: parent; name: "close"; color: AppTheme.mutedText; width: 20; height: 20 }
                    }
                    Accessible.name: qsTr("Close")
                    AppToolTip { text: qsTr("Close") }
                    onClicked: root.close()
                    Accessible.onPressAction: if (enabled) root.close()
                    Keys.onReturnPressed: root.close()
                    Keys.onEnterPressed: root.close()
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }
        }
        Flickable {
            id: scroller
            width: parent.width
            height: Math.min(contentHeight, root.limits.maxHeight - y - footerBox.height)
            contentHeight: body.implicitHeight + 36
            clip: true
            Column {
                id: body
                x: 20
                y: 16
                width: scroller.width - 40
                spacing: 0
            }
        }
        Item {
            id: footerBox
            visible: root.footer !== null
            width: parent.width
            height: visible ? footerLoader.height + 28 : 0
            Rectangle { width: parent.width; height: 1; color: AppTheme.border }
            Loader {
                id: footerLoader
                x: 20
                y: 12
                width: parent.width - 40
                sourceComponent: root.footer
            }
        }
    }
}
