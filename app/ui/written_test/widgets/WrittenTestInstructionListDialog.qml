pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The general-mode instructions: tap one to use it, edit or delete it, or add another.
AdaptiveAppDialog {
    id: root
    objectName: "writtenTestInstructionList"
    required property WrittenTestCopilotViewModel session
    signal addRequested()
    signal editRequested(int position, string name, string description)
    signal deleteRequested(int position)

    title: qsTr("Instruction List")
    icon: "list"
    scrollable: false
    // The window's height less 260, between 220 and 420.
    readonly property real listHeight: Math.max(220, Math.min(420, (parent ? parent.height : 0) - 260))

    Item {
        width: parent.width
        height: root.listHeight
        Column {
            objectName: "writtenTestNoInstructions"
            visible: root.session.instructions.count === 0
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 10
            AppIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; name: "info"; color: AppTheme.mutedText }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("No instruction available, please click the button to create")
                font: AppTheme.font(14, 400)
                color: AppTheme.mutedText
            }
        }
        ListView {
            id: list
            anchors.fill: parent
            clip: true
            model: root.session.instructions
            delegate: Rectangle {
                id: row
                required property int position
                required property string name
                required property string description
                required property bool current
                objectName: "writtenTestInstruction" + row.position
                width: list.width
                height: 72
                color: row.current ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.08) : "white"
                Accessible.role: Accessible.ListItem
                Accessible.name: row.name
                Accessible.selected: row.current
                Accessible.onPressAction: root.choose(row.position)
                TapHandler { onTapped: root.choose(row.position) }
                AppIcon {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    name: row.current ? "check_circle" : "document"
                    color: row.current ? AppTheme.accent : AppTheme.mutedText
                }
                Column {
                    x: 46
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 46 - 96
                    spacing: 2
                    Text {
                        width: parent.width
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: AppTheme.font(15, 600)
                        color: AppTheme.ink
                    }
                    Text {
                        width: parent.width
                        text: row.description
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        font: AppTheme.font(13, 400)
                        color: AppTheme.secondaryText
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    ToolButton {
                        objectName: "writtenTestInstructionEdit" + row.position
                        implicitWidth: 44
                        implicitHeight: 44
                        contentItem: Item { AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "edit"; color: AppTheme.secondaryText } }
                        Accessible.name: qsTr("Edit Instruction")
                        AppToolTip { text: qsTr("Edit Instruction") }
                        onClicked: root.editRequested(row.position, row.name, row.description)
                    }
                    ToolButton {
                        objectName: "writtenTestInstructionDelete" + row.position
                        implicitWidth: 44
                        implicitHeight: 44
                        contentItem: Item { AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "delete"; color: AppTheme.danger } }
                        Accessible.name: qsTr("Delete")
                        AppToolTip { text: qsTr("Delete") }
                        onClicked: root.deleteRequested(row.position)
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }
            }
        }
    }

    function choose(position: int): void {
        root.session.selectInstruction(position)
        root.close()
    }

    actions: [
        AppButton {
            objectName: "writtenTestInstructionAdd"
            label: qsTr("Add Instruction")
            iconName: "add"
            variant: AppTheme.ButtonSecondary
            onClicked: {
                root.close()
                root.addRequested()
            }
        },
        AppButton {
            objectName: "writtenTestInstructionListClose"
            label: qsTr("Close")
            onClicked: root.close()
        }
    ]
}
