import QtQuick
import QtQuick.Controls
import Kestrova

// "/mock-interview/create": the create form in a card on the workbench's own view model. It
// closes itself, with the plan id as its result, once a generation it watched ends ready.
Rectangle {
    id: root
    objectName: "mock-interview-create-page"
    required property MockInterviewCreatePage viewModel
    required property RouteEntry routeEntry
    required property AppRouter router
    color: AppTheme.pageBackground

    function isTopmost(): bool {
        return root.router !== null && root.routeEntry !== null && root.router.location === root.routeEntry.location
    }

    Connections {
        target: root.viewModel
        function onCloseDue(planId: real) {
            if (root.isTopmost())
                root.router.pop(planId)
        }
    }

    GlobalAppBar {
        id: bar
        width: parent.width
        title: qsTr("Generate interview plan")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.router.pop()
    }

    Flickable {
        id: scroll
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: card.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        AppCard {
            id: card
            objectName: "mock-interview-create-card"
            visible: root.viewModel.workbench !== null
            width: Math.min(scroll.width - 40, 640)
            x: (scroll.width - width) / 2
            y: 24
            insets: 24
            implicitHeight: form.implicitHeight + 48
            MockInterviewCreateForm {
                id: form
                width: parent.width
                workbench: root.viewModel.workbench
                showHeader: false
                onOpenResumes: root.router.push("/resumes")
                onOpenJdAnalysis: root.router.push("/jd-analysis")
            }
        }
    }
}
