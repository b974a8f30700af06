pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// Before the session: microphone and output checks, the privacy note, the answer choice
// and the one primary action of the preflight state.
Flickable {
    id: root
    required property MockInterviewLiveViewModel viewModel
    property bool expanded: false

    readonly property int preflightState: viewModel.preflight
    contentHeight: Math.max(height, card.height + 52)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Rectangle {
        id: card
        objectName: "mock-interview-preflight-card"
        x: Math.max(root.expanded ? 28 : 8, (root.width - width) / 2)
        y: root.expanded ? 28 : 16
        width: Math.min(620, root.width - (root.expanded ? 56 : 16))
        height: body.implicitHeight + 2 * body.y
        radius: 16
        color: "white"
        border.width: 1
        border.color: AppTheme.border

        Column {
            id: body
            x: root.expanded ? 32 : 16
            y: x
            width: card.width - 2 * x
            spacing: 16

            Text {
                text: qsTr("Check before you start")
                font: AppTheme.font(22, 600)
                color: AppTheme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("Once the microphone and sound output are confirmed, you can start practising.")
                font: AppTheme.font(14, 400)
                color: AppTheme.secondaryText
            }
            MockCheckRow {
                width: parent.width
                iconName: "mic"
                label: qsTr("Microphone")
                status: root.viewModel.microphoneStatus
                checking: root.preflightState === MockInterviewLiveViewModel.Checking
                good: root.preflightState === MockInterviewLiveViewModel.Ready
                statusObjectName: "mock-interview-microphone-status"
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.border }
            MockCheckRow {
                width: parent.width
                iconName: "headphones"
                label: qsTr("Output device")
                status: qsTr("Speakers work; headphones are steadier")
                good: true
            }
            Row {
                spacing: 8
                width: parent.width
                AppIcon { width: 16; height: 16; name: "shield"; color: AppTheme.mutedText }
                Text {
                    width: parent.width - 24
                    wrapMode: Text.Wrap
                    text: qsTr("Only the microphone is captured, never the screen or system sound")
                    font: AppTheme.font(12, 400)
                    color: AppTheme.mutedText
                }
            }
            MockAnswerChoice {
                width: parent.width
                visible: !root.viewModel.trial
                expanded: root.expanded
                choice: root.viewModel.answerChoice
                onChosen: shows => root.viewModel.chooseAnswers(shows)
            }
            Rectangle {
                objectName: "mock-interview-preflight-failure"
                visible: root.viewModel.hasFailure
                width: parent.width
                height: failureColumn.implicitHeight + 24
                radius: 10
                color: "#FBF1E1"
                border.width: 1
                border.color: "#EBCB98"
                Column {
                    id: failureColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 4
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: root.viewModel.failureTitle
                        textFormat: Text.PlainText
                        font: AppTheme.font(14, 700)
                        color: "#8A5A14"
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: root.viewModel.failureMessage
                        textFormat: Text.PlainText
                        font: AppTheme.font(13, 400)
                        color: "#8A5A14"
                    }
                }
            }
            AppButton {
                objectName: "mock-interview-preflight-primary"
                visible: root.preflightState !== MockInterviewLiveViewModel.Checking
                fullWidth: true
                variant: root.preflightState === MockInterviewLiveViewModel.Unsupported || root.preflightState === MockInterviewLiveViewModel.Error
                         ? AppTheme.ButtonSecondary : AppTheme.ButtonPrimary
                loading: root.viewModel.requestPermission.running
                iconName: root.preflightState === MockInterviewLiveViewModel.PermissionRequired ? "mic"
                          : root.preflightState === MockInterviewLiveViewModel.PermissionBlocked ? "settings"
                          : root.preflightState === MockInterviewLiveViewModel.Ready ? "play" : "refresh"
                label: root.preflightState === MockInterviewLiveViewModel.PermissionRequired ? qsTr("Allow microphone")
                       : root.preflightState === MockInterviewLiveViewModel.PermissionBlocked ? qsTr("Turn on the microphone in Settings")
                       : root.preflightState === MockInterviewLiveViewModel.Ready ? qsTr("Start mock interview") : qsTr("Check again")
                onClicked: {
                    if (root.preflightState === MockInterviewLiveViewModel.PermissionRequired)
                        root.viewModel.requestPermission.trigger()
                    else if (root.preflightState === MockInterviewLiveViewModel.PermissionBlocked)
                        root.viewModel.openMicrophoneSettings()
                    else if (root.preflightState === MockInterviewLiveViewModel.Ready)
                        root.viewModel.startInterview()
                    else
                        root.viewModel.checkPreflight.trigger()
                }
            }
        }
    }
}
