import QtQuick
import Kestrova

// The desktop layout: questions, the selected answer and the transcript under a top bar.
Rectangle {
    id: root
    required property InterviewScreenViewModel viewModel
    signal settingsRequested()

    color: AppTheme.pageBackground

    CopilotDesktopTopBar {
        id: topBar
        objectName: "desktopTopBar"
        width: parent.width
        title: root.viewModel.title
        live: root.viewModel.live
        startedAt: root.viewModel.startedAt
        starting: root.viewModel.starting
        pointsText: root.viewModel.pointsText
        onBackRequested: root.viewModel.back()
        onSettingsRequested: root.settingsRequested()
        onStartRequested: root.viewModel.start.trigger()
        onEndRequested: root.viewModel.requestEnd()
    }

    Item {
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 24
        anchors.topMargin: 16

        CopilotDesktopQuestionColumn {
            id: questionColumn
            objectName: "desktopQuestionColumn"
            width: 248
            height: parent.height
            questions: root.viewModel.questions
            selectedIndex: root.viewModel.currentIndex
            newQuestionIds: root.viewModel.newQuestionIds
            onSelected: row => root.viewModel.selectQuestion(row)
        }
        CopilotDesktopAnswerCard {
            id: answerCard
            objectName: "desktopAnswerCard"
            x: questionColumn.width + 20
            width: parent.width - questionColumn.width - transcriptColumn.width - 40
            height: parent.height
            hasQuestion: root.viewModel.hasSelectedQuestion
            questionId: root.viewModel.selectedQuestionId
            number: root.viewModel.selectedNumber
            question: root.viewModel.selectedQuestionText
            secondaryText: root.viewModel.selectedSecondaryText
            answer: root.viewModel.selectedAnswer
            clockTime: root.viewModel.selectedClockTime
            writing: root.viewModel.selectedWriting
            answerStatus: root.viewModel.selectedAnswerStatus
            showInputBar: root.viewModel.live
            emptyText: root.viewModel.capturesComputerSound
                       ? qsTr("AI picks up questions from your computer's sound and answers them here.\nMake sure the interviewer plays through this computer.\nSwitch questions from the list on the left.")
                       : qsTr("AI picks up questions from your microphone and answers them here.\nMake sure the microphone can hear the questions.\nSwitch questions from the list on the left.")
            onQuestionSubmitted: text => {
                if (root.viewModel.sendQuestion(text) === InterviewScreenViewModel.Sent)
                    answerCard.questionAccepted()
            }
        }
        CopilotDesktopTranscriptColumn {
            id: transcriptColumn
            objectName: "desktopTranscriptColumn"
            anchors.right: parent.right
            width: 300
            height: parent.height
            lines: root.viewModel.transcript
            live: root.viewModel.live
            hasStatus: root.viewModel.hasStatus
            statusIsGood: root.viewModel.statusIsGood
            statusText: root.viewModel.statusText
            emptyText: root.viewModel.capturesComputerSound
                       ? qsTr("Computer sound and microphone transcripts appear here in order.")
                       : qsTr("Microphone transcripts appear here in order.")
        }
    }
}
