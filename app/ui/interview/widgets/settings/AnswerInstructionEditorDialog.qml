import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// Adds an answer prompt (editedId empty) or edits one. The view model validates; its refusal
// shows as a line under the fields and keeps the texts. Closing with changed texts asks
// first (askBeforeDiscard); while saving, close requests are ignored.
AdaptiveAppDialog {
    id: root
    required property InterviewSettingsPickers pickers
    property string editedId: ""
    property string editedName: ""
    property string editedContent: ""
    property bool askBeforeDiscard: true
    property string errorText: ""
    property bool allowClose: false
    readonly property bool editing: editedId !== ""
    readonly property bool saving: pickers.saveInstruction.running
    readonly property bool changed: nameField.text !== editedName || contentField.text !== editedContent

    title: editing ? qsTr("Edit answer prompt") : qsTr("New prompt")
    icon: editing ? "edit" : "add"
    maxWidth: 560
    showClose: !saving
    barrierDismissible: !askBeforeDiscard
    guardsClose: askBeforeDiscard
    onCloseRequested: root.requestClose()
    actions: [
        AppButton {
            objectName: "instructionCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonText
            dense: true
            enabled: !root.saving
            onClicked: root.askBeforeDiscard ? root.requestClose() : root.closeWith(undefined)
        },
        AppButton {
            objectName: "instructionSave"
            label: root.editing ? qsTr("Save") : qsTr("Add")
            dense: true
            loading: root.saving
            onClicked: root.save()
        }
    ]

    Component.onCompleted: {
        nameField.text = root.editedName
        contentField.text = root.editedContent
    }

    function save() {
        root.errorText = ""
        root.pickers.saveInstruction.trigger({ editedId: root.editedId, name: nameField.text, content: contentField.text })
    }

    function requestClose() {
        if (root.saving || discardQuestion.opened)
            return
        if (!root.changed || !root.askBeforeDiscard) {
            root.allowClose = true
            root.closeWith(undefined)
            return
        }
        discardQuestion.open()
    }

    Connections {
        target: root.pickers.saveInstruction
        function onChanged() {
            if (root.pickers.saveInstruction.running || !root.pickers.saveInstruction.hasResult || !root.opened)
                return
            if (root.pickers.saveInstruction.succeeded) {
                root.allowClose = true
                root.closeWith(true)
            } else {
                root.errorText = root.pickers.saveInstruction.errorText
            }
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        Text {
            text: qsTr("Prompt name")
            font: AppTheme.font(14, 600)
            color: AppTheme.ink
        }
        TextField {
            id: nameField
            objectName: "instructionName"
            Layout.fillWidth: true
            maximumLength: 32
            enabled: !root.saving
            font: AppTheme.font(15)
            padding: 12
            Accessible.name: qsTr("Prompt name")
            background: Rectangle {
                radius: 8
                color: "white"
                border.width: nameField.activeFocus ? 2 : 1
                border.color: nameField.activeFocus ? AppTheme.accent : AppTheme.border
            }
        }
        Item { implicitHeight: 4 }
        Text {
            text: qsTr("Prompt content")
            font: AppTheme.font(14, 600)
            color: AppTheme.ink
        }
        TextArea {
            id: contentField
            objectName: "instructionContent"
            readonly property real lineHeight: fontMetrics.lineSpacing
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(Math.max(implicitHeight, 4 * lineHeight + topPadding + bottomPadding),
                                             8 * lineHeight + topPadding + bottomPadding)
            enabled: !root.saving
            wrapMode: TextEdit.Wrap
            padding: 12
            font: AppTheme.font(15)
            placeholderText: root.askBeforeDiscard
                             ? qsTr("For example:") + "\n" + qsTr("Short answers, one line per point") + "\n"
                               + qsTr("Spoken style, not written") + "\n" + qsTr("I ran payments, 500k orders a day")
                             : ""
            Accessible.name: qsTr("Prompt content")
            background: Rectangle {
                radius: 8
                color: "white"
                border.width: contentField.activeFocus ? 2 : 1
                border.color: contentField.activeFocus ? AppTheme.accent : AppTheme.border
            }
            // The field's own limit: typing stops at 500 characters.
            onTextChanged: if (contentField.length > 500) contentField.remove(500, contentField.length)
            FontMetrics { id: fontMetrics; font: contentField.font }
        }
        Text {
            objectName: "instructionError"
            visible: root.errorText !== ""
            Layout.fillWidth: true
            text: root.errorText
            textFormat: Text.PlainText
            font: AppTheme.font(13)
            color: AppTheme.danger
            wrapMode: Text.Wrap
        }
    }

    DiscardChangesDialog {
        id: discardQuestion
        parent: root.parent
        onDiscarded: {
            root.allowClose = true
            root.closeWith(undefined)
        }
    }
}
