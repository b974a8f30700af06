pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// The written test's settings: mode, the algorithm language or the general instruction, and
// cropping. Values live in the session; the sheet only reads and sets them.
ConstrainedSettingsSheet {
    id: root
    objectName: "writtenTestSettingsSheet"
    required property WrittenTestCopilotViewModel session
    readonly property bool algorithm: root.session.mode === WrittenTestCopilotViewModel.Algorithm
    readonly property color green: "#2E9E5B"

    title: qsTr("Settings")
    icon: "settings"

    component OptionRow: Rectangle {
        id: option
        required property string label
        required property string iconName
        required property color tint
        required property bool selected
        signal chosen()
        width: parent ? parent.width : 0
        height: 56
        radius: 12
        color: option.selected ? Qt.rgba(option.tint.r, option.tint.g, option.tint.b, 0.08) : "white"
        border.color: option.selected ? option.tint : AppTheme.border
        border.width: option.selected ? 1.5 : 1
        Accessible.role: Accessible.RadioButton
        Accessible.name: option.label
        Accessible.checked: option.selected
        Accessible.onPressAction: if (!option.selected) option.chosen()
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 22; height: 22; name: option.iconName; color: option.tint }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: option.label
                textFormat: Text.PlainText
                font: AppTheme.font(15, 600)
                color: AppTheme.ink
            }
        }
        AppIcon {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            name: option.selected ? "check_circle" : "circle"
            color: option.selected ? option.tint : AppTheme.strongBorder
        }
        TapHandler { onTapped: if (!option.selected) option.chosen() }
    }

    component Heading: Text {
        font: AppTheme.font(14, 600)
        color: AppTheme.secondaryText
        topPadding: 8
        bottomPadding: 8
    }

    Heading { text: qsTr("Select Assessment Mode") }
    Column {
        width: parent.width
        spacing: 10
        OptionRow {
            objectName: "writtenTestModeAlgorithm"
            label: qsTr("Algorithm")
            iconName: "function"
            tint: AppTheme.accent
            selected: root.algorithm
            onChosen: root.session.mode = WrittenTestCopilotViewModel.Algorithm
        }
        OptionRow {
            objectName: "writtenTestModeGeneral"
            label: qsTr("General")
            iconName: "title"
            tint: root.green
            selected: !root.algorithm
            onChosen: root.session.mode = WrittenTestCopilotViewModel.Simple
        }
    }
    Item { width: 1; height: 12 }

    // Algorithm mode: the language grid.
    Column {
        visible: root.algorithm
        width: parent.width
        Heading { text: qsTr("Programming Language") }
        Grid {
            id: grid
            columns: 2
            spacing: 10
            width: parent.width
            Repeater {
                model: ListModel {
                    ListElement { label: "Python"; lang: 0 }
                    ListElement { label: "Java"; lang: 1 }
                    ListElement { label: "C++"; lang: 2 }
                    ListElement { label: "JavaScript"; lang: 3 }
                    ListElement { label: "Golang"; lang: 4 }
                }
                delegate: Rectangle {
                    id: tile
                    required property string label
                    required property int lang
                    readonly property bool current: root.session.algoProgrammingLang === tile.lang
                    objectName: "writtenTestLanguage" + tile.label
                    width: (grid.width - grid.spacing) / 2
                    height: 48
                    radius: 10
                    color: tile.current ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.08) : "white"
                    border.color: tile.current ? AppTheme.accent : AppTheme.border
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: tile.label
                    Accessible.checked: tile.current
                    Accessible.onPressAction: if (!tile.current) root.session.algoProgrammingLang = tile.lang
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        AppIcon {
                            visible: tile.current
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            name: "check"
                            color: AppTheme.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.label
                            textFormat: Text.PlainText
                            font: AppTheme.font(15, tile.current ? 600 : 500)
                            color: tile.current ? AppTheme.accent : AppTheme.ink
                        }
                    }
                    TapHandler { onTapped: if (!tile.current) root.session.algoProgrammingLang = tile.lang }
                }
            }
        }
        Item { width: 1; height: 12 }
    }

    // General mode: the current instruction.
    Column {
        visible: !root.algorithm
        width: parent.width
        spacing: 8
        Item {
            width: parent.width
            height: 40
            Heading { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Instruction Title") }
            AppButton {
                objectName: "writtenTestInstructionsView"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                dense: true
                variant: AppTheme.ButtonSecondary
                label: qsTr("View")
                onClicked: instructionList.open()
            }
        }
        Rectangle {
            objectName: "writtenTestCurrentInstruction"
            width: parent.width
            height: current.implicitHeight + 24
            radius: 10
            color: AppTheme.lightFill
            Row {
                id: current
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                AppIcon {
                    width: 20
                    height: 20
                    name: root.session.hasCurrentInstruction ? "check_circle" : "info"
                    color: root.session.hasCurrentInstruction ? root.green : AppTheme.mutedText
                }
                Column {
                    width: parent.width - 30
                    spacing: 4
                    Text {
                        objectName: "writtenTestCurrentInstructionName"
                        width: parent.width
                        text: root.session.hasCurrentInstruction
                              ? qsTr("Current instruction: ") + root.session.currentInstructionName
                              : qsTr("No instruction set, please click \"View\" button to add instructions")
                        textFormat: Text.PlainText
                        wrapMode: root.session.hasCurrentInstruction ? Text.NoWrap : Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: root.session.hasCurrentInstruction ? 1 : 3
                        font: AppTheme.font(14, root.session.hasCurrentInstruction ? 600 : 400)
                        color: root.session.hasCurrentInstruction ? AppTheme.ink : AppTheme.mutedText
                    }
                    Text {
                        visible: root.session.hasCurrentInstruction
                        width: parent.width
                        text: root.session.currentInstructionDescription
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 3
                        font: AppTheme.font(13, 400)
                        color: AppTheme.secondaryText
                    }
                }
            }
        }
        Item { width: 1; height: 8 }
    }

    Rectangle { width: parent.width; height: 1; color: AppTheme.border }
    Item { width: 1; height: 8 }
    Rectangle {
        id: cropRow
        objectName: "writtenTestCropSwitch"
        width: parent.width
        height: 52
        color: "transparent"
        Accessible.role: Accessible.CheckBox
        Accessible.name: cropText.text
        Accessible.checked: root.session.enableImageCropping
        Accessible.onPressAction: root.session.enableImageCropping = !root.session.enableImageCropping
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                name: root.session.enableImageCropping ? "crop" : "crop_free"
                color: AppTheme.ink
            }
            Text {
                id: cropText
                anchors.verticalCenter: parent.verticalCenter
                text: root.session.enableImageCropping ? qsTr("Cropping Enabled") : qsTr("Cropping Disabled")
                font: AppTheme.font(15, 500)
                color: AppTheme.ink
            }
        }
        AppIcon {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            name: root.session.enableImageCropping ? "check_circle" : "circle"
            color: root.session.enableImageCropping ? AppTheme.accent : AppTheme.strongBorder
        }
        TapHandler { onTapped: root.session.enableImageCropping = !root.session.enableImageCropping }
    }
    Item { width: 1; height: 12 }
    // Bound files cannot hand the sheet a footer component (Qt 6.4): the button ends the body.
    AppButton {
        objectName: "writtenTestSettingsDone"
        width: parent.width
        fullWidth: true
        label: qsTr("Confirm")
        onClicked: root.close()
    }

    WrittenTestInstructionListDialog {
        id: instructionList
        parent: root.parent
        session: root.session
        onAddRequested: editor.openFor(-1, "", "")
        onEditRequested: (position, name, description) => editor.openFor(position, name, description)
        onDeleteRequested: (position) => {
            confirmDelete.position = position
            confirmDelete.open()
        }
    }
    WrittenTestInstructionEditorDialog {
        id: editor
        parent: root.parent
        session: root.session
        onAdded: instructionList.open()
    }
    AdaptiveAppDialog {
        id: confirmDelete
        objectName: "writtenTestDeleteInstruction"
        property int position: -1
        parent: root.parent
        title: qsTr("Delete Instruction")
        icon: "warning"
        accentColor: AppTheme.danger
        onFinished: (result) => { if (result === true) root.session.removeInstruction(confirmDelete.position) }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Are you sure you want to delete this instruction?")
            font: AppTheme.font(15, 400)
            color: AppTheme.ink
        }
        actions: [
            AppButton { label: qsTr("Cancel"); variant: AppTheme.ButtonSecondary; onClicked: confirmDelete.closeWith(false) },
            AppButton { objectName: "writtenTestDeleteConfirm"; label: qsTr("Delete"); variant: AppTheme.ButtonDanger; onClicked: confirmDelete.closeWith(true) }
        ]
    }
}
