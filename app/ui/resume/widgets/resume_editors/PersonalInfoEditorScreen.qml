pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The contact block on a page of its own. The avatar is carried through untouched.
EditorPage {
    id: root
    objectName: "personalInfoEditorScreen"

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
                    model: ListModel {
                        ListElement { key: "name"; label: qsTr("Name"); icon: "person" }
                        ListElement { key: "phone"; label: qsTr("Phone"); icon: "phone" }
                        ListElement { key: "email"; label: qsTr("Email"); icon: "mail" }
                    }
                    EditorTextField {
                        id: contactField
                        required property string key
                        required label
                        required icon
                        objectName: "field_" + key
                        Layout.fillWidth: true
                        inputHints: key === "phone" ? Qt.ImhDialableCharactersOnly
                                  : key === "email" ? Qt.ImhEmailCharactersOnly : Qt.ImhNone
                        Component.onCompleted: text = root.viewModel.initialText(key)
                        onEdited: (value) => root.viewModel.setField(contactField.key, value)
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
                    Component.onCompleted: text = root.viewModel.initialText("other")
                    onEdited: (value) => root.viewModel.setField("other", value)
                    onCaretMoved: root.viewModel.touch()
                }
            }
        }
    }
}
