import QtQuick
import QtQuick.Controls
import Kestrova

// Adds an instruction (position -1) or edits the one at position; texts are kept as typed.
AdaptiveAppDialog {
    id: root
    objectName: "writtenTestInstructionEditor"
    required property WrittenTestCopilotViewModel session
    property int position: -1
    signal added()

    function openFor(at: int, name: string, description: string): void {
        root.position = at
        nameField.text = name
        descriptionField.text = description
        root.open()
    }

    title: root.position < 0 ? qsTr("Add Instruction") : qsTr("Edit Instruction")
    icon: "document"

    Column {
        width: parent.width
        spacing: 8
        Text { text: qsTr("Name"); font: AppTheme.font(14, 600); color: AppTheme.ink }
        TextField {
            id: nameField
            objectName: "writtenTestInstructionName"
            width: parent.width
            Accessible.name: qsTr("Name")
        }
        Item { width: 1; height: 4 }
        Text { text: qsTr("Description"); font: AppTheme.font(14, 600); color: AppTheme.ink }
        ScrollView {
            width: parent.width
            height: 96
            TextArea {
                id: descriptionField
                objectName: "writtenTestInstructionDescription"
                wrapMode: TextArea.Wrap
                Accessible.name: qsTr("Description")
            }
        }
    }
    actions: [
        AppButton {
            label: qsTr("Cancel")
            variant: AppTheme.ButtonSecondary
            onClicked: root.close()
        },
        AppButton {
            objectName: "writtenTestInstructionSave"
            label: root.position < 0 ? qsTr("Add") : qsTr("Save")
            onClicked: {
                if (root.position < 0) {
                    root.session.addInstruction(nameField.text, descriptionField.text)
                    root.close()
                    root.added()
                } else {
                    root.session.updateInstruction(root.position, nameField.text, descriptionField.text)
                    root.close()
                }
            }
        }
    ]
}
