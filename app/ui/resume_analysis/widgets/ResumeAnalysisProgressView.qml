pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// The progress face of a queued or running attempt. It keeps no timer: the elapsed time
// moves on each time the analysis reports a poll.
Column {
    id: root
    required property ResumeAnalysisWorkspaceModel model

    objectName: "resume-analysis-progress"
    spacing: 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: qsTr("Reviewing this resume as an interviewer")

    readonly property int tone: root.model.queued ? AppTheme.BadgeWarning : AppTheme.BadgeSuccess

    // The attempt's state as a pill.
    Rectangle {
        objectName: "resume-analysis-attempt-state"
        width: pillRow.width + 24
        height: 30
        radius: 15
        color: AppTheme.badgeColors(root.tone).background
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 6
            AppIcon {
                visible: root.model.queued
                width: 14
                height: 14
                name: "schedule"
                color: AppTheme.badgeColors(root.tone).content
                anchors.verticalCenter: parent.verticalCenter
            }
            AppBusyIndicator {
                visible: !root.model.queued
                running: visible
                width: 14
                height: 14
                padding: 0
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "resume-analysis-attempt-state-label"
                text: root.model.queued ? qsTr("Waiting in queue") : qsTr("Analyzing")
                font: AppTheme.font(13, 600)
                color: AppTheme.badgeColors(root.tone).content
            }
        }
    }
    Item { width: 1; height: 18 }
    Text {
        width: root.width
        text: qsTr("Reviewing this resume as an interviewer")
        font: AppTheme.font(24, 700)
        color: AppTheme.ink
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Item { width: 1; height: 8 }
    Text {
        width: root.width
        text: qsTr("You can leave this page. Analysis will continue in the background.")
        font: AppTheme.font(15)
        color: AppTheme.secondaryText
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 20 }
    Rectangle { width: root.width; height: 1; color: AppTheme.border }
    Flow {
        objectName: "resume-analysis-progress-timing"
        width: root.width
        topPadding: 14
        bottomPadding: 14
        spacing: 24
        TimingFact {
            objectName: "resume-analysis-elapsed"
            iconName: "schedule"
            text: qsTr("Elapsed") + " " + root.model.elapsedText
        }
        TimingFact {
            objectName: "resume-analysis-estimate"
            visible: root.model.estimateText !== ""
            iconName: "speed"
            text: root.model.estimateText
        }
    }
    Rectangle { width: root.width; height: 1; color: AppTheme.border }
    Item { width: 1; height: 20 }
    Column {
        width: root.width
        spacing: 14
        Repeater {
            model: ListModel {
                ListElement { number: "01"; label: QT_TR_NOOP("Reading resume highlights") }
                ListElement { number: "02"; label: QT_TR_NOOP("Anticipating interview probes") }
                ListElement { number: "03"; label: QT_TR_NOOP("Writing your report") }
            }
            Row {
                id: step
                required property string number
                required property string label
                spacing: 14
                Text { text: step.number; font: AppTheme.font(14, 600); color: AppTheme.accent }
                Text { text: qsTr(step.label); font: AppTheme.font(14); color: AppTheme.ink }
            }
        }
    }
    Item { width: 1; height: previousButton.visible ? 24 : 0 }
    AppButton {
        id: previousButton
        objectName: "resume-analysis-progress-previous-report"
        visible: root.model.hasPreviousReport
        label: qsTr("View previous report")
        variant: AppTheme.ButtonSecondary
        iconName: "history"
        onClicked: root.model.viewPreviousReport.trigger()
    }

    component TimingFact: Row {
        id: fact
        property string iconName
        property string text
        spacing: 6
        AppIcon { width: 16; height: 16; name: fact.iconName; color: AppTheme.mutedText; anchors.verticalCenter: parent.verticalCenter }
        Text { objectName: fact.objectName + "-text"; text: fact.text; textFormat: Text.PlainText; font: AppTheme.font(14); color: AppTheme.secondaryText }
    }
}
