pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The answer prompts: the list with the default style, the editor and the delete question.
// Before a session (inSession false) each step closes the list and the list comes back when
// the step ends; in the live menu the list stays open underneath and has no default row.
// The current prompt is recognised by its id. `message` carries the notices the host shows
// as snack bars or toasts.
Item {
    id: root
    required property InterviewSettingsPickers pickers
    property bool inSession: false
    property Item host: parent
    signal message(string text, bool isError)

    function open() {
        list.open()
    }

    function openEditor(id: string, name: string, content: string) {
        if (!root.inSession)
            list.close()
        editorComponent.createObject(root.host, { editedId: id, editedName: name, editedContent: content })
    }

    function openDelete(id: string) {
        if (!root.inSession)
            list.close()
        deleteQuestion.instructionId = id
        deleteQuestion.open()
    }

    function reopenList() {
        if (!root.inSession && !list.opened)
            list.open()
    }

    Connections {
        target: root.pickers.selectInstruction
        function onChanged() {
            if (root.pickers.selectInstruction.running || !root.pickers.selectInstruction.hasResult || !list.opened)
                return
            if (root.pickers.selectInstruction.succeeded)
                list.close()
            else
                root.message(qsTr("Failed to select the prompt. Try again."), true)
        }
    }
    Connections {
        target: root.pickers.removeInstruction
        function onChanged() {
            if (root.pickers.removeInstruction.failed)
                root.message(qsTr("Failed to delete the prompt. Try again."), true)
        }
    }

    Component {
        id: editorComponent
        AnswerInstructionEditorDialog {
            id: editor
            pickers: root.pickers
            askBeforeDiscard: !root.inSession
            Component.onCompleted: editor.open()
            onFinished: {
                root.reopenList()
                editor.destroy()
            }
        }
    }

    AdaptiveAppDialog {
        id: list
        objectName: "instructionList"
        parent: root.host
        title: qsTr("Answer prompts")
        icon: "list"
        maxWidth: 640
        scrollable: false
        contentInsets: AppLayout.insets(12, 8, 12, 8)
        readonly property real windowHeight: parent ? parent.height : 0
        actions: [
            AppButton {
                objectName: "instructionClose"
                label: qsTr("Close")
                variant: AppTheme.ButtonText
                dense: true
                onClicked: list.closeWith(undefined)
            },
            AppButton {
                objectName: "instructionNew"
                label: qsTr("New prompt")
                iconName: "add"
                dense: true
                onClicked: root.openEditor("", "", "")
            }
        ]

        Item {
            width: parent.width
            height: InterviewPickerRules.dialogListHeight(list.windowHeight, root.inSession ? 420 : 460)

            Column {
                objectName: "noInstructions"
                anchors.centerIn: parent
                visible: root.inSession && root.pickers.instructionRows.count === 0
                spacing: 8
                AppIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; name: "info"; color: AppTheme.mutedText }
                Text {
                    text: qsTr("No custom answer prompts yet")
                    font: AppTheme.font(14)
                    color: AppTheme.secondaryText
                }
            }

            // Above the list, not its header: Qt 6.4 cannot make a Bound file's header.
            PickerOptionRow {
                id: defaultStyle
                objectName: "instructionDefault"
                visible: !root.inSession
                width: parent.width
                iconName: "sparkle"
                title: qsTr("Default answer style")
                subtitle: qsTr("Use no additional answer requirements")
                marked: !root.pickers.hasCurrentInstruction
                onClicked: root.pickers.selectInstruction.trigger("")
            }

            ListView {
                anchors.top: defaultStyle.visible ? defaultStyle.bottom : parent.top
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                visible: !root.inSession || root.pickers.instructionRows.count > 0
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                model: root.pickers.instructionRows
                delegate: Column {
                    id: instructionRow
                    required property string instructionId
                    required property string name
                    required property string description
                    required property bool current
                    required property int index
                    width: ListView.view ? ListView.view.width : 0
                    AppListDivider { visible: instructionRow.index > 0 || !root.inSession; width: parent.width }
                    Item {
                        width: parent.width
                        height: option.height
                        PickerOptionRow {
                            id: option
                            objectName: "instruction-" + instructionRow.instructionId
                            width: parent.width
                            iconName: "description"
                            title: instructionRow.name
                            subtitle: instructionRow.description
                            subtitleLines: 2
                            marked: instructionRow.current
                            reservedRight: 88
                            onClicked: root.pickers.selectInstruction.trigger(instructionRow.instructionId)
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            ToolButton {
                                objectName: "instructionEdit"
                                implicitWidth: 40
                                implicitHeight: 40
                                contentItem: Item { AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "edit"; color: AppTheme.secondaryText } }
                                Accessible.name: qsTr("Edit answer prompt")
                                AppToolTip { text: qsTr("Edit answer prompt") }
                                onClicked: root.openEditor(instructionRow.instructionId, instructionRow.name,
                                                           instructionRow.description)
                            }
                            ToolButton {
                                objectName: "instructionDelete"
                                implicitWidth: 40
                                implicitHeight: 40
                                contentItem: Item { AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "delete"; color: AppTheme.secondaryText } }
                                Accessible.name: qsTr("Delete")
                                AppToolTip { text: qsTr("Delete") }
                                onClicked: root.openDelete(instructionRow.instructionId)
                            }
                        }
                    }
                }
            }
        }
    }

    AdaptiveAppDialog {
        id: deleteQuestion
        objectName: "instructionDeleteQuestion"
        property string instructionId: ""
        parent: root.host
        title: qsTr("Delete Instruction")
        icon: "warning"
        accentColor: AppTheme.danger
        maxWidth: root.inSession ? 460 : 480
        actions: [
            AppButton {
                label: qsTr("Cancel")
                variant: AppTheme.ButtonText
                dense: true
                onClicked: deleteQuestion.closeWith(false)
            },
            AppButton {
                objectName: "instructionDeleteConfirm"
                label: qsTr("Delete")
                iconName: "delete"
                variant: AppTheme.ButtonDanger
                dense: true
                onClicked: deleteQuestion.closeWith(true)
            }
        ]
        onFinished: (result) => {
            if (result === true)
                root.pickers.removeInstruction.trigger(deleteQuestion.instructionId)
            root.reopenList()
        }
        Text {
            width: parent.width
            text: qsTr("Are you sure you want to delete this instruction?")
            font: AppTheme.font(15)
            color: AppTheme.ink
            wrapMode: Text.Wrap
        }
    }
}
