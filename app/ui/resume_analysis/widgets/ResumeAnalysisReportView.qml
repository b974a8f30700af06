import QtQuick
import Kestrova

// One finished attempt as a readable report: a notice when the resume changed after the
// analysis read it, then the current report, the older one, or a panel saying the report
// cannot be read (with the report actions, so a new analysis can start from there); the AI
// notice under a report.
// A host page that owns the navigation sets embedded (the current report's embedded form),
// may name its own summary (summarySource, a ResumeAnalysisSummarySlot file) and open topics
// itself (hostOpensTopics, openTopicRequested), and finds each part's section with
// sectionItem().
Column {
    id: root
    required property ResumeAnalysisReportContent content
    property bool compact: false
    property bool showActions: true
    property bool showDisclaimer: true
    // Empty: "Update report".
    property string updateLabel: ""
    // The view that scrolls to a topic of the current report.
    property Flickable scroller: null
    property bool embedded: false
    property bool hostOpensTopics: false
    property string summarySource
    signal startInterviewRequested()
    signal updateRequested()
    signal openTopicRequested(int topicIndex)

    readonly property string page: root.content.page
    objectName: "resume-analysis-report"
    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Interviewer read")

    function openTopic(index: int) {
        v5.openTopic(index)
    }

    // The section of a report part ("summary", "topic", "checklist" with its index) in the
    // current report, or null when it is not shown.
    function sectionItem(kind: string, index: int): Item {
        return root.page === "v5" ? v5.sectionItem(kind, index) : null
    }

    Rectangle {
        id: stale
        objectName: "resume-analysis-stale-notice"
        visible: root.content.stale
        width: root.width
        height: staleText.implicitHeight + 24
        radius: 10
        color: AppTheme.badgeColors(AppTheme.BadgeWarning).background
        Accessible.role: Accessible.AlertMessage
        Accessible.name: staleText.text
        AppIcon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "refresh"
            color: AppTheme.badgeColors(AppTheme.BadgeWarning).content
        }
        Text {
            id: staleText
            x: 40
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 54
            text: qsTr("The resume has changed. This report is still readable but may not cover the latest content.")
            wrapMode: Text.Wrap
            font: AppTheme.font(14)
            color: AppTheme.badgeColors(AppTheme.BadgeWarning).content
        }
    }
    Item { width: 1; height: 24; visible: stale.visible }

    ResumeAnalysisReportV5Content {
        id: v5
        visible: root.page === "v5"
        width: root.width
        content: root.content
        scroller: root.scroller
        showDisclaimer: root.showDisclaimer
        showActions: root.showActions
        compact: root.compact
        updateLabel: root.updateLabel
        embedded: root.embedded
        hostOpensTopics: root.hostOpensTopics
        summarySource: root.summarySource
        onStartInterviewRequested: root.startInterviewRequested()
        onUpdateRequested: root.updateRequested()
        onOpenTopicRequested: topicIndex => root.openTopicRequested(topicIndex)
    }

    ResumeAnalysisLegacyReport {
        visible: root.page === "legacy"
        width: root.width
        content: root.content
        showActions: root.showActions
        compact: root.compact
        updateLabel: root.updateLabel
        onStartInterviewRequested: root.startInterviewRequested()
        onUpdateRequested: root.updateRequested()
    }

    Column {
        id: unavailable
        objectName: "resume-analysis-report-unavailable"
        visible: root.page === "unavailable"
        width: root.width
        Rectangle { width: parent.width; height: 1; color: AppTheme.border }
        Item { width: 1; height: 48 }
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 32
            name: "description"
            color: AppTheme.mutedText
        }
        Item { width: 1; height: 12 }
        Text {
            objectName: "resume-analysis-report-unavailable-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("This report cannot be read right now")
            wrapMode: Text.Wrap
            font: AppTheme.font(17, 600)
            color: AppTheme.ink
        }
        Text {
            objectName: "resume-analysis-report-unavailable-message"
            visible: root.content.errorMessage !== ""
            width: parent.width
            topPadding: 8
            horizontalAlignment: Text.AlignHCenter
            text: root.content.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodyMedium
            color: AppTheme.secondaryText
        }
        Text {
            objectName: "resume-analysis-report-unavailable-code"
            visible: root.content.errorCodeLine !== ""
            width: parent.width
            topPadding: 6
            horizontalAlignment: Text.AlignHCenter
            text: root.content.errorCodeLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.fonts.bodySmall
            color: AppTheme.mutedText
        }
        Item { width: 1; height: 48 }
        // With the actions, their own rule closes the panel.
        Rectangle { visible: !root.showActions; width: parent.width; height: 1; color: AppTheme.border }
        ResumeAnalysisReportActions {
            visible: root.showActions
            width: parent.width
            compact: root.compact
            updateLabel: root.updateLabel
            onStartInterviewRequested: root.startInterviewRequested()
            onUpdateRequested: root.updateRequested()
        }
    }

    Item { width: 1; height: 24; visible: aiNotice.visible }
    AiGeneratedNotice {
        id: aiNotice
        visible: root.page === "v5" || root.page === "legacy"
        width: root.width
    }
}
