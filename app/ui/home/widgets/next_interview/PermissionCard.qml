import QtQuick
import Kestrova

// One capture permission in the guide: what it is for, and either "on" or a button that
// asks for it.
Rectangle {
    id: root
    property string iconName: "mic"
    property string title
    property string text
    property bool granted: false
    signal openRequested()

    height: cardTexts.implicitHeight + 28
    radius: 12
    border.width: 1
    border.color: AppTheme.border
    AppIcon { x: 14; y: 14; width: 22; height: 22; name: root.iconName; color: AppTheme.accent }
    Column {
        id: cardTexts
        x: 48
        y: 14
        width: parent.width - x - 130
        spacing: 2
        Text { text: root.title; font: AppTheme.font(15, 600); color: AppTheme.ink }
        Text {
            objectName: "permissionText"
            width: parent.width
            wrapMode: Text.Wrap
            font: AppTheme.font(12)
            color: AppTheme.secondaryText
            text: root.text
            textFormat: Text.PlainText
        }
    }
    Row {
        objectName: "permissionGranted"
        visible: root.granted
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        AppIcon { width: 18; height: 18; name: "check_circle"; color: "#2e9d5b" }
        Text { text: qsTr("On"); font: AppTheme.font(13, 600); color: "#2e9d5b" }
    }
    AppButton {
        objectName: "permissionOpen"
        visible: !root.granted
        dense: true
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        variant: AppTheme.ButtonSecondary
        label: qsTr("Turn on")
        onClicked: root.openRequested()
    }
}
