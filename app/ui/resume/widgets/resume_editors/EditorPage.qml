import QtQuick
import QtQuick.Controls
import Kestrova

// The frame of every section editor page: the header (title, back, optional delete, Save),
// the body, and the leave rule: back and Escape close at once unless something changed,
// else they ask first. Save always saves and closes.
Rectangle {
    id: root
    required property ResumeSectionEditorViewModel viewModel
    required property AppRouter router
    required property RouteEntry routeEntry
    property bool showDelete: false
    default property alias content: body.data

    color: AppTheme.pageBackground
    focus: true
    Keys.onEscapePressed: root.viewModel.requestLeave()

    Connections {
        target: root.viewModel
        function onCloseRequested() { root.router.pop() }
    }

    GlobalAppBar {
        id: bar
        width: parent.width
        title: root.viewModel.title
        showBack: true
        showBottomBorder: true
        onBackRequested: root.viewModel.requestLeave()
        actions: [
            ToolButton {
                objectName: "editorDelete"
                visible: root.showDelete
                width: 40
                height: 40
                focusPolicy: Qt.StrongFocus
                Accessible.name: qsTr("Delete")
                AppToolTip { text: qsTr("Delete") }
                background: Rectangle { radius: 8; color: Qt.rgba(AppTheme.danger.r, AppTheme.danger.g, AppTheme.danger.b, 0.1) }
                contentItem: Item {
                    AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "delete"; color: AppTheme.danger }
                }
                onClicked: root.viewModel.remove()
            },
            ToolButton {
                objectName: "editorSave"
                focusPolicy: Qt.StrongFocus
                text: qsTr("Save")
                Accessible.name: qsTr("Save")
                contentItem: Text {
                    text: qsTr("Save")
                    font: AppTheme.font(16, 600)
                    color: AppTheme.accent
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                onClicked: root.viewModel.save()
            }
        ]
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    EditorLeavePrompt { viewModel: root.viewModel }
}
