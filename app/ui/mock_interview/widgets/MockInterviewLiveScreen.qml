import QtQuick
import QtQuick.Controls
import Kestrova

// One live mock interview: the preflight, the running session, then the failure or ended
// page. The page asks before a running session ends and leaves through its view model.
Rectangle {
    id: root
    objectName: "mockInterviewLiveScreen"
    required property MockInterviewLiveViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property bool expanded: AppLayout.usesExpandedContent(width)
    readonly property int page: viewModel.page
    color: AppTheme.pageBackground

    focus: true
    Keys.onBackPressed: event => {
        event.accepted = true
        root.viewModel.leave()
    }

    MockInterviewTopBar {
        id: topBar
        visible: root.page !== MockInterviewLiveViewModel.Session
        width: parent.width
        title: root.viewModel.title
        expanded: root.expanded
        onBackRequested: root.viewModel.leave()
    }
    MockInterviewPreflight {
        objectName: "mock-interview-preflight"
        visible: root.page === MockInterviewLiveViewModel.Preflight
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        viewModel: root.viewModel
        expanded: root.expanded
    }
    MockSessionEndPanel {
        objectName: root.page === MockInterviewLiveViewModel.Ended ? "mock-interview-ended" : "mock-interview-failure"
        visible: root.page === MockInterviewLiveViewModel.Ended || root.page === MockInterviewLiveViewModel.Failure
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        viewModel: root.viewModel
        ended: root.page === MockInterviewLiveViewModel.Ended
        onDoneRequested: root.viewModel.leave()
        onTranscriptRequested: transcriptSheet.open()
    }
    // The session's view follows whether it shows reference answers and the window's width;
    // a new view starts with its own selection, page and rail.
    Loader {
        id: sessionView
        objectName: "mock-interview-session"
        anchors.fill: parent
        readonly property string file: root.page !== MockInterviewLiveViewModel.Session ? ""
            : root.viewModel.showsAnswers ? (root.expanded ? "session/MockSessionDesktopView.qml" : "session/MockSessionPhoneView.qml")
            : (root.expanded ? "session/MockStageDesktopView.qml" : "session/MockStagePhoneView.qml")
        function follow(): void {
            if (sessionView.file === "")
                sessionView.source = ""
            else
                sessionView.setSource(sessionView.file, { viewModel: root.viewModel })
        }
        onFileChanged: follow()
        Component.onCompleted: follow()
    }
    Connections {
        target: sessionView.item as MockSessionViewBase
        function onTranscriptRequested() { transcriptSheet.open() }
    }

    Connections {
        target: root.viewModel
        function onEndDialogRequested() { endDialog.open() }
        function onEndDialogDismissed() {
            endDialog.close()
            transcriptSheet.close()
        }
        function onPopRequested() {
            if (root.router.canPop)
                root.router.pop()
        }
    }

    AdaptiveAppDialog {
        id: endDialog
        objectName: "mock-interview-end-dialog"
        parent: Overlay.overlay
        title: qsTr("End the interview?")
        icon: "warning"
        accentColor: AppTheme.danger
        maxWidth: 420
        property bool confirmed: false
        onOpened: confirmed = false
        onClosed: root.viewModel.answerEndDialog(confirmed)
        Text {
            objectName: "mock-interview-end-message"
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Are you sure you want to end the current session?")
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
        }
        actions: [
            AppButton {
                objectName: "mock-interview-end-cancel"
                label: qsTr("Cancel")
                variant: AppTheme.ButtonSecondary
                onClicked: endDialog.close()
            },
            AppButton {
                objectName: "mock-interview-end-confirm"
                label: qsTr("End Interview")
                variant: AppTheme.ButtonDanger
                onClicked: {
                    endDialog.confirmed = true
                    endDialog.close()
                }
            }
        ]
    }
    CopilotTranscriptSheet {
        id: transcriptSheet
        objectName: "mock-interview-transcript-sheet"
        parent: Overlay.overlay
        lines: root.viewModel.transcript
        onCopyRequested: text => root.viewModel.copyLine(text)
    }
}
