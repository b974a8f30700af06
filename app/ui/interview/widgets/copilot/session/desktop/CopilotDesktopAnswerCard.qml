import QtQuick
import QtQuick.Controls
import Kestrova

// The selected question and its answer, or what to expect while there is none.
Rectangle {
    id: root
    property bool hasQuestion: false
    property string questionId
    property int number: 0
    property string question
    property string secondaryText
    property string answer
    property string clockTime
    property bool writing: false
    property int answerStatus: 0
    property string emptyText
    property bool dimmed: false
    property bool showInputBar: false
    // A strip on top of the card and a tag beside the question's label (the mock interview's
    // turn strip and question tags).
    property alias strip: stripSlot.data
    property alias tag: tagSlot.data
    signal questionSubmitted(string text)

    function questionAccepted() { inputBar.accepted() }

    radius: 16
    color: "white"
    border.width: 1
    border.color: "#ECE7E1"
    clip: true

    Item {
        id: stripSlot
        x: 16
        y: childrenRect.height > 0 ? 16 : 0
        width: parent.width - 32
        height: childrenRect.height
    }
    readonly property real stripSpace: stripSlot.height > 0 ? stripSlot.height + 16 : 0

    Column {
        objectName: "answerCardEmpty"
        visible: !root.hasQuestion
        anchors.centerIn: parent
        anchors.verticalCenterOffset: (root.showInputBar ? -32 : 0) + root.stripSpace / 2
        spacing: 14
        AppIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; name: "forum"; color: AppTheme.mutedText }
        Text {
            width: Math.min(430, root.width - 48)
            text: root.emptyText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: AppTheme.font(15, 400)
            lineHeightMode: Text.FixedHeight
            lineHeight: 24
            color: AppTheme.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        id: content
        visible: root.hasQuestion
        anchors.fill: parent
        anchors.topMargin: root.stripSpace
        anchors.bottomMargin: root.showInputBar ? inputBar.height + 1 : 0
        opacity: root.dimmed ? 0.45 : 1
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Column {
            id: questionBlock
            x: 28
            y: 20
            width: parent.width - 56
            spacing: 6
            Row {
                spacing: 8
                CopilotQuestionLabelRow {
                    number: root.number
                    clockTime: root.clockTime
                    writing: root.writing
                }
                Item {
                    id: tagSlot
                    anchors.verticalCenter: parent.verticalCenter
                    width: childrenRect.width
                    height: childrenRect.height
                }
            }
            Text {
                objectName: "answerCardQuestion"
                width: parent.width
                text: root.question !== "" ? root.question : qsTr("Waiting for the question")
                textFormat: Text.PlainText
                font: AppTheme.font(20, 600)
                lineHeightMode: Text.FixedHeight
                lineHeight: 29
                color: AppTheme.ink
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                visible: root.secondaryText !== ""
                text: root.secondaryText
                textFormat: Text.PlainText
                font: AppTheme.font(14, 400)
                color: AppTheme.mutedText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { width: 1; height: 10 }
        }
        Rectangle {
            id: hairline
            anchors.top: questionBlock.bottom
            x: 28
            width: parent.width - 56
            height: 1
            color: "#ECE7E1"
        }
        Flickable {
            id: answerArea
            objectName: "answerArea"
            anchors.top: hairline.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            clip: true
            contentHeight: answerBody.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            CopilotAnswerBody {
                id: answerBody
                x: 28
                y: 20
                width: answerArea.width - 56
                answerStatus: root.answerStatus
                markdown: root.answer
            }
        }
    }
    // Another question starts at the top of its answer.
    onQuestionIdChanged: answerArea.contentY = 0

    Rectangle {
        visible: root.showInputBar
        anchors.bottom: inputBar.top
        width: parent.width
        height: 1
        color: "#ECE7E1"
    }
    CopilotQuestionInputBar {
        id: inputBar
        visible: root.showInputBar
        anchors.bottom: parent.bottom
        width: parent.width
        onSubmitted: text => root.questionSubmitted(text)
    }
}
