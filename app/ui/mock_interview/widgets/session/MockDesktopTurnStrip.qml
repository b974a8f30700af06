import QtQuick
import Kestrova

// The strip at the top of the desktop answer card: whose turn it is, and the microphone's
// level while the candidate answers.
Rectangle {
    id: root
    required property MockTurnIndicator indicator

    implicitHeight: 56
    radius: 12
    color: "#F5F1EC"

    MockTurnIcon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        indicator: root.indicator
    }
    Text {
        objectName: "mock-turn-strip-text"
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: level.visible ? level.left : parent.right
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
    Rectangle {
        id: level
        objectName: "mock-turn-level-bar"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: root.indicator.showsLevel
        width: 88
        height: 6
        radius: 3
        color: "#D9D2CA"
        Rectangle {
            objectName: "mock-turn-level-fill"
            height: parent.height
            radius: 3
            width: parent.width * root.indicator.levelFraction
            color: "#2E7D4F"
            Behavior on width { NumberAnimation { duration: 90 } }
        }
    }
}
