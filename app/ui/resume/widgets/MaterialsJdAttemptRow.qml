import QtQuick
import QtQuick.Controls
import Kestrova

// One JD analysis in a materials list: briefcase tile, title, the added date with the
// status, and at the end the status cue (a spinner while active, an error icon when failed).
MaterialsListRow {
    id: root
    property string cue: ""      // "spinner", "error" or none
    property bool dense: false
    iconName: "briefcase"
    compact: dense
    divider: true

    BusyIndicator {
        padding: 0
        visible: root.cue === "spinner"
        running: visible
        width: visible ? 18 : 0
        height: 18
    }
    AppIcon {
        visible: root.cue === "error"
        name: "error"
        color: AppTheme.danger
        width: visible ? 18 : 0
        height: 18
    }
    AppIcon {
        name: "chevron_right"
        color: AppTheme.mutedText
        width: 20
        height: 20
    }
}
