import QtQuick
import Kestrova

// The small round turn icon of the strip and the bar; a busy indicator while waiting.
Rectangle {
    id: root
    required property MockTurnIndicator indicator
    // The phone bar's style; otherwise the desktop strip's.
    property bool barStyle: false

    readonly property int turn: indicator.turn
    readonly property bool interviewer: turn === MockTurnIndicator.Asking || turn === MockTurnIndicator.FollowingUp
    readonly property bool ready: turn === MockTurnIndicator.YourTurn
    readonly property bool listening: turn === MockTurnIndicator.Listening

    width: barStyle ? 38 : 36
    height: width
    radius: width / 2
    color: listening ? "#DDF0E3"
           : interviewer ? (barStyle ? "#F5F1EC" : "#F6DDD2")
           : ready ? (barStyle ? AppTheme.accent : "white")
           : "#F5F1EC"
    border.width: listening || (ready && barStyle) ? 0 : 1
    border.color: interviewer && !barStyle ? "#F6DDD2" : "#D9D2CA"

    AppIcon {
        anchors.centerIn: parent
        visible: !root.indicator.busy
        width: 18
        height: 18
        name: root.interviewer ? "volume" : "mic"
        color: root.listening ? "#2E7D4F"
               : root.interviewer ? (root.barStyle ? AppTheme.ink : AppTheme.accent)
               : root.ready ? (root.barStyle ? "white" : AppTheme.secondaryText)
               : AppTheme.mutedText
    }
    AppBusyIndicator {
        anchors.centerIn: parent
        visible: root.indicator.busy
        running: visible
        width: 22
        height: 22
    }
}
