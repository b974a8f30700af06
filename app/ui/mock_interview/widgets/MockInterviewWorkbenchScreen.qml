import QtQuick
import QtQuick.Controls
import Kestrova

// The "/mock-interview" page: the plans, the entry to create one (a rail on wide content, a
// card that opens the dialog or the create page otherwise) and the start of a live interview.
// A plan that has just become ready is highlighted for five seconds once this page is current.
Rectangle {
    id: root
    objectName: "mock-interview-workbench"
    required property MockInterviewWorkbenchRouteOwner viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property MockInterviewWorkbenchViewModel workbench: viewModel.workbench
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool expanded: AppLayout.usesExpandedContent(windowWidth)
    readonly property real contentWidth: Math.min(width, 1280)
    readonly property bool twoColumn: expanded && contentWidth >= 900
    property real highlightedPlanId: 0
    property real scheduledReadyPlanId: 0
    color: AppTheme.pageBackground

    Component.onCompleted: {
        viewModel.setRouter(router)
        viewModel.pageMade()
        scheduleReadyMarker()
    }
    onVisibleChanged: if (visible) root.viewModel.pageShown()

    function isCurrent(): bool {
        return root.router === null || root.routeEntry === null || root.router.location === root.routeEntry.location
    }

    function scheduleReadyMarker(): void {
        var planId = root.workbench.readyPlanId
        if (planId === 0 || planId === root.scheduledReadyPlanId || planId === root.highlightedPlanId)
            return
        if (!root.isCurrent() || !root.workbench.listsPlan(planId))
            return
        root.scheduledReadyPlanId = planId
        readyMarkerStep.restart()
    }

    function consumeReadyMarker(planId: real): void {
        if (root.isCurrent() && root.workbench.readyPlanId === planId && root.workbench.listsPlan(planId)) {
            root.scheduledReadyPlanId = 0
            root.highlightedPlanId = planId
            root.workbench.clearReadyMarker()
            planFirst.scrollToTop()
            columns.scrollToTop()
            highlightTimer.restart()
        } else if (root.scheduledReadyPlanId === planId) {
            root.scheduledReadyPlanId = 0
        }
    }

    function openCreate(): void {
        if (root.expanded)
            createDialog.open()
        else
            root.viewModel.openCreate()
    }

    Connections {
        target: root.workbench
        function onChanged() { root.scheduleReadyMarker() }
    }
    Connections {
        target: root.router
        ignoreUnknownSignals: true
        function onLocationChanged() { root.scheduleReadyMarker() }
    }
    // The highlight waits for the next turn, when the page is laid out with the plan.
    Timer {
        id: readyMarkerStep
        interval: 0
        onTriggered: root.consumeReadyMarker(root.scheduledReadyPlanId)
    }
    Timer {
        id: highlightTimer
        interval: 5000
        onTriggered: root.highlightedPlanId = 0
    }

    GlobalAppBar {
        id: bar
        width: parent.width
        title: qsTr("Mock interview")
        showBottomBorder: true
    }

    MockInterviewPlanList {
        id: planFirst
        visible: !root.twoColumn
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        x: (root.width - width) / 2
        width: root.contentWidth
        sideMargin: root.expanded ? 32 : 20
        workbench: root.workbench
        showCreateEntry: true
        highlightedPlanId: root.highlightedPlanId
        onOpenCreate: root.openCreate()
        onStartPlan: (id) => root.viewModel.openPlan.trigger(id)
    }

    Item {
        objectName: "mock-interview-two-column"
        visible: root.twoColumn
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        x: (root.width - width) / 2
        width: root.contentWidth

        MockInterviewPlanList {
            id: columns
            width: parent.width - rail.width - 1
            height: parent.height
            sideMargin: 28
            workbench: root.workbench
            showCreateEntry: false
            highlightedPlanId: root.highlightedPlanId
            onStartPlan: (id) => root.viewModel.openPlan.trigger(id)
        }
        Rectangle {
            x: columns.width
            width: 1
            height: parent.height
            color: AppTheme.border
        }
        Flickable {
            id: rail
            objectName: "mock-interview-create-rail"
            x: columns.width + 1
            width: 300
            height: parent.height
            contentHeight: railForm.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { }
            MockInterviewCreateForm {
                id: railForm
                x: 20
                y: 24
                width: rail.width - 40
                workbench: root.workbench
                showHeader: true
                onOpenResumes: root.viewModel.openResumes()
                onOpenJdAnalysis: root.viewModel.openJdAnalysis()
            }
        }
    }

    MockInterviewCreateDialog {
        id: createDialog
        parent: Overlay.overlay
        workbench: root.workbench
        onFinished: (result) => {
            if (result === "resumes")
                root.viewModel.openResumes()
            else if (result === "jdAnalysis")
                root.viewModel.openJdAnalysis()
        }
    }
}
