import QtQuick
import Kestrova

// Asks before a review with unsaved changes is left; closing the prompt answers nothing.
AdaptiveAppDialog {
    id: prompt
    required property KnowledgeImportReviewModel review
    property bool answered: false
    objectName: "knowledgeImportReviewClosePrompt"
    title: qsTr("Save changes")
    showClose: false
    maxWidth: 440
    onAboutToShow: prompt.answered = false
    onClosed: if (!prompt.answered) prompt.review.answerClose(false)
    Text {
        width: parent.width
        text: qsTr("You have unsaved changes, do you want to save?")
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
    }
    actions: [
        AppButton {
            objectName: "knowledgeImportReviewKeep"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            dense: true
            onClicked: {
                prompt.answered = true
                prompt.close()
                prompt.review.answerClose(false)
            }
        },
        AppButton {
            objectName: "knowledgeImportReviewDiscard"
            label: qsTr("Discard")
            variant: AppTheme.ButtonDanger
            dense: true
            onClicked: {
                prompt.answered = true
                prompt.close()
                prompt.review.answerClose(true)
            }
        }
    ]
}
