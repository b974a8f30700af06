import QtQuick
import Kestrova

// "Save changes?" before an editor closes unsaved: Discard closes the editor without
// saving; Cancel (or a tap outside) keeps it open.
AdaptiveAppDialog {
    id: root
    signal discarded()

    objectName: "discardQuestion"
    title: qsTr("Save changes")
    icon: "edit"
    maxWidth: 460
    actions: [
        AppButton {
            objectName: "discardCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonText
            dense: true
            onClicked: root.closeWith(false)
        },
        AppButton {
            objectName: "discardConfirm"
            label: qsTr("Discard")
            variant: AppTheme.ButtonDanger
            dense: true
            onClicked: root.closeWith(true)
        }
    ]
    onFinished: (result) => {
        if (result === true)
            root.discarded()
    }

    Text {
        width: parent.width
        text: qsTr("You have unsaved changes, do you want to save?")
        font: AppTheme.font(15)
        color: AppTheme.ink
        wrapMode: Text.Wrap
    }
}
