pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// Opens the professional-terms editor the way the settings rows do: nothing while the
// terms load; after a failed load it reloads first and reports when that fails too; a
// save that closes the editor is reported. `message` carries the notices for the host's
// snack bar.
Item {
    id: root
    required property InterviewSettingsPickers pickers
    property Item host: parent
    property bool waitingForReload: false
    signal message(string text, bool isError)

    function present() {
        if (root.pickers.hotwordsLoading || root.waitingForReload)
            return
        if (root.pickers.hotwordsFailed) {
            root.waitingForReload = true
            root.pickers.reloadHotwords.trigger()
            return
        }
        editorComponent.createObject(root.host)
    }

    Connections {
        target: root.pickers.reloadHotwords
        function onChanged() {
            if (root.pickers.reloadHotwords.running || !root.pickers.reloadHotwords.hasResult || !root.waitingForReload)
                return
            root.waitingForReload = false
            if (root.pickers.reloadHotwords.succeeded)
                editorComponent.createObject(root.host)
            else
                root.message(qsTr("Failed to load professional terms"), true)
        }
    }

    Component {
        id: editorComponent
        HotwordEditorDialog {
            id: editor
            pickers: root.pickers
            onSaved: root.message(qsTr("Professional terms saved"), false)
            Component.onCompleted: editor.open()
            onClosed: editor.destroy()
        }
    }
}
