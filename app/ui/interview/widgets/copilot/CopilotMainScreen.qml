import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The copilot page: the interview entry. Without the sidebar (narrow windows) it has the
// app bar with the product name; from the expanded width it shows the wide view. Starting
// an interview goes to the home screen, which runs every start.
Rectangle {
    id: root
    objectName: "copilotMainScreen"
    required property PlaceholderViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router
    property real windowWidth: Window.width
    readonly property bool hasSidebar: AppLayout.usesSidebarShell(windowWidth)
    color: AppTheme.pageBackground

    function startInterview() {
        CopilotEntryActions.startInterview(root.router)
    }

    GlobalAppBar {
        id: bar
        objectName: "copilotAppBar"
        visible: !root.hasSidebar
        width: parent.width
        height: visible ? implicitHeight : 0
        title: qsTr("Quendrel")
        showBottomBorder: true
    }

    component Badge: Rectangle {
        id: badge
        property string text
        implicitWidth: badgeText.implicitWidth + 20
        implicitHeight: 24
        radius: 12
        color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.1)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: badge.text
            textFormat: Text.PlainText
            font: AppTheme.font(12, 600)
            color: AppTheme.accent
        }
    }

    component FeatureEntry: AbstractButton {
        id: entry
        property bool card: true
        objectName: "copilotInterviewEntry"
        implicitHeight: entryColumn.implicitHeight + 40
        focusPolicy: Qt.StrongFocus
        text: qsTr("Interview Copilot")
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: if (enabled) entry.clicked()
        Keys.onReturnPressed: entry.clicked()
        Keys.onEnterPressed: entry.clicked()
        background: Rectangle {
            radius: 16
            color: entry.hovered ? "#FFFDFB" : "white"
            border.width: entry.visualFocus ? 2 : 1
            border.color: entry.visualFocus ? AppTheme.accent : AppTheme.border
        }
        contentItem: Item {}
        Item {
            anchors.fill: parent
            ColumnLayout {
                id: entryColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 12
                RowLayout {
                    spacing: 12
                    Rectangle {
                        width: 44
                        height: 44
                        radius: 12
                        color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.1)
                        AppIcon { anchors.centerIn: parent; width: 24; height: 24; name: "mic"; color: AppTheme.accent }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Interview Copilot")
                        font: AppTheme.font(18, 700)
                        color: AppTheme.ink
                    }
                    AppIcon { width: 22; height: 22; name: "arrow_forward"; color: AppTheme.secondaryText }
                }
                Row {
                    spacing: 8
                    Badge { text: qsTr("Auto Mode") }
                    Badge { text: qsTr("Advanced Mode") }
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Real-time insights, tailored advice, instant feedback")
                    font: AppTheme.font(14)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    ResponsiveViewBuilder {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        windowWidth: root.windowWidth
        compact: Component {
            Flickable {
                objectName: "copilotCompactView"
                contentHeight: compactColumn.implicitHeight + 32
                Column {
                    id: compactColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    FeatureEntry {
                        width: parent.width
                        // The layout builder creates this component in its own context, so
                        // it cannot be bound to this file's ids.
                        onClicked: root.startInterview() // qmllint disable unqualified compiler
                    }
                }
            }
        }
        expanded: Component {
            Flickable {
                objectName: "copilotExpandedView"
                contentHeight: expandedFrame.implicitHeight
                ConstrainedContent {
                    id: expandedFrame
                    width: parent.width
                    maxWidth: 1280
                    Column {
                        objectName: "copilotExpandedContent"
                        width: parent.width
                        spacing: 24
                        ScreenHeader {
                            width: parent.width
                            title: qsTr("Copilot")
                            subtitle: qsTr("Real-time insights, tailored advice, instant feedback")
                        }
                        FeatureEntry {
                            width: Math.min(parent.width, 640)
                            // The layout builder creates this component in its own context, so
                            // it cannot be bound to this file's ids.
                            onClicked: root.startInterview() // qmllint disable unqualified compiler
                        }
                    }
                }
            }
        }
    }
}
