pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The session with reference answers on a narrow window: one page per question, the turn bar
// at the bottom, the questions and the transcript in sheets.
MockSessionViewBase {
    id: root
    objectName: "mock-session-phone"
    readonly property MockTurnIndicator indicator: root.viewModel.indicator
    readonly property int questionCount: root.viewModel.questions.count
    // The page shown; the pager follows it.
    property int page: Math.max(0, questionCount - 1)
    property int seen: questionCount

    color: "white"

    // A new question card turns to it, after the frame that lays out its page.
    onQuestionCountChanged: {
        if (root.questionCount > root.seen) {
            root.page = root.questionCount - 1
            toNewest.restart()
        }
        root.seen = root.questionCount
    }
    Timer {
        id: toNewest
        interval: 0
        onTriggered: pageTurn.turnTo(root.page)
    }
    NumberAnimation {
        id: pageTurn
        target: pager
        property: "contentX"
        duration: 320
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1.0, 1.0]
        function turnTo(index: int): void {
            pageTurn.stop()
            pageTurn.from = pager.contentX
            pageTurn.to = pager.originX + index * pager.width
            pageTurn.start()
        }
    }

    CopilotPhoneTopBar {
        id: topBar
        objectName: "mock-session-top-bar"
        width: parent.width
        live: root.viewModel.running
        endsAt: root.viewModel.endsAt
        currentNumber: root.questionCount > 0 ? root.page + 1 : 0
        total: root.questionCount
        ending: root.indicator.turn === MockTurnIndicator.Ending
        hasStart: false
        onBackRequested: root.viewModel.leave()
        onQuestionsRequested: questionSheet.open()
        onEndRequested: root.viewModel.endNow()
    }

    MockSessionEmptyState {
        visible: root.questionCount === 0
        anchors.centerIn: pager
        width: Math.min(320, root.width - 48)
    }
    ListView {
        id: pager
        objectName: "mock-question-pager"
        anchors.top: topBar.bottom
        anchors.bottom: turnBar.top
        width: parent.width
        visible: root.questionCount > 0
        clip: true
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        model: root.viewModel.questions
        // A swipe turns the page; the view's own turns set the page first.
        onMovementEnded: root.page = Math.round((contentX - originX) / Math.max(1, width))
        Component.onCompleted: if (root.questionCount > 0) pager.positionViewAtIndex(root.page, ListView.Beginning)
        delegate: CopilotQaPage {
            id: qaPage
            required property int index
            required property int questionTag
            required number
            required question
            required answer
            required writing
            required answerStatus
            objectName: "mock-question-page" + index
            width: ListView.view.width
            height: ListView.view.height
            opacity: qaPage.index === root.questionCount - 1 && root.indicator.turn === MockTurnIndicator.FollowingUp ? 0.45 : 1
            Behavior on opacity { NumberAnimation { duration: 200 } }
            tag: MockQuestionTag {
                kind: qaPage.questionTag
            }
        }
    }

    MockPhoneTurnBar {
        id: turnBar
        anchors.bottom: parent.bottom
        width: parent.width
        indicator: root.indicator
        onTranscriptRequested: root.transcriptRequested()
    }

    CopilotQuestionListSheet {
        id: questionSheet
        objectName: "mock-question-sheet"
        parent: Overlay.overlay
        questions: root.viewModel.questions
        selectedIndex: root.page
        onChosen: row => {
            questionSheet.close()
            root.page = row
            pageTurn.stop()
            pager.positionViewAtIndex(row, ListView.Beginning)
        }
    }
}
