import QtQuick
import Kestrova

// Who spoke a transcript line: 0 interviewer, 1 you.
Text {
    property int speaker: 0
    text: speaker === 1 ? qsTr("You") : qsTr("Interviewer")
    color: speaker === 1 ? "#B0512E" : "#0A6E3A"
    font: AppTheme.font(12, 600)
}
