import QtQuick
import Kestrova

// One JD analysis in a materials list: briefcase tile, title, and the status cue before the
// added date and the status; a chevron at the end.
MaterialsListRow {
    id: root
    property string cue: ""      // "spinner", "error" or none
    property bool dense: false
    readonly property appBadgeColors warningColors: AppTheme.badgeColors(AppTheme.BadgeWarning)
    iconName: "briefcase"
    // A failed analysis reads in the warning colour.
    subtitleColor: cue === "error" ? warningColors.content : AppTheme.mutedText
    compact: dense
    divider: true

    // The status cue leads the subtitle: a spinner while active, an error icon when failed.
    subtitleLead: [
        AppBusyIndicator {
            padding: 0
            visible: root.cue === "spinner"
            running: visible
            width: visible ? 14 : 0
            height: 14
        },
        AppIcon {
            visible: root.cue === "error"
            name: "error"
            color: root.warningColors.content
            width: visible ? 14 : 0
            height: 14
        }
    ]
}
