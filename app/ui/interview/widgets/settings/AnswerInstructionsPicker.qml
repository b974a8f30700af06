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

    function openEditor(id, name, content) {
        if (!root.inSession)
            list.close()
        editorComponent.createObject(root.host, { editedId: id, editedName: name, editedContent: content })
    }

    function openDelete(id) {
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
        target: root.pickers
        function onInstructionSelectFinished(ok) {
            if (!list.opened)
                return
            if (ok)
                list.close()
            else
                root.message(qsTr("Failed to select the prompt. Try again."), true)
        }
        function onInstructionRemoveFinished(ok) {
            if (!ok)
                root.message(qsTr("Failed to delete the prompt. Try again."), true)
        }
    }

    Component {
        id: editorComponent
        AnswerInstructionEditorDialog {
            id: editor
            // qmllint disable unqualified
            pickers: root.pickers
            askBeforeDiscard: !root.inSession
            // qmllint enable unqualified
            Component.onCompleted: editor.open()
            onFinished: {
                // qmllint disable unqualified
                root.reopenList()
                // qmllint enable unqualified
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
                visible: root.inSession && root.pickers.instructionRows.length === 0
                spacing: 8
                AppIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; name: "info"; color: AppTheme.mutedText }
                Text {
                    text: qsTr("No custom answer prompts yet")
                    font: AppTheme.font(14)
                    color: AppTheme.secondaryText
                }
            }

            ListView {
                anchors.fill: parent
                clip: true
                visible: !root.inSession || root.pickers.instructionRows.length > 0
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                header: Column {
                    width: ListView.view ? ListView.view.width : 0
                    // qmllint disable unqualified
                    visible: !root.inSession
                    // qmllint enable unqualified
                    height: visible ? implicitHeight : 0
                    PickerOptionRow {
                        objectName: "instructionDefault"
                        width: parent.width
                        iconName: "sparkle"
                        title: qsTr("Default answer style")
                        subtitle: qsTr("Use no additional answer requirements")
                        // qmllint disable unqualified
                        marked: !root.pickers.hasCurrentInstruction
                        onClicked: root.pickers.selectInstruction("")
                        // qmllint enable unqualified
                    }
                }
                model: root.pickers.instructionRows
                delegate: Column {
                    id: instructionRow
                    required property var modelData
                    required property int index
                    width: ListView.view ? ListView.view.width : 0
                    // qmllint disable unqualified
                    AppListDivider { visible: instructionRow.index > 0 || !root.inSession; width: parent.width }
                    // qmllint enable unqualified
                    Item {
                        width: parent.width
                        height: option.height
                        PickerOptionRow {
                            id: option
                            objectName: "instruction-" + instructionRow.modelData.id
                            width: parent.width
                            iconName: "description"
                            title: instructionRow.modelData.name
                            subtitle: instructionRow.modelData.description
                            subtitleLines: 2
                            marked: instructionRow.modelData.current
                            reservedRight: 88
                            // qmllint disable unqualified
                            onClicked: root.pickers.selectInstruction(instructionRow.modelData.id)
                            // qmllint enable unqualified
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
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Edit answer prompt")
                                // qmllint disable unqualified
                                onClicked: root.openEditor(instructionRow.modelData.id, instructionRow.modelData.name,
                                                           instructionRow.modelData.description)
                                // qmllint enable unqualified
                            }
                            ToolButton {
                                objectName: "instructionDelete"
                                implicitWidth: 40
                                implicitHeight: 40
                                contentItem: Item { AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "delete"; color: AppTheme.secondaryText } }
                                Accessible.name: qsTr("Delete")
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Delete")
                                // qmllint disable unqualified
                                onClicked: root.openDelete(instructionRow.modelData.id)
                                // qmllint enable unqualified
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
                root.pickers.removeInstruction(deleteQuestion.instructionId)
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
