pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// Where the window asks whether to stop the home relay before something that cannot run
// beside it (a local interview, the written-test relay). Cancel, Escape and a tap outside
// answer no.
Item {
    id: root
    property HomeRelayController controller: null
    anchors.fill: parent

    onControllerChanged: if (root.controller) root.controller.registerPromptHost(root)
    Component.onCompleted: if (root.controller) root.controller.registerPromptHost(root)

    Connections {
        target: root.controller
        function onPromptRequested() {
            const dialog = root.shownDialog()
            dialog.result = false
            dialog.open()
        }
    }

    // Made at the first prompt: most sessions never ask.
    property AdaptiveAppDialog madeDialog: null
    function shownDialog(): AdaptiveAppDialog {
        if (!root.madeDialog)
            root.madeDialog = dialogComponent.createObject(root) as AdaptiveAppDialog
        return root.madeDialog
    }

    Component {
        id: dialogComponent
        AdaptiveAppDialog {
            id: dialog
            objectName: "home-relay-collision-dialog"
            parent: Overlay.overlay
            title: root.controller ? root.controller.promptTitle : ""
            icon: "wifi"
            maxWidth: 460
            onFinished: (result) => {
                if (root.controller)
                    root.controller.answerPrompt(result === true)
            }
            Text {
                objectName: "homeRelayCollisionMessage"
                width: parent.width
                wrapMode: Text.Wrap
                text: root.controller ? root.controller.promptMessage : ""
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
    }
}
