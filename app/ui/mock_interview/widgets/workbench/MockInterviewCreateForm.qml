import QtQuick
import Kestrova

// Combines a finished resume analysis, a finished JD analysis and a tier into a new plan and
// follows its generation. Holds no state: everything lives in the workbench.
Column {
    id: root
    required property MockInterviewWorkbenchViewModel workbench
    property bool showHeader: false
    signal openResumes()
    signal openJdAnalysis()

    readonly property bool locked: workbench.selectionLocked
    spacing: 16

    Column {
        visible: root.showHeader
        width: parent.width
        spacing: 6
        Text {
            objectName: "mock-interview-create-eyebrow"
            text: qsTr("New plan")
            font: AppTheme.fonts.labelMedium
            color: AppTheme.accent
        }
        Text {
            width: parent.width
            text: qsTr("Generate interview plan")
            font: AppTheme.fonts.titleLarge
            color: AppTheme.ink
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: qsTr("Combine a finished resume analysis and job analysis into a focused mock interview.")
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    MockInterviewPicker {
        objectName: "mock-interview-resume-dropdown"
        visible: root.workbench.resumeOptions.count > 0
        width: parent.width
        label: qsTr("Resume analysis")
        options: root.workbench.resumeOptions
        currentIndex: root.workbench.selectedResumeIndex
        locked: root.locked
        onPicked: (index) => root.workbench.selectResumeAt(index)
    }
    MockInterviewNotice {
        objectName: "mock-interview-resumes-failed"
        visible: root.workbench.resumeOptions.count === 0 && root.workbench.resumeAnalysesFailed
        width: parent.width
        tone: AppTheme.BadgeDanger
        iconName: "error"
        text: qsTr("Couldn't load your resume analyses. Check the network and try again.")
        actionLabel: qsTr("Retry")
        actionName: "mock-interview-resumes-retry"
        actionBusy: root.workbench.retry.running
        onActionClicked: root.workbench.retry.trigger(undefined)
    }
    MockInterviewMissingMaterial {
        visible: root.workbench.resumeOptions.count === 0 && !root.workbench.resumeAnalysesFailed
        width: parent.width
        title: qsTr("No resume analysis yet")
        body: qsTr("Finish a resume analysis and you can choose it here.")
        actionLabel: qsTr("Finish a resume analysis")
        actionName: "mock-interview-open-resumes"
        onActivated: root.openResumes()
    }

    MockInterviewPicker {
        objectName: "mock-interview-jd-dropdown"
        visible: root.workbench.jdOptions.count > 0
        width: parent.width
        label: qsTr("Job analysis")
        options: root.workbench.jdOptions
        currentIndex: root.workbench.selectedJdIndex
        locked: root.locked
        onPicked: (index) => root.workbench.selectJdAt(index)
    }
    MockInterviewNotice {
        objectName: "mock-interview-jds-failed"
        visible: root.workbench.jdOptions.count === 0 && root.workbench.jdAnalysesFailed
        width: parent.width
        tone: AppTheme.BadgeDanger
        iconName: "error"
        text: qsTr("Couldn't load your job analyses. Check the network and try again.")
        actionLabel: qsTr("Retry")
        actionName: "mock-interview-jds-retry"
        actionBusy: root.workbench.retry.running
        onActionClicked: root.workbench.retry.trigger(undefined)
    }
    MockInterviewMissingMaterial {
        visible: root.workbench.jdOptions.count === 0 && !root.workbench.jdAnalysesFailed
        width: parent.width
        title: qsTr("No job analysis yet")
        body: qsTr("Finish a job analysis and the practice focus is drawn from it.")
        actionLabel: qsTr("Finish a job analysis")
        actionName: "mock-interview-open-jd-analysis"
        onActivated: root.openJdAnalysis()
    }

    MockInterviewPicker {
        objectName: "mock-interview-tier-dropdown"
        visible: root.workbench.tierOptions.count > 0
        width: parent.width
        label: qsTr("Plan tier")
        options: root.workbench.tierOptions
        currentIndex: root.workbench.selectedTierIndex
        locked: root.locked
        onPicked: (index) => root.workbench.selectTierAt(index)
    }
    // Both ask for a retry, so both carry one: a failed read, or a service that offered none.
    MockInterviewNotice {
        objectName: "mock-interview-tier-unavailable"
        visible: root.workbench.tierOptions.count === 0
        width: parent.width
        tone: root.workbench.tiersFailed ? AppTheme.BadgeDanger : AppTheme.BadgeWarning
        iconName: root.workbench.tiersFailed ? "error" : "info"
        text: root.workbench.tiersFailed ? qsTr("Couldn't load the plan tiers. Check the network and try again.")
                                         : qsTr("Plan tiers are unavailable right now. Try again later.")
        actionLabel: qsTr("Retry")
        actionName: "mock-interview-tiers-retry"
        actionBusy: root.workbench.retry.running
        onActionClicked: root.workbench.retry.trigger(undefined)
    }

    MockInterviewNotice {
        objectName: "mock-interview-generation-status"
        visible: root.workbench.generationStage !== MockInterviewWorkbenchViewModel.Idle
        width: parent.width
        tone: root.workbench.generationStage === MockInterviewWorkbenchViewModel.Ready
              ? AppTheme.BadgeSuccess
              : root.workbench.generationStage === MockInterviewWorkbenchViewModel.Failed ? AppTheme.BadgeDanger
                                                                                          : AppTheme.BadgeAccent
        iconName: root.workbench.generationStage === MockInterviewWorkbenchViewModel.Ready
                  ? "check_circle"
                  : root.workbench.generationStage === MockInterviewWorkbenchViewModel.Failed ? "error" : "schedule"
        text: root.workbench.generationStatusText
    }
    MockInterviewNotice {
        objectName: "mock-interview-refresh-retry"
        visible: root.workbench.statusRefreshFailed
        width: parent.width
        tone: AppTheme.BadgeWarning
        iconName: "refresh"
        text: qsTr("Status refresh failed; retrying")
    }

    AppButton {
        objectName: "mock-interview-create-button"
        fullWidth: true
        label: root.workbench.createButtonLabel
        loading: root.workbench.generating
        enabled: root.workbench.createButtonActive
        onClicked: root.workbench.create.trigger(undefined)
    }
    Text {
        width: parent.width
        text: qsTr("Keep this page online until the plan is ready. Choices are locked while a plan is being created.")
        font: AppTheme.fonts.bodySmall
        color: AppTheme.mutedText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
