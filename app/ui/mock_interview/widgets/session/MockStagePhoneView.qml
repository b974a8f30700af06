import QtQuick
import Kestrova

// The session without reference answers on a narrow window: the turn stage, and the
// transcript in a sheet.
MockSessionViewBase {
    id: root
    objectName: "mock-stage-phone"
    readonly property MockTurnIndicator indicator: root.viewModel.indicator

    color: AppTheme.pageBackground

    CopilotPhoneTopBar {
        id: topBar
        objectName: "mock-session-top-bar"
        width: parent.width
        live: root.viewModel.running
        endsAt: root.viewModel.endsAt
        hasQuestions: false
        ending: root.indicator.turn === MockTurnIndicator.Ending
        hasStart: false
        onBackRequested: root.viewModel.leave()
        onEndRequested: root.viewModel.endNow()
    }

    Flickable {
        id: stageArea
        objectName: "mock-interview-live-primary-stage"
        anchors.top: topBar.bottom
        anchors.bottom: transcriptButton.top
        anchors.bottomMargin: 12
        width: parent.width
        clip: true
        contentHeight: Math.max(height, stage.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        Item {
            width: stageArea.width
            height: stageArea.contentHeight
            MockTurnStage {
                id: stage
                anchors.centerIn: parent
                indicator: root.indicator
                compact: true
            }
        }
    }

    AppButton {
        id: transcriptButton
        objectName: "mock-interview-open-transcript"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        variant: AppTheme.ButtonSecondary
        iconName: "forum"
        label: qsTr("Transcript")
        onClicked: root.transcriptRequested()
    }
}
