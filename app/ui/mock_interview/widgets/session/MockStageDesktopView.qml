import QtQuick
import QtQuick.Controls
import Kestrova

// The session without reference answers on a wide window: the turn stage in a card, and the
// transcript as a rail at its right while the user keeps it open.
MockSessionViewBase {
    id: root
    objectName: "mock-stage-desktop"
    // The toggle holds it: a checkable control is the one Qt reports as a check box.
    readonly property bool railShown: toggle.checked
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
        // Drawn pressed while the rail shows. A checkable check box, so assistive technology
        // reads a toggle with its checked state (Qt's buttons report their own role whatever
        // Accessible.role says, and a button that cannot be checked as a push button).
        extraActions: CheckBox {
            id: toggle
            objectName: "mock-interview-toggle-transcript"
            indicator: null
            implicitHeight: 36
            topPadding: 0
            bottomPadding: 0
            focusPolicy: Qt.StrongFocus
            text: qsTr("Transcript")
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
            onCloseRequested: toggle.checked = false
        }
    }
}
