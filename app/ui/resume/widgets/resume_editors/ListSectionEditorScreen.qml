pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// Work experience, education or projects on a page: one card per entry, each with its own
// delete control, and the add button at the lower right. Only typing, adding and removing
// count as changes.
EditorPage {
    id: root
    objectName: "listSectionEditorScreen"

    SectionFields { id: spec; kind: root.viewModel.kind }

    ListView {
        id: list
        objectName: "entryList"
        anchors.fill: parent
        anchors.topMargin: 16
        spacing: 16
        clip: true
        bottomMargin: 96
        model: root.viewModel.entries
        // Cards are built as they scroll into view; the texts live in the model.
        delegate: Item {
            id: entry
            required property int index
            required property int number
            width: list.width
            implicitHeight: card.implicitHeight
            EditorCard {
                id: card
                objectName: "entryCard_" + entry.index
                x: (parent.width - width) / 2
                width: Math.min(720, parent.width - 32)
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "entryHeader"
                        Layout.fillWidth: true
                        text: root.viewModel.sectionTitle + " " + entry.number
                        textFormat: Text.PlainText
                        font: AppTheme.font(16, 600)
                        color: AppTheme.ink
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        objectName: "entryDelete"
                        width: 36
                        height: 36
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: qsTr("Delete") + " " + root.viewModel.sectionTitle + " " + entry.number
                        background: Rectangle { radius: 8; color: Qt.rgba(AppTheme.danger.r, AppTheme.danger.g, AppTheme.danger.b, 0.1) }
                        contentItem: Item {
                            AppIcon { anchors.centerIn: parent; width: 16; height: 16; name: "delete"; color: AppTheme.danger }
                        }
                        onClicked: root.viewModel.entries.remove(entry.index)
                    }
                }
                Repeater {
                    model: spec.fields
                    EditorTextField {
                        id: entryField
                        required property string key
                        required label
                        required icon
                        required lines
                        objectName: "field_" + key
                        Layout.fillWidth: true
                        // Read once: the field keeps its own text while the user types.
                        Component.onCompleted: text = root.viewModel.entries.textAt(entry.index, key)
                        onEdited: (value) => root.viewModel.entries.setField(entry.index, entryField.key, value)
                    }
                }
            }
        }
        NumberAnimation {
            id: scrollToEnd
            target: list
            property: "contentY"
            duration: 300
            easing.type: Easing.OutCubic
        }
    }

    RoundButton {
        id: addButton
        objectName: "entryAdd"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 56
        height: 56
        radius: 16
        focusPolicy: Qt.StrongFocus
        Accessible.name: qsTr("Add")
        background: Rectangle { radius: 16; color: AppTheme.ink }
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: "add"; color: "white" }
        }
        onClicked: {
            root.viewModel.entries.add()
            scrollLater.start()
        }
    }

    // After the next frame, so that the new card is laid out.
    Timer {
        id: scrollLater
        interval: 16
        onTriggered: {
            list.forceLayout()
            scrollToEnd.to = Math.max(list.originY, list.contentHeight + list.originY - list.height + list.bottomMargin)
            scrollToEnd.restart()
        }
    }
}
