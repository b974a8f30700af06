import QtQuick
import QtQuick.Controls
import Kestrova

// The running session: a top bar with the end button, the turn stage in a card, and the
// transcript (a rail on wide windows, a sheet on narrow ones) with the turn bar at the bottom.
Item {
    id: root
    required property MockInterviewLiveViewModel viewModel
    property bool expanded: false
    property bool railShown: false
    signal transcriptRequested()

    Rectangle {
        id: bar
        objectName: "mock-interview-session-top-bar"
        width: parent.width
        height: 64
        color: "transparent"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }
        ToolButton {
            id: back
            objectName: "mock-interview-session-back"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 40
            implicitHeight: 40
            Accessible.name: qsTr("Back")
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; width: 22; height: 22; name: "arrow_back"; color: AppTheme.ink }
            }
            onClicked: root.viewModel.leave()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: actions.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.viewModel.title
            font: AppTheme.font(17, 600)
            color: AppTheme.ink
            elide: Text.ElideRight
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            AppButton {
                objectName: "mock-interview-toggle-transcript"
                visible: root.expanded
                dense: true
                variant: root.railShown ? AppTheme.ButtonPrimary : AppTheme.ButtonSecondary
                iconName: "forum"
                label: qsTr("Transcript")
                onClicked: root.railShown = !root.railShown
            }
            AppButton {
                objectName: "mock-interview-end"
                visible: root.viewModel.running
                enabled: root.viewModel.indicator.turn !== MockTurnIndicator.Ending
                dense: true
                variant: AppTheme.ButtonDanger
                label: root.expanded ? qsTr("End Interview") : qsTr("End")
                onClicked: root.viewModel.endNow()
            }
        }
    }

    Rectangle {
        objectName: "mock-interview-live-primary-stage"
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.leftMargin: root.expanded ? 24 : 12
        anchors.right: rail.visible ? rail.left : parent.right
        anchors.rightMargin: rail.visible ? 20 : (root.expanded ? 24 : 12)
        anchors.bottom: root.expanded ? parent.bottom : turnBar.top
        anchors.bottomMargin: root.expanded ? 24 : 12
        radius: 16
        color: "white"
        border.width: 1
        border.color: AppTheme.border
        clip: true
        MockDesktopTurnStrip {
            visible: root.expanded && root.viewModel.showsAnswers
            x: 16
            y: 16
            width: parent.width - 32
            indicator: root.viewModel.indicator
        }
        MockTurnStage {
            anchors.centerIn: parent
            indicator: root.viewModel.indicator
            compact: !root.expanded
        }
    }

    Rectangle {
        id: rail
        objectName: "mock-interview-live-transcript-rail"
        visible: root.expanded && root.railShown
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: 300
        radius: 16
        color: "white"
        border.width: 1
        border.color: AppTheme.border
        Text {
            id: railTitle
            x: 16
            y: 14
            text: qsTr("Transcript")
            font: AppTheme.font(15, 600)
            color: AppTheme.ink
        }
        ToolButton {
            anchors.right: parent.right
            anchors.rightMargin: 6
            y: 6
            implicitWidth: 36
            implicitHeight: 36
            Accessible.name: qsTr("Close")
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "close"; color: AppTheme.mutedText }
            }
            onClicked: root.railShown = false
        }
        Text {
            visible: railList.count === 0
            x: 16
            y: 52
            width: parent.width - 32
            wrapMode: Text.Wrap
            text: qsTr("What you and the interviewer say appears here once the interview starts.")
            font: AppTheme.font(13, 400)
            color: AppTheme.mutedText
        }
        ListView {
            id: railList
            anchors.fill: parent
            anchors.topMargin: 52
            anchors.margins: 16
            clip: true
            spacing: 8
            model: root.viewModel.transcript
            delegate: Text {
                id: railLine
                required property string lineText
                required property bool interviewer
                width: ListView.view.width
                wrapMode: Text.Wrap
                text: (railLine.interviewer ? qsTr("Interviewer") : qsTr("You")) + ": " + railLine.lineText
                font: AppTheme.font(13, 400)
                color: AppTheme.ink
            }
        }
    }

    MockPhoneTurnBar {
        id: turnBar
        visible: !root.expanded
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? implicitHeight : 0
        indicator: root.viewModel.indicator
        onTranscriptRequested: root.transcriptRequested()
    }
}
