pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// "All jobs" with its count and refresh button, then the jobs: a loading, failure or empty
// message, or one row per attempt. The rail marks the shown attempt and is dense.
Column {
    id: root
    required property JdAnalysisViewModel analysis
    property bool dense: false
    // The compact list waits for the configuration too; the rail does not.
    property bool waitsForConfig: true
    signal attemptChosen(int attemptId)

    readonly property int heldCount: root.analysis.attempts.count
    readonly property int shownId: root.analysis.hasSelectingAttempt ? root.analysis.selectingAttemptId
                                   : root.analysis.hasSelectedAttempt ? root.analysis.selectedAttemptId : -1
    spacing: 4

    Item {
        width: root.width
        height: 40
        Text {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("All jobs")
            font: AppTheme.fonts.titleSmall
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "jd-analysis-count"
            anchors.left: heading.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: root.heldCount > 0 && root.analysis.attemptsTotalPages <= 1
            text: qsTr("%1 in all").arg(root.heldCount)
            textFormat: Text.PlainText
            font: AppTheme.fonts.bodySmall
            color: AppTheme.mutedText
        }
        ToolButton {
            objectName: "jd-analysis-refresh"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            enabled: !root.analysis.loadingAttempts
            icon.source: "qrc:/Kestrova/ui/core/icons/refresh.svg"
            icon.width: 18
            icon.height: 18
            Accessible.name: qsTr("Refresh")
            onClicked: root.analysis.refreshAttempts.trigger()
            AppToolTip {
                text: qsTr("Refresh")
            }
        }
    }

    MaterialsSectionMessage {
        width: root.width
        visible: (root.waitsForConfig && root.analysis.loadingConfig)
                 || (root.analysis.loadingAttempts && root.heldCount === 0)
        busy: true
        message: qsTr("Loading")
    }
    // A failed read is told as such, with its way back; "none" only after a read that said so.
    MaterialsSectionMessage {
        objectName: "jd-analysis-jobs-failed"
        width: root.width
        visible: !root.analysis.loadingAttempts && !(root.waitsForConfig && root.analysis.loadingConfig)
                 && root.heldCount === 0 && root.analysis.attemptsLoadFailed
        message: qsTr("Jobs could not be loaded")
        hasAction: true
        actionLabel: qsTr("Retry")
        actionName: "jd-analysis-jobs-retry"
        onActionClicked: root.analysis.refreshAttempts.trigger()
    }
    MaterialsSectionMessage {
        objectName: "jd-analysis-jobs-empty"
        width: root.width
        visible: !root.analysis.loadingAttempts && !(root.waitsForConfig && root.analysis.loadingConfig)
                 && root.heldCount === 0 && !root.analysis.attemptsLoadFailed
        message: qsTr("No job analyses yet")
    }

    Column {
        objectName: root.dense ? "jd-analysis-rail" : "jd-analysis-jobs"
        width: root.width
        visible: !(root.waitsForConfig && root.analysis.loadingConfig) && root.heldCount > 0
        Repeater {
            model: root.analysis.attempts
            delegate: MaterialsJdAttemptRow {
                required property int attemptId
                required property string rowTitle
                required property string rowSubtitle
                required property string rowCue
                objectName: "jd-analysis-attempt-" + attemptId
                width: root.width
                title: rowTitle
                subtitle: rowSubtitle
                cue: rowCue
                dense: root.dense
                selected: root.dense && attemptId === root.shownId
                onClicked: root.attemptChosen(attemptId)
            }
        }
    }
}
