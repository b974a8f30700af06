pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// The phone layout: one question a page, swiped sideways, the newest transcript line below.
Rectangle {
    id: root
    required property InterviewScreenViewModel viewModel
    signal questionListRequested()
    signal transcriptRequested()
    signal typeQuestionRequested()
    signal settingsRequested()

    readonly property int total: viewModel.questions.count
    readonly property int current: viewModel.currentIndex

    color: "white"

    CopilotPhoneTopBar {
        id: topBar
        objectName: "phoneTopBar"
        width: parent.width
        live: root.viewModel.live
        startedAt: root.viewModel.startedAt
        currentNumber: root.current >= 0 && root.current < root.total ? root.current + 1 : 0
        total: root.total
        onBackRequested: root.viewModel.back()
        hasSettings: true
        onQuestionsRequested: root.questionListRequested()
        onSettingsRequested: root.settingsRequested()
        onEndRequested: root.viewModel.requestEnd()
        onStartRequested: root.viewModel.start.trigger()
    }

    Column {
        objectName: "phoneEmpty"
        visible: root.total === 0
        anchors.centerIn: pages
        width: pages.width - 48
        spacing: 14
        AppIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 32; height: 32; name: "forum"; color: AppTheme.mutedText }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: 22
            font: AppTheme.font(15, 400)
            color: AppTheme.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: root.viewModel.doubleStream
                  ? qsTr("AI will automatically extract questions and answer them here.\nPlay any interview question on your computer.\nFor example: Please introduce yourself.\nSwipe left and right to switch questions.")
                  : qsTr("AI will automatically extract questions and answer them here.\nTry saying: Please introduce yourself\nSwipe left and right to switch questions.")
        }
    }

    ListView {
        id: pages
        objectName: "phonePages"
        anchors.top: topBar.bottom
        anchors.bottom: caption.top
        width: parent.width
        visible: root.total > 0
        clip: true
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        model: root.viewModel.questions
        // A swipe chooses the question on screen; a question chosen elsewhere (the list sheet,
        // a new-question card) moves the page.
        onMovementEnded: if (currentIndex !== root.current) root.viewModel.currentIndex = currentIndex
        Component.onCompleted: pages.currentIndex = root.current
        Connections {
            target: root.viewModel
            function onCurrentIndexChanged() {
                if (pages.currentIndex !== root.current)
                    pages.currentIndex = root.current
            }
        }
        delegate: CopilotQaPage {
            required number
            required question
            required secondaryText
            required answer
            required clockTime
            required writing
            required answerStatus
            width: ListView.view.width
            height: ListView.view.height
        }
    }

    CopilotCaptionBar {
        id: caption
        objectName: "phoneCaptionBar"
        anchors.bottom: parent.bottom
        width: parent.width
        lineCount: root.viewModel.transcript.count
        lastLine: root.viewModel.transcript.lastText
        statusText: root.viewModel.hasStatus ? root.viewModel.statusText : ""
        statusIsGood: root.viewModel.statusIsGood
        hasAction: root.viewModel.live
        onTranscriptRequested: root.transcriptRequested()
        onActionTriggered: root.typeQuestionRequested()
    }
}
