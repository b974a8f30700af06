import QtQuick
import Kestrova

// Whether a sound check has heard its source yet: a green mark once heard, a small spinner
// while it waits.
Item {
    id: root
    property bool heard: false
    // The spinner turns only while the check listens.
    property bool running: false

    implicitWidth: heard ? heardRow.implicitWidth : waitingRow.implicitWidth
    implicitHeight: Math.max(heardRow.implicitHeight, waitingRow.implicitHeight)

    Row {
        id: heardRow
        objectName: "sourceHeard"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.heard
        spacing: 4
        AppIcon { width: 18; height: 18; name: "check_circle"; color: "#2e9d5b"; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: qsTr("Heard")
            font: AppTheme.font(13, 600)
            color: "#2e9d5b"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Row {
        id: waitingRow
        objectName: "sourceWaiting"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.heard
        spacing: 6
        AppBusyIndicator {
            width: 16
            height: 16
            padding: 0
            running: root.running && !root.heard
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
        Text {
            text: qsTr("Waiting for sound")
            font: AppTheme.font(13)
            color: AppTheme.mutedText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
