import QtQuick
import QtQuick.Controls
import Kestrova

// A phone sheet: handle, title with a count, close button, then the body.
Rectangle {
    id: root
    property string title
    property string subtitle
    default property alias body: bodyArea.data
    signal closeRequested()

    color: "white"
    radius: 20
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 20; color: "white" }

    Rectangle {
        id: handle
        y: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36
        height: 4
        radius: 2
        color: "#E0D9D1"
    }
    Row {
        id: header
        x: 20
        y: 22
        spacing: 8
        Text { id: titleText; text: root.title; font: AppTheme.font(18, 600); color: AppTheme.ink; Accessible.role: Accessible.Heading; Accessible.name: text }
        Text { anchors.baseline: titleText.baseline; text: root.subtitle; font: AppTheme.font(13, 400); color: AppTheme.mutedText }
    }
    ToolButton {
        objectName: "sheetClose"
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 12
        implicitWidth: 40
        implicitHeight: 40
        Accessible.name: qsTr("Close")
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "close"; color: AppTheme.mutedText }
        }
        onClicked: root.closeRequested()
        Accessible.onPressAction: root.closeRequested()
    }
    Item {
        id: bodyArea
        anchors.top: parent.top
        anchors.topMargin: 64
        anchors.bottom: parent.bottom
        width: parent.width
    }
}
