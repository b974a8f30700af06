pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// A resume's detail. Wide windows show it as a sheet at the right with a header (resume
// switcher, analysis history, interview start, close); narrow ones as a page with an app
// bar. Leaving, switching and starting an interview wait for the save gate; a refused gate
// keeps the detail open with the edit still queued.
Rectangle {
    id: root
    objectName: "resumeDisplayScreen"
    required property ResumeDetailViewModel viewModel
    required property AppRouter router
    required property RouteEntry routeEntry

    readonly property bool expanded: AppLayout.usesExpandedContent(width)
    property bool historyOpen: false

    color: expanded ? Qt.rgba(0, 0, 0, 0.24) : AppTheme.pageBackground
    focus: true
    Keys.onEscapePressed: root.viewModel.close.trigger()

    function openHistory() {
        if (root.viewModel.analysis)
            root.viewModel.analysis.trackHistoryOpened()
        root.historyOpen = true
        root.router.push("/resumes/analysis-history", root.viewModel.historyExtra())
    }

    StackView.onActivated: {
        if (root.historyOpen) {
            root.historyOpen = false
            root.viewModel.historyClosed()
        }
        root.placePageBelow()
    }
    StackView.onDeactivated: root.placePageBelow()
    onExpandedChanged: root.placePageBelow()

    // The wide sheet dims the page it was opened from, which stays in sight while the sheet
    // is the top page. The stack hides that page when its own exit transition ends, which
    // may come after this page is active, so it is shown again whenever it goes.
    property Item pageBelow: null
    function placePageBelow(): void {
        const view = root.StackView.view
        const index = root.StackView.index
        root.pageBelow = view !== null && index > 0 ? view.get(index - 1) : null
        if (root.pageBelow === null)
            return
        if (view.currentItem === root)
            root.showBelow(root.expanded)
        else if (view.depth - 1 > index)
            root.pageBelow.visible = false // a page over the sheet covers both
    }
    Connections {
        target: root.pageBelow
        function onVisibleChanged() {
            const view = root.StackView.view
            if (root.expanded && view !== null && view.currentItem === root && !root.pageBelow.visible)
                root.showBelow(true)
        }
    }
    // Where the push left it: slid out and faded.
    function showBelow(shown: bool): void {
        if (shown) {
            root.pageBelow.x = 0
            root.pageBelow.opacity = 1
        }
        root.pageBelow.visible = shown
    }

    Connections {
        target: root.viewModel
        // After this frame, so that the page no longer holds on to the pop.
        function onCloseRequested() { popLater.start() }
        function onLoadFailed() { popLater.start() }
        function onInterviewStarted(resumeId: string) { CopilotEntryActions.startInterview(root.router, resumeId) }
    }

    Timer {
        id: popLater
        interval: 0
        onTriggered: root.router.pop()
    }

    // The sheet (wide) or the whole page (narrow).
    Rectangle {
        id: sheet
        objectName: "resumeDetailSheet"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.expanded ? root.viewModel.sheetWidth(root.width) : root.width
        color: AppTheme.pageBackground

        Rectangle { visible: root.expanded; width: 1; height: parent.height; color: AppTheme.border }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // ---- wide header ----
            RowLayout {
                objectName: "panelHeader"
                visible: root.expanded
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 12
                Layout.topMargin: 14
                Layout.bottomMargin: 14
                spacing: 10

                AbstractButton {
                    id: switcher
                    objectName: "resumeSwitcher"
                    Layout.fillWidth: true
                    enabled: root.viewModel.canSwitch && !root.viewModel.switching
                    focusPolicy: root.viewModel.canSwitch ? Qt.StrongFocus : Qt.NoFocus
                    Accessible.role: root.viewModel.canSwitch ? Accessible.ComboBox : Accessible.StaticText
                    Accessible.name: root.viewModel.title
                    AppToolTip { when: root.viewModel.canSwitch; text: qsTr("Switch resume") }
                    onClicked: switchMenu.open()
                    contentItem: RowLayout {
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                objectName: "detailTitle"
                                Layout.fillWidth: true
                                text: root.viewModel.title
                                textFormat: Text.PlainText
                                font: AppTheme.font(18, 700)
                                color: AppTheme.ink
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                Layout.fillWidth: true
                                text: qsTr("Updated at") + " " + root.viewModel.updatedAtText
                                textFormat: Text.PlainText
                                font: AppTheme.font(12)
                                color: AppTheme.mutedText
                            }
                        }
                        AppIcon {
                            visible: root.viewModel.canSwitch && !root.viewModel.switching
                            width: 18
                            height: 18
                            name: "expand_more"
                            color: AppTheme.secondaryText
                        }
                        AppBusyIndicator {
                            visible: root.viewModel.switching
                            running: visible
                            implicitWidth: 20
                            implicitHeight: 20
                        }
                    }
                    background: null
                    Menu {
                        id: switchMenu
                        y: switcher.height
                        Repeater {
                            model: root.viewModel.resumes
                            MenuItem {
                                id: switchEntry
                                required property string resumeId
                                required property string title
                                required property bool current
                                text: switchEntry.title
                                checkable: true
                                checked: switchEntry.current
                                // The style's label would read a title as markup.
                                contentItem: Text {
                                    leftPadding: switchEntry.indicator ? switchEntry.indicator.width + switchEntry.spacing : 0
                                    text: switchEntry.text
                                    textFormat: Text.PlainText
                                    font: switchEntry.font
                                    color: AppTheme.ink
                                    elide: Text.ElideRight
                                    verticalAlignment: Text.AlignVCenter
                                }
                                onTriggered: root.viewModel.switchResume.trigger(switchEntry.resumeId)
                            }
                        }
                    }
                }
                ToolButton {
                    id: historyButton
                    objectName: "historyButton"
                    // A count only once the attempts have been read; after a failed read it
                    // opens the history too, which reads them again.
                    readonly property ResumeAnalysisViewModel analysis: root.viewModel.analysis
                    readonly property bool counted: historyButton.analysis !== null
                                                    && historyButton.analysis.hasLoadedAttempts
                    implicitWidth: 40
                    implicitHeight: 40
                    enabled: historyButton.analysis !== null && (historyButton.analysis.attempts.count > 0
                                                                 || historyButton.analysis.attemptsLoadFailed)
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: historyButton.counted
                                     ? qsTr("Analysis history") + " (" + historyButton.analysis.attempts.count + ")"
                                     : qsTr("Analysis history")
                    AppToolTip { text: qsTr("Analysis history") }
                    contentItem: Item {
                        AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "history"; color: AppTheme.secondaryText }
                    }
                    onClicked: root.openHistory()
                }
                AppButton {
                    objectName: "startInterview"
                    label: qsTr("Interview with this resume")
                    iconName: "play"
                    dense: true
                    loading: root.viewModel.starting
                    onClicked: root.viewModel.startInterview.trigger()
                }
                ToolButton {
                    objectName: "closeDetail"
                    implicitWidth: 40
                    implicitHeight: 40
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: qsTr("Close")
                    AppToolTip { text: qsTr("Close") }
                    contentItem: Item {
                        AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "close"; color: AppTheme.secondaryText }
                    }
                    onClicked: root.viewModel.close.trigger()
                }
            }

            // ---- narrow app bar ----
            GlobalAppBar {
                visible: !root.expanded
                Layout.fillWidth: true
                title: root.viewModel.title
                showBack: true
                onBackRequested: root.viewModel.close.trigger()
                actions: [
                    ToolButton {
                        objectName: "compactHistoryButton"
                        width: 40
                        height: 40
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: qsTr("Analysis history")
                        AppToolTip { text: qsTr("Analysis history") }
                        contentItem: Item {
                            AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "history"; color: AppTheme.ink }
                        }
                        onClicked: root.openHistory()
                    },
                    ToolButton {
                        objectName: "compactStartInterview"
                        width: 40
                        height: 40
                        enabled: !root.viewModel.starting
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: qsTr("Interview with this resume")
                        AppToolTip { text: qsTr("Interview with this resume") }
                        contentItem: Item {
                            AppIcon { visible: !root.viewModel.starting; anchors.centerIn: parent; width: 16; height: 16; name: "play"; color: AppTheme.ink }
                            AppBusyIndicator { visible: root.viewModel.starting; running: visible; anchors.centerIn: parent; width: 20; height: 20 }
                        }
                        onClicked: root.viewModel.startInterview.trigger()
                    }
                ]
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.border }

            Text {
                objectName: "unreadableResume"
                visible: root.viewModel.loaded && !root.viewModel.hasResume
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: qsTr("Could not parse resume data")
                font: AppTheme.font(15)
                color: AppTheme.secondaryText
            }
            AppBusyIndicator {
                visible: !root.viewModel.loaded
                running: visible
                Layout.alignment: Qt.AlignCenter
                Layout.fillHeight: true
            }

            ResumeWorkspaceBody {
                visible: root.viewModel.hasResume
                Layout.fillWidth: true
                Layout.fillHeight: true
                selectedTab: root.viewModel.selectedTab
                analysisStatusLabel: root.viewModel.analysisStatusLabel
                onTabChanged: (tab) => root.viewModel.selectedTab = tab
                contentView: [
                    ResumeView {
                        anchors.fill: parent
                        editor: root.viewModel.editor
                        router: root.router
                        expanded: root.expanded
                    }
                ]
                analysisView: [
                    // Qt 6.4 will not load an inline component of a Bound file into a Loader:
                    // the view loads from its file and its other values follow by Binding.
                    Loader {
                        id: analysisLoader
                        readonly property ResumeAnalysisWorkspaceModel workspace: root.viewModel.analysisWorkspace
                        readonly property ResumeAnalysisWorkspaceView view: analysisLoader.item as ResumeAnalysisWorkspaceView
                        function follow(): void {
                            if (analysisLoader.workspace)
                                analysisLoader.setSource("../../resume_analysis/widgets/ResumeAnalysisWorkspaceView.qml",
                                                         { model: analysisLoader.workspace })
                            else
                                analysisLoader.source = ""
                        }
                        anchors.fill: parent
                        onWorkspaceChanged: analysisLoader.follow()
                        Component.onCompleted: analysisLoader.follow()

                        Binding {
                            target: analysisLoader.view
                            property: "compact"
                            value: !root.expanded
                            when: analysisLoader.view !== null
                        }
                        Binding {
                            target: analysisLoader.view
                            property: "starting"
                            value: root.viewModel.starting
                            when: analysisLoader.view !== null
                        }
                        Connections {
                            target: analysisLoader.view
                            function onStartInterviewRequested() { root.viewModel.startInterview.trigger() }
                        }
                    }
                ]
            }
        }
    }

    // While closing or switching, nothing reaches the sheet.
    Rectangle {
        objectName: "resume-detail-busy-overlay"
        anchors.fill: sheet
        visible: root.viewModel.closing || root.viewModel.switching
        color: Qt.rgba(1, 1, 1, 0.4)
        MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }
        AppBusyIndicator { anchors.centerIn: parent; running: parent.visible }
    }

    ResumeSaveGateDialog { gate: root.viewModel.resumeViewModel.saveGate }
}
