import QtQuick
import Kestrova

// The report's two actions under a hairline: interview with this resume (compact layouts
// only, where the page has no header button) and update the report. Side by side from 520
// wide, stacked below.
Column {
    id: root
    property bool compact: false
    // Empty: "Update report".
    property string updateLabel: ""
    signal startInterviewRequested()
    signal updateRequested()

    readonly property bool sideBySide: root.compact && root.width >= 520
    spacing: 24

    Rectangle { width: root.width; height: 1; color: AppTheme.border }
    Grid {
        id: grid
        width: root.width
        columns: root.sideBySide ? 2 : 1
        columnSpacing: 8
        rowSpacing: 8
        readonly property real cell: root.sideBySide ? (root.width - 8) / 2 : root.width
        AppButton {
            objectName: "resume-analysis-start-interview"
            visible: root.compact
            width: grid.cell
            label: qsTr("Interview with this resume")
            iconName: "send"
            onClicked: root.startInterviewRequested()
        }
        AppButton {
            objectName: "resume-analysis-update-report"
            width: grid.cell
            variant: AppTheme.ButtonSecondary
            label: root.updateLabel !== "" ? root.updateLabel : qsTr("Update report")
            iconName: "refresh"
            onClicked: root.updateRequested()
        }
    }
}
