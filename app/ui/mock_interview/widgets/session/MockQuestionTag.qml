import QtQuick
import Kestrova

// The pill beside a question: "previous question" while the interviewer follows up on it,
// "live assist" on a question with a reference answer.
Rectangle {
    id: root
    property int kind: MockInterviewLiveViewModel.NoTag
    readonly property bool previous: kind === MockInterviewLiveViewModel.PreviousQuestion

    objectName: "mock-question-tag"
    visible: kind !== MockInterviewLiveViewModel.NoTag
    implicitWidth: visible ? content.implicitWidth + 16 : 0
    implicitHeight: visible ? 22 : 0
    radius: height / 2
    color: previous ? "#F5F1EC" : "#F6DDD2"
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: root.previous ? "history" : "sparkle"
            color: root.previous ? AppTheme.mutedText : AppTheme.accent
        }
        Text {
            id: label
            objectName: "mock-question-tag-label"
            anchors.verticalCenter: parent.verticalCenter
            text: root.previous ? qsTr("Previous question") : qsTr("Live assist")
            font: AppTheme.font(12, 600)
            color: root.previous ? AppTheme.mutedText : AppTheme.accent
        }
    }
}
