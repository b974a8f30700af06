import QtQuick
import Kestrova

// Asks before a written answer is thrown away; discarded() when the user agrees.
AdaptiveAppDialog {
    id: root
    signal discarded()
    objectName: "writeMyAnswerDiscard"
    title: qsTr("Discard this answer?")
    showClose: false
    maxWidth: 440
    Text {
        objectName: "writeMyAnswerDiscardMessage"
        width: parent.width
        text: qsTr("What you wrote is not in the knowledge base yet and will not be kept after closing.")
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
    }
    actions: [
        AppButton {
            objectName: "writeMyAnswerKeepWriting"
            label: qsTr("Keep writing")
            variant: AppTheme.ButtonSecondary
            dense: true
            onClicked: root.close()
        },
        AppButton {
            objectName: "writeMyAnswerDiscardConfirm"
            label: qsTr("Discard")
            variant: AppTheme.ButtonDanger
            dense: true
            // The answer first: whoever waits for it hears it before the dialog's closed().
            onClicked: {
                root.discarded()
                root.close()
            }
        }
    ]
}
