pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// A section's editor as a dialog on wide windows: the contact block, a list section
// (entries at the left, the selected one's fields at the right) or one custom section.
// It edits a private copy; Save hands it back, Cancel and the close button drop it.
AdaptiveAppDialog {
    id: root
    required property ResumeSectionEditorViewModel viewModel
    readonly property bool isList: viewModel.entries !== null
    readonly property bool isCustom: viewModel.kind === ResumeSectionEditorViewModel.CustomSection

    objectName: "expandedSectionEditor"
    title: viewModel.dialogTitle
    icon: isList ? fields.icon : isCustom ? "notes" : "person"
    maxWidth: isList ? 920 : 700
    maxHeight: 720
    barrierDismissible: false
    scrollable: !isList
    showActions: false
    contentInsets: isList ? AppLayout.insets(0, 0, 0, 0) : AppLayout.insets(24, 20, 24, 24)

    SectionFields { id: fields; kind: root.viewModel.kind }
    ListModel {
        id: contactFields
        ListElement { key: "name"; label: qsTr("Name"); lines: 1 }
        ListElement { key: "phone"; label: qsTr("Phone"); lines: 1 }
        ListElement { key: "email"; label: qsTr("Email"); lines: 1 }
        ListElement { key: "other"; label: qsTr("Other"); lines: 3 }
    }
    ListModel {
        id: customFields
        ListElement { key: "sectionTitle"; label: qsTr("Title"); lines: 1 }
        ListElement { key: "sectionContent"; label: qsTr("Content"); lines: 8 }
    }

    Connections {
        target: root.viewModel
        function onCloseRequested() { root.close() }
    }

    // Contact block and custom section.
    ColumnLayout {
        visible: !root.isList
        width: parent ? parent.width : 0
        spacing: 16
        Repeater {
            model: root.isList ? null : root.isCustom ? customFields : contactFields
            EditorTextField {
                id: plainField
                required property string key
                required label
                required lines
                objectName: "field_" + key
                Layout.fillWidth: true
                inputHints: key === "phone" ? Qt.ImhDialableCharactersOnly
                          : key === "email" ? Qt.ImhEmailCharactersOnly : Qt.ImhNone
                Component.onCompleted: text = root.viewModel.initialText(key)
                onEdited: (value) => root.viewModel.setField(plainField.key, value)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            AppButton {
                objectName: "dialogDelete"
                visible: root.isCustom && root.viewModel.canDelete
                label: qsTr("Delete")
                variant: AppTheme.ButtonDanger
                dense: true
                onClicked: {
                    root.viewModel.remove()
                    root.close()
                }
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "dialogCancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                dense: true
                onClicked: root.close()
            }
            AppButton {
                objectName: "dialogSave"
                label: qsTr("Save")
                dense: true
                onClicked: root.viewModel.save()
            }
        }
    }

    // A list section.
    RowLayout {
        visible: root.isList
        width: parent ? parent.width : 0
        height: root.isList ? 500 : 0
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 250
            Layout.fillWidth: false
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 12
            AppButton {
                objectName: "dialogAdd"
                Layout.fillWidth: true
                label: qsTr("Add")
                iconName: "add"
                variant: AppTheme.ButtonSecondary
                dense: true
                onClicked: root.viewModel.entries.add()
            }
            ListView {
                id: entryList
                objectName: "dialogEntries"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 6
                model: root.isList ? root.viewModel.entries : null
                delegate: ItemDelegate {
                    id: item
                    required property int index
                    required property string title
                    required property string subtitle
                    readonly property bool selected: root.viewModel.entries.selected === index
                    objectName: "dialogEntry_" + index
                    width: entryList.width
                    padding: 12
                    Accessible.name: title
                    background: Rectangle {
                        radius: 10
                        color: item.selected ? AppTheme.ink : (item.hovered ? AppTheme.lightFill : "transparent")
                    }
                    contentItem: Column {
                        spacing: 4
                        Text {
                            width: parent.width
                            text: item.title
                            textFormat: Text.PlainText
                            font: AppTheme.font(14, 700)
                            color: item.selected ? "white" : AppTheme.ink
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            visible: item.subtitle !== ""
                            text: item.subtitle
                            textFormat: Text.PlainText
                            font: AppTheme.font(12)
                            color: item.selected ? Qt.rgba(1, 1, 1, 0.75) : AppTheme.secondaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    onClicked: root.viewModel.entries.select(index)
                }
            }
        }
        Rectangle { Layout.fillHeight: true; width: 1; color: AppTheme.border }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                // The row gives it its width. Left to the style, its implicit width would be
                // that width again (the content follows availableWidth), and the row would lay
                // itself out anew on every pass.
                implicitWidth: 0
                contentWidth: availableWidth
                // Rebuilt from the selected entry whenever the selection changes.
                ColumnLayout {
                    id: detail
                    x: 24
                    y: 20
                    width: parent.width - 48
                    spacing: 16
                    // The four short fields in two columns.
                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 16
                        rowSpacing: 16
                        Repeater {
                            model: root.isList ? fields.fields : null
                            EditorTextField {
                                id: pairField
                                required property string key
                                required label
                                // The description has its own field below.
                                visible: key !== "description"
                                objectName: visible ? "field_" + key : ""
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.alignment: Qt.AlignTop
                                Component.onCompleted: text = root.viewModel.entries.selectedText(key)
                                onEdited: (value) => root.viewModel.entries.setField(root.viewModel.entries.selected, pairField.key, value)
                                // Always the selected entry's text, also where the user typed.
                                Connections {
                                    target: root.viewModel.entries
                                    function onSelectedChanged() {
                                        pairField.reset(root.viewModel.entries.selectedText(pairField.key))
                                    }
                                }
                            }
                        }
                    }
                    EditorTextField {
                        id: descriptionField
                        readonly property string key: "description"
                        objectName: "field_description"
                        Layout.fillWidth: true
                        label: qsTr("Description")
                        lines: 6
                        Component.onCompleted: text = root.isList ? root.viewModel.entries.selectedText(key) : ""
                        onEdited: (value) => root.viewModel.entries.setField(root.viewModel.entries.selected, "description", value)
                        Connections {
                            target: root.isList ? root.viewModel.entries : null
                            function onSelectedChanged() {
                                descriptionField.reset(root.viewModel.entries.selectedText(descriptionField.key))
                            }
                        }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.border }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                AppButton {
                    objectName: "dialogDelete"
                    label: qsTr("Delete")
                    variant: AppTheme.ButtonSecondary
                    dense: true
                    onClicked: root.viewModel.entries.remove(root.viewModel.entries.selected)
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "dialogCancel"
                    label: qsTr("Cancel")
                    variant: AppTheme.ButtonSecondary
                    dense: true
                    onClicked: root.close()
                }
                AppButton {
                    objectName: "dialogSave"
                    label: qsTr("Save")
                    dense: true
                    onClicked: root.viewModel.save()
                }
            }
        }
    }
}
