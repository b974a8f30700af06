import QtQuick
import Kestrova

// Live or not started; while live, the session clock (time left when an end is given).
Rectangle {
    id: root
    property bool live: false
    property date startedAt
    property date endsAt
    property bool showLiveLabel: true

    implicitHeight: 30
    implicitWidth: row.implicitWidth + 22
    radius: 15
    color: live ? "#E4F3EA" : "#FBF9F6"
    border.width: live ? 0 : 1
    border.color: "#ECE7E1"

    SessionClockText {
        id: clock
        startedAt: root.startedAt
        endsAt: root.endsAt
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: root.live ? "#18A957" : "#736C64"
        }
        Text {
            objectName: "statusPillLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.live || root.showLiveLabel
            text: root.live ? qsTr("Live") : qsTr("Not started")
            font: AppTheme.font(13, 600)
            color: root.live ? "#0A6E3A" : "#46403A"
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TabularText {
            objectName: "statusPillClock"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.live && text !== ""
            text: clock.text
            font: AppTheme.font(13, 600)
            color: "#0A6E3A"
        }
    }
}
