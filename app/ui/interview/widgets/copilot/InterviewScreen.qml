import QtQuick
import QtQuick.Controls
import Kestrova

// The live interview: the desktop columns on wide windows, question pages on narrow ones.
// The session belongs to the copilot view model; this page shows it and asks for the
// dialogs and sheets its view model calls for.
Rectangle {
    id: root
    objectName: "interviewScreen"
    required property InterviewScreenViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property bool expanded: AppLayout.usesExpandedContent(width)
    color: AppTheme.pageBackground

    Binding {
        target: root.viewModel
        property: "expanded"
        value: root.expanded
    }

    // A system back does nothing here: the screen is left through its own back control.
    focus: true
    Keys.onBackPressed: event => { event.accepted = true }

    // Both layouts follow the session; the window's width shows one of them, and a resize
    // across the line switches at once with nothing lost.
    InterviewExpandedView {
        objectName: "interviewExpandedView"
        anchors.fill: parent
        visible: root.expanded
        viewModel: root.viewModel
        onSettingsRequested: settingsSheet.open()
    }
    InterviewPhoneView {
        objectName: "interviewPhoneView"
        anchors.fill: parent
        visible: !root.expanded
        viewModel: root.viewModel
        onQuestionListRequested: questionSheet.open()
        onTranscriptRequested: transcriptSheet.open()
        onTypeQuestionRequested: textInput.open()
        onSettingsRequested: settingsSheet.open()
    }

    // Heard, not seen: a screen reader says each new question and answer as it comes.
    Item {
        objectName: "sessionAnnouncer"
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.viewModel.announcement
    }

    Connections {
        target: root.viewModel
        function onEndDialogRequested(popAfterEnd: bool) {
            endDialog.popAfterEnd = popAfterEnd
            endDialog.open()
        }
        function onBalanceExhaustedDialogRequested() { balanceDialog.open() }
        function onPopRequested() {
            if (root.router.canPop)
                root.router.pop()
        }
    }

    // The settings that act on the running session, open at any time, connected or not.
    InterviewSettingsPickers {
        id: sessionPickers
        viewModel: root.viewModel.copilot
    }
    InSessionSettingsSheet {
        id: settingsSheet
        objectName: "sessionSettingsSheet"
        parent: Overlay.overlay
        pickers: sessionPickers
        onMessage: (text, isError) => root.viewModel.showMessage(text, isError)
    }

    InterviewEndDialog {
        id: endDialog
        parent: Overlay.overlay
        onEndConfirmed: popAfterEnd => root.viewModel.confirmEnd(popAfterEnd)
    }
    InterviewBalanceExhaustedDialog {
        id: balanceDialog
        parent: Overlay.overlay
        onChoiceMade: buy => root.viewModel.balanceDialogClosed(buy)
    }
    InterviewTextInputDialog {
        id: textInput
        parent: Overlay.overlay
        viewModel: root.viewModel
    }
    CopilotTranscriptSheet {
        id: transcriptSheet
        objectName: "transcriptSheet"
        parent: Overlay.overlay
        lines: root.viewModel.transcript
        live: root.viewModel.live
        onSendAsQuestion: text => {
            if (root.viewModel.sendQuestion(text) === InterviewScreenViewModel.Sent)
                transcriptSheet.close()
        }
        onCopyRequested: text => root.viewModel.copyLine(text)
    }
    CopilotQuestionListSheet {
        id: questionSheet
        objectName: "questionSheet"
        parent: Overlay.overlay
        questions: root.viewModel.questions
        selectedIndex: root.viewModel.currentIndex
        onChosen: row => {
            root.viewModel.currentIndex = row
            questionSheet.close()
        }
    }
}
