pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Kestrova

// Where the window asks whether to stop the home relay (HomeRelayCollisionDialog.qml).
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
            if (dialog)
                dialog.open()
            else
                root.controller.answerPrompt(false)
        }
    }

    // Made at the first prompt, and its type loaded from its file then: most sessions never
    // ask.
    // The template's type: the style's Popup is a file that the window would compile.
    property T.Popup madeDialog: null
    function shownDialog(): T.Popup {
        if (!root.madeDialog)
            root.madeDialog = root.makeDialog()
        return root.madeDialog
    }
    function makeDialog(): T.Popup {
        const component = Qt.createComponent("HomeRelayCollisionDialog.qml")
        const dialog = component.createObject(root, { controller: root.controller }) as T.Popup
        if (!dialog)
            console.warn("relay prompt:", component.errorString())
        return dialog
    }
}
