import QtQuick
import QtQuick.Controls
import Kestrova

// A typed question. The text belongs to the screen, so an unsent one is there next time.
AdaptiveAppDialog {
    id: root
    objectName: "sendQuestionDialog"
    required property InterviewScreenViewModel viewModel
    title: qsTr("Send question")
    icon: "edit"
    maxWidth: 560
    maxHeight: 760
    onOpened: field.forceActiveFocus()

    function send() {
        // A cooldown keeps the dialog open; sent or failed closes it.
        if (root.viewModel.sendDraft() !== InterviewScreenViewModel.Cooldown)
            root.close()
    }

    TextArea {
        id: field
        objectName: "sendQuestionField"
        width: parent.width
        height: 4 * 24 + 20
        wrapMode: TextArea.Wrap
        placeholderText: qsTr("Please enter text to send...")
        Accessible.name: placeholderText
        font: AppTheme.font(15, 400)
        text: root.viewModel.questionDraft
        onTextChanged: root.viewModel.questionDraft = text
        background: Rectangle { radius: 10; color: "#FAF8F5"; border.width: 1; border.color: field.activeFocus ? AppTheme.accent : "#E0D9D1" }
    }
    actions: [
        AppButton {
            objectName: "sendQuestionCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            onClicked: root.close()
        },
        AppButton {
            objectName: "sendQuestionSend"
            label: qsTr("Send")
            onClicked: root.send()
        }
    ]
}
