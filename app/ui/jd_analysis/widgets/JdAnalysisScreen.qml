pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Kestrova

// The jobs page: below 700 px an app bar and one compact page per mode (the jobs list, the
// form then its report, one report); 700 to 979 px the same pages with their own titles; from
// 980 px a workspace (form or report, switched in place) beside the jobs rail.
Rectangle {
    id: root
    objectName: "jdAnalysisScreen"
    required property JdAnalysisPage viewModel
    required property RouteEntry routeEntry
    required property AppRouter router
    readonly property JdAnalysisViewModel analysis: root.viewModel.analysis
    readonly property JdAnalysisReportContent report: root.viewModel.report

    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool expanded: AppLayout.usesExpandedContent(root.windowWidth)
    readonly property bool sidebar: AppLayout.usesSidebarShell(root.windowWidth)
    readonly property string mode: root.viewModel.compactMode
    // The compact create page turns into the report once an attempt is selected.
    readonly property bool compactShowsForm: root.mode === "create" && !root.analysis.hasSelectedAttempt
                                             && !root.analysis.hasSelectingAttempt
    readonly property bool expandedShowsForm: !root.analysis.loadingAttempt && !root.analysis.hasSelectedAttempt
    // Beside the sidebar there is no app bar: a link above the page leads back instead.
    readonly property bool showsBackLink: root.sidebar && !root.viewModel.picking
                                          && (root.viewModel.hasBack || root.router.canPop)
    color: AppTheme.pageBackground

    Component.onCompleted: root.analysis.load.trigger()

    function pickImage() {
        if (root.viewModel.pickingImage || picker.visible)
            return
        picker.open()
    }
    function useForInterview(attemptId: int, title: string) {
        root.viewModel.useForInterview(root.router, attemptId, title)
    }

    component BackLink: AppButton {
        objectName: "jdAnalysisBack"
        variant: AppTheme.ButtonText
        dense: true
        label: qsTr("Back")
        iconName: "arrow_back"
        onClicked: root.viewModel.back(root.router)
    }

    FileDialog {
        id: picker
        objectName: "jdImagePicker"
        title: qsTr("Choose a screenshot")
        nameFilters: [qsTr("Images (*.png *.jpg *.jpeg)")]
        onAccepted: root.viewModel.pickImage.trigger(picker.selectedFile)
    }

    Connections {
        target: root.viewModel
        function onImageReadFailed(message: string) {
            snack.text = message
            snackTimer.restart()
        }
    }

    // Compact width class: the screen's own app bar.
    GlobalAppBar {
        id: bar
        objectName: "jd-analysis-app-bar"
        visible: !root.sidebar
        width: parent.width
        height: visible ? implicitHeight : 0
        title: root.viewModel.compactTitle
        showBack: root.viewModel.hasBack || root.viewModel.picking
        showBottomBorder: true
        onBackRequested: {
            if (root.viewModel.hasBack)
                root.viewModel.back(root.router)
            else
                root.viewModel.cancelPick(root.router)
        }
        actions: [
            AppButton {
                objectName: "jd-analysis-app-bar-use"
                visible: root.viewModel.compactAppBarCanUse
                variant: AppTheme.ButtonText
                dense: true
                label: qsTr("Use for interview")
                onClicked: root.viewModel.useCompactAppBarAttachment(root.router)
            }
        ]
    }

    // Compact and medium: one page per mode.
    Flickable {
        id: compactScroller
        objectName: "jd-analysis-compact"
        visible: !root.expanded
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: compactColumn.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: compactColumn
            x: (compactScroller.width - width) / 2
            y: 16
            width: Math.min(720, compactScroller.width) - 32
            spacing: 16

            BackLink {
                visible: root.showsBackLink && !root.expanded
            }
            Text {
                objectName: "jd-analysis-page-title"
                visible: root.sidebar && (root.mode === "dashboard" || root.compactShowsForm)
                text: root.mode === "dashboard" ? qsTr("Jobs") : qsTr("Add job")
                font.family: AppTheme.serifFamily
                font.pixelSize: Math.round(26 * AppTheme.fontScale)
                color: AppTheme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            // Dashboard.
            Column {
                visible: root.mode === "dashboard"
                width: compactColumn.width
                spacing: 16
                Text {
                    width: parent.width
                    text: qsTr("Paste a job description to see what the interview will test and what to prepare")
                    wrapMode: Text.Wrap
                    font: AppTheme.fonts.bodyMedium
                    color: AppTheme.secondaryText
                }
                AppButton {
                    objectName: "jd-analysis-add"
                    fullWidth: true
                    label: qsTr("Add job")
                    iconName: "add"
                    onClicked: root.viewModel.openCreate(root.router)
                }
                JdJobsList {
                    width: parent.width
                    analysis: root.analysis
                    onAttemptChosen: function(attemptId) { root.viewModel.openAttempt(root.router, attemptId) }
                }
            }

            JdCreateForm {
                visible: root.compactShowsForm
                width: compactColumn.width
                page: root.viewModel
                compact: true
                onPickImageRequested: root.pickImage()
            }

            // Detail, and the create page once its attempt is selected.
            Item {
                visible: root.mode !== "dashboard" && !root.compactShowsForm && !root.analysis.hasSelectedAttempt
                width: compactColumn.width
                height: visible ? Math.max(unavailable.height, 80) : 0
                AppBusyIndicator {
                    anchors.centerIn: parent
                    visible: root.analysis.loadingConfig || root.analysis.loadingAttempts || root.analysis.loadingAttempt
                    running: visible
                }
                AppCard {
                    id: unavailable
                    objectName: "jd-analysis-unavailable"
                    visible: !root.analysis.loadingConfig && !root.analysis.loadingAttempts && !root.analysis.loadingAttempt
                    width: parent.width
                    height: unavailableText.implicitHeight + 32
                    Text {
                        id: unavailableText
                        text: qsTr("Report unavailable")
                        font: AppTheme.fonts.titleSmall
                        color: AppTheme.ink
                    }
                }
            }
            JdAnalysisReportView {
                objectName: "jd-analysis-compact-report"
                visible: !root.expanded && root.mode !== "dashboard" && root.analysis.hasSelectedAttempt
                width: compactColumn.width
                content: root.report
                analysis: root.analysis
                scroller: compactScroller
                inShownLayout: !root.expanded
                showDisclaimer: true
                canUseForInterview: root.report.page === "v2"
                onUseForInterview: function(attemptId, title) { root.useForInterview(attemptId, title) }
            }
        }
    }

    // Expanded: the page header, the workspace and the jobs rail.
    Item {
        id: expandedView
        objectName: "jd-analysis-expanded"
        visible: root.expanded
        anchors.fill: parent
        readonly property bool roomy: width >= 900
        readonly property real side: roomy ? 32 : 24
        readonly property real contentWidth: Math.min(1280, width - 2 * side)
        readonly property real railWidth: roomy ? 300 : 272

        Item {
            id: header
            x: (expandedView.width - expandedView.contentWidth) / 2
            y: 24
            width: expandedView.contentWidth
            height: Math.max(headerTexts.implicitHeight, headerActions.implicitHeight)
            Column {
                id: headerTexts
                width: parent.width - headerActions.width - 16
                spacing: 4
                BackLink {
                    visible: root.showsBackLink && root.expanded
                }
                Text {
                    text: qsTr("Jobs")
                    font.family: AppTheme.serifFamily
                    font.pixelSize: Math.round(28 * AppTheme.fontScale)
                    color: AppTheme.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    text: qsTr("Paste a job description to see what the interview will test and what to prepare")
                    wrapMode: Text.Wrap
                    font: AppTheme.fonts.bodyMedium
                    color: AppTheme.secondaryText
                }
            }
            Row {
                id: headerActions
                anchors.right: parent.right
                spacing: 8
                AppButton {
                    objectName: "jd-analysis-cancel-pick"
                    visible: root.viewModel.picking
                    variant: AppTheme.ButtonSecondary
                    label: qsTr("Back")
                    iconName: "arrow_back"
                    onClicked: root.viewModel.cancelPick(root.router)
                }
                AppButton {
                    objectName: "jd-analysis-add"
                    visible: !root.expandedShowsForm
                    variant: AppTheme.ButtonSecondary
                    label: qsTr("Add job")
                    iconName: "add"
                    onClicked: root.analysis.startNew()
                }
            }
        }

        Flickable {
            id: workspace
            objectName: "jd-analysis-workspace"
            x: header.x
            y: header.y + header.height + 20
            width: expandedView.contentWidth - expandedView.railWidth - 20
            height: expandedView.height - y
            contentWidth: width
            contentHeight: workspaceColumn.height + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: workspaceColumn
                width: workspace.width - 12
                spacing: 16

                // Loading an attempt: its title and status from the list, then a spinner.
                AppCard {
                    id: loadingHeader
                    objectName: "jd-analysis-report-loading-header"
                    visible: root.analysis.loadingAttempt && root.viewModel.loadingTitle !== ""
                             && root.viewModel.loadingStatusLabel !== ""
                    width: parent.width
                    height: visible ? loadingTitleFlow.implicitHeight + 2 * insets : 0
                    Flow {
                        id: loadingTitleFlow
                        width: loadingHeader.width - 2 * loadingHeader.insets
                        spacing: 8
                        Text {
                            objectName: "jd-analysis-report-loading-title"
                            width: Math.min(implicitWidth, loadingTitleFlow.width)
                            text: root.viewModel.loadingTitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.fonts.titleLarge
                            color: AppTheme.ink
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        AppBadge {
                            label: root.viewModel.loadingStatusLabel
                            tone: root.viewModel.loadingStatusTone
                        }
                    }
                }
                AppCard {
                    objectName: "jd-analysis-report-loading"
                    visible: root.analysis.loadingAttempt
                    width: parent.width
                    height: visible ? 96 : 0
                    AppBusyIndicator {
                        anchors.centerIn: parent
                        running: parent.visible
                    }
                }

                AppCard {
                    id: createCard
                    objectName: "jd-analysis-create-card"
                    visible: root.expandedShowsForm
                    width: parent.width
                    height: visible ? createColumn.implicitHeight + 2 * insets : 0
                    insets: 24
                    Column {
                        id: createColumn
                        width: createCard.width - 2 * createCard.insets
                        spacing: 16
                        Text {
                            text: qsTr("Add job")
                            font: AppTheme.fonts.titleLarge
                            color: AppTheme.ink
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        JdCreateForm {
                            width: parent.width
                            page: root.viewModel
                            draftMinLines: expandedView.height >= 680 ? 6 : 3
                            onPickImageRequested: root.pickImage()
                        }
                    }
                }

                JdAnalysisReportView {
                    objectName: "jd-analysis-expanded-report"
                    visible: root.expanded && !root.analysis.loadingAttempt && root.analysis.hasSelectedAttempt
                    width: parent.width
                    content: root.report
                    analysis: root.analysis
                    scroller: workspace
                    inShownLayout: root.expanded
                    showDisclaimer: true
                    canUseForInterview: true
                    onUseForInterview: function(attemptId, title) { root.useForInterview(attemptId, title) }
                }
            }
        }

        Flickable {
            id: rail
            x: workspace.x + workspace.width + 20
            y: workspace.y
            width: expandedView.railWidth
            height: workspace.height
            contentWidth: width
            contentHeight: railList.height + 16
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            JdJobsList {
                id: railList
                width: rail.width
                analysis: root.analysis
                dense: true
                waitsForConfig: false
                onAttemptChosen: function(attemptId) { root.analysis.selectAttempt.trigger(attemptId) }
            }
        }
    }

    // The image read error, shown for a few seconds at the foot of the page.
    Rectangle {
        id: snackBar
        objectName: "jd-analysis-snack"
        property alias text: snack.text
        visible: snackTimer.running
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 32, snack.implicitWidth + 32)
        height: snack.implicitHeight + 20
        radius: 8
        color: AppTheme.ink
        Text {
            id: snack
            anchors.centerIn: parent
            width: parent.width - 32
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodyMedium
            color: "white"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Timer {
            id: snackTimer
            interval: 4000
        }
    }
}
