pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// The resume tab's content: the report, the empty notice, the failure or, while the analysis
// runs, the summary card and the waiting card.
Column {
    id: root
    required property OnboardingAnalysisModel model
    // The view the report scrolls to open a topic.
    property Flickable scroller: null
    // In a report panel: the report laid out by part, its topics opened by the page.
    property bool embedded: false
    signal openTopicRequested(int topicIndex)
    readonly property string face: root.model.resumeFace
    readonly property Item reportView: report.count > 0 ? report.itemAt(0) : null

    // The report is made only while it shows; the page's first impression heads it.
    Repeater {
        id: report
        model: root.face === "report" ? 1 : 0
        delegate: ResumeAnalysisReportView {
            width: root.width
            content: root.model.resumeReport
            showActions: false
            showDisclaimer: false
            scroller: root.scroller
            embedded: root.embedded
            hostOpensTopics: root.embedded
            summarySource: Qt.resolvedUrl("OnboardingFirstImpression.qml")
            onOpenTopicRequested: topicIndex => root.openTopicRequested(topicIndex)
        }
    }
    OnboardingEmptyReport {
        visible: root.face === "empty"
        width: root.width
    }
    OnboardingFailedNotice {
        objectName: "onboarding-resume-failed"
        visible: root.face === "failed"
        width: root.width
        title: root.model.resumeFailedTitle
        detail: root.model.resumeFailedDetail
    }
    Repeater {
        model: root.face === "running" && root.model.hasResumeSummary ? 1 : 0
        delegate: Column {
            width: root.width
            OnboardingResumeSummaryCard {
                width: root.width
                model: root.model
            }
            Item { width: 1; height: 14 }
        }
    }
    OnboardingSkeletonCard {
        objectName: "onboarding-resume-waiting"
        visible: root.face === "running"
        width: root.width
        message: root.model.resumeWaitingMessage
    }
}
