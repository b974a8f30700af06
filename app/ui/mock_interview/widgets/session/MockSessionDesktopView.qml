import QtQuick
import Kestrova

// The session with reference answers on a wide window: the live interview's question column,
// answer card (with the turn strip on top) and transcript under its top bar.
MockSessionViewBase {
    id: root
    objectName: "mock-session-desktop"
    readonly property MockTurnIndicator indicator: root.viewModel.indicator
    readonly property bool interviewerAsking: indicator.turn === MockTurnIndicator.Asking
                                              || indicator.turn === MockTurnIndicator.FollowingUp

    color: AppTheme.pageBackground

    MockSelectedQuestion {
        id: shown
        questions: root.viewModel.questions
    }

    CopilotDesktopTopBar {
        id: topBar
        objectName: "mock-session-top-bar"
        width: parent.width
        title: root.viewModel.title
        live: root.viewModel.running
        endsAt: root.viewModel.endsAt
        ending: root.indicator.turn === MockTurnIndicator.Ending
        hasSettings: false
        hasStart: false
        onBackRequested: root.viewModel.leave()
        onEndRequested: root.viewModel.endNow()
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
            objectName: "mock-question-column"
            width: 248
            height: parent.height
            questions: root.viewModel.questions
            selectedIndex: shown.index
            waitingText: root.interviewerAsking ? qsTr("The interviewer is asking…") : ""
            onSelected: row => shown.index = row
        }
        CopilotDesktopAnswerCard {
            id: answerCard
            objectName: "mock-answer-card"
            x: questionColumn.width + 20
            width: parent.width - questionColumn.width - transcriptColumn.width - 40
            height: parent.height
            hasQuestion: shown.hasQuestion
            questionId: shown.questionId
            number: shown.number
            question: shown.question
            answer: shown.answer
            writing: shown.writing
            answerStatus: shown.answerStatus
            dimmed: shown.newest && root.indicator.turn === MockTurnIndicator.FollowingUp
            emptyText: qsTr("Questions and answers appear here once the interviewer has asked\nAnswers are written from your resume and the target job")
            strip: MockDesktopTurnStrip {
                width: answerCard.width - 32
                indicator: root.indicator
            }
            tag: MockQuestionTag {
                kind: shown.tag
            }
        }
        CopilotDesktopTranscriptColumn {
            id: transcriptColumn
            objectName: "mock-transcript-column"
            anchors.right: parent.right
            width: 300
            height: parent.height
            lines: root.viewModel.transcript
            emptyText: qsTr("What you and the interviewer say appears here once the interview starts.")
        }
    }
}
