import QtQuick
import Kestrova

// Whether reference answers show in this session: two options, one chosen.
Column {
    id: root
    property bool choice: false
    property bool expanded: false
    signal chosen(bool shows)

    spacing: 10
    Item {
        width: parent.width
        height: header.implicitHeight
        Text { id: header; text: qsTr("Reference answers"); font: AppTheme.font(15, 600); color: AppTheme.ink }
        Text {
            anchors.right: parent.right
            anchors.baseline: header.baseline
            text: qsTr("Cannot be changed once started")
            font: AppTheme.font(12, 400)
            color: AppTheme.mutedText
        }
    }
    Grid {
        width: parent.width
        columns: root.expanded ? 2 : 1
        spacing: 10
        MockAnswerOption {
            objectName: "mock-interview-answers-off"
            width: root.expanded ? (parent.width - 10) / 2 : parent.width
            title: qsTr("Hidden")
            description: qsTr("Only hear the questions and answer as in a real interview")
            selected: !root.choice
            onClicked: root.chosen(false)
        }
        MockAnswerOption {
            objectName: "mock-interview-answers-on"
            width: root.expanded ? (parent.width - 10) / 2 : parent.width
            title: qsTr("Shown")
            description: qsTr("Every question comes with a reference answer to follow")
            selected: root.choice
            onClicked: root.chosen(true)
        }
    }
}
