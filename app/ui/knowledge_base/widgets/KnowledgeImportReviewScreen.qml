import QtQuick
import QtQuick.Controls
import Kestrova

// The review as a page (narrow windows): pops with a KnowledgeImportReviewResult once the
// review reaches an outcome, with nothing when it is left; asks before unsaved changes are
// lost. No back while a save runs.
Rectangle {
    id: root
    objectName: "knowledgeImportReviewScreen"
    required property KnowledgeImportReviewModel viewModel
    required property AppRouter router
    required property RouteEntry routeEntry
    color: AppTheme.pageBackground

    focus: true
    Keys.onEscapePressed: root.viewModel.requestClose()

    Connections {
        target: root.viewModel
        function onCloseRequested(): void { root.router.pop() }
        function onCompleted(result: var): void { root.router.pop(result) }
        function onConfirmCloseRequested(): void { prompt.open() }
    }

    GlobalAppBar {
        id: bar
        objectName: "knowledgeImportReviewAppBar"
        width: parent.width
        title: qsTr("Review knowledge candidates")
        showBack: !root.viewModel.save.running
        showBottomBorder: true
        onBackRequested: root.viewModel.requestClose()
    }

    KnowledgeImportReviewWorkspace {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        review: root.viewModel
    }

    KnowledgeImportReviewClosePrompt {
        id: prompt
        parent: Overlay.overlay
        review: root.viewModel
    }
}
