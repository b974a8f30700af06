import QtQuick
import Kestrova

// Before the first question card: where questions and answers will appear.
Column {
    id: root
    objectName: "mock-session-empty"
    spacing: 10

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 44
        height: 44
        radius: 22
        color: "#F6DDD2"
        AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: "lightbulb"; color: AppTheme.accent }
    }
    Text {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("Questions and answers appear here once the interviewer has asked")
        font: AppTheme.font(15, 600)
        color: AppTheme.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: qsTr("Answers are written from your resume and the target job")
        font: AppTheme.font(13, 400)
        color: AppTheme.mutedText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
