pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// An item in a dialog: keywords and answer, saved trimmed. finished(true) once saved,
// false after Cancel, nothing after the header's close button.
AdaptiveAppDialog {
    id: root
    required property KnowledgeBaseItemEditor editor
    objectName: "knowledgeBaseItemDialog"
    title: root.editor.title
    icon: "book"
    maxWidth: 620
    maxHeight: 680
    barrierDismissible: false

    Connections {
        target: root.editor
        function onSaved() { root.closeWith(true) }
    }

    Column {
        width: parent.width
        spacing: 20
        KnowledgeBaseDialogTextField {
            id: question
            objectName: "knowledge-base-item-question"
            width: parent.width
            label: qsTr("Matching keywords")
            hint: qsTr("e.g. recommendation system cold start")
            helpText: qsTr("Use project names, tech stacks, experience keywords, and follow-up angles; full questions also work.")
            minLines: 3
            text: root.editor.initialQuestion
        }
        KnowledgeBaseDialogTextField {
            id: answer
            objectName: "knowledge-base-item-answer"
            width: parent.width
            label: qsTr("Reference answer")
            hint: qsTr("Include key facts, reasoning, examples, and citeable details.")
            helpText: qsTr("The AI will use it after a keyword match and apply the current answer style.")
            minLines: 7
            text: root.editor.initialAnswer
        }
    }

    actions: [
        AppButton {
            objectName: "knowledge-base-item-cancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            dense: true
            enabled: !root.editor.saving
            onClicked: root.closeWith(false)
        },
        AppButton {
            objectName: "knowledge-base-item-save"
            label: qsTr("Save")
            dense: true
            loading: root.editor.saving
            onClicked: root.editor.save.trigger({ question: question.text, answer: answer.text })
        }
    ]
}
