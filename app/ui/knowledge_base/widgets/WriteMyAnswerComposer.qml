import QtQuick
import QtQuick.Controls
import Kestrova

// The question with its topic, the answer box with its character counter, and the hint.
Column {
    id: root
    required property WriteMyAnswerViewModel viewModel
    property int minLines: 7
    readonly property string answer: field.text
    readonly property int characters: root.viewModel.characterCount(field.text)
    readonly property appBadgeColors warning: AppTheme.badgeColors(AppTheme.BadgeWarning)
    function focusAnswer(): void { field.forceActiveFocus() }
    spacing: 14

    Text {
        objectName: "write-my-answer-topic"
        visible: root.viewModel.topic !== ""
        width: parent.width
        text: root.viewModel.topic
        textFormat: Text.PlainText
        font: AppTheme.font(13)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "write-my-answer-question"
        width: parent.width
        text: root.viewModel.question
        textFormat: Text.PlainText
        font: AppTheme.font(18, 700)
        color: AppTheme.ink
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Rectangle {
        objectName: "write-my-answer-box"
        width: parent.width
        height: boxColumn.implicitHeight + 16
        radius: 10
        color: "white"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? AppTheme.accent : AppTheme.strongBorder
        Column {
            id: boxColumn
            x: 4
            y: 4
            width: parent.width - 8
            spacing: 2
            TextArea {
                id: field
                objectName: "write-my-answer-field"
                width: parent.width
                readonly property real lineSize: field.font.pixelSize * 1.45
                implicitHeight: Math.max(contentHeight, root.minLines * lineSize) + topPadding + bottomPadding
                enabled: !root.viewModel.saving
                placeholderText: qsTr("Write your answer here")
                wrapMode: TextEdit.Wrap
                font: AppTheme.font(15)
                color: AppTheme.ink
                padding: 10
                background: Item {}
                Accessible.name: root.viewModel.question
                // Input past the limit is not taken.
                onTextChanged: {
                    if (root.viewModel.characterCount(field.text) <= WriteMyAnswerViewModel.AnswerMaxCharacters)
                        return
                    var cursor = Math.min(field.cursorPosition, field.length)
                    field.text = root.viewModel.limited(field.text)
                    field.cursorPosition = Math.min(cursor, field.length)
                }
            }
            Text {
                objectName: "write-my-answer-counter"
                anchors.right: parent.right
                rightPadding: 8
                bottomPadding: 4
                text: root.characters + " / " + WriteMyAnswerViewModel.AnswerMaxCharacters
                textFormat: Text.PlainText
                font: AppTheme.font(12)
                color: root.characters >= WriteMyAnswerViewModel.AnswerMaxCharacters ? root.warning.content
                                                                                      : AppTheme.mutedText
            }
        }
    }
    Row {
        width: parent.width
        spacing: 6
        AppIcon { id: bulb; width: 16; height: 16; name: "lightbulb"; color: AppTheme.mutedText }
        Text {
            objectName: "write-my-answer-hint"
            width: parent.width - bulb.width - 6
            text: qsTr("Just write the key facts: what you did, the numbers, the results. The AI phrases it your way and never makes up experience for you.")
            font: AppTheme.font(12)
            color: AppTheme.mutedText
            wrapMode: Text.Wrap
        }
    }
}
