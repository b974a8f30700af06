pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// One item as a page: shown read-only with an edit button, or edited at once when new.
// The texts are saved as typed; back with unsaved changes asks first, and so does a
// navigation that would take the page away (a quit).
Rectangle {
    id: root
    objectName: "knowledgeBaseItemDisplayScreen"
    required property KnowledgeBaseItemEditor viewModel
    required property AppRouter router
    required property RouteEntry routeEntry
    property bool editing: root.viewModel.creating
    color: AppTheme.pageBackground

    function goBack(): void {
        if (root.editing && root.viewModel.isModified(questionField.text, answerField.text))
            saveChanges.open()
        else
            root.router.pop()
    }
    function save(): void {
        root.viewModel.save.trigger({ question: questionField.text, answer: answerField.text })
    }

    Connections {
        target: root.viewModel
        function onSaved() { root.router.pop() }
        function onLeaveAsked() {
            saveChanges.forLeave = true
            saveChanges.open()
        }
    }
    Binding {
        target: root.viewModel
        property: "draftQuestion"
        value: questionField.text
    }
    Binding {
        target: root.viewModel
        property: "draftAnswer"
        value: answerField.text
    }

    GlobalAppBar {
        id: bar
        width: parent.width
        title: root.viewModel.title
        showBack: true
        showBottomBorder: true
        onBackRequested: root.goBack()
        actions: [
            AppBusyIndicator {
                objectName: "knowledge-base-item-saving"
                visible: root.viewModel.saving
                running: visible
                width: 28
                height: 28
            },
            AppButton {
                objectName: "knowledge-base-item-save"
                visible: root.editing && !root.viewModel.saving
                label: qsTr("Save")
                variant: AppTheme.ButtonText
                dense: true
                onClicked: root.save()
            },
            ToolButton {
                objectName: "knowledge-base-item-edit"
                visible: !root.editing && !root.viewModel.saving
                width: 40
                height: 40
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTr("Edit")
                AppToolTip { text: qsTr("Edit") }
                contentItem: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        radius: 8
                        color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.1)
                        AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "edit"; color: AppTheme.accent }
                    }
                }
                onClicked: root.editing = true
            }
        ]
    }

    component Heading: Row {
        id: heading
        property string iconName
        property string text
        spacing: 8
        AppIcon { width: 18; height: 18; name: heading.iconName; color: AppTheme.accent; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: heading.text
            textFormat: Text.PlainText
            font: AppTheme.font(15, 700)
            color: AppTheme.ink
        }
    }
    component Framed: Rectangle {
        id: framed
        property string text
        implicitHeight: shown.implicitHeight + 24
        radius: 8
        color: AppTheme.lightFill
        border.width: 1
        border.color: AppTheme.border
        Text {
            id: shown
            x: 12
            y: 12
            width: framed.width - 24
            text: framed.text
            font: AppTheme.font(14)
            color: AppTheme.ink
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: card.height + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: card
            objectName: "knowledgeBaseItemCard"
            x: Math.max(16, (scroller.width - width) / 2)
            y: 24
            width: Math.min(scroller.width - 32, 760)
            height: body.implicitHeight + 48
            radius: 12
            color: "white"
            border.width: 1
            border.color: AppTheme.border
            Column {
                id: body
                x: 24
                y: 24
                width: card.width - 48
                spacing: 12
                Heading { iconName: "help"; text: qsTr("Matching keywords") }
                Framed {
                    objectName: "knowledge-base-item-question-text"
                    visible: !root.editing
                    width: parent.width
                    text: root.viewModel.initialQuestion
                }
                KnowledgeBaseDialogTextField {
                    id: questionField
                    objectName: "knowledge-base-item-question"
                    visible: root.editing
                    width: parent.width
                    showLabel: false
                    label: qsTr("Matching keywords")
                    hint: qsTr("e.g. recommendation system cold start")
                    helpText: qsTr("Use project names, tech stacks, experience keywords, and follow-up angles; full questions also work.")
                    minLines: 3
                    helpLines: 3
                    text: root.viewModel.initialQuestion
                }
                Item { width: 1; height: 8 }
                Heading { iconName: "list"; text: qsTr("Reference answer") }
                Framed {
                    objectName: "knowledge-base-item-answer-text"
                    visible: !root.editing
                    width: parent.width
                    text: root.viewModel.initialAnswer
                }
                KnowledgeBaseDialogTextField {
                    id: answerField
                    objectName: "knowledge-base-item-answer"
                    visible: root.editing
                    width: parent.width
                    showLabel: false
                    label: qsTr("Reference answer")
                    hint: qsTr("Include key facts, reasoning, examples, and citeable details.")
                    helpText: qsTr("The AI will use it after a keyword match and apply the current answer style.")
                    minLines: 5
                    helpLines: 2
                    text: root.viewModel.initialAnswer
                }
            }
        }
    }

    AdaptiveAppDialog {
        id: saveChanges
        // Asked by a navigation: the answer goes to it, and it moves the page.
        property bool forLeave: false
        objectName: "knowledgeBaseSaveChanges"
        parent: Overlay.overlay
        onClosed: {
            if (saveChanges.forLeave) {
                saveChanges.forLeave = false
                root.viewModel.answerLeave(false)
            }
        }
        title: qsTr("Save changes")
        showClose: false
        Text {
            objectName: "saveChangesMessage"
            width: parent.width
            text: qsTr("You have unsaved changes, do you want to save?")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        actions: [
            AppButton {
                objectName: "saveChangesDiscard"
                label: qsTr("Discard")
                variant: AppTheme.ButtonSecondary
                dense: true
                onClicked: {
                    if (saveChanges.forLeave) {
                        saveChanges.forLeave = false
                        root.viewModel.answerLeave(true)
                        saveChanges.close()
                    } else {
                        saveChanges.close()
                        root.router.pop()
                    }
                }
            },
            AppButton {
                objectName: "saveChangesSave"
                label: qsTr("Save")
                dense: true
                onClicked: {
                    // A navigation waiting goes on once the save is done.
                    saveChanges.forLeave = false
                    saveChanges.close()
                    root.save()
                }
            }
        ]
    }
}
