pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// "/copilot/written-test/session" on a phone build: the captured questions with their
// streamed answers, one page each, the connection, and the screenshot button.
Rectangle {
    id: root
    objectName: "written-test-screen"
    required property WrittenTestScreenModel viewModel
    // Given by the page stack; the screen pops itself when it leaves.
    property RouteEntry routeEntry: null
    property AppRouter router: null
    readonly property WrittenTestCopilotViewModel session: root.viewModel.session
    readonly property bool algorithm: root.session.mode === WrittenTestCopilotViewModel.Algorithm
    readonly property color modeColor: root.algorithm ? AppTheme.accent : "#2E9E5B"
    signal leave()
    onLeave: if (root.router) root.router.pop()

    color: AppTheme.pageBackground
    focus: true
    Keys.onEscapePressed: root.viewModel.requestExit()
    Keys.onBackPressed: root.viewModel.requestExit()
    Component.onCompleted: root.viewModel.setCropHost(root)

    Connections {
        target: root.viewModel
        function onExitConfirmationRequested(): void { exitDialog.open() }
        function onLeaveRequested(): void { root.leave() }
    }

    // Top bar: back, the mode and state pill, settings and the connect button.
    Item {
        id: bar
        width: parent.width
        height: 56
        ToolButton {
            id: back
            objectName: "writtenTestBack"
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 44
            implicitHeight: 44
            contentItem: Item { AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: "arrow_back"; color: AppTheme.ink } }
            Accessible.name: qsTr("Back")
            onClicked: root.viewModel.requestExit()
        }
        Rectangle {
            objectName: "writtenTestTitle"
            anchors.centerIn: parent
            width: Math.min(titleText.implicitWidth + 42, bar.width - 2 * 100)
            height: 32
            radius: 16
            color: "white"
            border.color: root.modeColor
            border.width: 1
            Rectangle {
                objectName: "writtenTestConnectionDot"
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: root.session.isConnectedToPc ? "#2E9E5B" : AppTheme.danger
            }
            Text {
                id: titleText
                objectName: "writtenTestTitleText"
                x: 30
                width: parent.width - 42
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewModel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppTheme.font(14, 600)
                color: AppTheme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            ToolButton {
                objectName: "writtenTestSettings"
                implicitWidth: 44
                implicitHeight: 44
                contentItem: Item { AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: "settings"; color: AppTheme.ink } }
                Accessible.name: qsTr("Settings")
                AppToolTip { text: qsTr("Settings") }
                onClicked: settingsSheet.open()
            }
            ToolButton {
                objectName: "writtenTestConnect"
                implicitWidth: 44
                implicitHeight: 44
                enabled: !root.session.isConnectingToPc
                contentItem: Item {
                    AppBusyIndicator {
                        anchors.centerIn: parent
                        visible: root.session.isConnectingToPc
                        running: visible
                        width: 22
                        height: 22
                        padding: 0
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        visible: !root.session.isConnectingToPc
                        width: 22
                        height: 22
                        name: root.session.isConnectedToPc ? "stop" : "play"
                        color: root.session.isConnectedToPc ? AppTheme.danger : AppTheme.ink
                    }
                }
                Accessible.name: root.session.isConnectedToPc ? qsTr("Disconnect") : qsTr("Connect")
                AppToolTip { text: root.session.isConnectedToPc ? qsTr("Disconnect") : qsTr("Connect") }
                onClicked: root.session.toggleConnection()
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }
    }

    // With no question yet: the swipe hint.
    Column {
        objectName: "writtenTestEmpty"
        visible: root.session.questions.count === 0
        anchors.centerIn: parent
        spacing: 12
        AppIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 40; name: "code"; color: AppTheme.mutedText }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 48)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Swipe left and right to switch questions")
            font: AppTheme.font(15, 400)
            color: AppTheme.mutedText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ListView {
        id: pages
        objectName: "writtenTestPages"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: count > 0
        clip: true
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        model: root.session.questions
        currentIndex: Math.max(0, root.session.currentQuestionIndex)
        onCurrentIndexChanged: if (currentIndex >= 0 && currentIndex !== root.session.currentQuestionIndex) root.session.currentQuestionIndex = currentIndex
        delegate: WrittenQuestionPage {
            width: pages.width
            height: pages.height
            onOptionsRequested: (answer, point) => {
                optionsMenu.answer = answer
                optionsMenu.popup(root, point.x, point.y)
            }
        }
    }

    // The screenshot button, while connected.
    RoundButton {
        id: shot
        objectName: "writtenTestScreenshot"
        visible: root.session.isConnectedToPc
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        width: 60
        height: 60
        enabled: !root.session.isAwaitingScreenshot && !root.viewModel.processing
        Material.background: AppTheme.ink
        contentItem: Item {
            AppBusyIndicator {
                anchors.centerIn: parent
                visible: root.session.isAwaitingScreenshot
                running: visible
                width: 28
                height: 28
                padding: 0
                Material.accent: "white"
            }
            AppIcon {
                anchors.centerIn: parent
                visible: !root.session.isAwaitingScreenshot
                width: 26
                height: 26
                name: "screenshot"
                color: "white"
            }
        }
        Accessible.name: root.session.isAwaitingScreenshot ? qsTr("Waiting for a screenshot from the computer…") : qsTr("Screenshot")
        AppToolTip { text: shot.Accessible.name }
        onClicked: root.viewModel.takeScreenshot()
    }

    Menu {
        id: optionsMenu
        objectName: "writtenTestAnswerOptions"
        property string answer
        MenuItem {
            objectName: "writtenTestCopy"
            height: 48
            text: qsTr("Copy")
            icon.source: "qrc:/Kestrova/ui/core/icons/content_copy.svg"
            onTriggered: root.viewModel.copyAnswer(optionsMenu.answer)
        }
        MenuItem {
            objectName: "writtenTestSelectText"
            height: 48
            text: qsTr("Select text")
            icon.source: "qrc:/Kestrova/ui/core/icons/title.svg"
            onTriggered: root.openSelectionLater(optionsMenu.answer, false)
        }
        MenuItem {
            objectName: "writtenTestSelectMarkdown"
            height: 48
            text: qsTr("Select markdown")
            icon.source: "qrc:/Kestrova/ui/core/icons/code.svg"
            onTriggered: root.openSelectionLater(optionsMenu.answer, true)
        }
    }

    // The dialog opens once the menu has closed.
    function openSelectionLater(text: string, source: bool): void {
        selection.text = text
        selection.showSource = source
        selectionLater.restart()
    }
    Timer { id: selectionLater; interval: 0; onTriggered: selection.open() }

    WrittenTestSelectableTextDialog {
        id: selection
        parent: root
        onCopyAll: (text) => root.viewModel.copyText(text)
    }

    AdaptiveAppDialog {
        id: exitDialog
        objectName: "writtenTestExitDialog"
        parent: root
        title: qsTr("Confirm Exit")
        icon: "warning"
        accentColor: AppTheme.danger
        onFinished: (result) => root.viewModel.answerExit(result === true)
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Are you sure you want to disconnect and exit?")
            font: AppTheme.font(15, 400)
            color: AppTheme.ink
        }
        actions: [
            AppButton {
                objectName: "writtenTestExitCancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: exitDialog.closeWith(false)
            },
            AppButton {
                objectName: "writtenTestExitConfirm"
                label: qsTr("Exit")
                variant: AppTheme.ButtonDanger
                onClicked: exitDialog.closeWith(true)
            }
        ]
    }

    WrittenTestSettingsSheet {
        id: settingsSheet
        parent: root
        session: root.session
    }
}
