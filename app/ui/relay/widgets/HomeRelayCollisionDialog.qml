pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// Asks whether to stop the home relay before something that cannot run beside it. Cancel,
// Escape and a tap outside answer no.
AdaptiveAppDialog {
    id: dialog
    property HomeRelayController controller: null

    objectName: "home-relay-collision-dialog"
    parent: Overlay.overlay
    title: dialog.controller ? dialog.controller.promptTitle : ""
    icon: "wifi"
    maxWidth: 460
    onAboutToShow: dialog.result = false
    onFinished: (result) => {
        if (dialog.controller)
            dialog.controller.answerPrompt(result === true)
    }
    Text {
        objectName: "homeRelayCollisionMessage"
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.controller ? dialog.controller.promptMessage : ""
        textFormat: Text.PlainText
        font: AppTheme.fonts.bodyMedium
        color: AppTheme.secondaryText
    }
    actions: [
        AppButton {
            objectName: "homeRelayCollisionCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            onClicked: dialog.closeWith(false)
        },
        AppButton {
            objectName: "homeRelayCollisionContinue"
            label: qsTr("Stop relaying and continue")
            onClicked: dialog.closeWith(true)
        }
    ]
}
