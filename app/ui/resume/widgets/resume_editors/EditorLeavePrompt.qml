import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// "Save changes?" before a page editor with unsaved changes closes. Open while the editor
// asks; a tap outside or Escape keeps the page and its edits.
AppPopup {
    id: root
    required property ResumeSectionEditorViewModel viewModel
    property string title: qsTr("Save changes")

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    dim: true
    padding: 24
    visible: viewModel.leavePromptOpen
    onClosed: viewModel.dismissLeavePrompt()

    background: Rectangle { radius: 16; color: "white" }

    contentItem: ColumnLayout {
        spacing: 16
        Text {
            objectName: "leavePromptTitle"
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font: AppTheme.font(18, 700)
            color: AppTheme.ink
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "leavePromptMessage"
            Layout.fillWidth: true
            text: qsTr("You have unsaved changes, do you want to save?")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "leavePromptDiscard"
                flat: true
                text: qsTr("Discard")
                onClicked: root.viewModel.discard()
            }
            Button {
                objectName: "leavePromptSave"
                flat: true
                focus: true
                text: qsTr("Save")
                onClicked: root.viewModel.save()
            }
        }
    }
}
