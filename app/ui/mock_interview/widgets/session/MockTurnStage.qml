import QtQuick
import Kestrova

// The large turn indicator of the stage views: a ring that pulses with the microphone while
// the candidate speaks, the turn's badge, its title and the answering time.
Column {
    id: root
    required property MockTurnIndicator indicator
    property bool compact: false

    readonly property color accent: AppTheme.accent
    readonly property color lightAccent: "#F6DDD2"
    readonly property color success: "#2E7D4F"
    readonly property color lightSuccess: "#DDF0E3"
    readonly property color warning: "#B7791F"
    readonly property color lightWarning: "#F8E8CC"
    readonly property color offWhite: "#F5F1EC"
    readonly property color neutral: "#D9D2CA"

    readonly property int look: indicator.look
    readonly property color ringColor: look === MockTurnIndicator.LookInterviewer || look === MockTurnIndicator.LookReady
                                       ? lightAccent
                                       : look === MockTurnIndicator.LookWrapUp ? lightWarning
                                       : look === MockTurnIndicator.LookListening ? lightSuccess : offWhite
    readonly property color badgeFill: look === MockTurnIndicator.LookReady ? accent : "white"
    readonly property color badgeBorder: look === MockTurnIndicator.LookInterviewer ? lightAccent
                                         : look === MockTurnIndicator.LookWrapUp ? warning
                                         : look === MockTurnIndicator.LookListening ? success
                                         : look === MockTurnIndicator.LookWaiting ? neutral : accent
    readonly property color iconColor: look === MockTurnIndicator.LookInterviewer ? accent
                                       : look === MockTurnIndicator.LookReady ? "white"
                                       : look === MockTurnIndicator.LookWrapUp ? warning
                                       : look === MockTurnIndicator.LookListening ? success : AppTheme.mutedText
    readonly property int iconSize: compact ? 44 : 46

    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: title.text + (answered.visible ? " " + answeredLabel.text + " " + answeredTime.text : "")

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.compact ? 168 : 184
        height: width
        Rectangle {
            objectName: "mock-turn-stage-ring"
            anchors.fill: parent
            radius: width / 2
            color: root.ringColor
            scale: root.indicator.ringScale
            Behavior on scale { NumberAnimation { duration: 90 } }
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        Rectangle {
            objectName: "mock-turn-stage-badge"
            anchors.centerIn: parent
            width: root.compact ? 112 : 120
            height: width
            radius: width / 2
            color: root.badgeFill
            border.width: root.look === MockTurnIndicator.LookReady ? 0 : 2
            border.color: root.badgeBorder
            Behavior on color { ColorAnimation { duration: 200 } }
            AppIcon {
                anchors.centerIn: parent
                visible: !root.indicator.busy
                width: root.iconSize
                height: root.iconSize
                name: root.look === MockTurnIndicator.LookInterviewer ? "volume" : "mic"
                color: root.iconColor
            }
            AppBusyIndicator {
                objectName: "mock-turn-stage-busy"
                anchors.centerIn: parent
                visible: root.indicator.busy
                running: visible
                width: root.iconSize * 0.6 + 12
                height: width
            }
        }
    }

    Item { width: 1; height: 28 }
    Text {
        id: title
        objectName: "mock-turn-stage-title"
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: root.indicator.stageTitle
        textFormat: Text.PlainText
        font: AppTheme.font(root.compact ? 22 : 26, 600)
        color: root.indicator.wrapUp ? root.warning : AppTheme.ink
    }
    Item { width: 1; height: 10; visible: answered.visible }
    Row {
        id: answered
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.indicator.hasAnsweringTime
        spacing: 8
        Text {
            id: answeredLabel
            anchors.baseline: answeredTime.baseline
            text: qsTr("Answered")
            font: AppTheme.font(root.compact ? 15 : 16, 400)
            color: root.indicator.wrapUp ? root.warning : AppTheme.mutedText
        }
        // Qt 6.4 has no tabular figures, and a cell per digit overlaps at this size: plain text.
        Text {
            id: answeredTime
            objectName: "mock-turn-stage-answered"
            text: root.indicator.answeredText
            textFormat: Text.PlainText
            font: AppTheme.font(root.compact ? 30 : 34, 600)
            color: root.indicator.wrapUp ? root.warning : AppTheme.ink
        }
    }
}
