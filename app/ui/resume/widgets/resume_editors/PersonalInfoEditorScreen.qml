pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The contact block on a page of its own. The avatar is carried through untouched.
EditorPage {
    id: root
    objectName: "personalInfoEditorScreen"
    readonly property var initial: viewModel.fields

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        Item {
            width: parent.width
            implicitHeight: card.implicitHeight + 40
            EditorCard {
                id: card
                x: (parent.width - width) / 2
                y: 20
                width: Math.min(720, parent.width - 32)
                Text { text: qsTr("Personal Info"); font: AppTheme.font(16, 700); color: AppTheme.ink }
                Repeater {
                    model: [
                        { key: "name", label: qsTr("Name"), icon: "person", lines: 1, hints: Qt.ImhNone },
                        { key: "phone", label: qsTr("Phone"), icon: "phone", lines: 1, hints: Qt.ImhDialableCharactersOnly },
                        { key: "email", label: qsTr("Email"), icon: "mail", lines: 1, hints: Qt.ImhEmailCharactersOnly }
                    ]
                    EditorTextField {
                        required property var modelData
                        objectName: "field_" + modelData.key
                        Layout.fillWidth: true
                        label: modelData.label
                        icon: modelData.icon
                        inputHints: modelData.hints
                        text: root.viewModel.fields[modelData.key]
                        onEdited: (value) => root.viewModel.setField(modelData.key, value)
                        onCaretMoved: root.viewModel.touch()
                    }
                }
                Text { text: qsTr("Other"); font: AppTheme.font(16, 700); color: AppTheme.ink }
                EditorTextField {
                    objectName: "field_other"
                    Layout.fillWidth: true
                    label: qsTr("Other")
                    icon: "info"
                    lines: 3
                    text: root.initial.other
                    onEdited: (value) => root.viewModel.setField("other", value)
                    onCaretMoved: root.viewModel.touch()
                }
            }
        }
    }
}
