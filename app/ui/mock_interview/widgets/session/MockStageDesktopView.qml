import QtQuick
import QtQuick.Controls
import Kestrova

// The session without reference answers on a wide window: the turn stage in a card, and the
// transcript as a rail at its right while the user keeps it open.
MockSessionViewBase {
    id: root
    objectName: "mock-stage-desktop"
    property bool railShown: false
    readonly property MockTurnIndicator indicator: root.viewModel.indicator

    color: AppTheme.pageBackground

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
        // Drawn pressed while the rail shows; a toggle to assistive technology, which reads
        // its state from checked (left not checkable, so only the rail decides it).
        extraActions: Button {
            id: toggle
            objectName: "mock-interview-toggle-transcript"
            checked: root.railShown
            implicitHeight: 36
            focusPolicy: Qt.StrongFocus
            text: qsTr("Transcript")
            Accessible.role: Accessible.CheckBox
            Accessible.name: text
            leftPadding: 12
            rightPadding: 14
            background: Rectangle {
                radius: 10
                color: toggle.checked ? "#F5F1EC" : (toggle.hovered ? "#FBF9F6" : "white")
                border.width: 1
                border.color: toggle.checked ? "#CFC6BC" : "#E0D9D1"
            }
            contentItem: Row {
                spacing: 6
                AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "forum"; color: AppTheme.ink }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: toggle.text
                    textFormat: Text.PlainText
                    font: AppTheme.font(14, 600)
                    color: AppTheme.ink
                }
            }
            onClicked: root.railShown = !root.railShown
        }
    }

    Rectangle {
        objectName: "mock-interview-live-primary-stage"
        anchors.top: topBar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.right: rail.visible ? rail.left : parent.right
        anchors.rightMargin: rail.visible ? 20 : 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        radius: 16
        color: "white"
        border.width: 1
        border.color: AppTheme.border
        clip: true
        Flickable {
            id: stageArea
            anchors.fill: parent
            contentHeight: Math.max(height, stage.implicitHeight + 48)
            boundsBehavior: Flickable.StopAtBounds
            Item {
                width: stageArea.width
                height: stageArea.contentHeight
                MockTurnStage {
                    id: stage
                    anchors.centerIn: parent
                    indicator: root.indicator
                }
            }
        }
    }

    Rectangle {
        id: rail
        objectName: "mock-interview-live-transcript-rail"
        visible: root.railShown
        anchors.top: topBar.bottom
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
        CopilotDesktopTranscriptColumn {
            anchors.fill: parent
            anchors.margins: 16
            lines: root.viewModel.transcript
            closable: true
            emptyText: qsTr("What you and the interviewer say appears here once the interview starts.")
            onCloseRequested: root.railShown = false
        }
    }
}
