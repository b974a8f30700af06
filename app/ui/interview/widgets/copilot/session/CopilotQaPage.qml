import QtQuick
import QtQuick.Controls
import Kestrova

// One question with its answer, scrolling on its own.
Flickable {
    id: root
    property int number: 0
    property string question
    property string secondaryText
    property string answer
    property string clockTime
    property bool writing: false
    property int answerStatus: 0
    // A tag beside the question's label (the mock interview's question tags).
    property alias tag: tagSlot.data

    clip: true
    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.DragOverBounds
    flickableDirection: Flickable.VerticalFlick
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Column {
        id: column
        x: 20
        y: 16
        width: root.width - 40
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
            objectName: "pageQuestion"
            width: parent.width
            text: root.question !== "" ? root.question : qsTr("Waiting for the question")
            textFormat: Text.PlainText
            font: AppTheme.font(17, 600)
            lineHeightMode: Text.FixedHeight
            lineHeight: 25
            color: AppTheme.ink
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: root.secondaryText !== ""
            text: root.secondaryText
            textFormat: Text.PlainText
            font: AppTheme.font(14, 400)
            color: AppTheme.mutedText
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 6; visible: body.visible }
        CopilotAnswerBody {
            id: body
            width: parent.width
            visible: root.answerStatus === 2 || root.answerStatus === 3
            answerStatus: root.answerStatus
            markdown: root.answer
        }
    }
}
