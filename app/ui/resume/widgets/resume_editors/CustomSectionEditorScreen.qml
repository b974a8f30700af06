import QtQuick
import QtQuick.Layouts
import Kestrova

// A free-form section on a page, new or existing. Delete removes the section at once and
// leaves the page open; any caret move counts as a change.
EditorPage {
    id: root
    objectName: "customSectionEditorScreen"
    showDelete: root.viewModel.canDelete

    EditorCard {
        anchors.fill: parent
        anchors.margins: 16
        Text { text: qsTr("Title"); font: AppTheme.font(16, 700); color: AppTheme.ink }
        EditorTextField {
            objectName: "field_sectionTitle"
            Layout.fillWidth: true
            label: qsTr("Title")
            icon: "title"
            Component.onCompleted: text = root.viewModel.initialText("sectionTitle")
            onEdited: (value) => root.viewModel.setField("sectionTitle", value)
            onCaretMoved: root.viewModel.touch()
        }
        Text { text: qsTr("Content"); font: AppTheme.font(16, 700); color: AppTheme.ink }
        EditorTextField {
            objectName: "field_sectionContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            label: qsTr("Content")
            icon: "notes"
            expands: true
            Component.onCompleted: text = root.viewModel.initialText("sectionContent")
            onEdited: (value) => root.viewModel.setField("sectionContent", value)
            onCaretMoved: root.viewModel.touch()
        }
    }
}
