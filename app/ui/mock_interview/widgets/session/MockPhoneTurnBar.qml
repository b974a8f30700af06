pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The bottom bar of the phone answer view: whose turn it is, volume bars while the candidate
// speaks, and the transcript button.
Rectangle {
    id: root
    required property MockTurnIndicator indicator
    signal transcriptRequested()

    implicitHeight: 64
    color: indicator.turn === MockTurnIndicator.YourTurn ? "#FBEDE6" : "white"
    Behavior on color { ColorAnimation { duration: 200 } }

    Rectangle {
        width: parent.width
        height: 1
        color: AppTheme.border
    }
    MockTurnIcon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        indicator: root.indicator
        barStyle: true
    }
    Text {
        objectName: "mock-turn-bar-text"
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: bars.visible ? bars.left : chat.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: root.indicator.text
        textFormat: Text.PlainText
        font: AppTheme.font(15, 600)
        color: AppTheme.ink
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        id: bars
        objectName: "mock-turn-volume-bars"
        anchors.right: chat.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        visible: root.indicator.turn === MockTurnIndicator.Listening
        width: 27
        height: 22
        Repeater {
            model: root.indicator.volumeBarHeights
            Rectangle {
                required property int index
                required property real modelData
                objectName: "mock-turn-volume-bar" + index
                x: index * 6
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: modelData
                radius: 1.5
                color: "#2E7D4F"
                Behavior on height { NumberAnimation { duration: 90 } }
            }
        }
    }
    Button {
        id: chat
        objectName: "mock-interview-open-transcript"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        flat: true
        Accessible.name: qsTr("Transcript")
        background: Rectangle {
            radius: 10
            color: "white"
            border.width: 1
            border.color: AppTheme.border
        }
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "forum"; color: AppTheme.ink }
        }
        onClicked: root.transcriptRequested()
        AppToolTip { text: qsTr("Transcript") }
    }
}
