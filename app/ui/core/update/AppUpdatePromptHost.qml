pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Kestrova

// Where the window shows the update prompt (AppUpdatePromptDialog.qml).
Item {
    id: root
    property AppUpdatePrompt prompt: null
    anchors.fill: parent

    onPromptChanged: if (root.prompt) root.prompt.registerHost(root)
    Component.onCompleted: if (root.prompt) root.prompt.registerHost(root)

    Connections {
        target: root.prompt
        function onShowRequested() {
            const dialog = root.shownDialog()
            if (dialog)
                dialog.open()
        }
    }

    // Made at the first prompt, and its type loaded from its file then: a window that is up
    // to date never compiles it.
    // The template's type: the style's Popup is a file that the window would compile.
    property T.Popup madeDialog: null
    function shownDialog(): T.Popup {
        if (!root.madeDialog)
            root.madeDialog = root.makeDialog()
        return root.madeDialog
    }
    function makeDialog(): T.Popup {
        const component = Qt.createComponent("AppUpdatePromptDialog.qml")
        const dialog = component.createObject(root, { prompt: root.prompt }) as T.Popup
        if (!dialog)
            console.warn("update prompt:", component.errorString())
        return dialog
    }
}
